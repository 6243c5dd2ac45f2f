/*
 * Builds the SMS page from its skin and drives two entry lists, one of messages and one of
 * templates; each list draws its records through a Describe function that turns a record into an
 * EntryText. Every button and every entry click ends in Command, which switches on a tag and calls
 * MessagesHost or MessageWindows. Reading is lazy: Reload and kShowTemplates only mark lists
 * stale. LoadShownView reads just the list of the view the stack shows, clearing that view's flag.
 * The other view is read when it next appears, through showEvent or a view switch.
 */
#include "ui/page_messages.h"

#include <QCheckBox>
#include <QPushButton>
#include <tuple>

#include "messages/messages_host.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui/skin_anchors.h"
#include "ui/skin_images.h"
#include "ui_main_area1.h"

namespace tvk {
namespace {

// Enough of a long text for one line of an entry.
QString Excerpt(const std::u16string& text) {
    // substr clamps the count, so a text under 200 UTF-16 units is kept whole and a longer one
    // keeps its first 200.
    return ToQ(text.substr(0, 200));
}

// A message with no contact name is titled by its number and subtitled by guisudi; a named one is
// titled by the name and shows the number beneath it.
EntryText DescribeSms(const CTvkDataSMS& m) {
    EntryText t;
    t.hasHead = true;
    t.head = ToQ(m.head);
    t.title = ToQ(m.name.empty() ? m.phone : m.name);
    t.subtitle = m.name.empty() ? ToQ(m.guisudi) : ToQ(m.phone);
    t.time = ToQ(m.smstime);
    t.detail = Excerpt(m.content);
    t.actionImage = QStringLiteral("recordBtnSms.png");
    return t;
}

// Templates set no head, subtitle or time; those fields keep EntryText's defaults.
EntryText DescribeTemplate(const CTvkDataTempSMS& temp) {
    EntryText t;
    t.title = ToQ(temp.title);
    t.detail = Excerpt(temp.content);
    t.actionImage = QStringLiteral("button_pen.png");
    return t;
}

}  // namespace

CPageMessages::CPageMessages(MessagesHost& messages, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      ui_([this] {
          // setupUi runs inside the member initialiser so that ui_ is filled before sms_ and
          // templates_, which are declared after it and take its list containers; reordering the
          // members would hand them widgets not yet built.
          auto ui = std::make_unique<Ui::PageMessagesSkin>();
          ui->setupUi(this);
          return ui;
      }()),
      sms_(ui_->smsListContainer, "SmsListView", QStringLiteral("还没有短信"), DescribeSms),
      templates_(ui_->templateListContainer, "TemplateListView", QStringLiteral("还没有短信模版"),
                 DescribeTemplate) {
    SetButtonImage(ui_->ButtonDeleteSms, QStringLiteral("tabBtnDelete.png"));
    SetButtonImage(ui_->ButtonDeleteTemplate, QStringLiteral("tabBtnDelete.png"));
    // Both calls use ui_ widgets and the list delegates, so they run only after every member is
    // built.
    AnchorSkin();
    ConnectCommands();
}

void CPageMessages::AnchorSkin() {
    const Qt::Edges all = Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge;
    (new SkinAnchors(this))->Anchor(ui_->viewSwitch, all);
    // Both views follow one pattern: the list fills the view, the view's right-hand button keeps
    // to the top right, and every other direct child keeps to the top left.
    for (auto [view, list, right] :
         {std::tuple{ui_->smsView, ui_->smsListContainer, ui_->ButtonManageTemplate},
          std::tuple{ui_->templateView, ui_->templateListContainer, ui_->ButtonCloseTemplate}}) {
        auto* anchors = new SkinAnchors(view);
        anchors->Anchor(list, all);
        anchors->Anchor(right, Qt::TopEdge | Qt::RightEdge);
        // Grandchildren are left out; they move with the child that holds them.
        for (QWidget* w : view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w != list && w != right)
                anchors->Anchor(w, Qt::TopEdge | Qt::LeftEdge);
        }
    }
}

CPageMessages::~CPageMessages() = default;

void CPageMessages::ConnectCommands() {
    // Each button's tag is the number Command switches on, so this table alone decides which
    // button sends which command.
    const std::pair<QAbstractButton*, Tag> buttons[] = {
        {ui_->ButtonNewSms, kNewSms},
        {ui_->ButtonDeleteSms, kDeleteSms},
        {ui_->CheckAllSms, kCheckAllSms},
        {ui_->ButtonManageTemplate, kShowTemplates},
        {ui_->ButtonNewTemplate, kNewTemplate},
        {ui_->ButtonDeleteTemplate, kDeleteTemplates},
        {ui_->CheckAllTemplate, kCheckAllTemplates},
        {ui_->ButtonCloseTemplate, kCloseTemplates},
    };
    for (const auto& [button, tag] : buttons) {
        // The tag is also kept as the dynamic property "tag" on the button.
        button->setProperty("tag", static_cast<int>(tag));
        // tag = tag copies the structured binding into the lambda, because C++17 cannot capture a
        // structured binding by name.
        connect(button, &QAbstractButton::clicked, this, [this, tag = tag] { Command(tag); });
    }
    // An entry's action button and the rest of the entry both open it.
    connect(sms_.Delegate(), &EntryDelegate::clicked, this, [this](int row, EntryDelegate::Part part) {
        // A click on the check part opens nothing; any other part opens the row's conversation.
        if (part != EntryDelegate::kCheck)
            Command(kConversation, row);
    });
    connect(templates_.Delegate(), &EntryDelegate::clicked, this, [this](int row, EntryDelegate::Part part) {
        if (part != EntryDelegate::kCheck)
            Command(kEditTemplate, row);
    });
}

bool CPageMessages::ShowsTemplates() const {
    // The stacked widget's current page decides which list LoadShownView reads.
    return ui_->viewSwitch->currentWidget() == ui_->templateView;
}

void CPageMessages::Reload() {
    // Both lists are marked stale, and only the one on screen reads now; while the page is hidden,
    // neither reads until showEvent.
    smsStale_ = templatesStale_ = true;
    if (isVisible())
        LoadShownView();
}

void CPageMessages::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page that is hidden and shown again with no Reload in between keeps its list, because
    // neither flag is set.
    LoadShownView();
}

void CPageMessages::LoadShownView() {
    if (ShowsTemplates()) {
        // std::exchange returns the old flag and clears it in one step, so a stale view reads once
        // and later calls do nothing until Reload sets the flag again.
        if (std::exchange(templatesStale_, false)) {
            // The check-all box is cleared with each load, before the list is replaced.
            ui_->CheckAllTemplate->setChecked(false);
            // Templates come whole from LoadTemplates, while messages below are paged through a
            // loader that takes an id to read before and a limit.
            templates_.Show(messages_.LoadTemplates());
        }
    } else if (std::exchange(smsStale_, false)) {
        ui_->CheckAllSms->setChecked(false);
        // The loader holds messages_ by reference, so the MessagesHost must outlive any load that
        // still calls it.
        sms_.Load([&messages = messages_](int beforeId, int limit) {
            return messages.LoadSmsBefore(beforeId, limit);
        });
    }
}

void CPageMessages::Command(int tag, int row) {
    // Instance may return null; commands that open a window then do nothing, while deletes and
    // view switches do not need it.
    MessageWindows* windows = MessageWindows::Instance();
    switch (tag) {
        case kNewSms:
            if (windows)
                windows->OpenNewSms();
            break;
        case kDeleteSms:
            // Nothing here rebuilds the list; it changes only when Reload is called.
            messages_.DeleteSms(SmsModel()->CheckedIds());
            ui_->CheckAllSms->setChecked(false);
            break;
        case kCheckAllSms:
            // Every entry takes the box's new state, the opposite of the one it had when clicked.
            SmsModel()->SetAllChecked(ui_->CheckAllSms->isChecked());
            break;
        case kShowTemplates:
            ui_->viewSwitch->setCurrentWidget(ui_->templateView);
            templatesStale_ = true;  // the list is read each time the view opens
            LoadShownView();
            break;
        case kNewTemplate:
            if (windows)
                windows->OpenTemplate(CTvkDataTempSMS{});
            break;
        case kDeleteTemplates:
            messages_.DeleteTemplates(TemplateModel()->CheckedIds());
            ui_->CheckAllTemplate->setChecked(false);
            break;
        case kCheckAllTemplates:
            TemplateModel()->SetAllChecked(ui_->CheckAllTemplate->isChecked());
            break;
        case kCloseTemplates:
            // Closing does not mark the message list stale, so it reads here only if a Reload came
            // while templates were shown.
            ui_->viewSwitch->setCurrentWidget(ui_->smsView);
            LoadShownView();
            break;
        case kConversation:
            // Rows outside 0..rowCount-1, the default -1 included, are ignored.
            if (windows && row >= 0 && row < SmsModel()->rowCount()) {
                const CTvkDataSMS& m = sms_.At(row);
                windows->OpenConversation(ToQ(m.name), ToQ(m.phone));
            }
            break;
        case kEditTemplate:
            if (windows && row >= 0 && row < TemplateModel()->rowCount())
                windows->OpenTemplate(templates_.At(row));
            break;
        // Tags outside the enum do nothing.
        default:
            break;
    }
}

}  // namespace tvk
