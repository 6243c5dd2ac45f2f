/*
 * Keeps what the cloud account's windows would show as plain state and logs each text shown,
 * passing it to the echo when one is set. One account window object serves every opening until it
 * is closed; after that, the next OpenAccountWindow makes a new one. The window holds a reference
 * to the screen's echo_, so a later SetEcho reaches it too.
 */
#include "app/headless_cloud_screen.h"

#include "common/log.h"
#include "common/text.h"

namespace tvk {

// ---- HeadlessAccountWindow -----------------------------------------------------------------------

HeadlessAccountWindow::HeadlessAccountWindow(AccountPanel panel, const TextEcho& echo)
    : panel_(panel), echo_(echo), title_(AccountWindowTitle(panel)) {}

// Every control's text is stored, but only non-empty texts of controls named "lable_..." are
// logged and echoed, which keeps typed passwords out of the log.
void HeadlessAccountWindow::SetText(const std::string& control, const std::u16string& text) {
    texts_[control] = text;
    // Tips are what the user reads; the edits hold what was typed (passwords among them).
    if (control.rfind("lable_", 0) == 0 && !text.empty()) {
        spdlog::info("{}: {}", control, LogExcerpt(U8(text), kLoggedNoticeBytes));
        if (echo_)
            echo_(text);
    }
}

void HeadlessAccountWindow::SetRemember(bool checked, bool remembered) {
    rememberChecked_ = checked;
    remembered_ = remembered;
}

void HeadlessAccountWindow::Close() {
    closed_ = true;
}

// A control never set reads as empty.
std::u16string HeadlessAccountWindow::Text(const std::string& control) const {
    auto it = texts_.find(control);
    return it == texts_.end() ? u"" : it->second;
}

// ---- HeadlessCloudScreen --------------------------------------------------------------------------

void HeadlessCloudScreen::Show(const std::u16string& text) {
    spdlog::info("{}", LogExcerpt(U8(text), kLoggedNoticeBytes));
    if (echo_)
        echo_(text);
}

void HeadlessCloudScreen::SetNickname(const std::u16string& nickname) {
    nickname_ = nickname;
    // An empty nickname is stored but not shown.
    if (!nickname.empty())
        Show(nickname);
}

void HeadlessCloudScreen::ShowBusy(const std::u16string& label) {
    busy_ = true;
    busyLabel_ = label;
    // Counted on every call, even while already busy.
    ++busyShown_;
    Show(label);
}

AccountWindowView* HeadlessCloudScreen::OpenAccountWindow(AccountPanel panel) {
    // Window() returns null for a closed window, so a closed one is replaced here.
    if (!Window())
        window_ = std::make_unique<HeadlessAccountWindow>(panel, echo_);
    window_->ShowPanel(panel);
    window_->SetTitle(AccountWindowTitle(panel));
    return window_.get();
}

AccountWindowView* HeadlessCloudScreen::AccountWindow() {
    return Window();
}

void HeadlessCloudScreen::ShowNewVersion(const std::u16string& version, const std::string& downloadUrl) {
    updateText_ = u"发现新版本,建议更新后使用，版本号：" + version;
    downloadUrl_ = downloadUrl;
    Show(updateText_);
}

void HeadlessCloudScreen::ShowNoNewVersion() {
    updateText_ = u"没有发现新版本，谢谢对Tovrilka的支持";
    Show(updateText_);
}

// The sent flag is not used: every result is kept and shown.
void HeadlessCloudScreen::ShowFeedbackResult(bool, const std::u16string& text) {
    feedback_.push_back(text);
    Show(text);
}

}  // namespace tvk
