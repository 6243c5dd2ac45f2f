#pragma once
// Every request target the local API answers, in one table: the router dispatches through it,
// and the unit test holds it against the API's described document (docs/api/openapi.json), so
// a route cannot be added, renamed or dropped without the document saying so.
#include <array>
#include <string_view>

namespace tvk {

enum class RouteKind {
    kReply,   // one request, one reply (RouteRequest)
    kStream,  // "GET" only: handed over to the event streams; any other method is unknown
    kServer,  // answered by the server itself from what it holds (the stream tokens)
};

struct LocalRouteEntry {
    std::string_view target;  // compared exactly, case-sensitively; the method is not consulted
    RouteKind kind;
    std::string_view contentType;
};

inline constexpr std::string_view kHtmlContentType = "text/html; charset=utf-8";
inline constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
inline constexpr std::string_view kStreamTarget = "/api/events";
inline constexpr std::string_view kDocumentTarget = "/api/openapi.json";
inline constexpr std::string_view kStreamTokenTarget = "/api/events/token";

// "comet" has no leading "/": it is answered for a request line "GET comet HTTP/1.1".
inline constexpr std::array<LocalRouteEntry, 11> kLocalRoutes{{
    {"/api/call", RouteKind::kReply, kHtmlContentType},
    {"/api/hangup", RouteKind::kReply, kHtmlContentType},
    {"/api/sms", RouteKind::kReply, kHtmlContentType},
    {"/api/recording", RouteKind::kReply, kHtmlContentType},
    {"/api/setting", RouteKind::kReply, kHtmlContentType},
    {"/api/status", RouteKind::kReply, kHtmlContentType},
    {"/api/incoming", RouteKind::kReply, kHtmlContentType},
    {"comet", RouteKind::kReply, kHtmlContentType},
    {kStreamTarget, RouteKind::kStream, "text/event-stream; charset=utf-8"},
    {kStreamTokenTarget, RouteKind::kServer, kJsonContentType},
    {kDocumentTarget, RouteKind::kReply, kJsonContentType},
}};

// The entry for `target`, or null (an unknown request).
inline const LocalRouteEntry* FindLocalRoute(std::string_view target) {
    for (const LocalRouteEntry& e : kLocalRoutes) {
        if (e.target == target)
            return &e;
    }
    return nullptr;
}

}  // namespace tvk
