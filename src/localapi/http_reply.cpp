/*
 * Builds the whole reply for a local API connection as one string: the status line, a Date line
 * cached per thread, fixed server, connection and CORS lines, the caller's extra lines, then
 * Content-Length and the answer.
 */
#include "localapi/http_reply.h"

#include "common/time_text.h"

namespace tvk {
namespace {

// The Date text changes once a second; each connection thread keeps its last one.
const std::string& DateText(std::time_t now) {
    // Starting at -1 makes the first call on each thread format the text.
    thread_local std::time_t cachedAt = -1;
    thread_local std::string cached;
    if (now != cachedAt) {
        cached = AsctimeUtc(now) + " GMT";
        cachedAt = now;
    }
    return cached;
}

}  // namespace

std::string FormatReply(std::string_view status, std::string_view answer, std::time_t now,
                        std::string_view extraHeaders, std::string_view contentType) {
    std::string out;
    out.reserve(256 + answer.size());
    out.append("HTTP/1.1 ").append(status).append("\n");
    out.append("Date: ").append(DateText(now)).append("\n");
    out.append(
        "Server: QuellixWebserver (Windows)\n"
        "Connection: close\n");
    out.append("Content-Type: ").append(contentType).append("\n");
    out.append("Access-Control-Allow-Origin: *\n");
    out.append(extraHeaders);
    // Content-Length counts the answer alone, not the "\n" appended after it: the answer "{}"
    // gives "Content-Length: 2" followed by three bytes.
    out.append("Content-Length: ").append(std::to_string(answer.size())).append("\n\n");
    out.append(answer).append("\n");
    return out;
}

}  // namespace tvk
