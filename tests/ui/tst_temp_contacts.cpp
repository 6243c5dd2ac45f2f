// The temporary contacts page on the real main window: the import dialog and its refusal, a
// list loaded from a workbook, dialling an entry and its mark in the workbook, the status menu,
// ticks, "ButtonAdd" and "ButtonSend", the reload at the next start, and working the list:
// "拨打下一个" and its key, the outcome panel by click and by key, and the countdown.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/call_list.h"
#include "app/call_outcome.h"
#include "common/text.h"
#include "ui/import_excel.h"
#include "ui/page_contacts_temporary.h"
#include "ui/temp_contact_model.h"
#include "ui/temp_menu.h"
#include "ui/tvk_dialer.h"
#include "ui_harness.h"
#include "workbook/workbook.h"

namespace tvk::test {

class TempContactsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;
    std::unique_ptr<QTemporaryDir> files_;  // the workbooks, apart from the program's folders
    QStringList chosen_;                    // what the file chooser was asked for (its folder), in order
    QStringList filters_;                   // the last file chooser's filters
    QString selectedFilter_;

    CCPageContactsTemporary* Page() { return h_->Window().TempContactsPage(); }
    TempContactModel* Model() { return Page()->Model(); }
    QVariant Data(int row, int role) { return Model()->data(Model()->index(row), role); }
    bool Settled() {
        return h_->WaitFor([&] { return !Page()->Logic().Loading() && !Page()->Filling(); });
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string Fixture(const char* name) {
        const std::string target = files_->path().toStdString() + "/" + name;
        std::filesystem::copy_file(std::string(TVK_WORKBOOK_FIXTURES) + "/" + name, target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    void Click(const char* name) {
        QTest::mouseClick(Page()->findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    void ClickEntry(int row, TempContactDelegate::Part part) {
        QListView* list = Page()->List();
        const QModelIndex index = Model()->index(row);
        list->scrollTo(index);
        const QPoint at = Page()->Delegate()->PartRect(list->visualRect(index), part).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Where the list draws an entry's columns and its status.
    TempContactDelegate::Columns Columns(const QRect& entry) { return Page()->Delegate()->ColumnsOf(entry); }
    QRect StatusRect(const QRect& entry) { return Columns(entry).status; }
    // Answers the file chooser that opens next: notes its folder and filters, then types `path`
    // into its file name field and presses "打开" ("" cancels). It answers that one chooser only,
    // so a later import's chooser is left to the next answer.
    void AnswerChooser(const QString& path) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll, path] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!path.isEmpty() && !name)
                return;
            poll->stop();
            poll->deleteLater();
            chosen_ << chooser->directory().absolutePath();
            filters_ = chooser->nameFilters();
            selectedFilter_ = chooser->selectedNameFilter();
            if (path.isEmpty()) {
                chooser->reject();
                return;
            }
            name->setText(path);
            static_cast<QDialog*>(chooser)->accept();
        });
        poll->start(20);
    }
    CImportExcel* OpenImport() {
        h_->Window().SelectPage(3);
        Click("ButtonInport");
        return Page()->ImportDialog();
    }
    // Imports `path` through the dialog with the letters given.
    void Import(const std::string& path, const QString& name = "A", const QString& number = "B",
                const QString& remark = "C") {
        CImportExcel* dialog = OpenImport();
        QVERIFY(dialog);
        dialog->findChild<QComboBox*>("ComboName")->setCurrentText(name);
        dialog->findChild<QComboBox*>("ComboNumber")->setCurrentText(number);
        dialog->findChild<QComboBox*>("ComboRemark")->setCurrentText(remark);
        AnswerChooser(QString::fromStdString(path));
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("ButtonSave"), Qt::LeftButton);
        QVERIFY(Settled());
    }
    // Working the list: every hour is a calling hour, and the countdown is `countdown` seconds.
    void WorkSettings(int countdown, const std::u16string& hours = u"*") {
        h_->Hub().Ini().SetValue(u"call_list_work", u"calling_hours", hours);
        h_->Hub().Ini().SetValue(u"call_list_work", u"countdown_seconds", ToU16(countdown));
    }
    std::optional<size_t> Awaiting() { return Page()->Logic().AwaitingOutcome(); }
    bool PanelShown() { return Page()->OutcomePanel()->isVisible(); }
    // The row's code in CV and text in CW once the workbook holds `code` there.
    bool WorkbookHas(const std::string& path, int row, int code, const std::string& mark = {}) {
        return h_->WaitFor([&] {
            auto book = Workbook::Open(path);
            return book.ok() && book->ReadNumber(row, kStatusColumn) == code &&
                   (mark.empty() || book->ReadText(row, kMarkColumn) == mark);
        });
    }
    int SheetRow(size_t index) { return Page()->Logic().Entries().at(index).row; }
    void PressOnWindow(int key, Qt::KeyboardModifiers modifiers = {}) {
        TvkDialer& w = h_->Window();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key(key), modifiers);
    }
    std::u16string Ini(const char16_t* key) {
        return h_->Hub().Ini().GetValue(u"selection_tempcontacts", key);
    }

  private slots:
    void init() {
        files_ = std::make_unique<QTemporaryDir>();
        h_ = std::make_unique<UiHarness>();
        h_->Start();
        // Only the tests of the calling hours depend on the time of day they run at.
        WorkSettings(10);
        chosen_.clear();
    }
    void cleanup() {
        qDeleteAll(findChildren<QTimer*>());  // answers no chooser opened
        h_.reset();
        files_.reset();
    }

    void importWithWrongColumnLettersIsRefused() {
        CImportExcel* dialog = OpenImport();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("导入联系人"));
        // The list comes back at the next start: the hint must not ask for a new import.
        QCOMPARE(dialog->findChild<QLabel*>("labelHint1")->text(),
                 QStringLiteral("1、支持导入Excel表格，下次启动时自动载入上次的表格"));
        Click("ButtonInport");  // one dialog at a time
        QCOMPARE(UiHarness::Windows(QStringLiteral("CImportExcel")).size(), 1);
        dialog->findChild<QComboBox*>("ComboNumber")->setCurrentText(QString());
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("ButtonSave"), Qt::LeftButton);
        QCOMPARE(h_->NoticeText(), QStringLiteral("输入错误的联系人和号码所在列"));
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());  // no file chooser
        QVERIFY(Ini(u"key_phone").empty());
        QVERIFY(h_->WaitFor([&] { return !Page()->ImportDialog(); }));  // the dialog closed
        // "ButtonCancel" closes without importing.
        dialog = OpenImport();
        QTest::mouseClick(dialog->findChild<QAbstractButton*>("ButtonCancel"), Qt::LeftButton);
        QVERIFY(h_->WaitFor([&] { return !Page()->ImportDialog(); }));
        QVERIFY(chosen_.isEmpty());
    }

    void aListLoadsFromTheChosenWorkbook() {
        const std::string path = Fixture("list.xlsx");
        Import(path);
        QCOMPARE(chosen_.size(), 1);
        QCOMPARE(chosen_.front(), QDir(QString::fromStdString(h_->Documents())).absolutePath());
        QCOMPARE(filters_, QStringList({"全部文件 (*.*)", "Xls (*.xls)", "Xlsx (*.xlsx)"}));
        QCOMPARE(selectedFilter_, QStringLiteral("全部文件 (*.*)"));
        QCOMPARE(Model()->rowCount(), 5);
        QCOMPARE(Data(0, TempContactModel::kRowRole).toInt(), 1);
        QCOMPARE(Data(0, TempContactModel::kNumberRole).toString(), QStringLiteral("电话"));
        QCOMPARE(Data(1, TempContactModel::kNumberRole).toString(), QStringLiteral("13800138000"));
        QCOMPARE(Data(2, TempContactModel::kRowRole).toInt(), 4);  // row 3 has no number
        QCOMPARE(Data(3, TempContactModel::kNameRole).toString(), QStringLiteral("欧阳娜娜娜娜娜..."));
        QCOMPARE(Data(3, TempContactModel::kLabelRole).toString(), QStringLiteral("未接通 已回访"));
        QCOMPARE(Data(4, TempContactModel::kLabelRole).toString(), QStringLiteral("黑名单"));
        QCOMPARE(Data(4, TempContactModel::kColourRole).value<QColor>(), QColor(0xFF, 0, 0));
        QCOMPARE(Data(4, TempContactModel::kIconRole).toString(), QStringLiteral("call_type_mobile_out.png"));
        QCOMPARE(Data(1, TempContactModel::kIconRole).toString(), QString());
        QCOMPARE(Ini(u"key_file"), U16(path));
        // An entry not yet called says so too.
        QCOMPARE(Data(1, TempContactModel::kLabelRole).toString(), QStringLiteral("未联系"));
        // The next import starts in the folder of this one; cancelling it keeps the list and the
        // file the next start reads.
        Import("");
        QCOMPARE(chosen_.back(), files_->path());
        QCOMPARE(Ini(u"key_file"), U16(path));
        QCOMPARE(Model()->rowCount(), 5);
    }

    void diallingAnEntryMarksItInTheWorkbook() {
        const std::string path = Fixture("list.xls");
        Import(path);
        auto box = h_->PlugReady(5, 1, "010");
        ClickEntry(2, TempContactDelegate::kCallTel);  // 王五, row 4
        QVERIFY(h_->WaitFor([&] { return Data(2, TempContactModel::kStatusRole).toInt() == 1; }));
        QCOMPARE(Data(2, TempContactModel::kLabelRole).toString(), QStringLiteral("已联系"));
        QCOMPARE(Data(2, TempContactModel::kIconRole).toString(), QStringLiteral("call_type_mobile_out.png"));
        h_->WaitFrames(box, 2);
        auto book = Workbook::Open(path);
        QVERIFY(book.ok());
        QCOMPARE(book->ReadNumber(3, kStatusColumn), 1.0);
        // A dial that does not start marks nothing.
        h_->Unplug(box);
        ClickEntry(1, TempContactDelegate::kCallMobile);
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先连接设备后再拨打电话"));
        QCOMPARE(Data(1, TempContactModel::kStatusRole).toInt(), 0);
        book = Workbook::Open(path);
        QCOMPARE(book->ReadNumber(1, kStatusColumn), 0.0);
    }

    void outsideTheWorkingModeTheStatusMenuChangesTheLabelOnly() {
        h_->Hub().Ini().SetValue(u"call_list_work", u"working_mode", u"0");
        const std::string path = Fixture("list.xlsx");
        Import(path);
        const std::string before = Bytes(path);
        CTempMenu* menu = Page()->OpenStatusMenu(1, QPoint(100, 100));
        QVERIFY(menu);
        menu->Item("menu_4")->trigger();
        QCOMPARE(Data(1, TempContactModel::kLabelRole).toString(), QStringLiteral("黑名单"));
        QCOMPARE(Data(1, TempContactModel::kColourRole).value<QColor>(), QColor(0xFF, 0, 0));
        QCOMPARE(Data(1, TempContactModel::kStatusRole).toInt(), 4);
        menu = Page()->OpenStatusMenu(3, QPoint(100, 100));
        menu->Item("menu_0")->trigger();  // no change
        QCOMPARE(Data(3, TempContactModel::kLabelRole).toString(), QStringLiteral("未接通 已回访"));
        QVERIFY(Bytes(path) == before);
        // The status label opens the menu too.
        ClickEntry(2, TempContactDelegate::kStatus);
        QVERIFY(h_->WaitFor([] { return !UiHarness::Windows(QStringLiteral("CTempMenu")).isEmpty(); }));
        UiHarness::TopWindow(QStringLiteral("CTempMenu"))->close();
    }

    // While the list is worked, the menu's status is written into the row, its mark cleared.
    void inTheWorkingModeTheStatusMenuWritesTheRow() {
        const std::string path = Fixture("list.xlsx");
        Import(path);
        CTempMenu* menu = Page()->OpenStatusMenu(3, QPoint(100, 100));  // 欧阳…: 未接通 已回访
        QVERIFY(menu);
        menu->Item("menu_3")->trigger();
        QCOMPARE(Data(3, TempContactModel::kLabelRole).toString(), QStringLiteral("备注中..."));
        QVERIFY(h_->WaitFor([&] { return Data(3, TempContactModel::kLabelRole).toString() == "再联系"; }));
        QVERIFY(WorkbookHas(path, SheetRow(3), 3));
        auto book = Workbook::Open(path);
        QVERIFY(book.ok());
        QCOMPARE(book->ReadText(SheetRow(3), kMarkColumn), std::string());
    }

    // Outside the calling hours a row dialled by hand asks first, and once for the list.
    void aHandDialOutsideTheHoursAsksOnce() {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        if (tm.tm_hour == 23 && tm.tm_min == 59)
            QSKIP("the window starts in a moment");
        const int today = tm.tm_wday == 0 ? 7 : tm.tm_wday;
        WorkSettings(0, ToU16(today % 7 + 1) + u" 00:00-24:00");
        Import(Fixture("list.xlsx"));
        auto box = h_->PlugReady(5, 1, "010");
        auto tip = [] { return UiHarness::TopWindow(QStringLiteral("CTipDialog")); };
        ClickEntry(1, TempContactDelegate::kCallTel);
        QVERIFY(h_->WaitFor([&] { return tip() != nullptr; }));
        QCOMPARE(tip()->windowTitle(), QStringLiteral("不在拨打时段"));
        const QString question = tip()->findChild<QLabel*>(QStringLiteral("labelText"))->text();
        QVERIFY2(question.startsWith(QStringLiteral("现在不在拨打时段内（")), qPrintable(question));
        QVERIFY(question.endsWith(QStringLiteral("仍要拨打 13800138000 吗？")));
        QVERIFY(!Awaiting());
        QCOMPARE(box->Count(), size_t(0));
        QTest::mouseClick(tip()->findChild<QAbstractButton*>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        QVERIFY(h_->WaitFor([&] { return Awaiting() == std::optional<size_t>(1); }));
        QVERIFY(PanelShown());
        h_->WaitFrames(box, 2);
        Click("ButtonOutcomeSkip");
        QVERIFY(h_->WaitFor([&] { return tip() == nullptr; }));
        // The next row of the list dials at once.
        ClickEntry(2, TempContactDelegate::kCallTel);
        QCOMPARE(Awaiting(), std::optional<size_t>(2));
        QVERIFY(!tip());
        QCOMPARE(h_->WaitFrames(box, 4).size(), size_t(4));
    }

    void buttonAddCopiesTickedEntriesOnce() {
        Import(Fixture("list.xlsx"));
        Click("ButtonAdd");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请选择要保存的联系人"));
        ClickEntry(1, TempContactDelegate::kCheck);
        ClickEntry(4, TempContactDelegate::kCheck);
        QVERIFY(Data(1, TempContactModel::kTickedRole).toBool());
        Click("ButtonAdd");
        QCOMPARE(h_->NoticeText(), QStringLiteral("批量添加联系人成功：保存2个"));
        Click("ButtonAdd");
        QCOMPARE(h_->NoticeText(), QStringLiteral("没有可保存的联系人：跳过2个（已在联系人中2个）"));
        QCOMPARE(h_->Scalar("select count(*) from table_contact"), std::string("2"));
        QCOMPARE(
            h_->Scalar("select group_concat(name, ',') from (select name from table_contact order by phone)"),
            std::string("孙七,张三"));
    }

    void tickAllAndSend() {
        Import(Fixture("list.xls"));
        Click("ButtonSend");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先选择要发送的联系人"));
        auto* all = Page()->findChild<QCheckBox*>(QStringLiteral("CheckBoxAll"));
        QTest::mouseClick(all, Qt::LeftButton);
        QVERIFY(all->isChecked());
        for (int row = 0; row < Model()->rowCount(); ++row)
            QVERIFY(Data(row, TempContactModel::kTickedRole).toBool());
        Click("ButtonSend");
        // "新建短信" gets every ticked entry, one tile per number, and the ticks turn over once.
        QWidget* sms = UiHarness::TopWindow(QStringLiteral("CSmsNew"));
        QVERIFY(sms);
        QSet<QString> numbers;
        for (int row = 0; row < Model()->rowCount(); ++row)
            numbers.insert(Data(row, TempContactModel::kNumberRole).toString());
        QCOMPARE(sms->findChild<QListWidget*>("TileLayoutList")->count(), numbers.size());
        QVERIFY(!all->isChecked());
        QVERIFY(!Data(0, TempContactModel::kTickedRole).toBool());
        sms->close();

        // An entry's SMS button opens the conversation with its number.
        ClickEntry(0, TempContactDelegate::kSms);
        QWidget* conversation = UiHarness::TopWindow(QStringLiteral("CNewSmsDlg"));
        QVERIFY(conversation);
        QCOMPARE(conversation->findChild<QLabel*>("userPhone")->text(),
                 Data(0, TempContactModel::kNumberRole).toString());
    }

    // In the smallest window every part of an entry stays inside the list, the buttons at its
    // right edge, and the headings over their columns.
    void theListFitsTheSmallestWindow() {
        Import(Fixture("list.xlsx"));
        h_->Window().resize(TvkDialer::kMinimumSize);
        QListView* list = Page()->List();
        QVERIFY(h_->WaitFor([&] { return list->viewport()->width() < TempContactDelegate::kDrawnWidth; }));
        const QRect entry = list->visualRect(Model()->index(0));
        QVERIFY(list->viewport()->rect().contains(
            Page()->Delegate()->PartRect(entry, TempContactDelegate::kSms)));
        QCOMPARE(Page()->Delegate()->PartRect(entry, TempContactDelegate::kSms).right(), entry.right() - 12);
        const auto columns = Page()->Delegate()->ColumnsOf(entry);
        QVERIFY(columns.remark.right() <
                Page()->Delegate()->PartRect(entry, TempContactDelegate::kStatus).left());
        QCOMPARE(Page()->findChild<QWidget*>("labelHeadNumber")->x(), columns.number.x());
        QVERIFY(Page()->findChild<QWidget*>("ButtonAdd")->geometry().right() < Page()->width());
        // "拨打下一个" stays inside the page, clear of the toolbar's buttons and of the list.
        auto onPage = [&](const char* name) {
            auto* w = Page()->findChild<QWidget*>(name);
            return QRect(w->mapTo(Page(), QPoint(0, 0)), w->size());
        };
        const QRect dialNext = onPage("ButtonDialNext");
        QVERIFY(Page()->rect().contains(dialNext));
        for (const char* other : {"ButtonInport", "ButtonSend", "ButtonAdd", "TempContactList"})
            QVERIFY2(!dialNext.intersects(onPage(other)), other);
    }

    void dialNextDialsTheFirstDueEntryAndSaysWhyWhenItWillNot() {
        WorkSettings(0);
        const std::string path = Fixture("list.xlsx");
        Import(path);
        auto box = h_->PlugReady(5, 1, "010");
        auto* reason = Page()->findChild<QLabel*>("labelDialNextReason");
        QVERIFY(!PanelShown());
        Click("ButtonDialNext");
        // The heading row's "电话" is no number: the first due entry is 13800138000.
        QCOMPARE(Awaiting(), std::optional<size_t>(1));
        QVERIFY(PanelShown());
        QVERIFY(reason->isHidden());
        QVERIFY(Page()->findChild<QLabel*>("labelOutcomeFor")->text().contains("13800138000"));
        h_->WaitFrames(box, 2);
        QVERIFY(h_->WaitFor([&] {
            auto book = Workbook::Open(path);
            return book.ok() && book->ReadNumber(SheetRow(1), kAttemptsColumn) == 1.0;
        }));
        // The page's key dials the next one; the first counts as dialled.
        Click("ButtonOutcomeSkip");
        QVERIFY(!PanelShown());
        PressOnWindow(Qt::Key_D, Qt::ControlModifier);
        QVERIFY(Awaiting() && *Awaiting() > 1);
        QVERIFY(PanelShown());
        QCOMPARE(h_->WaitFrames(box, 4).size(), size_t(4));  // the second dial reached the box
        Click("ButtonOutcomeSkip");

        // Outside the calling hours it does not dial and the page says why.
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        if (tm.tm_hour == 23 && tm.tm_min == 59)
            QSKIP("the window starts in a moment");
        const int today = tm.tm_wday == 0 ? 7 : tm.tm_wday;
        WorkSettings(0, ToU16(today % 7 + 1) + u" 00:00-24:00");
        const size_t frames = box->Count();
        Click("ButtonDialNext");
        QVERIFY(!Awaiting());
        QVERIFY(!PanelShown());
        QVERIFY(reason->isVisible());
        QVERIFY(reason->text().startsWith(QStringLiteral("现在不在拨打时段内（")));
        QTest::qWait(200);
        QCOMPARE(box->Count(), frames);
    }

    // A click and a key each write their outcome and the remark into the row; "call back at…"
    // asks for the time and leaves a note with it; the progress line counts them.
    void theOutcomePanelWritesTheChoiceIntoTheWorkbook() {
        WorkSettings(0);
        const std::string path = Fixture("list.xlsx");
        Import(path);
        auto box = h_->PlugReady(5, 1, "010");
        auto* progress = Page()->findChild<QLabel*>("labelProgress");
        QVERIFY(h_->WaitFor([&] { return progress->text().startsWith(QStringLiteral("共")); }));
        QVERIFY(progress->text().contains(QStringLiteral("有意向0")));

        Click("ButtonDialNext");
        QCOMPARE(Awaiting(), std::optional<size_t>(1));
        const int first = SheetRow(1);
        Page()->findChild<QLineEdit*>("EditOutcomeRemark")->setText(QStringLiteral("周五发报价1"));
        Click("ButtonOutcome7");  // 有意向
        QVERIFY(!PanelShown());
        QVERIFY(!Awaiting());
        QVERIFY(WorkbookHas(path, first, kInterested, "周五发报价1"));
        QVERIFY(h_->WaitFor([&] { return progress->text().contains(QStringLiteral("有意向1")); }));

        // Key 2 is the panel's second outcome, busy.
        Click("ButtonDialNext");
        QVERIFY(Awaiting());
        const size_t second = *Awaiting();
        QVERIFY(second != 1);
        PressOnWindow(Qt::Key_2);
        QVERIFY(!PanelShown());
        QVERIFY(WorkbookHas(path, SheetRow(second), kBusy));
        QVERIFY(h_->WaitFor([&] {
            return Data(static_cast<int>(second), TempContactModel::kLabelRole)
                .toString()
                .startsWith(QStringLiteral("占线"));
        }));

        // Key 6, call back at…: nothing is written until the time is given.
        Click("ButtonDialNext");
        QVERIFY(Awaiting());
        const size_t third = *Awaiting();
        PressOnWindow(Qt::Key_6);
        QDialog* ask = Page()->CallbackDialog();
        QVERIFY(ask);
        QVERIFY(PanelShown());
        const QDateTime at = QDateTime::currentDateTime().addDays(1);
        ask->findChild<QDateTimeEdit*>("EditCallbackTime")->setDateTime(at);
        ask->accept();
        QVERIFY(!PanelShown());
        QVERIFY(WorkbookHas(path, SheetRow(third), kCallBack));
        QCOMPARE(h_->Scalar("select count(*) from table_note where content like '预约回拨%'"),
                 std::string("1"));
    }

    void theCountdownDialsTheNextEntryUnlessStopped() {
        WorkSettings(1);
        Import(Fixture("list.xlsx"));
        auto box = h_->PlugReady(5, 1, "010");
        Click("ButtonDialNext");
        QCOMPARE(Awaiting(), std::optional<size_t>(1));
        Click("ButtonOutcome2");  // 未接通
        auto* bar = Page()->findChild<QWidget*>("CountdownBar");
        QVERIFY(bar->isVisible());
        QCOMPARE(Page()->findChild<QLabel*>("labelCountdown")->text(), QStringLiteral("1秒后拨打下一个"));
        QVERIFY(h_->WaitFor([&] { return Awaiting().has_value(); }, 5000));
        QVERIFY(*Awaiting() != 1);
        QVERIFY(PanelShown());
        QVERIFY(!bar->isVisible());
        QCOMPARE(h_->WaitFrames(box, 4).size(), size_t(4));  // that dial reached the box

        // Stopped, it dials nothing.
        WorkSettings(2);
        Click("ButtonOutcome10");  // 已完成
        QVERIFY(bar->isVisible());
        const size_t frames = box->Count();
        Click("ButtonStopCountdown");
        QVERIFY(!bar->isVisible());
        QTest::qWait(2500);
        QVERIFY(!Awaiting());
        QCOMPARE(box->Count(), frames);
        QCOMPARE(Page()->CountdownLeft(), 0);

        // The user turns to another page: the countdown stops there too, nothing is dialled
        // behind the user's back.
        Click("ButtonDialNext");
        QVERIFY(h_->WaitFor([&] { return Awaiting().has_value(); }, 5000));
        QCOMPARE(h_->WaitFrames(box, frames + 2).size(), frames + 2);  // its hang-up and dial
        Click("ButtonOutcome2");                                       // 未接通
        QVERIFY(bar->isVisible());
        h_->Window().SelectPage(0);
        QCOMPARE(Page()->CountdownLeft(), 0);
        const size_t framesThen = box->Count();
        QTest::qWait(2500);
        QVERIFY(!Awaiting());
        QCOMPARE(box->Count(), framesThen);
    }

    // Each column of an entry is as wide as its widest text in the list's font: the headings,
    // the numbers and the status codes always whole; in a wide window every text whole, the room
    // left over going to the names and remarks. A text that is cut shows whole as its tooltip.
    void theColumnsGiveEachTextWhatItNeeds_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("wide");
        QTest::newRow("smallest") << TvkDialer::kMinimumSize << false;
        QTest::newRow("1366x768") << QSize(1366, 768) << true;
    }
    void theColumnsGiveEachTextWhatItNeeds() {
        QFETCH(QSize, window);
        QFETCH(bool, wide);
        Import(Fixture("list.xlsx"));
        QListView* list = Page()->List();
        const int before = list->viewport()->width();
        h_->Window().resize(window);
        QVERIFY(h_->WaitFor([&] { return list->viewport()->width() != before; }));
        const QRect entry = list->visualRect(Model()->index(0));
        const auto c = Columns(entry);
        const QRect status = StatusRect(entry);
        const QFontMetrics metrics(TempContactDelegate::EntryFont(list));
        for (const char* name : {"labelHeadName", "labelHeadNumber", "labelHeadRemark", "labelHeadStatus"}) {
            auto* heading = Page()->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY2(heading->width() >= QFontMetrics(heading->font()).horizontalAdvance(heading->text()),
                     name);
        }
        QVERIFY(c.name.right() < c.number.left() && c.number.right() < c.remark.left() &&
                c.remark.right() < status.left());
        QCOMPARE(Model()->rowCount(), 5);
        for (int row = 0; row < Model()->rowCount(); ++row) {
            const QString number = Data(row, TempContactModel::kNumberRole).toString();
            QVERIFY2(metrics.horizontalAdvance(number) <= c.number.width(), qPrintable(number));
            // The status's text stands between its margin (and called icon) and its arrow.
            const bool icon = !Data(row, TempContactModel::kIconRole).toString().isEmpty();
            const int statusRoom = status.width() - 6 - 22 - (icon ? 22 : 0);
            const QString label = Data(row, TempContactModel::kLabelRole).toString();
            const QString code = label.section(QLatin1Char(' '), 0, 0);
            QVERIFY2(metrics.horizontalAdvance(wide ? label : code) <= statusRoom, qPrintable(label));
            // A name of seven or more characters shows its first seven: the tooltip has it whole.
            struct Shown {
                QRect box;
                QString text, whole;
            };
            const Shown texts[] = {{c.name, Data(row, TempContactModel::kNameRole).toString(),
                                    Data(row, TempContactModel::kWholeNameRole).toString()},
                                   {c.remark, Data(row, TempContactModel::kRemarkRole).toString(),
                                    Data(row, TempContactModel::kRemarkRole).toString()}};
            for (const Shown& text : texts) {
                const bool cut = metrics.horizontalAdvance(text.text) > text.box.width();
                QVERIFY2(!(wide && cut), qPrintable(text.text));
                if (!cut && text.text == text.whole)
                    continue;
                const QRect item = list->visualRect(Model()->index(row));
                const QPoint at(text.box.center().x(), item.center().y());
                QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
                QCoreApplication::sendEvent(list->viewport(), &help);
                QCOMPARE(QToolTip::text(), text.whole);
                QToolTip::hideText();
            }
        }
        if (wide) {
            // The room left over is in the names and remarks, not between the columns.
            QVERIFY(c.number.left() - c.name.right() <= 12);
            QVERIFY(c.remark.left() - c.number.right() <= 12);
            QVERIFY(status.left() - c.remark.right() <= 12);
        }
    }

    void theListComesBackAtTheNextStart() {
        const std::string path = Fixture("lo_list.xlsx");
        Import(path);
        h_.reset();
        h_ = std::make_unique<UiHarness>();
        // A new documents folder: the keys the last run wrote, written again before the start.
        h_->Hub().Ini().SetValue(u"selection_tempcontacts", u"key_file", U16(path));
        h_->Hub().Ini().SetValue(u"selection_tempcontacts", u"key_name", u"A");
        h_->Hub().Ini().SetValue(u"selection_tempcontacts", u"key_phone", u"B");
        h_->Hub().Ini().SetValue(u"selection_tempcontacts", u"key_remark", u"C");
        h_->Start();
        QVERIFY(Settled());
        QCOMPARE(Model()->rowCount(), 6);
        QCOMPARE(Data(4, TempContactModel::kNumberRole).toString(), QStringLiteral("13800138001"));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::TempContactsTest)
#include "tst_temp_contacts.moc"
