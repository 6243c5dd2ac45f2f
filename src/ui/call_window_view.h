#pragma once
// The call windows as windows: "固话来电" (skin ly_dialog_callin.ui) and "拨打电话"
// (ly_dialog_callout.ui). The logic (CCallInUI / CCallOutUI) decides; the window shows what it is
// told and hands every click back to the logic by the control's name. Closing the window through
// the window system is the same as its close button "btnClosed".
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/ui_shell.h"

class QAbstractButton;
class QListWidget;

namespace tvk {

class ICallBase;

class CallWindow : public QWidget {
    Q_OBJECT
  public:
    CallWindow(ICallBase& logic, bool outgoing);
    ~CallWindow() override;

    // The logic is gone: clicks no longer reach it, and a close is no longer a "btnClosed".
    void Detach();
    void Place();
    void SetRemarks(bool expanded, const std::vector<Remark>& remarks);
    void SetHead(const QString& head);
    // Playback of a recording ended: every remark's play button shows "play" again.
    void ResetRemarkPlayButtons();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Click(const QString& control);
    void AddRemark(QListWidget* list, const Remark& remark);
    void ToggleRemarkPlay(QAbstractButton* button, const std::u16string& recordid);

    ICallBase* logic_;
    bool outgoing_;
};

// The CallWindowView the logic owns; the window goes with it.
class QtCallView : public CallWindowView {
  public:
    explicit QtCallView(ICallBase& logic);
    ~QtCallView() override;

    void SetText(const std::string& control, const std::u16string& text) override;
    void SetEnabled(const std::string& control, bool enabled) override;
    void SetVisible(const std::string& control, bool visible) override;
    void SetHead(const std::u16string& head) override;
    void Show(bool visible) override;
    void SetRemarks(bool expanded, const std::vector<Remark>& remarks) override;
    void Close() override;

    CallWindow* Window() const { return window_; }

  private:
    QWidget* Control(const std::string& name) const;

    QPointer<CallWindow> window_;
};

}  // namespace tvk
