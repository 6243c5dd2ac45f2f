/*
 * Composes a new message for a typed number plus any number of recipient tiles. Each tile is a
 * list item that keeps its recipient's name and number in two roles and carries a small widget
 * with a remove button; AddRecipient makes them, whether called from the contact pickers'
 * callbacks or from other code. Tiles reads them back in list order. Send hands the typed number,
 * the tiles and the text to MessagesHost::SendNewSms and, only on success, locks the send button
 * and closes after kCloseDelayMs.
 */
#include "ui/sms_new.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

#include "messages/messages_host.h"
#include "ui/dialog_frame.h"
#include "ui/message_windows.h"
#include "ui/qt_text.h"
#include "ui_dlg_sms_new.h"

namespace tvk {
namespace {

// The roles in which each tile item stores its recipient; AddRecipient writes them, and both its
// duplicate check and Tiles read them.
constexpr int kNameRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;

}  // namespace

CSmsNew::CSmsNew(MessagesHost& messages, MessageWindows& windows)
    : messages_(messages), windows_(windows), ui_(std::make_unique<Ui::SmsNewSkin>()) {
    ui_->setupUi(this);
    DressDialog(this, QStringLiteral("新建短信"), ui_->ButtonSend);
    // Only the digits 0 to 9 are accepted, and an empty box as well; the validator is parented to
    // the edit, so it goes with it.
    ui_->EditInput->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_->EditInput));
    // Tiles flow left to right and wrap into rows, and Adjust lays them out again when the list is
    // resized.
    ui_->TileLayoutList->setViewMode(QListView::IconMode);
    ui_->TileLayoutList->setFlow(QListView::LeftToRight);
    ui_->TileLayoutList->setWrapping(true);
    ui_->TileLayoutList->setResizeMode(QListView::Adjust);
    ui_->TileLayoutList->setMovement(QListView::Static);
    ui_->TileLayoutList->setSpacing(4);
    ui_->TileLayoutList->setSelectionMode(QAbstractItemView::NoSelection);

    connect(ui_->ButtonSend, &QPushButton::clicked, this, &CSmsNew::Send);
    connect(ui_->ButtonTemplate, &QPushButton::clicked, this, [this] { windows_.OpenTemplatePicker(); });
    auto pick = [this](MessageWindows::PickFrom from) {
        windows_.PickContacts(from, this,
                              [self = QPointer<CSmsNew>(this)](const std::vector<CTvkDataContact>& chosen) {
                                  if (!self)
                                      return;
                                  for (const CTvkDataContact& c : chosen)
                                      self->AddRecipient(ToQ(c.name), ToQ(c.phone));
                              });
    };
    connect(ui_->ButtonRecently, &QPushButton::clicked, this,
            [pick] { pick(MessageWindows::PickFrom::kRecent); });
    connect(ui_->ButtonContacts, &QPushButton::clicked, this,
            [pick] { pick(MessageWindows::PickFrom::kContacts); });
    connect(ui_->RichEditSms, &QPlainTextEdit::textChanged, this, &CSmsNew::ShowCount);
    // Called once here so the label shows a count before anything is typed.
    ShowCount();
}

CSmsNew::~CSmsNew() = default;

void CSmsNew::AddRecipient(const QString& name, const QString& number) {
    // A recipient without a number gets no tile.
    if (number.isEmpty())
        return;
    // Duplicates are found by number alone: adding the same number under a second name leaves the
    // first tile and its name.
    for (int i = 0; i < ui_->TileLayoutList->count(); ++i) {
        if (ui_->TileLayoutList->item(i)->data(kNumberRole).toString() == number)
            return;
    }
    auto* item = new QListWidgetItem(ui_->TileLayoutList);
    item->setData(kNameRole, name);
    item->setData(kNumberRole, number);
    // The tooltip reads "name number", or just the number when the name is empty.
    item->setToolTip(PlainToolTip(name.isEmpty() ? number : name + QLatin1Char(' ') + number));

    // The tile: who, and a button that takes the recipient off again.
    auto* tile = new QWidget(ui_->TileLayoutList);
    tile->setObjectName(QStringLiteral("tile"));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(8, 2, 2, 2);
    layout->setSpacing(2);
    auto* label = new QLabel(name.isEmpty() ? number : name, tile);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("ButtonRemoveTile"));
    remove->setText(QStringLiteral("×"));
    remove->setAutoRaise(true);
    layout->addWidget(remove);
    connect(remove, &QToolButton::clicked, this,
            [this, item] { delete ui_->TileLayoutList->takeItem(ui_->TileLayoutList->row(item)); });
    // The item takes the tile's natural size, so the icon-mode flow sizes each tile by its own
    // text.
    item->setSizeHint(tile->sizeHint());
    ui_->TileLayoutList->setItemWidget(item, tile);
}

std::vector<SmsRecipient> CSmsNew::Tiles() const {
    std::vector<SmsRecipient> tiles;
    for (int i = 0; i < ui_->TileLayoutList->count(); ++i) {
        const QListWidgetItem* item = ui_->TileLayoutList->item(i);
        tiles.push_back({FromQ(item->data(kNameRole).toString()), FromQ(item->data(kNumberRole).toString())});
    }
    return tiles;
}

void CSmsNew::SetText(const QString& text) {
    ui_->RichEditSms->setPlainText(text);
}

QString CSmsNew::Text() const {
    return ui_->RichEditSms->toPlainText();
}

void CSmsNew::ShowCount() {
    // QString::size counts UTF-16 units, so a character beyond the first plane counts as two.
    ui_->labelCount->setText(QStringLiteral("%1 字").arg(Text().size()));
}

void CSmsNew::Send() {
    if (sent_)
        return;
    // Any checking of the number, tiles and text is left to the host; a false return leaves the
    // dialog as it was for another try.
    if (!messages_.SendNewSms(FromQ(ui_->EditInput->text()), Tiles(), FromQ(Text())))
        return;
    // Sent: the dialog stays a moment so the user sees it went, and keeps drawing meanwhile.
    sent_ = true;
    ui_->ButtonSend->setEnabled(false);
    ui_->ButtonSend->setText(QStringLiteral("已发送"));
    QTimer::singleShot(kCloseDelayMs, this, &QWidget::close);
}

}  // namespace tvk
