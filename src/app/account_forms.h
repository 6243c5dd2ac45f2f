#pragma once
// The checks of the account window's forms, in their order. Each returns the tip of the first
// check that fails, or "" when the form may be sent. Lengths count UTF-16 code units.
//
//   RegisterFormTip(u"1380013800", ...)        -> "账号有误，请填写正确的手机号码" (10 digits)
//   RegisterFormTip(..., u"abcd", u"abcd")      -> "密码长度需要5-15位"
//   RegisterFormTip(..., u"abcde", u"")         -> "两次填入的密码不一致" (not "... 不能为空")
#include <string>

namespace tvk {

struct LoginForm {
    std::u16string acount, password;
    bool remember = false;    // the remember-password box
    bool remembered = false;  // the password edit stands for the stored password (left untouched)
};

struct RegisterForm {
    std::u16string phone, code, nickname, password, confirm;
};

struct ResetForm {
    std::u16string phone, code, password, confirm;
};

std::u16string LoginFormTip(const LoginForm& form);
std::u16string RegisterFormTip(const RegisterForm& form);
// "button_reg_getcaptcha".
std::u16string RegisterCodeTip(const std::u16string& phone);
// "button_find_captcha".
std::u16string ResetCodeTip(const std::u16string& phone);
// "button_find_resetpwd".
std::u16string ResetFormTip(const ResetForm& form);

}  // namespace tvk
