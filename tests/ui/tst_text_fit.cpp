// Text that fits: controls are as wide as their text needs in the font actually used, and the
// lists keep numbers and times whole at the smallest window size, cutting only what cannot fit
// (with the whole text as the tooltip).
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <ctime>

#include "ui/message_windows.h"
#include "ui/notepad_edit.h"
#include "ui/page_contacts_temporary.h"
#include "ui/page_records.h"
#include "ui/record_delegate.h"
#include "ui/record_model.h"
#include "ui/temp_columns.h"
#include "ui/temp_contact_delegate.h"
#include "ui/temp_contact_model.h"
#include "ui_harness.h"

namespace tvk::test {

class TextFitTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    static void VerifyWholeText(QWidget* control) {
        QVERIFY(control);
        QVERIFY2(
            control->width() >= control->sizeHint().width(),
            qPrintable(control->objectName() +
                       QStringLiteral(": %1 < %2").arg(control->width()).arg(control->sizeHint().width())));
    }

  private slots:
    void init() {
        h_ = std::make_unique<UiHarness>();
        h_->Start();
    }
    void cleanup() { h_.reset(); }

    void theImportButtonShowsItsWholeText() {
        h_->Window().SelectPage(3);
        auto* button = h_->Child<QAbstractButton>("ButtonInport");
        QVERIFY(QTest::qWaitForWindowExposed(&h_->Window()));
        VerifyWholeText(button);
        QVERIFY(button->geometry().right() < h_->Child<QWidget>("ButtonSend")->geometry().left());
    }

    // A note's reminder shows its whole date and time, beside the fields, inside the window.
    void aNoteShowsItsWholeReminderTime() {
        h_->Shell().OpenNewNote(u"13800138000", u"张三", 0);
        CNotepadEdit* note = h_->Shell().Messages()->Note();
        QVERIFY(note);
        note->SetReminder(QStringLiteral("2026-12-13 11:08:20"), std::time(nullptr) + 3600);
        auto* time = note->findChild<QAbstractButton*>("ButtonTime");
        QCOMPARE(time->text(), QStringLiteral("2026-12-13 11:08:20"));
        VerifyWholeText(time);
        QVERIFY(note->rect().contains(time->geometry()));
        auto* phone = note->findChild<QLineEdit*>("EditPhone");
        QVERIFY(phone->geometry().right() < time->geometry().left());
        auto* contacts = note->findChild<QWidget*>("ButtonContacts");
        QVERIFY(note->findChild<QWidget*>("EditName")->geometry().right() < contacts->geometry().left());
    }

    // At the smallest window, a call's time keeps its day and minute in the call log (the year
    // and the seconds give way first, never a cut in its middle); wider, it is whole.
    void theCallLogKeepsTimesWholeInTheSmallestWindow() {
        CTvkDataCallLog call;
        call.phone = u"18912345678";
        call.name = u"欧阳娜娜娜娜娜娜娜娜";
        call.type = kCallFixedIn;
        call.logtime = u"2026/12/13 11:08:20";
        QVERIFY(h_->Hub().Db().CallLog().Add(call));
        CPageRecords* records = h_->Window().Records();
        records->Reload();
        QVERIFY(h_->WaitFor([&] { return !records->Loading(); }));
        QListView* list = records->List();
        const int before = list->viewport()->width();
        h_->Window().resize(TvkDialer::kMinimumSize);
        QVERIFY(h_->WaitFor([&] { return list->viewport()->width() < before; }));
        const QModelIndex first = records->Model()->index(0);
        const QRect entry = list->visualRect(first);
        const QRect time = RecordDelegate::TimeRect(entry, list->font());
        QFont small = list->font();
        small.setPixelSize(12);
        const QString text = first.data(RecordListModel::kTimeRole).toString();
        QCOMPARE(text, QStringLiteral("2026/12/13 11:08:20"));
        const QString shown = RecordDelegate::ShownTime(text, time.width(), list->font());
        QVERIFY2(
            shown.endsWith(QStringLiteral("12/13 11:08")) || shown.endsWith(QStringLiteral("12/13 11:08:20")),
            qPrintable(shown));
        QVERIFY(QFontMetrics(small).horizontalAdvance(shown) <= time.width());
        QVERIFY(time.right() < RecordDelegate::ButtonRect(entry, RecordDelegate::kNote).left());

        h_->Window().resize(1366, 768);
        QVERIFY(h_->WaitFor([&] { return list->viewport()->width() > 700; }));
        const QRect wide = list->visualRect(first);
        QCOMPARE(RecordDelegate::ShownTime(text, RecordDelegate::TimeRect(wide, list->font()).width(),
                                           list->font()),
                 text);
    }

    // The call list measures its texts a character at a time (fast for 100,000 entries): never
    // narrower than the text as drawn, whatever the mix of digits, Latin letters and CJK.
    void theCallListNeverMeasuresATextNarrowerThanDrawn() {
        const QFont font = TempContactDelegate::EntryFont(&h_->Window());
        CharWidths widths(font);
        const QFontMetrics metrics(font);
        const QString texts[] = {QStringLiteral("010-62345678"),
                                 QStringLiteral("+86 138 0013 8000"),
                                 QStringLiteral("13800138000"),
                                 QStringLiteral("AVATAR Wolfgang"),
                                 QStringLiteral("欧阳娜娜娜娜娜..."),
                                 QStringLiteral("未接通 已回访"),
                                 QStringLiteral("意向客户，下周回访 (VIP)"),
                                 QStringLiteral("100000")};
        for (const QString& text : texts)
            QVERIFY2(widths.Of(text) + 1 >= metrics.horizontalAdvance(text), qPrintable(text));
    }

    // At the smallest window, an eleven-digit number stays whole in the call list, in the font
    // the entries are drawn in.
    void theCallListKeepsNumbersWholeInTheSmallestWindow() {
        h_->Window().SelectPage(3);
        h_->Window().resize(TvkDialer::kMinimumSize);
        CCPageContactsTemporary* page = h_->Window().findChild<CCPageContactsTemporary*>();
        QListView* list = page->List();
        const TempContactDelegate* delegate = page->Delegate();
        QVERIFY(h_->WaitFor([&] { return list->viewport()->width() < TempContactDelegate::kDrawnWidth; }));
        const QRect entry(0, 0, list->viewport()->width(), TempContactDelegate::kRowHeight);
        const auto columns = delegate->ColumnsOf(entry);
        const QFontMetrics metrics(TempContactDelegate::EntryFont(list));
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("18912345678")) <= columns.number.width());
        QVERIFY(columns.remark.right() < delegate->PartRect(entry, TempContactDelegate::kStatus).left());
        QVERIFY(columns.name.right() < columns.number.left());
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::TextFitTest)
#include "tst_text_fit.moc"
