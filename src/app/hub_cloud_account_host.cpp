// The cloud account's windows and buttons, answered by the hub's CloudAccount.
#include "app/cloud_account.h"
#include "app/hub.h"
#include "app/hub_hosts.h"

namespace tvk {

// Every method here passes its arguments on unchanged: Notice goes to the hub itself, and the rest
// go to the hub's CloudAccount part through hub_.Cloud().
void HubCloudAccountHost::Notice(const std::u16string& text) {
    hub_.Notice(text);
}

void HubCloudAccountHost::OpenAccountWindow(AccountPanel panel) {
    hub_.Cloud().OpenAccountWindow(panel);
}

void HubCloudAccountHost::Login(const LoginForm& form) {
    hub_.Cloud().Login(form);
}

void HubCloudAccountHost::RequestRegisterCode(const std::u16string& phone) {
    hub_.Cloud().RequestRegisterCode(phone);
}

void HubCloudAccountHost::Register(const RegisterForm& form) {
    hub_.Cloud().Register(form);
}

void HubCloudAccountHost::RequestResetCode(const std::u16string& phone) {
    hub_.Cloud().RequestResetCode(phone);
}

void HubCloudAccountHost::ResetPassword(const ResetForm& form) {
    hub_.Cloud().ResetPassword(form);
}

void HubCloudAccountHost::Logout() {
    hub_.Cloud().Logout();
}

void HubCloudAccountHost::Backup() {
    hub_.Cloud().Backup();
}

void HubCloudAccountHost::Restore() {
    hub_.Cloud().Restore();
}

// This host always passes true to CloudAccount::CheckVersion. What that flag selects is decided
// there.
void HubCloudAccountHost::CheckVersion() {
    hub_.Cloud().CheckVersion(true);
}

// Forwarded as is, so CloudAccount learns of the dialog closing from this host.
void HubCloudAccountHost::OnUpdateDialogClosed() {
    hub_.Cloud().OnUpdateDialogClosed();
}

void HubCloudAccountHost::SendFeedback(const std::u16string& content, const std::u16string& tel) {
    hub_.Cloud().SendFeedback(content, tel);
}

}  // namespace tvk
