#pragma once
// The requests of the cloud account service, built and signed. Bodies are form bodies: name=value
// pairs joined with "&" in a fixed order, each value percent-encoded (UTF-8), so that a form reader
// gets back exactly what the user typed ("A&B+C" -> "A%26B%2BC"). The one exception is the contact
// JSON of a backup, which goes byte for byte as it stands: its texts carry "&" and "+" as markers
// (contact_transfer.h), and services rely on that text. The signature covers the values as the
// service reads them: what was typed, and for the contact JSON what a form reader makes of it
// (the same text, unless a contact holds "%" and two hex digits). Every builder takes the
// request's random value, so tests can pin it.
#include <cstdint>
#include <string>
#include <string_view>

#include "cloud/cloud_request.h"
#include "cloud/signing.h"

namespace tvk {

// Where the service is and what it signs with. The base URL ends in "/".
struct CloudService {
    std::string baseUrl;
    std::string salt{kDefaultCloudSalt};
};

// Any request: the signed map holds "cmd" (the flow's command word) and "random" besides `params`.
CloudRequest MakeCloudRequest(CloudFlow flow, int encoding, std::string url, SignParams params,
                              std::string body, std::string_view random, std::string_view salt);

// RFC 3986 percent-encoding: letters, digits and "-._~" stay, every other byte becomes %XX.
std::string PercentEncode(std::string_view text);
// What a form reader makes of a value: "+" becomes a blank, "%" and two hex digits the byte;
// anything else stays ("a+b%41%zz" -> "a bA%zz").
std::string FormDecode(std::string_view text);

// get_sms: `type` "0" from the register panel, "1" from the password reset.
CloudRequest CaptchaRequest(const CloudService& s, std::string_view type, std::string_view phone,
                            std::string_view random);
// reg: `pwdHash` is md5Hex of the password.
CloudRequest RegisterRequest(const CloudService& s, std::string_view phone, std::string_view code,
                             std::string_view nickname, std::string_view pwdHash, std::string_view random);
// login: terminal type "0".
CloudRequest LoginRequest(const CloudService& s, std::string_view phone, std::string_view pwdHash,
                          std::string_view terminalVersion, std::string_view appVersion,
                          std::string_view random);
// set_new_pwd.
CloudRequest ResetPasswordRequest(const CloudService& s, std::string_view phone, std::string_view code,
                                  std::string_view newPwdHash, std::string_view random);
// get_new_version: an empty POST to ".../common?terminal_type=0".
CloudRequest VersionCheckRequest(const CloudService& s, std::string_view random);
// sync: `contactsJson` as ContactsJson writes it; sync type "2".
CloudRequest BackupRequest(const CloudService& s, std::string_view userId, std::string_view contactsJson,
                           std::string_view random);
// get_all: an empty POST to ".../contact?user_id=<id>".
CloudRequest RestoreRequest(const CloudService& s, std::string_view userId, std::string_view random);
// The feedback form of the feedback service (its own base URL): "cmd=add&_=<ms>&content=...&tel=...",
// sent with the form header set and signed like the others ("cmd" is "add").
CloudRequest FeedbackRequest(std::string_view feedbackBaseUrl, std::string_view salt, int64_t nowMs,
                             std::string_view content, std::string_view tel, std::string_view random);

}  // namespace tvk
