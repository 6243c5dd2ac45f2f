#pragma once
// CPageMessages: the SMS page (skin main_area1.ui). Its message view lists the account's
// messages, newest first, with "新建信息", "删除", a check-all box and "管理模版"; its template
// view lists the shared templates with "新建模版", "删除", "全选" and "关闭". The buttons and the
// entries act by their command tags (below).
//
// The page reads the database when it is on screen: a reload asked for while it is hidden (or
// for the view not shown) waits until the view is shown.
#include <QWidget>
#include <memory>

#include "data/records.h"
#include "ui/entry_list.h"

class QCheckBox;

namespace Ui {
class PageMessagesSkin;
}

namespace tvk {

class MessagesHost;

class CPageMessages : public QWidget {
    Q_OBJECT
  public:
    enum Tag {
        kNewSms = 1,
        kDeleteSms = 2,
        kCheckAllSms = 3,
        kShowTemplates = 4,
        kNewTemplate = 5,
        kDeleteTemplates = 6,
        kCheckAllTemplates = 7,
        kCloseTemplates = 8,
        kConversation = 9,   // an entry of the message view
        kEditTemplate = 10,  // an entry of the template view
    };

    CPageMessages(MessagesHost& messages, QWidget* parent);
    ~CPageMessages() override;

    // The data changed: the view on screen loads again now, the other when it is next shown.
    void Reload();
    // A button or entry command; `row` names the entry for tags 9 and 10.
    void Command(int tag, int row = -1);

    bool ShowsTemplates() const;
    EntryListModel* SmsModel() const { return sms_.Model(); }
    EntryListModel* TemplateModel() const { return templates_.Model(); }
    QListView* SmsView() const { return sms_.View(); }
    QListView* TemplateView() const { return templates_.View(); }
    const CTvkDataSMS& Sms(int row) const { return sms_.At(row); }
    bool Loading() const { return SmsModel()->Loading() || TemplateModel()->Loading(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadShownView();
    void AnchorSkin();
    void ConnectCommands();

    MessagesHost& messages_;
    std::unique_ptr<Ui::PageMessagesSkin> ui_;
    EntryRows<CTvkDataSMS> sms_;
    EntryRows<CTvkDataTempSMS> templates_;
    bool smsStale_ = true, templatesStale_ = true;
};

}  // namespace tvk
