/*
 * Builds the frameless main window from its generated skin. The pages go into the skin's
 * placeholder widgets and a sixth report tab and page are added. The skin is then anchored,
 * decorated, and its tabs and buttons connected, in that order, because decoration and tab
 * connection both use the added tab. A resize lays out the left tabs and the right tiles again,
 * the first show places the window on its screen, and a close from the window system becomes the
 * exit dialog unless quitting_ is set.
 */
#include "ui/tvk_dialer.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/cloud_account_host.h"
#include "app/contacts_host.h"
#include "app/desktop_host.h"
#include "app/lock_host.h"
#include "app/ui_shell.h"
#include "app/version.h"
#include "ui/desktop_actions.h"
#include "ui/dialog_slots.h"
#include "ui/lock_screen.h"
#include "ui/not_available.h"
#include "ui/notice_box.h"
#include "ui/page_contacts.h"
#include "ui/page_contacts_temporary.h"
#include "ui/page_messages.h"
#include "ui/page_notes.h"
#include "ui/page_records.h"
#include "ui/page_report.h"
#include "ui/qt_text.h"
#include "ui/skin_anchors.h"
#include "ui/skin_images.h"
#include "ui/title_drag.h"
#include "ui/web_pages.h"
#include "ui/window_frame.h"
#include "ui_skin.h"

namespace tvk {

TvkDialer::TvkDialer(const MainWindowHosts& hosts, DesktopActions& actions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      hosts_(hosts),
      actions_(actions),
      ui_(std::make_unique<Ui::TvkDialerSkin>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TvkDialer"));
    setWindowTitle(QStringLiteral("Tovrilka拨号"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tovrilka-dialer.svg")));
    // Drawn at 902 x 602; it grows and shrinks from there (the list takes the room).
    setMinimumSize(kMinimumSize);
    MakeDraggable(ui_->titleBar);
    MakeResizableByEdges(this);
    // "switch" is the tab layout's name in the skins, but a C++ keyword: the generated member is
    // tabSwitch and the control takes its name here.
    ui_->tabSwitch->setObjectName(QStringLiteral("switch"));

    // The custom control "RecordList" of the first page.
    records_ = new CPageRecords(hosts_.callLog, hosts_.blocklist, this, ui_->pageRecord);
    // Each page widget fills its placeholder through a margin-free vertical layout, so it follows
    // the placeholder's size.
    auto* pageLayout = new QVBoxLayout(ui_->pageRecord);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(records_);
    // "SmsList" -> CPageMessages, "NotepadList" -> CPageNotes.
    smsPage_ = new CPageMessages(hosts_.messages, ui_->SmsList);
    notesPage_ = new CPageNotes(hosts_.notes, ui_->NotepadList);
    // The messages and notes pages are created as children of their placeholders and then laid
    // into them the same way.
    for (auto [page, widget] :
         {std::pair<QWidget*, QWidget*>{ui_->SmsList, smsPage_}, {ui_->NotepadList, notesPage_}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(widget);
    }

    // The custom control "ContactList" of the third page.
    contacts_ = new CPageContacts(ContactsPageHosts{hosts_.contacts, hosts_.blocklist, hosts_.contactImport,
                                                    QString::fromStdString(hosts_.desktop.DocumentsFolder())},
                                  ui_->pageContact);
    auto* contactsLayout = new QVBoxLayout(ui_->pageContact);
    contactsLayout->setContentsMargins(0, 0, 0, 0);
    contactsLayout->addWidget(contacts_);

    // The temporary contacts page "ContactTempList" (skin main_area3.ui).
    tempContacts_ = new CCPageContactsTemporary(hosts_.callList, this, ui_->ContactTempList);
    auto* tempLayout = new QVBoxLayout(ui_->ContactTempList);
    tempLayout->setContentsMargins(0, 0, 0, 0);
    tempLayout->addWidget(tempContacts_);

    lock_ = std::make_unique<LockScreen>(hosts_.lock, ui_->VLayoutLock);
    // AddReportPage must come before Decorate and ConnectTabs, because both read reportTab_, which
    // it sets.
    AddReportPage();
    AnchorSkin();
    Decorate();
    ConnectTabs();
    ConnectButtons();

    // The hot key works while the window has the focus; no global key is grabbed.
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_F10), QKeySequence(Qt::CTRL | Qt::Key_Escape)}) {
        // Ctrl+F10 and Ctrl+Esc are two keys for the same toggle, and the window owns each
        // shortcut.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { actions_.ToggleCapture(); });
    }
}

TvkDialer::~TvkDialer() = default;

void TvkDialer::AnchorSkin() {
    const Qt::Edges all = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge;
    // Anchors are set on three levels: the window's bars and pages, the buttons inside the title
    // bar, and the contents of the loading and lock panels.
    auto* window = new SkinAnchors(this);
    window->Anchor(ui_->titleBar, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge);
    window->Anchor(ui_->leftBar, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge);
    window->Anchor(ui_->tabSwitch, all);
    window->Anchor(ui_->rightBar, Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    window->Anchor(ui_->PanelLoading, all);
    window->Anchor(ui_->VLayoutLock, all);
    auto* title = new SkinAnchors(ui_->titleBar);
    for (QWidget* button : {ui_->btnMenu, ui_->btnMin, ui_->btnClosed})
        title->Anchor(button, Qt::TopEdge | Qt::RightEdge);
    // The loading panel and the lock screen keep their contents in the middle.
    (new SkinAnchors(ui_->PanelLoading))->CentreAll();
    (new SkinAnchors(ui_->VLayoutLock))->CentreAll();
}

void TvkDialer::PlaceRightBar() {
    // The six tiles share the height between "新建联系人" and the version at the bottom: full
    // size when there is room, lower rows on a small screen.
    constexpr int kTilesTop = 206, kGap = 4, kVersionHeight = 32;
    // Example: a right bar 600 high puts the version at y 560 and leaves room 560 − 206 − 8 − 4 =
    // 342, so each row is min(114, 76) = 76 high, at y 206, 286 and 366; a bar 400 high gives 47
    // per row, raised to 56.
    const int height = ui_->rightBar->height();
    ui_->ButtonVersion->move(0, height - kVersionHeight - 8);
    const int room = ui_->ButtonVersion->y() - kTilesTop - 2 * kGap - 4;
    const int row = std::clamp(room / 3, 56, 76);
    QWidget* tiles[3][2] = {{ui_->ButtonLinkDevice, ui_->ButtonLock},
                            {ui_->ButtonCheck, ui_->ButtonUpload},
                            {ui_->ButtonDownload, ui_->ButtonHelp}};
    // Two columns, at x 10 and 80, each 66 wide, with one pair of tiles per row.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 2; ++c)
            tiles[r][c]->setGeometry(c == 0 ? 10 : 80, kTilesTop + r * (row + kGap), 66, row);
    }
}

void TvkDialer::PlaceOnScreen() {
    // Falls back to the primary screen before the window has a screen of its own; with no screen
    // at all, the geometry is left as it is.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // On a screen smaller than the minimum the window is as large as the screen, never larger.
    setMinimumSize(kMinimumSize.boundedTo(available.size()));
    // The start geometry is computed against the minimum just bounded to the screen area, each
    // dimension of which is the smaller of the two.
    setGeometry(StartGeometry(available, kDrawnSize, minimumSize()));
}

void TvkDialer::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then both side bars are laid out again from their new heights.
    QWidget::resizeEvent(event);
    PlaceRightBar();
    PlaceTabs();
}

void TvkDialer::AddReportPage() {
    // The sixth tab, drawn like the skin's five below them.
    auto* tab = new QToolButton(ui_->leftBar);
    tab->setObjectName(QStringLiteral("ButtonReport"));
    tab->setText(QStringLiteral("报表"));
    tab->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tab->setIconSize(QSize(34, 34));
    tab->setCheckable(true);
    reportTab_ = tab;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageReport"));
    report_ = new CPageReport(hosts_.report, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(report_);
    // SelectPage uses a tab's id as the stack index, and ConnectTabs gives this tab id 5, so
    // kReportPage is where that id must lead.
    ui_->tabSwitch->insertWidget(kReportPage, page);
    // The tab is placed at once, and later resizes place it again.
    PlaceTabs();
}

void TvkDialer::PlaceTabs() {
    // Does nothing until AddReportPage has created the sixth tab, so a resize before then skips
    // the layout.
    if (!reportTab_)
        return;
    QAbstractButton* order[] = {ui_->ButtonRecord,      ui_->ButtonSms,  ui_->ButtonContact,
                                ui_->ButtonContactTemp, ui_->ButtonNote, reportTab_};
    // Example: a left bar 600 high gives 100, clamped to 86, so the six tabs fill y 0 to 516; a
    // bar 300 high gives 50, raised to 56.
    const int height = std::clamp(ui_->leftBar->height() / 6, 56, 86);
    for (int i = 0; i < 6; ++i)
        order[i]->setGeometry(0, i * height, ui_->leftBar->width(), height);
}

void TvkDialer::showEvent(QShowEvent* event) {
    // The first show places the window on its screen; later shows keep where the user put it.
    if (!placed_) {
        placed_ = true;
        PlaceOnScreen();
    }
    QWidget::showEvent(event);
}

void TvkDialer::Decorate() {
    SetLabelImage(ui_->labelLogo, QStringLiteral("tovrilka-dialer.png"));
    SetButtonImage(ui_->btnMenu, QStringLiteral("btnMenu.png"));
    SetButtonImage(ui_->btnMin, QStringLiteral("btnMin.png"));
    SetButtonImage(ui_->btnClosed, QStringLiteral("btnClose.png"));
    const std::pair<QAbstractButton*, const char*> images[] = {
        {ui_->ButtonRecord, "titleTecord.png"},   {ui_->ButtonSms, "titleSms.png"},
        {ui_->ButtonContact, "titleContact.png"}, {ui_->ButtonContactTemp, "button_excel.png"},
        {ui_->ButtonNote, "titleNote.png"},       {reportTab_, "titleReport.png"},
        {ui_->ButtonLock, "btnLock.png"},         {ui_->ButtonCheck, "btnCheck.png"},
        {ui_->ButtonUpload, "btnUpload.png"},     {ui_->ButtonDownload, "btnDownload.png"},
        {ui_->ButtonHelp, "btnHelp.png"},
    };
    for (const auto& [button, image] : images)
        SetButtonImage(button, QString::fromLatin1(image));
    // The link tile starts in the not-connected look until SetDeviceIndicator(true) is called.
    SetDeviceIndicator(false);
    SetLabelImage(ui_->labelLockIcon, QStringLiteral("lockBig.png"));
    SetButtonImage(ui_->ButtonSerch, QStringLiteral("btnSearch.png"));
    ui_->ButtonVersion->setText(QStringLiteral("Tovrilka拨号器 ") + QString::fromLatin1(kVersion));
    // Both panels start hidden: the loading panel until ShowLoading, the logged-in panel until
    // SetLoggedIn(true).
    ui_->PanelLoading->hide();
    ui_->PanelLogin->hide();
}

void TvkDialer::ConnectTabs() {
    tabs_ = new QButtonGroup(this);
    QAbstractButton* order[] = {ui_->ButtonRecord,      ui_->ButtonSms,  ui_->ButtonContact,
                                ui_->ButtonContactTemp, ui_->ButtonNote, reportTab_};
    // The id given to each tab is its position, which SelectPage also uses as the page index in
    // the stack.
    for (int i = 0; i < 6; ++i)
        tabs_->addButton(order[i], i);
    // Exclusive: checking one tab unchecks the others.
    tabs_->setExclusive(true);
    ui_->ButtonRecord->setChecked(true);
    connect(tabs_, &QButtonGroup::idClicked, this, &TvkDialer::SelectPage);
    // Ctrl+1 ... Ctrl+6 reach the six pages from the keyboard (shown in the tabs' tooltips).
    for (int i = 0; i < 6; ++i) {
        // Key_1 + i works because the digit key codes are consecutive, so i = 5 gives Ctrl+6.
        const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { SelectPage(i); });
        order[i]->setToolTip(order[i]->text() + QStringLiteral(" (") +
                             key.toString(QKeySequence::NativeText) + QStringLiteral(")"));
    }
}

void TvkDialer::SelectPage(int index) {
    // Nothing is done when the page is already shown. Otherwise both the page and the tab's check
    // follow the index, so a keyboard or search selection also moves the checked tab.
    if (ui_->tabSwitch->currentIndex() == index)
        return;
    ui_->tabSwitch->setCurrentIndex(index);
    // button returns null for an id with no tab, and then only the stack changes.
    if (QAbstractButton* tab = tabs_->button(index))
        tab->setChecked(true);
}

void TvkDialer::ConnectButtons() {
    // Connects a button's clicked signal to a callable with this window as context, so the
    // connection ends with the window.
    auto on = [this](QAbstractButton* button, auto fn) {
        connect(button, &QAbstractButton::clicked, this, fn);
    };
    on(ui_->btnClosed, [this] { actions_.OpenDialog(DialogKind::kExit); });
    on(ui_->btnMin, [this] { actions_.HideToTray(); });
    // The main menu opens at the button's bottom-left corner, in global coordinates.
    on(ui_->btnMenu,
       [this] { actions_.OpenMainMenu(ui_->btnMenu->mapToGlobal(QPoint(0, ui_->btnMenu->height()))); });
    on(ui_->ButtonLinkDevice, [this] { hosts_.desktop.RescanBoxes(); });
    on(ui_->ButtonLock, [this] { hosts_.lock.Lock(); });
    on(ui_->ButtonCheck, [this] { actions_.OpenDialog(DialogKind::kQuery); });
    on(ui_->ButtonHelp, [this] { OpenWebPage(hosts_.desktop, WebPage::kHelp, this); });
    on(ui_->ButtonVersion, [this] { OpenWebPage(hosts_.desktop, WebPage::kProduct); });
    // The cloud account: log-in, registration, log-out, contact backup and restore.
    on(ui_->BtnLogin, [this] { hosts_.cloud.OpenAccountWindow(AccountPanel::kLogin); });
    on(ui_->BtnReg, [this] { hosts_.cloud.OpenAccountWindow(AccountPanel::kRegister); });
    on(ui_->BtnLogout, [this] { hosts_.cloud.Logout(); });
    on(ui_->ButtonUpload, [this] { hosts_.cloud.Backup(); });
    on(ui_->ButtonDownload, [this] { hosts_.cloud.Restore(); });
    // The profile editor has no window yet and says so.
    const std::pair<QAbstractButton*, const char16_t*> later[] = {
        {ui_->BtnEdit, u"编辑资料"},
    };
    for (const auto& [button, feature] : later) {
        // The notice text is made once per button and captured by value.
        const std::u16string text = NotAvailable(feature);
        on(button, [this, text] { hosts_.desktop.Notice(text); });
    }
    // Enter in the search box clicks the search button, which searches the box's current text.
    connect(ui_->EditSerch, &QLineEdit::returnPressed, ui_->ButtonSerch, &QAbstractButton::click);
    // The contact search works as the user types; an emptied box shows the whole book again.
    connect(ui_->EditSerch, &QLineEdit::textChanged, this, &TvkDialer::SearchContacts);
    on(ui_->ButtonSerch, [this] { SearchContacts(ui_->EditSerch->text()); });
    on(ui_->ButtonCreate, [this] { hosts_.contacts.OpenNewContact(u""); });
}

void TvkDialer::SearchContacts(const QString& key) {
    // Searched before the page shows, so showing it loads the result once.
    contacts_->Search(key);
    // The contacts page is selected on every search, including each keystroke and an emptied box.
    SelectPage(static_cast<int>(Page::kContacts));
}

void TvkDialer::ShowNormal() {
    // Clearing only the minimised bit keeps a maximised state when the window comes back.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TvkDialer::ShowNotice(const QString& text) {
    // Made once, parented to this window, and reused for every later notice.
    if (!notice_)
        notice_ = new CMessageBox(this);
    notice_->ShowText(text);
}

void TvkDialer::SetDeviceIndicator(bool connected) {
    SetButtonImage(ui_->ButtonLinkDevice,
                   connected ? QStringLiteral("btnDeviceConn.png") : QStringLiteral("btnDeviceUnConn.png"));
    ui_->ButtonLinkDevice->setText(connected ? QStringLiteral("已连接") : QStringLiteral("未连接"));
    ui_->ButtonLinkDevice->setToolTip(connected ? QStringLiteral("拨号盒已连接")
                                                : QStringLiteral("点击重新查找拨号盒"));
}

void TvkDialer::SetLoggedIn(bool loggedIn) {
    // The logged-in and logged-out panels are always shown opposite each other.
    ui_->PanelLogin->setVisible(loggedIn);
    ui_->PanelLogout->setVisible(!loggedIn);
}

bool TvkDialer::IsLoggedIn() const {
    // isHidden reads the explicit hide state, so the answer holds even while the main window
    // itself is hidden, when isVisible would be false.
    return !ui_->PanelLogin->isHidden();
}

void TvkDialer::SetNickname(const QString& nickname) {
    ui_->LblNickname->setTextFormat(Qt::PlainText);  // as the service keeps it
    ui_->LblNickname->setText(nickname);
}

void TvkDialer::ShowLoading(const QString& text) {
    // Plain text, so the characters of the text are never read as rich-text markup.
    ui_->LabelTip->setTextFormat(Qt::PlainText);
    ui_->LabelTip->setText(text);
    ui_->PanelLoading->show();
    // Raised so the panel covers the pages beneath it.
    ui_->PanelLoading->raise();
}

void TvkDialer::HideLoading() {
    ui_->PanelLoading->hide();
}

void TvkDialer::closeEvent(QCloseEvent* event) {
    // When quitting_ is set, the close is accepted without asking.
    if (quitting_) {
        event->accept();
        return;
    }
    // A close from the window system asks, as the close button does.
    event->ignore();
    actions_.OpenDialog(DialogKind::kExit);
}

}  // namespace tvk
