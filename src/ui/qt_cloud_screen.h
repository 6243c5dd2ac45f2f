#pragma once
// The cloud account's part of the desktop program: the account window CLoginRegUI (one at a
// time), the main window's login panels, nickname and busy indicator, and the version check and
// feedback dialogs (kept by DialogSlots).
#include <QPointer>
#include <optional>
#include <string>
#include <utility>

#include "app/cloud_screen.h"

namespace tvk {

class CLoginRegUI;
class CloudAccountHost;
class DialogSlots;
class TvkDialer;

class QtCloudScreen : public CloudScreen {
  public:
    // The windows come later than the hub; until then nothing is shown.
    void Attach(CloudAccountHost* cloud, TvkDialer* window, DialogSlots* dialogs);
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
    // Nothing but the lock screen shows while the program is locked: a new version found then is
    // offered once it is unlocked.
    void ShowHeldBack();

  private:
    CloudAccountHost* cloud_ = nullptr;
    TvkDialer* window_ = nullptr;
    DialogSlots* dialogs_ = nullptr;
    QPointer<CLoginRegUI> login_;
    std::optional<std::pair<std::u16string, std::string>> heldVersion_;
};

}  // namespace tvk
