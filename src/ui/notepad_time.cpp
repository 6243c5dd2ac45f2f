/*
 * Lets the user pick a reminder time in six local-time fields and hands the result back through
 * the Chosen callback. The constructor splits the initial time into the fields and caps each field
 * as it is typed. Save parses the fields with ParseReminderTime and then either reports the error
 * through NoticeHost or calls back and closes.
 */
#include "ui/notepad_time.h"

#include <QRegularExpressionValidator>

#include "app/notice_host.h"
#include "common/text.h"
#include "messages/note_time.h"
#include "ui/dialog_frame.h"
#include "ui/qt_text.h"
#include "ui_dlg_notepad_time.h"

namespace tvk {

CNotepadTime::CNotepadTime(NoticeHost& notices, QWidget* editor, std::time_t initial, Chosen chosen)
    : QWidget(editor),
      notices_(notices),
      ui_(std::make_unique<Ui::NotepadTimeSkin>()),
      chosen_(std::move(chosen)) {
    ui_->setupUi(this);
    DressDialog(this, QStringLiteral("设置笔记提醒时间"), ui_->ButtonSave);
    setWindowModality(Qt::WindowModal);  // the editor waits for the time

    std::tm tm{};
    localtime_r(&initial, &tm);
    const std::pair<QLineEdit*, ReminderField> fields[] = {
        {ui_->EditYear, ReminderField::kYear},     {ui_->EditMonth, ReminderField::kMonth},
        {ui_->EditDay, ReminderField::kDay},       {ui_->EditHour, ReminderField::kHour},
        {ui_->EditMinute, ReminderField::kMinute}, {ui_->EditSecond, ReminderField::kSecond},
    };
    // std::tm counts years from 1900 and months from 0, hence the corrections: tm_mon 0 shows as
    // month 1.
    const int values[] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    // One digits-only validator, owned by the dialog, serves all six fields.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (size_t i = 0; i < std::size(fields); ++i) {
        QLineEdit* edit = fields[i].first;
        const ReminderField field = fields[i].second;
        edit->setValidator(digits);
        edit->setText(QString::number(values[i]));
        // textEdited fires only for user edits, not for setText, so writing the capped text back
        // does not run the handler again.
        connect(edit, &QLineEdit::textEdited, this, [edit, field](const QString& text) {
            const QString capped = ToQ(CapReminderField(field, FromQ(text)));
            if (capped != text)
                edit->setText(capped);
        });
    }
    connect(ui_->ButtonSave, &QPushButton::clicked, this, &CNotepadTime::Save);
    CentreOver(this, editor);
}

CNotepadTime::~CNotepadTime() = default;

void CNotepadTime::Save() {
    const ReminderFields fields{FromQ(ui_->EditYear->text()),   FromQ(ui_->EditMonth->text()),
                                FromQ(ui_->EditDay->text()),    FromQ(ui_->EditHour->text()),
                                FromQ(ui_->EditMinute->text()), FromQ(ui_->EditSecond->text())};
    const auto time = ParseReminderTime(fields);
    // On a parse error the message goes to the notice box and the dialog stays open for
    // correction.
    if (!time) {
        notices_.Notice(U16(time.error()));
        return;
    }
    // The editor receives both the display text and the seconds before the dialog closes.
    chosen_(ToQ(time->text), time->seconds);
    close();
}

}  // namespace tvk
