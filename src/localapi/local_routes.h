#pragma once
// The local API's answers. Dispatch is by exact, case-sensitive path through the route table
// (local_route_table.h); the method is not consulted. Commands run through the host before the answer is
// made, so the answer reports what the hub did with them.
#include <ctime>
#include <string>

#include "localapi/http_request.h"
#include "localapi/local_api_host.h"
#include "localapi/local_notice_state.h"

namespace tvk {

// The answer text for `request` (the body of a "200 OK" reply). `now` is the poll time that
// "/api/incoming" records.
std::string RouteRequest(const HttpRequest& request, LocalApiHost& host, LocalNoticeState& notices,
                         std::time_t now);

}  // namespace tvk
