#pragma once
// Each settings dialog kind has at most one open instance; opening it again while it is open
// does nothing more. The prefix and area-code dialogs share one slot: while either is open,
// both menu items do nothing. The upgrade dialog is the exception: opening it again brings the
// open one back to the front.
#include <QPointer>

class QWidget;

namespace tvk {

class BlocklistHost;
class CloudAccountHost;
class CSettingBaseUI;
class CSettingFeedback;
class CSettingGrade;
class CSettingUpdate;
class DesktopHost;
class FirmwareHost;
class NumberLocationHost;
class SettingsHost;
class WebhooksHost;

enum class DialogKind {
    kPrefix,
    kAreaCode,
    kIp,
    kProxy,
    kQuery,
    kSystem,
    kExit,
    kUpgrade,
    kUpdate,
    kFeedback,
    kWebhooks,
    kBlocklist
};

class DialogSlots {
  public:
    // What the dialogs ask, each of the interface it needs.
    struct Hosts {
        SettingsHost& settings;
        NumberLocationHost& numberLocation;
        FirmwareHost& firmware;
        CloudAccountHost& cloud;
        DesktopHost& desktop;
        WebhooksHost& webhooks;
        BlocklistHost& blocklist;
    };
    DialogSlots(const Hosts& hosts, QWidget* mainWindow);
    ~DialogSlots();
    DialogSlots(const DialogSlots&) = delete;
    DialogSlots& operator=(const DialogSlots&) = delete;

    // The dialog opened now, or null when the one-instance rule kept it from opening.
    CSettingBaseUI* Open(DialogKind kind);
    // The open upgrade dialog, or null.
    CSettingGrade* Upgrade() const;
    // The open version check and feedback dialogs, or null.
    CSettingUpdate* Update() const;
    CSettingFeedback* Feedback() const;

  private:
    enum Slot {
        kPrefixSlot,
        kIpSlot,
        kProxySlot,
        kQuerySlot,
        kSystemSlot,
        kExitSlot,
        kUpgradeSlot,
        kUpdateSlot,
        kFeedbackSlot,
        kWebhooksSlot,
        kBlocklistSlot,
        kSlotCount
    };
    static Slot SlotOf(DialogKind kind);
    CSettingBaseUI* Create(DialogKind kind);

    Hosts hosts_;
    QWidget* mainWindow_;
    QPointer<CSettingBaseUI> open_[kSlotCount];
};

}  // namespace tvk
