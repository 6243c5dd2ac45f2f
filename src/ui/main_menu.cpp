/*
 * Builds the main menu from its skin. It adds a demo-call item when the actions allow it and a
 * blocklist item before "menu_system", then wires each item: most open a dialog through
 * DesktopActions, three toggle settings and are relabelled by ShowSettings, "menu_lock" goes to
 * LockHost, and "menu_about" opens a web page. Each toggle item's on or off state sits in its
 * "tag" property.
 */
#include "ui/main_menu.h"

#include "app/desktop_host.h"
#include "app/desktop_rules.h"
#include "app/lock_host.h"
#include "app/settings_host.h"
#include "ui/desktop_actions.h"
#include "ui/dialog_slots.h"
#include "ui/qt_text.h"
#include "ui/web_pages.h"
#include "ui_meun.h"

namespace tvk {
namespace {

void SetSwitch(QAction* item, const std::u16string& label, bool on) {
    item->setText(ToQ(label));
    // "tag" holds 1 or 0, so a handler can read the item's current state back from it.
    item->setProperty("tag", on ? 1 : 0);
}

}  // namespace

CDuiMenu::CDuiMenu(SettingsHost& settings, LockHost& lock, DesktopHost& desktop, DesktopActions& actions,
                   QWidget* mainWindow)
    : QMenu(mainWindow),
      settings_(settings),
      lock_(lock),
      desktop_(desktop),
      actions_(actions),
      ui_(std::make_unique<Ui::MenuSkin>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    if (actions_.CanPlayDemoCall()) {
        // The demo plays a few calls at its start; more come from here (or F9).
        auto* demo = new QAction(QStringLiteral("演示来电 (F9)"), this);
        demo->setObjectName(QStringLiteral("menu_demo_call"));
        // Puts the demo item first, before the front action; when the menu has no actions, a null
        // position appends it instead.
        insertAction(QWidget::actions().isEmpty() ? nullptr : QWidget::actions().front(), demo);
        connect(demo, &QAction::triggered, this, [this] { actions_.PlayDemoCall(); });
    }
    // The blocklist's dialog sits beside the other settings dialogs.
    auto* blocklist = new QAction(QStringLiteral("黑名单"), this);
    blocklist->setObjectName(QStringLiteral("menu_blocklist"));
    insertAction(ui_->menu_system, blocklist);
    connect(blocklist, &QAction::triggered, this, [this] { actions_.OpenDialog(DialogKind::kBlocklist); });
    ShowSettings();
    Connect();
}

CDuiMenu::~CDuiMenu() = default;

QAction* CDuiMenu::Item(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void CDuiMenu::ShowSettings() {
    const CTvkDataSet& set = settings_.Settings();
    // Each label comes from the current settings and each tag from its switch field, so a relabel
    // always reflects what was stored.
    SetSwitch(ui_->menu_pop, MenuPopLabel(set), set.remind_switch != 0);
    SetSwitch(ui_->menu_off, MenuCaptureLabel(set), set.shortcut != 0);
    SetSwitch(ui_->menu_auto_rec, MenuAutoRecordLabel(set), set.rec_auto != 0);
}

void CDuiMenu::Connect() {
    auto on = [this](QAction* item, auto fn) { connect(item, &QAction::triggered, this, fn); };
    auto dialog = [this](QAction* item, DialogKind kind) {
        connect(item, &QAction::triggered, this, [this, kind] { actions_.OpenDialog(kind); });
    };
    dialog(ui_->menu_prefix, DialogKind::kPrefix);
    dialog(ui_->menu_areacode, DialogKind::kAreaCode);
    dialog(ui_->menu_ip, DialogKind::kIp);
    dialog(ui_->menu_proxy, DialogKind::kProxy);
    dialog(ui_->menu_system, DialogKind::kSystem);
    dialog(ui_->menu_webhooks, DialogKind::kWebhooks);
    dialog(ui_->menu_upgrade, DialogKind::kUpgrade);
    dialog(ui_->menu_update, DialogKind::kUpdate);
    dialog(ui_->menu_feedback, DialogKind::kFeedback);
    dialog(ui_->menu_exit, DialogKind::kExit);

    on(ui_->menu_pop, [this] {
        // Flips the stored state: tag 1 gives 0, and tag 0 gives 1. ShowSettings then relabels the
        // item from the saved settings.
        const int next = ui_->menu_pop->property("tag").toInt() ? 0 : 1;
        settings_.SetRemindSwitch(next);
        ShowSettings();
    });
    on(ui_->menu_off, [this] {
        // The capture switch is toggled through the desktop actions, not the settings host; the
        // labels are refreshed right after.
        actions_.ToggleCapture();
        ShowSettings();
    });
    // The label changes when the box agrees (the setting follows its answer).
    on(ui_->menu_auto_rec, [this] { settings_.ToggleAutoRecord(); });
    // Only asks LockHost to lock; the menu shows nothing itself.
    on(ui_->menu_lock, [this] { lock_.Lock(); });
    // parentWidget() is the main window given to the constructor, used as the parent for the page.
    on(ui_->menu_about, [this] { OpenWebPage(desktop_, WebPage::kAbout, parentWidget()); });
}

}  // namespace tvk
