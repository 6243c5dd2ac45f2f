/*
 * Reads a reply envelope in one pass over a JsonScanner, building no tree of the whole reply. Only
 * the top-level "code", "msg" and "data" members are kept; a restore reads "data" straight into
 * CloudContact values, every other kind into a Json::Value, and other members are skipped. Each
 * kept value and text is counted against the kind's ReplyLimits; the first limit passed stops the
 * read with kOverLimit and its reason, while a syntax error gives kNotJson.
 */
#include "cloud/envelope.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "cloud/contact_transfer.h"
#include "cloud/json_scanner.h"

namespace tvk {
namespace {

using Token = JsonScanner::Token;

class EnvelopeReader {
  public:
    EnvelopeReader(std::string_view text, CloudFlow flow, const ReplyLimits& limits)
        : s_(text, limits.maxDepth), flow_(flow), limits_(limits) {}

    EnvelopeRead Read() {
        CloudEnvelope e;
        // Nothing after the closing brace is looked at, so trailing text does not refuse the
        // envelope.
        if (s_.Next() != Token::kObjectStart)
            return Refused();
        for (;;) {
            const Token t = s_.Next();
            if (t == Token::kObjectEnd)
                break;
            if (t != Token::kKey)
                return Refused();
            const std::string name = s_.Utf8();
            if (s_.Next() == Token::kError)
                return Refused();
            bool ok = true;
            // A repeated member is read again and replaces the earlier one, but the values both
            // kept count together against the limit.
            if (name == "code") {
                e.code = Code();
                ok = s_.SkipValue();
            } else if (name == "msg") {
                e.msg.clear();
                // A msg that is not a string leaves msg empty; one over the text limit sets
                // overLimit_ and refuses the reply.
                if (s_.Current() == Token::kString && KeepText())
                    e.msg = s_.Utf8();
                ok = !overLimit_ && s_.SkipValue();
            } else if (name == "data") {
                // Both readers stop on the value's last token, as SkipValue does, so the next Next
                // reads the following member.
                ok = flow_ == CloudFlow::kRestore ? Contacts(e.contacts) : Value(e.data);
            } else {
                ok = s_.SkipValue();
            }
            if (!ok)
                return Refused();
        }
        EnvelopeRead read;
        read.status = EnvelopeRead::kRead;
        read.envelope = std::move(e);
        return read;
    }

  private:
    EnvelopeRead Refused() const {
        EnvelopeRead read;
        // Passing the scanner's depth counts as a limit too, with the scanner's message as the
        // reason.
        read.status = overLimit_ || s_.TooDeep() ? EnvelopeRead::kOverLimit : EnvelopeRead::kNotJson;
        read.why = overLimit_ ? why_ : s_.Error();
        return read;
    }

    // The current string may be kept; false (over the limit) when it is longer than the kind
    // allows.
    bool KeepText() {
        if (s_.Raw().size() <= limits_.maxText)
            return true;
        overLimit_ = true;
        why_ = "a text longer than " + std::to_string(limits_.maxText) + " bytes";
        return false;
    }

    // One more value kept; false once the kind's limit is passed.
    bool Keep() {
        // In a non-restore reply every value of "data" counts, nested ones and "data" itself
        // included: {"version":"2","download_url":"u"} counts 3 against the version check's 64.
        if (++kept_ <= limits_.maxValues)
            return true;
        overLimit_ = true;
        why_ = "more than " + std::to_string(limits_.maxValues) +
               (flow_ == CloudFlow::kRestore ? " contacts" : " values");
        return false;
    }

    // A code that is not a number in the int range is no success (0), as an integral real is
    // its integer ("1.0" -> 1).
    int Code() const {
        if (s_.Current() != Token::kNumber)
            return 0;
        // A real counts only when whole and in range, so 1.5, 3e9 or NaN give 0.
        if (const auto i = s_.Integer())
            return *i >= INT_MIN && *i <= INT_MAX ? static_cast<int>(*i) : 0;
        const double d = s_.Real();
        return d >= INT_MIN && d <= INT_MAX && d == std::floor(d) ? static_cast<int>(d) : 0;
    }

    // The service's id; one that no 64-bit integer holds (or not a number) is no id.
    int64_t Id() const {
        if (s_.Current() != Token::kNumber)
            return 0;
        if (const auto i = s_.Integer())
            return *i;
        const double d = s_.Real();
        // The bounds stay just inside the int64 range (about ±9.22e18), so the cast cannot
        // overflow.
        return d > -9.2e18 && d < 9.2e18 ? static_cast<int64_t>(d) : 0;  // false for NaN too
    }

    // The value that starts at the current token, as jsoncpp would have read it.
    bool Value(Json::Value& out) {
        if (!Keep())
            return false;
        switch (s_.Current()) {
            case Token::kObjectStart:
                out = Json::Value(Json::objectValue);
                for (;;) {
                    const Token t = s_.Next();
                    if (t == Token::kObjectEnd)
                        return true;
                    // Member names inside "data" are held to the text limit; nesting is held by
                    // the scanner, built with the kind's maxDepth.
                    if (t != Token::kKey || !KeepText())
                        return false;
                    const std::string name = s_.Utf8();
                    if (s_.Next() == Token::kError || !Value(out[name]))
                        return false;
                }
            case Token::kArrayStart:
                out = Json::Value(Json::arrayValue);
                for (;;) {
                    const Token t = s_.Next();
                    if (t == Token::kArrayEnd)
                        return true;
                    if (t == Token::kError || !Value(out.append(Json::Value())))
                        return false;
                }
            case Token::kString:
                if (!KeepText())
                    return false;
                out = s_.Utf8();
                return true;
            case Token::kNumber:
                out = Number();
                return true;
            case Token::kTrue:
            case Token::kFalse:
                out = s_.Current() == Token::kTrue;
                return true;
            case Token::kNull:
                out = Json::Value();
                return true;
            default:
                return false;
        }
    }

    Json::Value Number() const {
        // A whole number above int64 becomes UInt64, since from_chars must take the whole text; a
        // fraction, an exponent or a negative below int64 becomes a double.
        if (const auto i = s_.Integer())
            return Json::Value(static_cast<Json::Int64>(*i));
        const std::string_view text = s_.NumberText();
        uint64_t u = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), u);
        if (ec == std::errc() && end == text.data() + text.size())
            return Json::Value(static_cast<Json::UInt64>(u));
        return Json::Value(s_.Real());
    }

    // "data" of a restore: an array of contacts; an element that is not an object counts as a
    // contact with nothing in it. Anything but an array is no contacts.
    bool Contacts(std::vector<CloudContact>& out) {
        out.clear();
        if (s_.Current() != Token::kArrayStart)
            return s_.SkipValue();
        for (;;) {
            const Token t = s_.Next();
            if (t == Token::kArrayEnd)
                return true;
            if (t == Token::kError || !Keep())
                return false;
            CloudContact& c = out.emplace_back();
            if (!(t == Token::kObjectStart ? Contact(c) : s_.SkipValue()))
                return false;
        }
    }

    bool Contact(CloudContact& c) {
        for (;;) {
            const Token t = s_.Next();
            if (t == Token::kObjectEnd)
                return true;
            if (t != Token::kKey)
                return false;
            // A member named twice keeps its last value; a known text that is not a string becomes
            // empty, and an id that is not a number becomes 0.
            std::u16string* text = nullptr;
            const std::string name = s_.Utf8();
            bool id = false;
            if (name == "id") {
                id = true;
            } else if (name == "name") {
                text = &c.name;
            } else if (name == "phone") {
                text = &c.phone;
            } else if (name == "email") {
                text = &c.email;
            } else if (name == "company") {
                text = &c.company;
            } else if (name == "address") {
                text = &c.address;
            } else if (name == "remark") {
                text = &c.remark;
            }
            if (s_.Next() == Token::kError)
                return false;
            if (id)
                c.id = Id();
            if (text) {
                if (s_.Current() == Token::kString && !KeepText())
                    return false;
                *text = Text();
            }
            if (!s_.SkipValue())
                return false;
        }
    }

    // A contact text: unescaped, and no larger in memory than it needs (a restore keeps a
    // hundred thousand of them).
    std::u16string Text() {
        // scratch_ is reused for every text, and the returned copy is sized to the text rather
        // than to the buffer's grown capacity; only a text holding '<' can contain a marker.
        if (s_.Current() != Token::kString)
            return {};
        s_.Utf16(scratch_);
        if (scratch_.find(u'<') != std::u16string::npos)
            scratch_ = UnescapeContactText(scratch_);
        return std::u16string(scratch_);
    }

    JsonScanner s_;
    const CloudFlow flow_;
    const ReplyLimits& limits_;
    size_t kept_ = 0;
    bool overLimit_ = false;
    std::string why_;
    std::u16string scratch_;
};

}  // namespace

EnvelopeRead ReadEnvelope(std::string_view reply, CloudFlow flow, const ReplyLimits& limits) {
    // The size is checked before any scanning, and bytes before the first '{' are ignored.
    if (reply.size() > limits.maxBytes) {
        EnvelopeRead read;
        read.status = EnvelopeRead::kOverLimit;
        read.why = "larger than " + std::to_string(limits.maxBytes) + " bytes";
        return read;
    }
    const size_t brace = reply.find('{');
    if (brace == std::string_view::npos) {
        EnvelopeRead read;
        read.why = "no '{' in it";
        return read;
    }
    return EnvelopeReader(reply.substr(brace), flow, limits).Read();
}

std::optional<CloudEnvelope> ParseEnvelope(std::string_view reply) {
    // Reads as a login reply and returns only the envelope, which is empty whenever the read
    // failed.
    return std::move(ReadEnvelope(reply, CloudFlow::kLogin).envelope);
}

}  // namespace tvk
