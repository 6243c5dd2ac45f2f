/*
 * Opens the settings dialogs with at most one instance per slot. SlotOf maps a kind to its slot,
 * and Create builds the dialog on the main window with the host interfaces it needs. Open keeps
 * the dialog in open_ as a QPointer, which turns null once the dialog is destroyed and so frees
 * the slot. Upgrade, Update and Feedback read their slots back for callers that need the open
 * instance.
 */
#include "ui/dialog_slots.h"

#include "ui/cloud_dialogs.h"
#include "ui/setting_blocklist.h"
#include "ui/setting_dialogs.h"
#include "ui/setting_grade.h"
#include "ui/setting_webhooks.h"

namespace tvk {

DialogSlots::DialogSlots(const Hosts& hosts, QWidget* mainWindow) : hosts_(hosts), mainWindow_(mainWindow) {}

DialogSlots::~DialogSlots() {
    // Dialogs still open go with the slots. A slot whose dialog is already gone holds null, and
    // deleting null does nothing.
    for (auto& dialog : open_)
        delete dialog.data();
}

DialogSlots::Slot DialogSlots::SlotOf(DialogKind kind) {
    switch (kind) {
        // The prefix and area-code kinds share one slot, so an open one of either blocks both.
        case DialogKind::kPrefix:
        case DialogKind::kAreaCode:
            return kPrefixSlot;
        case DialogKind::kIp:
            return kIpSlot;
        case DialogKind::kProxy:
            return kProxySlot;
        case DialogKind::kQuery:
            return kQuerySlot;
        case DialogKind::kSystem:
            return kSystemSlot;
        case DialogKind::kExit:
            return kExitSlot;
        case DialogKind::kUpgrade:
            return kUpgradeSlot;
        case DialogKind::kUpdate:
            return kUpdateSlot;
        case DialogKind::kFeedback:
            return kFeedbackSlot;
        case DialogKind::kWebhooks:
            return kWebhooksSlot;
        case DialogKind::kBlocklist:
            return kBlocklistSlot;
    }
    // Reached only for a value outside the listed kinds.
    return kExitSlot;
}

CSettingBaseUI* DialogSlots::Create(DialogKind kind) {
    switch (kind) {
        case DialogKind::kPrefix:
            return new CSettingPrefix(hosts_.settings, mainWindow_, CSettingPrefix::kPrefix);
        case DialogKind::kAreaCode:
            return new CSettingPrefix(hosts_.settings, mainWindow_, CSettingPrefix::kAreaCode);
        case DialogKind::kIp:
            return new CSettingIP(hosts_.settings, mainWindow_);
        case DialogKind::kProxy:
            return new CSettingProxy(hosts_.settings, mainWindow_);
        case DialogKind::kQuery:
            return new CSettingQuery(hosts_.numberLocation, mainWindow_);
        case DialogKind::kSystem:
            return new CSettingSystem(hosts_.settings, mainWindow_);
        case DialogKind::kExit:
            return new CSettingExit(hosts_.desktop, mainWindow_);
        case DialogKind::kUpgrade:
            return new CSettingGrade(hosts_.firmware, hosts_.desktop, mainWindow_);
        case DialogKind::kUpdate:
            return new CSettingUpdate(hosts_.cloud, mainWindow_);
        case DialogKind::kFeedback:
            return new CSettingFeedback(hosts_.cloud, mainWindow_);
        case DialogKind::kWebhooks:
            return new CSettingWebhooks(hosts_.webhooks, mainWindow_);
        case DialogKind::kBlocklist:
            return new CSettingBlocklist(hosts_.blocklist, mainWindow_);
    }
    return nullptr;
}

CSettingBaseUI* DialogSlots::Open(DialogKind kind) {
    QPointer<CSettingBaseUI>& slot = open_[SlotOf(kind)];
    // An open instance makes Open return null, so the caller knows nothing new opened. Of all the
    // kinds, only the upgrade dialog is brought to the front again.
    if (slot) {
        if (kind == DialogKind::kUpgrade)
            slot->raise();
        return nullptr;
    }
    // Create returns a dialog for every listed kind. The QPointer in the slot follows it until it
    // is destroyed.
    slot = Create(kind);
    slot->show();
    slot->raise();
    return slot;
}

CSettingGrade* DialogSlots::Upgrade() const {
    // The cast holds because only the upgrade kind fills this slot, always with a CSettingGrade.
    // The same holds for the update and feedback slots below.
    return static_cast<CSettingGrade*>(open_[kUpgradeSlot].data());
}

CSettingUpdate* DialogSlots::Update() const {
    return static_cast<CSettingUpdate*>(open_[kUpdateSlot].data());
}

CSettingFeedback* DialogSlots::Feedback() const {
    return static_cast<CSettingFeedback*>(open_[kFeedbackSlot].data());
}

}  // namespace tvk
