#pragma once
// CDialogTemplate: "短信模版" (skin dlg_template.ui), a new template or an existing one: its title
// in "EditTitle", its text in "ContainerConent". "ButtonSave" asks the hub to store it and closes
// when the hub took it; "ButtonCancel" and "btnClosed" close without storing.
#include <QWidget>
#include <memory>

#include "data/records.h"

namespace Ui {
class TemplateSkin;
}

namespace tvk {

class MessagesHost;

class CDialogTemplate : public QWidget {
    Q_OBJECT
  public:
    CDialogTemplate(MessagesHost& messages, const CTvkDataTempSMS& temp);
    ~CDialogTemplate() override;
    int TemplateId() const { return temp_.id; }

  private:
    void Save();

    MessagesHost& messages_;
    std::unique_ptr<Ui::TemplateSkin> ui_;
    CTvkDataTempSMS temp_;
};

}  // namespace tvk
