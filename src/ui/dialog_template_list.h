#pragma once
// CDialogTemplateList: the template picker "选择模版" (skin dlg_choose_template.ui, window class
// "CListTemplate"). Each template is an entry with a selection mark in "containerParent";
// "btnOk" hands the last selected one's text (or "" with none selected) to the message being
// written.
#include <QWidget>
#include <memory>
#include <vector>

#include "data/records.h"

namespace Ui {
class ChooseTemplateSkin;
}

class QListWidget;

namespace tvk {

class MessagesHost;
class MessageWindows;

class CDialogTemplateList : public QWidget {
    Q_OBJECT
  public:
    CDialogTemplateList(MessagesHost& messages, MessageWindows& windows);
    ~CDialogTemplateList() override;
    QListWidget* Entries() const;

  private:
    void Choose();

    MessageWindows& windows_;
    std::unique_ptr<Ui::ChooseTemplateSkin> ui_;
    std::vector<CTvkDataTempSMS> templates_;
};

}  // namespace tvk
