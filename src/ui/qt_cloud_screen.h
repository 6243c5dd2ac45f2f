#pragma once
// The cloud account's part of the desktop program: the account window CLoginRegUI (one at a
// time), the main window's login panels, nickname and busy indicator, and the version check and
// feedback dialogs (kept by DialogSlots).
#include <QPointer>
#include <string>

#include "app/cloud_screen.h"

namespace tvk {

class CLoginRegUI;
class CloudAccountHost;
class DialogSlots;
class HeldWhileLocked;
class TvkDialer;

class QtCloudScreen : public CloudScreen {
  public:
    // The windows come later than the hub; until then nothing is shown.
    // A new version found while the program is locked waits in `held` for the unlock.
    void Attach(CloudAccountHost* cloud, TvkDialer* window, DialogSlots* dialogs, HeldWhileLocked* held);
    // The open account window, or null.
    CLoginRegUI* LoginWindow() const;

    bool IsLoggedIn() const override;
    void SetNickname(const std::u16string& nickname) override;
    void ShowBusy(const std::u16string& label) override;
    void HideBusy() override;
    AccountWindowView* OpenAccountWindow(AccountPanel panel) override;
    AccountWindowView* AccountWindow() override;
    void ShowNewVersion(const std::u16string& version, const std::string& downloadUrl) override;
    void ShowNoNewVersion() override;
    void ShowFeedbackResult(bool sent, const std::u16string& text) override;

  private:
    CloudAccountHost* cloud_ = nullptr;
    TvkDialer* window_ = nullptr;
    DialogSlots* dialogs_ = nullptr;
    QPointer<CLoginRegUI> login_;
    HeldWhileLocked* held_ = nullptr;
};

}  // namespace tvk
