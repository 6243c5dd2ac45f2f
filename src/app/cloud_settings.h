#pragma once
// Where the cloud services are and how requests reach them: the INI file's [cloud] section
// (url, feedback_url, salt), the proxy of the settings record and the system's version.
#include <string>

#include "common/file_config.h"
#include "data/records.h"

namespace tvk {

struct CloudSettings {
    std::string url;          // the account service, "http://host:90/"; "" when not set
    std::string feedbackUrl;  // the feedback service, "http://host:88/"; "" when not set
    std::string salt;         // the signing salt; the built-in one unless set
};

CloudSettings ReadCloudSettings(const CFileConfig& ini);

// A base URL as the requests use it: http or https only (anything else is "" and logged), with
// a final "/" added when it lacks one. "http://h:90" -> "http://h:90/"; "ftp://h/" -> "".
std::string CloudBaseUrl(const std::u16string& text);

// "ip:port" when both proxy fields of the settings are filled in, else "".
std::string ProxyAddress(const CTvkDataSet& set);

// "linux <major>.<minor>" of the running kernel ("linux 6.1"), or "linux error".
std::string TerminalVersion();

}  // namespace tvk
