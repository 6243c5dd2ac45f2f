/*
 * Reads one HTTP request from a ByteSource. A line buffer capped at kMaxLineBytes yields the
 * request line, then header lines until a blank line or the peer's close, and each header line is
 * applied to the HttpRequest. A body is read only after a "\r\n" blank line and a valid
 * Content-Length, and its pairs join the query parameters. A refusal carries only a status. The
 * parsing steps are free functions so that tests can call them one at a time.
 */
#include "localapi/http_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "common/text.h"

namespace tvk {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// True when `line` is the header `name` (compared without regard to ASCII case); `value` is
// what follows the colon.
bool HeaderNamed(std::string_view line, std::string_view name, std::string_view& value) {
    // The length test comes first so that line[name.size()] is in range. `name` must already be
    // lower-case, because only the line's characters are folded. The colon must follow the name at
    // once, so "Host :" does not match.
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i])
            return false;
    }
    // The value keeps its leading blanks; callers trim them.
    value = line.substr(name.size() + 1);
    return true;
}

// "Content-Length: 3 " means 3: blanks and tabs around a header value are not part of it.
std::string_view TrimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    // For " 3 \t", first and last are both 1, so the result is "3".
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads lines and body bytes through one buffer that never holds more than kMaxLineBytes of a
// line, so an endless line costs no more memory than the cap.
class RequestBuffer {
  public:
    explicit RequestBuffer(ByteSource& source) : source_(source) {}

    enum LineKind { kLine, kEmpty, kTooLong, kFailed };

    // A line up to and including "\n". When the peer closes first, what came of the line is
    // dropped and the result is kEmpty: a line cut off by the close is no line.
    LineKind ReadLine(std::string& line) {
        // `searched` is how far the held bytes were already scanned for "\n", so after each Fill
        // only the new bytes are scanned.
        size_t searched = 0;
        for (;;) {
            const size_t held = buffer_.size() - start_;
            const auto at = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + searched),
                                      buffer_.end(), '\n');
            if (at != buffer_.end()) {
                const size_t end = static_cast<size_t>(at - buffer_.begin()) + 1;
                if (end - start_ > kMaxLineBytes)
                    return kTooLong;
                line.assign(buffer_, start_, end - start_);
                start_ = end;
                return kLine;
            }
            // `held` bytes with no "\n" among them: once they reach the cap, the line can only be
            // too long, so nothing more is read.
            if (held >= kMaxLineBytes)
                return kTooLong;
            searched = held;
            Compact();
            // Asking for at most kMaxLineBytes - held bytes keeps the buffer within the cap: with
            // 8000 bytes held, only 192 more are requested.
            const ReadOutcome r = Fill(kMaxLineBytes - held);
            if (r.kind == ReadOutcome::kFailed)
                return kFailed;
            if (r.kind == ReadOutcome::kClosed) {
                line.clear();
                // Moving start_ to the end discards the cut-off bytes, so they can never form part
                // of a later line.
                start_ = buffer_.size();
                return kEmpty;
            }
        }
    }

    // Exactly `count` bytes (the caller keeps count within kMaxBodyBytes).
    ReadOutcome::Kind ReadBody(size_t count, std::string& body) {
        // Bytes that arrived along with the header lines are used first; the rest is read straight
        // into the string.
        const size_t fromBuffer = std::min(count, buffer_.size() - start_);
        body.assign(buffer_, start_, fromBuffer);
        start_ += fromBuffer;
        // Sizing the string to `count` first lets Read write into body.data() + have.
        body.resize(count);
        size_t have = fromBuffer;
        while (have < count) {
            const ReadOutcome r = source_.Read(body.data() + have, count - have);
            // A close or failure returns with the body only partly filled; ReadRequest turns
            // kClosed into 400 and kFailed into a silent close.
            if (r.kind != ReadOutcome::kData)
                return r.kind;
            have += r.count;
        }
        return ReadOutcome::kData;
    }

  private:
    void Compact() {
        if (start_ > 0) {
            buffer_.erase(0, start_);
            start_ = 0;
        }
    }
    ReadOutcome Fill(size_t room) {
        const size_t old = buffer_.size();
        buffer_.resize(old + room);
        const ReadOutcome r = source_.Read(buffer_.data() + old, room);
        // Shrinks back to the bytes actually read, so a close or failure adds nothing.
        buffer_.resize(old + (r.kind == ReadOutcome::kData ? r.count : 0));
        return r;
    }

    ByteSource& source_;
    std::string buffer_;
    size_t start_ = 0;
};

// Content-Length as the server takes it: decimal digits only.
enum class LengthCheck { kValid, kInvalid, kTooLarge };
LengthCheck CheckLength(std::string_view text, size_t& length) {
    if (text.empty())
        return LengthCheck::kInvalid;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return LengthCheck::kInvalid;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Stopping at the first value above the cap keeps `value` from overflowing however many
        // digits follow: "70000" is past 65536 at its fifth digit.
        if (value > kMaxBodyBytes) {
            // Keep checking the remaining characters: "70000x" is still not a number.
            const bool digits =
                std::all_of(text.begin(), text.end(), [](char d) { return d >= '0' && d <= '9'; });
            return digits ? LengthCheck::kTooLarge : LengthCheck::kInvalid;
        }
    }
    length = static_cast<size_t>(value);
    return LengthCheck::kValid;
}

ReadRequestResult Refuse(const char* status) {
    ReadRequestResult r;
    r.kind = ReadRequestResult::kRefuse;
    r.status = status;
    return r;
}

}  // namespace

// "+" is replaced before the "%" pass, so "a+b%2B" becomes "a b+". A "%" that lacks two hex digits
// after it is kept as it is.
std::string DecodeParamValue(std::string_view value) {
    std::string spaced(value);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    std::string out;
    out.reserve(spaced.size());
    for (size_t i = 0; i < spaced.size(); ++i) {
        if (spaced[i] == '%' && i + 2 < spaced.size() && HexDigitValue(spaced[i + 1]) >= 0 &&
            HexDigitValue(spaced[i + 2]) >= 0) {
            out.push_back(
                static_cast<char>(HexDigitValue(spaced[i + 1]) * 16 + HexDigitValue(spaced[i + 2])));
            i += 2;
        } else {
            out.push_back(spaced[i]);
        }
    }
    return out;
}

void AddParamList(std::string_view list, ParamMap& params) {
    while (!list.empty()) {
        const size_t amp = list.find('&');
        const std::string_view piece = list.substr(0, amp);
        // With no "&" left, this is the last piece, and the list is emptied to end the loop.
        list = amp == std::string_view::npos ? std::string_view() : list.substr(amp + 1);
        if (piece.empty())
            continue;
        const size_t eq = piece.find('=');
        const std::string_view name = piece.substr(0, eq);
        // A piece without "=" serves as both name and value: "debug" gives debug=debug.
        const std::string_view value = eq == std::string_view::npos ? piece : piece.substr(eq + 1);
        params.emplace(std::string(name), DecodeParamValue(value));  // keeps an earlier pair
    }
}

void SplitTarget(std::string_view target, HttpRequest& request) {
    for (int i = 0; i < 2; ++i) {
        // Two passes strip a "\r\n" ending, or a single "\n" or "\r".
        if (!target.empty() && (target.back() == '\r' || target.back() == '\n'))
            target.remove_suffix(1);
    }
    // "/x HTTP/1.1" is 11 characters; its last 8 start with "HTTP/1.", so 9 are removed, leaving
    // "/x". min() covers a target that is exactly "HTTP/1.1".
    if (target.size() >= 8 && StartsWith(target.substr(target.size() - 8), "HTTP/1.")) {
        target.remove_suffix(std::min<size_t>(9, target.size()));
    }
    const size_t q = target.find('?');
    if (q == std::string_view::npos) {
        request.path = std::string(target);
        return;
    }
    request.path = std::string(target.substr(0, q));
    AddParamList(target.substr(q + 1), request.params);
}

void ParseRequestLine(std::string_view line, HttpRequest& request) {
    // Methods match by prefix only, so "GETS /a" is a GET whose path is "S /a". A line that
    // matches none leaves the request untouched.
    static constexpr std::array<std::string_view, 3> kMethods = {"GET", "POST", "OPTIONS"};
    for (std::string_view method : kMethods) {
        if (!StartsWith(line, method))
            continue;
        request.method = std::string(method);
        std::string_view target = line.substr(method.size());
        const size_t first = target.find_first_not_of(" \t");
        SplitTarget(first == std::string_view::npos ? std::string_view() : target.substr(first), request);
        return;
    }
}

// Each character adds 6 bits, and a byte is emitted whenever 8 are pending. Three characters make
// 18 bits: two bytes, with 2 bits left unused.
std::string DecodeBase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+') {
            v = 62;
        } else if (c == '/') {
            v = 63;
        } else {
            break;  // "=" or anything outside the alphabet ends the text
        }
        // Only the lowest count + 8 bits are ever read, so bits shifted out of the 32-bit word are
        // never needed.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}

void ApplyHeaderLine(std::string_view line, HttpRequest& request) {
    struct Field {
        std::string_view prefix;
        std::string HttpRequest::*field;
    };
    // A repeated header in this table overwrites the earlier value, unlike Host and Origin, where
    // the first line is kept.
    static constexpr std::array<Field, 8> kFields = {{
        {"Content-Length: ", &HttpRequest::contentLength},
        {"Accept: ", &HttpRequest::accept},
        {"Accept-Language: ", &HttpRequest::acceptLanguage},
        {"Accept-Encoding: ", &HttpRequest::acceptEncoding},
        {"User-Agent: ", &HttpRequest::userAgent},
        {"cmd: ", &HttpRequest::cmd},
        {"random: ", &HttpRequest::random},
        {"sign: ", &HttpRequest::sign},
    }};
    std::string_view value;
    if (HeaderNamed(line, "host", value)) {
        // Only the first Host line sets `host`, but every Host line is counted, so a request with
        // two of them can be told apart.
        if (request.hostLines++ == 0)
            request.host = std::string(TrimBlanks(value));
        return;
    }
    if (HeaderNamed(line, "last-event-id", value)) {
        // A later Last-Event-ID line replaces an earlier one.
        request.lastEventId = std::string(TrimBlanks(value));
        return;
    }
    if (HeaderNamed(line, "origin", value)) {
        if (!request.originGiven)
            request.origin = std::string(TrimBlanks(value));
        // Set even when the value is empty, so an empty Origin still counts as given.
        request.originGiven = true;
        return;
    }
    static constexpr std::string_view kBasic = "Authorization: Basic ";
    if (StartsWith(line, kBasic)) {
        // Decoding stops at the first character outside the alphabet, so trailing blanks are
        // ignored. The decoded text is split at its first colon: the user cannot contain ":", but
        // the password can. With no colon, the whole text is the user.
        const std::string decoded = DecodeBase64(line.substr(kBasic.size()));
        const size_t colon = decoded.find(':');
        request.authUser = decoded.substr(0, colon);
        request.authPassword = colon == std::string::npos ? std::string() : decoded.substr(colon + 1);
        request.authGiven = true;
        return;
    }
    for (const Field& f : kFields) {
        if (StartsWith(line, f.prefix)) {
            request.*f.field = std::string(TrimBlanks(line.substr(f.prefix.size())));
            return;
        }
    }
}

ReadRequestResult ReadRequest(ByteSource& source) {
    RequestBuffer in(source);
    ReadRequestResult result;
    HttpRequest& request = result.request;

    std::string line;
    switch (in.ReadLine(line)) {
        case RequestBuffer::kLine:
            break;
        case RequestBuffer::kTooLong:
            return Refuse(kStatusUriTooLong);
        case RequestBuffer::kEmpty:
        case RequestBuffer::kFailed:
            return result;  // kClose
    }
    ParseRequestLine(line, request);

    std::string blank;
    // `count` is the number of header lines already applied. The check runs before applying a
    // line, so 100 lines are accepted and the 101st is refused. A blank line after 100 headers
    // still ends the block normally.
    for (size_t count = 0;; ++count) {
        const RequestBuffer::LineKind kind = in.ReadLine(line);
        if (kind == RequestBuffer::kTooLong)
            return Refuse(kStatusHeaderTooLarge);
        if (kind == RequestBuffer::kFailed)
            return result;
        if (kind == RequestBuffer::kEmpty)
            break;
        // A kLine result holds at least its "\n", so line[0] exists. The blank line is kept to
        // tell "\r\n" from a bare "\n", which never allows a body.
        if (line[0] == '\r' || line[0] == '\n') {
            blank = line;
            break;
        }
        if (count == kMaxHeaderLines)
            return Refuse(kStatusHeaderTooLarge);
        ApplyHeaderLine(std::string_view(line).substr(0, line.find_first_of("\r\n")), request);
    }

    // Content-Length defaults to "0", so a request without the header reads no body.
    if (blank == "\r\n" && request.contentLength != "0") {
        size_t length = 0;
        switch (CheckLength(request.contentLength, length)) {
            case LengthCheck::kInvalid:
                return Refuse(kStatusBadRequest);
            case LengthCheck::kTooLarge:
                return Refuse(kStatusPayloadTooLarge);
            case LengthCheck::kValid:
                break;
        }
        std::string body;
        switch (in.ReadBody(length, body)) {
            case ReadOutcome::kData:
                break;
            case ReadOutcome::kClosed:
                // A peer that closes mid-body gets 400, while a read failure closes silently.
                return Refuse(kStatusBadRequest);
            case ReadOutcome::kFailed:
                return ReadRequestResult{};  // kClose
        }
        // The body is parsed as a parameter list, whatever Content-Type says.
        AddParamList(body, request.params);
    }
    // A request line that matched no method also ends here as kRequest, with an empty method.
    result.kind = ReadRequestResult::kRequest;
    return result;
}

}  // namespace tvk
