#pragma once
// One request to the cloud account service: what the worker thread sends, built and signed on
// the UI thread (or, for the large contact backup, on the worker itself before it sends).
#include <string>

namespace tvk {

// Which reply handler gets the answer. The numbers are the service's own request kinds.
enum CloudKind : int {
    kCloudCaptcha = 22,       // "get_sms": a verification code by SMS
    kCloudRegister = 4,       // "reg"
    kCloudLogin = 5,          // "login"
    kCloudResetPassword = 7,  // "set_new_pwd"
    kCloudVersionCheck = 62,  // "get_new_version"
    kCloudBackup = 36,        // "sync": the contact book up to the service
    kCloudRestore = 32,       // "get_all": the contact book back from it
    kCloudFeedback = 100,     // our own kind: the feedback form goes through the same client
};

// The two header sets: JSON (an empty POST) and form-encoded (a POST with a body).
enum CloudEncoding : int { kCloudJson = 0, kCloudForm = 1 };

struct CloudRequest {
    int encoding = kCloudJson;
    int kind = 0;
    std::string cmdHeader;     // "cmd: " + command word
    std::string randomHeader;  // "random: " + the request's random value
    std::string signHeader;    // "sign: " + the signature
    std::string url;           // absolute
    std::string body;          // empty for the JSON set
};

}  // namespace tvk
