// The SMS page and its windows on the real main window: the message list (newest first, tick,
// tick all, delete), "新建短信" with its recipients, refusals and delayed close, the conversation,
// the template view with "短信模版", and the template picker "选择模版".
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>

#include "common/text.h"
#include "messages/messages_host.h"
#include "ui/dialog_template.h"
#include "ui/dialog_template_list.h"
#include "ui/entry_list.h"
#include "ui/message_windows.h"
#include "ui/page_messages.h"
#include "ui/qt_text.h"
#include "ui/sms_contacts.h"
#include "ui/sms_edit.h"
#include "ui/sms_new.h"
#include "ui_harness.h"

namespace tvk::test {

// MessagesTest builds a new UiHarness in each test through StartWith, and cleanup drops it. No
// window, dialog or table row from one test reaches the next. Until StartWith runs, h_ is empty,
// so Page and Windows must not be called before it.
class MessagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiHarness> h_;

    // Page is looked up through the main window on every call and never cached, because each
    // StartWith replaces h_ and with it the whole window.
    CPageMessages* Page() { return h_->Window().SmsPage(); }
    // Loading ends asynchronously. Any step that makes the page reload (a start, a delete, a send,
    // a save) must be followed by Settled before rows are counted. It returns WaitFor's result so
    // callers can wrap it in QVERIFY.
    bool Settled() {
        return h_->WaitFor([&] { return !Page()->Loading(); });
    }
    MessageWindows& Windows() { return *h_->Shell().Messages(); }
    // QVERIFY2 inside a void helper returns only from the helper. A missing button records the
    // failure, and the calling test then stops at its next check.
    static void Click(QWidget* w, const char* name) {
        auto* button = w->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void ClickPage(const char* name) { Click(Page(), name); }
    // Entries are painted by a delegate and have no child widgets, so the click goes to the
    // viewport. kBody is hit at the item's centre; any other part is hit at the centre of the
    // rectangle that EntryDelegate::PartRect gives for it. scrollTo runs first so visualRect lies
    // inside the visible viewport.
    static void ClickEntry(QListView* list, int row, EntryDelegate::Part part) {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        const QRect item = list->visualRect(index);
        const QPoint at =
            part == EntryDelegate::kBody ? item.center() : EntryDelegate::PartRect(item, part).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // Reads a row's kDetailRole text, which the tests expect to equal that message's content
    // column in table_sms.
    QString SmsContent(int row) {
        return Page()
            ->SmsModel()
            ->data(Page()->SmsModel()->index(row), EntryListModel::kDetailRole)
            .toString();
    }
    // Types into a field; Qt Test's key clicks know only Latin-1, so Chinese goes in as an input
    // method would put it.
    static void Type(QWidget* w, const char* name, const QString& text) {
        // The field is looked up as a plain QWidget, so the same helper serves line edits and rich
        // text edits alike.
        QWidget* edit = w->findChild<QWidget*>(QString::fromLatin1(name));
        QVERIFY2(edit, name);
        TypeInto(edit, text);
    }
    // Three messages of the current (empty) account, one of another account.
    static std::vector<std::string> ThreeMessages() {
        // Only the 'other' row belongs to a different user. The page should therefore show three
        // rows while the table holds four. The dates rise one per day, so newest-first order puts
        // 第三条 at row 0, 第二条 at row 1 and 第一条 at row 2.
        return {
            "insert into table_sms(user, name, phone, smstime, content, status) values"
            "('', '张三', '13800138000', '2024/03/01 10:00:00', '第一条', 2),"
            "('', '', '10086', '2024/03/02 10:00:00', '第二条', 2),"
            "('other', '', '10086', '2024/03/02 11:00:00', '别人的', 2),"
            "('', '张三', '13800138000', '2024/03/03 10:00:00', '第三条', 2)"};
    }
    // Seeds the database with the given SQL, starts the shell and switches to page index 1, which
    // is the SMS page in these tests. It then waits for the first load, so a test begins with the
    // list filled.
    void StartWith(const std::vector<std::string>& sql) {
        h_ = std::make_unique<UiHarness>(sql);
        h_->Start();
        h_->Window().SelectPage(1);
        QVERIFY(Settled());
    }

  private slots:
    void init() {}
    // Resetting h_ destroys the harness and all the windows it owns before the next test builds
    // its own.
    void cleanup() { h_.reset(); }

    void messagesNewestFirstTickedAndDeleted() {
        StartWith(ThreeMessages());
        // Three rows, not four: the row of the other account is left out.
        QCOMPARE(Page()->SmsModel()->rowCount(), 3);
        QCOMPARE(SmsContent(0), QStringLiteral("第三条"));
        QCOMPARE(SmsContent(2), QStringLiteral("第一条"));
        // Row 1 has an empty name, so its title falls back to the number.
        QCOMPARE(
            Page()->SmsModel()->data(Page()->SmsModel()->index(1), EntryListModel::kTitleRole).toString(),
            QStringLiteral("10086"));
        // Clicking the check part only ticks the row. Delete then removes just the ticked row,
        // from both the model and the table.
        ClickEntry(Page()->SmsView(), 1, EntryDelegate::kCheck);
        QVERIFY(Page()->SmsModel()->Checked(1));
        ClickPage("ButtonDeleteSms");
        QVERIFY(Settled());
        QCOMPARE(Page()->SmsModel()->rowCount(), 2);
        // Scalar returns text, so counts are compared as strings such as "0".
        QCOMPARE(h_->Scalar("select count(*) from table_sms where content='第二条'"), std::string("0"));
    }

    void tickAllThenDeleteEmptiesTheList() {
        StartWith(ThreeMessages());
        auto* all = Page()->findChild<QCheckBox*>("CheckAllSms");
        // The tick-all box carries the number of listed rows in its "tag" property: 3 here, since
        // the other account's row is not listed.
        QCOMPARE(all->property("tag").toInt(), 3);
        QTest::mouseClick(all, Qt::LeftButton);
        // One click ticks all three rows; the next clears every tick.
        QCOMPARE(Page()->SmsModel()->CheckedIds().size(), size_t{3});
        QTest::mouseClick(all, Qt::LeftButton);  // the opposite again
        QVERIFY(Page()->SmsModel()->CheckedIds().empty());
        // A third click ticks all again, so the delete removes every listed row.
        QTest::mouseClick(all, Qt::LeftButton);
        ClickPage("ButtonDeleteSms");
        QVERIFY(Settled());
        QCOMPARE(Page()->SmsModel()->rowCount(), 0);
        // After the list empties, the tick-all box is unchecked and the empty-list label is shown.
        QVERIFY(!all->isChecked());
        QVERIFY(Page()->findChild<QLabel*>("SmsListViewEmpty")->isVisible());
        QCOMPARE(h_->Scalar("select count(*) from table_sms"), std::string("1"));  // the other account's
    }

    void newMessageGoesToEveryRecipientAndClosesAfterAMoment() {
        StartWith({});
        // Status 1 is the box state under which this test expects sending to go through.
        auto box = h_->PlugReady(1);
        ClickPage("ButtonNewSms");
        CSmsNew* dialog = Windows().NewSms();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新建短信"));
        ClickPage("ButtonNewSms");  // one at a time
        // The second click still leaves a single CSmsNew window, found by class name.
        QCOMPARE(UiHarness::Windows(QStringLiteral("CSmsNew")).size(), 1);

        Type(dialog, "EditInput", QStringLiteral("10a0b86"));  // digits only
        QCOMPARE(dialog->findChild<QLineEdit*>("EditInput")->text(), QStringLiteral("10086"));
        // Adding the same name and number twice gives one tile. With the typed number this makes
        // two recipients in all.
        dialog->AddRecipient(QStringLiteral("王五"), QStringLiteral("95555"));
        dialog->AddRecipient(QStringLiteral("王五"), QStringLiteral("95555"));  // one tile per number
        QCOMPARE(dialog->findChild<QListWidget*>("TileLayoutList")->count(), 1);
        Type(dialog, "RichEditSms", QStringLiteral("明天见"));
        Click(dialog, "ButtonSend");

        // Sending finishes asynchronously, so the test waits until both rows are stored rather
        // than checking at once.
        QVERIFY(h_->WaitFor([&] { return h_->Scalar("select count(*) from table_sms") == "2"; }));
        // Ordering by id gives insertion order: first the typed number with an empty name, then
        // the added recipient with its name.
        QCOMPARE(
            h_->Scalar(
                "select group_concat(phone || ':' || name, ',') from (select * from table_sms order by id)"),
            std::string("10086:,95555:王五"));
        QCOMPARE(h_->WaitFrames(box, 3).size(), size_t{3});  // two numbers, one text
        // After a send, Sent is true and ButtonSend is disabled, so a second click while the
        // dialog lingers cannot send again.
        QVERIFY(dialog->Sent());
        QVERIFY(!dialog->findChild<QAbstractButton*>("ButtonSend")->isEnabled());
        // It stays a moment, drawing and taking events, then goes.
        QPointer<CSmsNew> alive(dialog);
        // At 500 ms the dialog is still alive and visible. The QPointer then turns null within
        // 5000 ms, which means the dialog was deleted and not merely hidden.
        QTest::qWait(500);
        QVERIFY(alive && alive->isVisible());
        QVERIFY(h_->WaitFor([&] { return alive.isNull(); }, 5000));
        QVERIFY(Settled());
        QCOMPARE(Page()->SmsModel()->rowCount(), 2);  // the page reloaded
    }

    void newMessageRefusals_data() {
        // A boxStatus of -1 means no box is plugged in; any other value is passed to PlugReady.
        QTest::addColumn<int>("boxStatus");  // -1: no box
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("notice");
        // Each row fails at a different check: an empty number, an empty text, no box, and a box
        // with status 4.
        QTest::newRow("no recipient") << 1 << ""
                                      << "你好"
                                      << "联系人不能为空";
        QTest::newRow("no text") << 1 << "10086"
                                 << ""
                                 << "发送内容不能为空";
        QTest::newRow("no box") << -1 << "10086"
                                << "你好"
                                << "请先连接设备并开启手机版Tovrilka拨号，再发送短信";
        QTest::newRow("no phone app") << 4 << "10086"
                                      << "你好"
                                      << "请先连接设备并开启手机版Tovrilka拨号，再发送短信";
    }
    // Every refusal must show its notice, leave the dialog open and unsent, and store nothing in
    // table_sms.
    void newMessageRefusals() {
        QFETCH(int, boxStatus);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        StartWith({});
        if (boxStatus >= 0)
            h_->PlugReady(boxStatus);
        // OpenNewSms opens the dialog directly, without the page button.
        CSmsNew* dialog = Windows().OpenNewSms();
        QVERIFY(dialog);
        Type(dialog, "EditInput", number);
        Type(dialog, "RichEditSms", text);
        Click(dialog, "ButtonSend");
        QCOMPARE(h_->NoticeText(), notice);
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->Sent());
        QCOMPARE(h_->Scalar("select count(*) from table_sms"), std::string("0"));
    }

    // "ButtonContacts" offers the book, "ButtonRecently" the people of the SMS list (one per
    // number, this user's only); the ticked ones become recipient tiles.
    void thePickersAddTheTickedPeopleAsRecipients() {
        // The book gets exactly one contact. The recent list offers two people, because this
        // user's three messages use two numbers and the other account's row is left out.
        StartWith(ThreeMessages());
        CTvkDataContact contact;
        contact.name = u"李四";
        contact.phone = u"13911112222";
        QVERIFY(h_->Hub().Db().Contacts().Add(contact));
        CSmsNew* dialog = Windows().OpenNewSms();
        QVERIFY(dialog);
        auto* tiles = dialog->findChild<QListWidget*>("TileLayoutList");
        const struct {
            const char* button;
            int offered;
        } pickers[] = {{"ButtonContacts", 1}, {"ButtonRecently", 2}};
        // For each picker the test ticks the first offered row and presses btnOk. The tile count
        // must then grow by exactly one.
        for (const auto& [button, offered] : pickers) {
            const int before = tiles->count();
            Click(dialog, button);
            // The contacts picker is found by the object name CContactsDlg and cast to
            // CSmsContacts. A failed cast gives null, which QVERIFY2 reports with the button's
            // name.
            auto* picker = qobject_cast<CSmsContacts*>(UiHarness::TopWindow(QStringLiteral("CContactsDlg")));
            QVERIFY2(picker, button);
            QListView* list = picker->List();
            QCOMPARE(list->model()->rowCount(), offered);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(0, 0)).center());
            QTest::mouseClick(picker->findChild<QAbstractButton*>("btnOk"), Qt::LeftButton);
            QCOMPARE(tiles->count(), before + 1);
        }
        // Tile 0 came from the contacts picker, so its tooltip is the contact's name, a space, and
        // the number.
        QCOMPARE(tiles->item(0)->toolTip(), QStringLiteral("李四 13911112222"));
    }

    void conversationShowsTheNumbersMessagesAndSends() {
        StartWith(ThreeMessages());
        auto box = h_->PlugReady(1);
        // Row 0 is the newest message, from the named number. Its action part opens the
        // conversation, a CSmsEdit whose object name is CNewSmsDlg.
        ClickEntry(Page()->SmsView(), 0, EntryDelegate::kAction);
        auto* dialog = qobject_cast<CSmsEdit*>(UiHarness::TopWindow(QStringLiteral("CNewSmsDlg")));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("userName")->text(), QStringLiteral("张三"));
        QCOMPARE(dialog->findChild<QLabel*>("userPhone")->text(), QStringLiteral("13800138000"));
        auto* list = dialog->findChild<QListWidget*>("ContainerSms");
        // The conversation holds only this number's two messages, newest first. Each item keeps
        // its content under Qt::UserRole, and its item widget shows the content and the time.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("第三条"));
        QCOMPARE(list->itemWidget(list->item(1))->findChild<QLabel*>("SmsContent")->text(),
                 QStringLiteral("第一条"));
        QCOMPARE(list->itemWidget(list->item(1))->findChild<QLabel*>("LabelTime")->text(),
                 QStringLiteral("2024/03/01 10:00:00"));

        // A second entry click brings the open conversation up instead of another.
        ClickEntry(Page()->SmsView(), 1, EntryDelegate::kBody);
        QCOMPARE(UiHarness::Windows(QStringLiteral("CNewSmsDlg")).size(), 1);

        // The text goes into EditSms and is sent with btnSendSms. This is not the widget naming
        // that CSmsNew uses.
        Type(dialog, "EditSms", QStringLiteral("收到"));
        Click(dialog, "btnSendSms");
        QVERIFY(dialog->Sent());
        // The sent message is inserted at row 0, so the count goes from 2 to 3.
        QCOMPARE(list->count(), 3);  // the message just sent shows on top
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("收到"));
        // The stored row takes the conversation's name and number.
        QCOMPARE(h_->Scalar("select name || ':' || phone from table_sms where content='收到'"),
                 std::string("张三:13800138000"));
        QPointer<CSmsEdit> alive(dialog);
        // After sending, the conversation deletes itself within 5000 ms.
        QVERIFY(h_->WaitFor([&] { return alive.isNull(); }, 5000));
    }

    void conversationWithoutThePhoneAppSaysSo() {
        StartWith(ThreeMessages());
        // No PlugReady is called here, so sending must be refused. The empty name makes the header
        // show the placeholder checked at the end.
        CSmsEdit* dialog = Windows().OpenConversation(QString(), QStringLiteral("10086"));
        Type(dialog, "EditSms", QStringLiteral("你好"));
        Click(dialog, "btnSendSms");
        QCOMPARE(h_->NoticeText(), QStringLiteral("请先连接设备并开启手机版Tovrilka拨号器，再发送短信"));
        QVERIFY(!dialog->Sent());
        QCOMPARE(dialog->findChild<QLabel*>("userName")->text(), QStringLiteral("未知联系人"));
    }

    void templatesAreManagedInTheirOwnView() {
        StartWith({});
        ClickPage("ButtonManageTemplate");
        QVERIFY(Page()->ShowsTemplates());
        QVERIFY(Settled());
        // shipped counts the templates already present with an empty seed. Every later count is
        // taken relative to it.
        const int shipped = Page()->TemplateModel()->rowCount();

        ClickPage("ButtonNewTemplate");
        auto* dialog =
            qobject_cast<CDialogTemplate*>(UiHarness::TopWindow(QStringLiteral("CDialogTemplate")));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("短信模版"));
        // A title without content is refused with a notice, and the dialog stays open.
        Type(dialog, "EditTitle", QStringLiteral("问候"));
        Click(dialog, "ButtonSave");
        QCOMPARE(h_->NoticeText(), QStringLiteral("模版标题和内容不能为空"));
        QVERIFY(dialog->isVisible());
        Type(dialog, "EditContent", QStringLiteral("您好，我是小王"));
        // The QPointer is taken before the click because a successful save deletes the dialog.
        QPointer<CDialogTemplate> alive(dialog);
        Click(dialog, "ButtonSave");
        QVERIFY(h_->WaitFor([&] { return alive.isNull(); }));
        QVERIFY(Settled());
        QCOMPARE(Page()->TemplateModel()->rowCount(), shipped + 1);

        // An entry opens the template to edit; saving changes it in place.
        ClickEntry(Page()->TemplateView(), 0, EntryDelegate::kAction);
        // The title check shows that row 0 of the template view is the template just added.
        dialog = qobject_cast<CDialogTemplate*>(UiHarness::TopWindow(QStringLiteral("CDialogTemplate")));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("EditTitle")->text(), QStringLiteral("问候"));
        // The id is kept so the later query can prove that the edit updated the same row, with the
        // same id and new content, and did not add a new one.
        const int id = dialog->TemplateId();
        auto* content = dialog->findChild<QPlainTextEdit*>("EditContent");
        content->setPlainText(QStringLiteral("您好，我是老王"));
        Click(dialog, "ButtonSave");
        QVERIFY(Settled());
        QCOMPARE(h_->Scalar("select id || ':' || content from table_template where title='问候'"),
                 std::to_string(id) + ":您好，我是老王");

        // Cancel stores nothing.
        ClickPage("ButtonNewTemplate");
        dialog = qobject_cast<CDialogTemplate*>(UiHarness::TopWindow(QStringLiteral("CDialogTemplate")));
        Type(dialog, "EditTitle", QStringLiteral("不要"));
        Type(dialog, "EditContent", QStringLiteral("不要"));
        // Cancel closes the dialog with both fields filled, and the count query proves nothing was
        // stored.
        Click(dialog, "ButtonCancel");
        QCOMPARE(h_->Scalar("select count(*) from table_template where title='不要'"), std::string("0"));

        // Ticking row 0 (the added template) and deleting it brings the count back to shipped.
        ClickEntry(Page()->TemplateView(), 0, EntryDelegate::kCheck);
        ClickPage("ButtonDeleteTemplate");
        QVERIFY(Settled());
        QCOMPARE(Page()->TemplateModel()->rowCount(), shipped);
        // Closing the template view returns the page to the message list.
        ClickPage("ButtonCloseTemplate");
        QVERIFY(!Page()->ShowsTemplates());
    }

    void thePageFollowsTheWindowsSize() {
        StartWith(ThreeMessages());
        QListView* list = Page()->SmsView();
        auto* manage = Page()->findChild<QWidget*>("ButtonManageTemplate");
        const int listWidth = list->width(), listHeight = list->height();
        // QRect::right() is left + width - 1, so fromRight is the button's gap to the page's right
        // edge plus one. Only its staying equal matters.
        const int fromRight = Page()->width() - manage->geometry().right();
        h_->Window().resize(h_->Window().width() + 200, h_->Window().height() + 100);
        // The resize reaches the layout through events, so the test waits for the list to widen by
        // 200 before checking the height, which should grow by 100.
        QVERIFY(h_->WaitFor([&] { return list->width() == listWidth + 200; }));
        QCOMPARE(list->height(), listHeight + 100);
        QCOMPARE(Page()->width() - manage->geometry().right(), fromRight);
        // The new-message button stays fixed at (15, 8) from the top left while the window grows.
        QCOMPARE(Page()->findChild<QWidget*>("ButtonNewSms")->pos(), QPoint(15, 8));
    }

    void theWindowsFollowTheDialogRules() {
        StartWith({});
        CSmsNew* sms = Windows().OpenNewSms();
        QCOMPARE(sms->parentWidget(), static_cast<QWidget*>(&h_->Window()));  // owned by the main window
        QPointer<CSmsNew> alive(sms);
        QTest::keyClick(sms, Qt::Key_Escape);
        // Escape may either hide or delete the dialog; both count as closed.
        QVERIFY(h_->WaitFor([&] { return alive.isNull() || !alive->isVisible(); }));

        // Enter in a field presses the default button: "ButtonSave" of the template dialog.
        CDialogTemplate* temp = Windows().OpenTemplate(CTvkDataTempSMS{});
        // A one-letter title with empty content makes Return produce the save refusal notice. This
        // shows the key reached ButtonSave.
        auto* title = temp->findChild<QLineEdit*>("EditTitle");
        TypeInto(title, QStringLiteral("x"));
        QTest::keyClick(title, Qt::Key_Return);
        QCOMPARE(h_->NoticeText(), QStringLiteral("模版标题和内容不能为空"));
    }

    // Each entry of the template picker shows its title and, below it, the start of its text,
    // each line cut only where it does not fit in the list's font; the tooltip holds it all.
    void theTemplatePickerShowsTheStartOfEachText() {
        StartWith({});
        // A new-message window is opened first, and the picker is then opened through
        // MessageWindows.
        Windows().OpenNewSms();
        CDialogTemplateList* picker = Windows().OpenTemplatePicker();
        QVERIFY(picker);
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        // LoadTemplates is taken to be in the picker's order, so template i pairs with row i.
        const auto templates = h_->Hub().Messages().LoadTemplates();
        QListWidget* entries = picker->Entries();
        QVERIFY(entries->count() > 0);
        const QFontMetrics metrics(entries->font());
        for (int i = 0; i < entries->count(); ++i) {
            QListWidgetItem* item = entries->item(i);
            const QStringList lines = item->text().split(QLatin1Char('\n'));
            // Each item's text is exactly two lines: the title, then the start of the content.
            QCOMPARE(lines.size(), 2);
            const QString title = ToQ(templates[size_t(i)].title), text = ToQ(templates[size_t(i)].content);
            const QRect rect = entries->visualItemRect(item);
            // The item must be tall enough for two lines in the list's font.
            QVERIFY2(rect.height() >= 2 * metrics.lineSpacing(), qPrintable(title));
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) < rect.width(), qPrintable(line));
            // A title that fits is whole; the text starts as the template does.
            if (metrics.horizontalAdvance(title) < rect.width() - 60)
                QCOMPARE(lines[0], title);
            QVERIFY(!lines[1].isEmpty());
            // chopped drops a trailing ellipsis (U+2026) when present. The rest must be a prefix
            // of the content, so "abc…" passes only if the content starts with "abc".
            QVERIFY2(text.startsWith(lines[1].chopped(lines[1].endsWith(QChar(0x2026)) ? 1 : 0)),
                     qPrintable(lines[1]));
            // The tooltip shows the full content even when the second line is cut.
            QVERIFY(item->toolTip().contains(text));
        }
    }

    void thePickersChoiceBecomesTheMessageText() {
        StartWith({});
        CSmsNew* sms = Windows().OpenNewSms();
        Click(sms, "ButtonTemplate");
        auto* picker =
            qobject_cast<CDialogTemplateList*>(UiHarness::TopWindow(QStringLiteral("CListTemplate")));
        QVERIFY(picker);
        // The picker opened from ButtonTemplate is found by the object name CListTemplate and
        // carries this title.
        QCOMPARE(picker->windowTitle(), QStringLiteral("选择模版"));
        const auto templates = h_->Hub().Messages().LoadTemplates();
        QListWidget* entries = picker->Entries();
        // The picker offers one row per stored template.
        QCOMPARE(entries->count(), static_cast<int>(templates.size()));
        // Two selected: the later one in the list wins.
        for (int row : {0, 1})
            QTest::mouseClick(entries->viewport(), Qt::LeftButton, {},
                              entries->visualItemRect(entries->item(row)).center());
        // Clicking toggles each row's check, so rows 0 and 1 both end up ticked.
        QCOMPARE(entries->item(1)->checkState(), Qt::Checked);
        Click(picker, "btnOk");
        // With two rows ticked, the text becomes the content of template 1.
        QCOMPARE(sms->Text(), ToQ(templates[1].content));

        // None selected: the text becomes empty.
        Click(sms, "ButtonTemplate");
        // TemplatePicker returns the picker that the second ButtonTemplate click showed. Nothing
        // is ticked in it, so btnOk empties the text.
        picker = Windows().TemplatePicker();
        Click(picker, "btnOk");
        QCOMPARE(sms->Text(), QString());

        // Without a new message open, the conversation takes it.
        sms->close();
        // Once the new-message dialog is closed, the picker's choice goes to this conversation.
        // The test needs at least three templates, since it clicks row 2.
        CSmsEdit* conversation = Windows().OpenConversation(QString(), QStringLiteral("10086"));
        Click(conversation, "ButtonTemplate");
        picker = Windows().TemplatePicker();
        QTest::mouseClick(picker->Entries()->viewport(), Qt::LeftButton, {},
                          picker->Entries()->visualItemRect(picker->Entries()->item(2)).center());
        Click(picker, "btnOk");
        QCOMPARE(conversation->Text(), ToQ(templates[2].content));
    }
};

}  // namespace tvk::test

TVK_UI_TEST_MAIN(tvk::test::MessagesTest)
#include "tst_messages.moc"
