/*
 * Checks the account window's forms in a fixed order and returns the first failing check's tip, or
 * an empty text when every check passes. Two helpers hold the phone and password length rules that
 * several forms share. Callers show the tip and send nothing unless it is empty.
 */
#include "app/account_forms.h"

namespace tvk {
namespace {

constexpr const char16_t* kWrongAccount = u"账号有误，请填写正确的手机号码";
constexpr const char16_t* kPasswordLength = u"密码长度需要5-15位";
constexpr const char16_t* kPasswordsDiffer = u"两次填入的密码不一致";

// Only the length of 11 to 15 UTF-16 units is checked, not the characters, so any 11 characters
// pass.
bool PhoneLengthOk(const std::u16string& phone) {
    return phone.size() >= 11 && phone.size() <= 15;
}

bool PasswordLengthOk(const std::u16string& password) {
    // For example, "abcd" fails and "abcde" passes, and sixteen characters fail.
    return password.size() >= 5 && password.size() <= 15;
}

}  // namespace

std::u16string LoginFormTip(const LoginForm& form) {
    if (form.acount.empty())
        return u"账号不能为空";
    // A remembered form may come with an empty password, and Login then checks the stored hash.
    if (form.password.empty() && !form.remembered)
        return u"密码不能为空";
    return {};
}

// Register and reset check alike on purpose but not the same: reset has no nickname and says
// "新密码不能为空" where register says "密码不能为空".
std::u16string RegisterFormTip(const RegisterForm& form) {
    if (!PhoneLengthOk(form.phone))
        return kWrongAccount;
    if (form.code.empty())
        return u"验证码不能为空";
    if (form.nickname.empty())
        return u"昵称不能为空";
    if (form.password.empty())
        return u"密码不能为空";
    if (!PasswordLengthOk(form.password))
        return kPasswordLength;
    if (form.confirm.empty() || form.confirm != form.password)
        return kPasswordsDiffer;
    return {};
}

std::u16string RegisterCodeTip(const std::u16string& phone) {
    // Unlike the other checks, an empty phone gets its own tip before the length check.
    if (phone.empty())
        return u"手机号码不能为空";
    if (!PhoneLengthOk(phone))
        return u"请填写正确的手机号码";
    return {};
}

std::u16string ResetCodeTip(const std::u16string& phone) {
    // Empty counts as a wrong length here, since it has length 0, so both cases get the same tip.
    return PhoneLengthOk(phone) ? std::u16string() : kWrongAccount;
}

std::u16string ResetFormTip(const ResetForm& form) {
    if (!PhoneLengthOk(form.phone))
        return kWrongAccount;
    if (form.code.empty())
        return u"验证码不能为空";
    if (form.password.empty())
        return u"新密码不能为空";
    if (!PasswordLengthOk(form.password))
        return kPasswordLength;
    if (form.confirm.empty() || form.confirm != form.password)
        return kPasswordsDiffer;
    return {};
}

}  // namespace tvk
