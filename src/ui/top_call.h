#pragma once
// CTopCall: the quick-call window "快捷拨号" (skin dlg_top_call.ui) that a copied telephone number
// or a tel:/callto: link brings up at the mouse pointer, always on top. It closes as soon as it
// loses activation (the user clicked elsewhere) or one of its buttons has done its work.
#include <QWidget>
#include <memory>

namespace Ui {
class TopCallSkin;
}

namespace tvk {

class QuickCallHost;
class TvkDialer;

class CTopCall : public QWidget {
    Q_OBJECT
  public:
    CTopCall(QuickCallHost& host, TvkDialer& mainWindow);
    ~CTopCall() override;

    // Shows the window with its top-left corner at `pos`, activated, with the number in
    // "EditPhone".
    void ShowAt(const QPoint& pos, const QString& number);
    QString Number() const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void Dial(bool viaPhone);

    QuickCallHost& host_;
    TvkDialer& mainWindow_;
    std::unique_ptr<Ui::TopCallSkin> ui_;
    bool wasActive_ = false;
};

}  // namespace tvk
