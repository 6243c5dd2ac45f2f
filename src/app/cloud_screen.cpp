/*
 * Maps each account window panel to its skin name and window title. Both find-password panels
 * share one title.
 */
#include "app/cloud_screen.h"

namespace tvk {

const char* AccountPanelName(AccountPanel panel) {
    switch (panel) {
        case AccountPanel::kLogin:
            return "PanelLogin";
        case AccountPanel::kRegister:
            return "LayoutReg";
        case AccountPanel::kFindPassword1:
            return "PanelFindPSD1";
        case AccountPanel::kFindPassword2:
            return "PanelFindPSD2";
    }
    // Reached only for a value outside the four enumerators, which falls back to the log-in panel.
    return "PanelLogin";
}

std::u16string AccountWindowTitle(AccountPanel panel) {
    switch (panel) {
        case AccountPanel::kLogin:
            return u"登录";
        case AccountPanel::kRegister:
            return u"注册";
        default:
            return u"找回密码";
    }
}

}  // namespace tvk
