/*
 * Each builder lists its fields once, and FormRequest gives that same list to Params, which builds
 * the signed map, and to FormBody, which builds the encoded body, so body and signature name the
 * same fields. MakeCloudRequest then adds "cmd" and "random" to the map, signs it with the salt
 * and fills the headers. The version check and the restore send an empty body, carry their
 * parameter in the URL and sign it all the same.
 */
#include "cloud/request_builders.h"

#include <initializer_list>
#include <utility>

#include "common/text.h"

namespace tvk {
namespace {

// A field of a form: its value as the user typed it or the program made it, percent-encoded in
// the body; a `raw` value goes as it stands (the contact JSON, which protects itself).
struct Field {
    std::string_view name;
    std::string_view value;
    bool raw = false;
};

// "a=1&b=2" in the order given.
std::string FormBody(std::initializer_list<Field> fields) {
    std::string body;
    for (const Field& f : fields) {
        if (!body.empty())
            body += '&';
        // Names are never encoded, and a raw value is copied unchanged.
        body.append(f.name).append("=").append(f.raw ? std::string(f.value) : PercentEncode(f.value));
    }
    return body;
}

// What the service reads, and so signs: the values as typed, a raw one as a form reader takes it.
SignParams Params(std::initializer_list<Field> fields) {
    SignParams p;
    // emplace keeps the first value when a name repeats. The map's order, not the order given,
    // decides the signature, and a raw value is signed as FormDecode reads it.
    for (const Field& f : fields)
        p.emplace(std::string(f.name), f.raw ? FormDecode(f.value) : std::string(f.value));
    return p;
}

// Signs the form fields and sends them as the body.
CloudRequest FormRequest(const CloudService& s, CloudFlow flow, std::string_view path,
                         std::initializer_list<Field> fields, std::string_view random) {
    // The path is appended directly, which relies on the base URL ending in "/".
    return MakeCloudRequest(flow, kCloudForm, s.baseUrl + std::string(path), Params(fields), FormBody(fields),
                            random, s.salt);
}

}  // namespace

std::string PercentEncode(std::string_view text) {
    // Upper-case hex: "A&B" becomes "A%26B", and "é" (UTF-8 C3 A9) becomes "%C3%A9".
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // As unsigned char, a high byte shifts to a nibble of 0..15 instead of a negative index.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string FormDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A "%" is decoded only with two characters after it, so a "%4" at the end stays as it is.
        const int hi = i + 2 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        // With `hi` invalid, as in "%zz", `lo` is -1 and the "%" is kept.
        const int lo = hi >= 0 ? HexDigitValue(text[i + 2]) : -1;
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && lo >= 0) {
            // "%41" gives 4 * 16 + 1 = 0x41, "A", and skips the two digits.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

CloudRequest MakeCloudRequest(CloudFlow flow, int encoding, std::string url, SignParams params,
                              std::string body, std::string_view random, std::string_view salt) {
    // Any "cmd" or "random" already in `params` is replaced here.
    params["cmd"] = std::string(CloudCommand(flow));
    params["random"] = std::string(random);
    CloudRequest r;
    r.encoding = encoding;
    r.flow = flow;
    r.cmdHeader = "cmd: " + params["cmd"];
    r.randomHeader = "random: " + std::string(random);
    // The signature comes after both additions, so it covers them.
    r.signHeader = "sign: " + sign(params, salt);
    r.url = std::move(url);
    r.body = std::move(body);
    return r;
}

CloudRequest CaptchaRequest(const CloudService& s, std::string_view type, std::string_view phone,
                            std::string_view random) {
    return FormRequest(s, CloudFlow::kCode, "api/v1/captcha", {{"type", type}, {"phone", phone}}, random);
}

CloudRequest RegisterRequest(const CloudService& s, std::string_view phone, std::string_view code,
                             std::string_view nickname, std::string_view pwdHash, std::string_view random) {
    return FormRequest(
        s, CloudFlow::kRegister, "api/v1/user",
        {{"phone", phone}, {"code", code}, {"nick_name", nickname}, {"pwd", pwdHash}, {"reg_type", "0"}},
        random);
}

CloudRequest LoginRequest(const CloudService& s, std::string_view phone, std::string_view pwdHash,
                          std::string_view terminalVersion, std::string_view appVersion,
                          std::string_view random) {
    return FormRequest(s, CloudFlow::kLogin, "api/v1/user",
                       {{"user_name", phone},
                        {"pwd", pwdHash},
                        {"terminal_type", "0"},
                        {"terminal_version", terminalVersion},
                        {"app_version", appVersion}},
                       random);
}

CloudRequest ResetPasswordRequest(const CloudService& s, std::string_view phone, std::string_view code,
                                  std::string_view newPwdHash, std::string_view random) {
    return FormRequest(s, CloudFlow::kReset, "api/v1/user",
                       {{"phone", phone}, {"code", code}, {"new_pwd", newPwdHash}}, random);
}

CloudRequest VersionCheckRequest(const CloudService& s, std::string_view random) {
    // "terminal_type" travels in the URL and is signed as "0".
    return MakeCloudRequest(CloudFlow::kVersionCheck, kCloudJson, s.baseUrl + "api/v1/common?terminal_type=0",
                            Params({{"terminal_type", "0"}}), {}, random, s.salt);
}

CloudRequest BackupRequest(const CloudService& s, std::string_view userId, std::string_view contactsJson,
                           std::string_view random) {
    return FormRequest(s, CloudFlow::kBackup, "api/v1/contact",
                       {{"user_id", userId}, {"contacts_json", contactsJson, true}, {"sync_type", "2"}},
                       random);
}

CloudRequest RestoreRequest(const CloudService& s, std::string_view userId, std::string_view random) {
    // The user id is percent-encoded in the URL but signed as given.
    return MakeCloudRequest(CloudFlow::kRestore, kCloudJson,
                            s.baseUrl + "api/v1/contact?user_id=" + PercentEncode(userId),
                            Params({{"user_id", userId}}), {}, random, s.salt);
}

CloudRequest FeedbackRequest(std::string_view feedbackBaseUrl, std::string_view salt, int64_t nowMs,
                             std::string_view content, std::string_view tel, std::string_view random) {
    // The millisecond time in decimal goes into both the body and the signed map.
    const std::string ms = std::to_string(nowMs);
    const std::initializer_list<Field> fields = {
        {"cmd", "add"}, {"_", ms}, {"content", content}, {"tel", tel}};
    return MakeCloudRequest(CloudFlow::kFeedback, kCloudForm, std::string(feedbackBaseUrl) + "api/feedback",
                            Params(fields), FormBody(fields), random, salt);
}

}  // namespace tvk
