/*
 * Builds a row's context menu with a single action: unblock when the blocklist already holds the
 * number, else block. The choice is made once, when the menu is built.
 */
#include "ui/block_menu.h"

#include "app/blocklist_host.h"
#include "ui/qt_text.h"

namespace tvk {

QMenu* MakeBlockMenu(BlocklistHost& blocklist, const std::u16string& number, QWidget* parent) {
    if (number.empty())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menuRow"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (blocklist.IsBlocked(number)) {
        QAction* unblock = menu->addAction(QStringLiteral("移出黑名单"));
        unblock->setObjectName(QStringLiteral("menuUnblock"));
        // The lambda keeps its own copy of the number, but takes the blocklist by reference, so
        // the blocklist must outlive the menu.
        QObject::connect(unblock, &QAction::triggered, menu,
                         [&blocklist, number] { blocklist.Unblock(number); });
    } else {
        QAction* block = menu->addAction(QStringLiteral("加入黑名单（拦截来电）"));
        block->setObjectName(QStringLiteral("menuBlock"));
        QObject::connect(block, &QAction::triggered, menu,
                         [&blocklist, number] { blocklist.Block(number, u""); });
    }
    return menu;
}

}  // namespace tvk
