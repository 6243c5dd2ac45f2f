#pragma once
// The menu of a call-log row and of a contact: "加入黑名单" for a number that rings, or
// "移出黑名单" for one that is blocked, answered by the blocklist (BlocklistHost). The caller
// shows the menu; tests trigger its actions by name ("menuBlock", "menuUnblock").
#include <QMenu>
#include <string>

namespace tvk {

class BlocklistHost;

// A menu for `number` (null for an empty number, which has nothing to block), owned by `parent`
// and deleted when it closes.
QMenu* MakeBlockMenu(BlocklistHost& blocklist, const std::u16string& number, QWidget* parent);

}  // namespace tvk
