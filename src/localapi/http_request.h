#pragma once
// The local API's request reader: one request per connection, read from a ByteSource.
//
// What the server accepts (and what other programs rely on):
//  - Only complete lines count: a request line that the peer's close cuts off before its "\n"
//    gets no reply and runs nothing, and a header line cut off that way ends the header block
//    unapplied.
//  - The request line ends with "\n". "GET", "POST" and "OPTIONS" are recognised by the start of
//    the line; the target starts at the first non-blank character after the method word. Any
//    other line leaves method, path and parameters empty, so it reaches the "unknown request"
//    answer.
//  - The target loses up to two trailing line-end characters and a trailing " HTTP/1.x"; before
//    the first "?" it is the path, after it a parameter list.
//  - Parameter lists (query and body) are "&"-separated "name=value" pieces; values turn "+" into
//    a blank, then "%XX" into that byte. The first occurrence of a name wins, so query parameters
//    win over body parameters.
//  - Header lines are matched by exact, case-sensitive prefixes ("Content-Length: " ...), and
//    their values lose the blanks and tabs around them; "Host" and "Origin", which browsers send
//    and the server checks, are matched by name in any case. The header block ends with an
//    empty line, and a body is read only after a "\r\n" blank line.
//
// Limits the server holds every request to (a request past them is refused, never buffered):
//  - the request line and each header line at most kMaxLineBytes, "\n" included
//    (longer: "414 URI Too Long" / "431 Request Header Fields Too Large");
//  - at most kMaxHeaderLines header lines ("431 Request Header Fields Too Large");
//  - a body only with a decimal Content-Length of at most kMaxBodyBytes ("413 Payload Too Large"
//    when larger, "400 Bad Request" when not a decimal number); the body is read whole, however
//    many TCP segments carry it; a peer that ends its side before the whole body came gets
//    "400 Bad Request". Nothing is dispatched for a refused request.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "localapi/byte_source.h"

namespace tvk {

inline constexpr size_t kMaxLineBytes = 8 * 1024;
inline constexpr size_t kMaxHeaderLines = 100;
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

inline constexpr const char* kStatusOk = "200 OK";
inline constexpr const char* kStatusBadRequest = "400 Bad Request";
inline constexpr const char* kStatusUnauthorized = "401 Unauthorized";
inline constexpr const char* kStatusPayloadTooLarge = "413 Payload Too Large";
inline constexpr const char* kStatusUriTooLong = "414 URI Too Long";
inline constexpr const char* kStatusHeaderTooLarge = "431 Request Header Fields Too Large";

using ParamMap = std::map<std::string, std::string>;

struct HttpRequest {
    std::string method;  // "GET", "POST", "OPTIONS", or empty for any other request line
    std::string path;
    ParamMap params;
    bool authGiven = false;  // an "Authorization: Basic " line came
    std::string authUser;
    std::string authPassword;
    std::string contentLength = "0";
    std::string accept;
    std::string acceptLanguage;
    std::string acceptEncoding;
    std::string userAgent;
    std::string cmd;
    std::string random;
    std::string sign;
    // "Host" and "Origin" (header names in any case): what a browser says about where a request
    // goes and which page sends it. hostLines counts the Host lines; a browser sends exactly one.
    std::string host;
    int hostLines = 0;
    bool originGiven = false;
    std::string origin;
    // "Last-Event-ID" (any case): the last event a reconnecting stream client saw.
    std::string lastEventId;
};

struct ReadRequestResult {
    enum Kind {
        kRequest,  // dispatch `request`
        kClose,    // close without a reply (peer closed at once, time-out, read error)
        kRefuse,   // reply `status` with an empty body, dispatch nothing
    };
    Kind kind = kClose;
    std::string status;
    HttpRequest request;
};

ReadRequestResult ReadRequest(ByteSource& source);

// The pieces of the reader, for tests.
// Fills method, path and query parameters from a request line.
void ParseRequestLine(std::string_view line, HttpRequest& request);
// Fills path and query parameters from a target (the request line after the method word).
void SplitTarget(std::string_view target, HttpRequest& request);
// "+" -> blank, then each "%" with two hex digits -> that byte.
std::string DecodeParamValue(std::string_view value);
// Adds the pairs of an "&"-separated list, first occurrence of a name winning.
void AddParamList(std::string_view list, ParamMap& params);
// Standard Base64 alphabet; stops at the first "=" or character outside the alphabet.
std::string DecodeBase64(std::string_view text);
// Applies one header line (already cut at its first "\r" or "\n").
void ApplyHeaderLine(std::string_view line, HttpRequest& request);

}  // namespace tvk
