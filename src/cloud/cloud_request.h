#pragma once
// One request to the cloud account service as the transport sends it: built and signed on the UI
// thread (or, for the large contact backup, on the worker itself before it sends).
#include <string>

#include "cloud/cloud_flow.h"

namespace tvk {

// The two header sets: JSON (an empty POST) and form-encoded (a POST with a body).
enum CloudEncoding : int { kCloudJson = 0, kCloudForm = 1 };

struct CloudRequest {
    CloudFlow flow = CloudFlow::kVersionCheck;
    int encoding = kCloudJson;
    std::string cmdHeader;     // "cmd: " + the flow's command word
    std::string randomHeader;  // "random: " + the request's random value
    std::string signHeader;    // "sign: " + the signature
    std::string url;           // absolute
    std::string body;          // empty for the JSON set
};

}  // namespace tvk
