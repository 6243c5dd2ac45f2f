/*
 * JsonScanner is a state machine over one text: `expect_` says what the grammar allows next and
 * `stack_` holds one bracket per open container. Next() skips blanks and dispatches on `expect_`
 * to Value, Close, ScanString, ScanNumber or ScanWord; each of these advances `pos_`, sets `raw_`
 * where it applies and chooses the next `expect_`, mostly through AfterValue. Fail keeps the first
 * reason with its byte offset, and every later Next() returns kError. Utf8, Utf16, Integer and
 * Real decode `raw_` only when asked, and the next string, number or word token replaces it.
 */
#include "cloud/json_scanner.h"

#include <charconv>
#include <cstdlib>

#include "common/text.h"

namespace tvk {
namespace {

// Only the four JSON blanks count, so a form feed or vertical tab between tokens is a grammar
// error.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The four hex digits after "\u" at raw[i]; -1 when they are not there.
int32_t Hex4(std::string_view raw, size_t i) {
    if (i + 4 > raw.size())
        return -1;
    int32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
        const int d = HexValue(raw[i + k]);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// Walks a string's raw text: `run` gets each stretch without escapes, `code` each escaped
// character as a code point (surrogate pairs joined, a lone surrogate as U+FFFD).
template <class Run, class Code>
void Unescape(std::string_view raw, Run run, Code code) {
    size_t start = 0;
    size_t i = 0;
    // Each pass handles one escape, and `start` marks the first byte not yet handed to `run` or
    // `code`.
    while ((i = raw.find('\\', start)) != std::string_view::npos) {
        if (i > start)
            run(raw.substr(start, i - start));
        // ScanString only accepts a string whose escapes are complete, so i + 1 is in range here.
        const char e = raw[i + 1];  // the scanner saw a complete escape
        size_t next = i + 2;
        switch (e) {
            case 'b':
                code(U'\b');
                break;
            case 'f':
                code(U'\f');
                break;
            case 'n':
                code(U'\n');
                break;
            case 'r':
                code(U'\r');
                break;
            case 't':
                code(U'\t');
                break;
            case 'u': {
                int32_t cp = Hex4(raw, i + 2);
                next = i + 6;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    const int32_t low = next + 1 < raw.size() && raw[next] == '\\' && raw[next + 1] == 'u'
                                            ? Hex4(raw, next + 2)
                                            : -1;
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                        next += 6;
                    } else {
                        // An unpaired high half becomes U+FFFD, and `next` stays at i + 6, so
                        // whatever follows is read as ordinary text.
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low half with no high half before it is also U+FFFD.
                    cp = 0xFFFD;
                }
                code(static_cast<char32_t>(cp));
                break;
            }
            // ScanString lets through only these three besides the letters above, and each stands
            // for itself.
            default:  // '"', '\\', '/'
                code(static_cast<char32_t>(e));
                break;
        }
        start = next;
    }
    // The text after the last escape, or the whole text when there is no escape.
    if (start < raw.size())
        run(raw.substr(start));
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    // Code points below 0x10000 take one unit; 0x1F600 splits into 0xD800 + (0xF600 >> 10) =
    // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

// `expect_` starts at kValue, so the first token must be a value; `maxDepth` bounds `stack_`.
JsonScanner::JsonScanner(std::string_view text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

// Only the first reason is kept, with the offset where scanning stopped; Next() checks `error_`
// first, so later calls return kError without scanning again.
JsonScanner::Token JsonScanner::Fail(std::string why) {
    if (error_.empty())
        error_ = std::move(why) + " at byte " + std::to_string(pos_);
    expect_ = Expect::kDone;
    return current_ = Token::kError;
}

void JsonScanner::SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_]))
        ++pos_;
}

// A complete value at the top level ends the scan (kEnd next); inside a container a comma or a
// closing bracket must follow.
void JsonScanner::AfterValue() {
    expect_ = stack_.empty() ? Expect::kDone : Expect::kCommaOrEnd;
}

JsonScanner::Token JsonScanner::Next() {
    if (!error_.empty())
        return Token::kError;
    for (;;) {
        // Once the outermost value is complete, the bytes after it are never looked at.
        if (expect_ == Expect::kDone)
            return current_ = Token::kEnd;
        SkipBlanks();
        // Running out of text before the outermost value is complete is an error, even when only
        // blanks remain.
        if (pos_ >= text_.size())
            return Fail("the text breaks off");
        const char c = text_[pos_];
        switch (expect_) {
            case Expect::kValueOrEnd:
                // A "]" is accepted here only straight after "[", so "[]" is empty. After a comma
                // `expect_` is kValue, so "[1,]" fails.
                if (c == ']')
                    return current_ = Close(c);
                return current_ = Value(c);
            case Expect::kValue:
                return current_ = Value(c);
            case Expect::kKeyOrEnd:
                // Likewise "{}" is an empty object, while "{\"a\":1,}" fails because a comma leads
                // to kKey.
                if (c == '}')
                    return current_ = Close(c);
                [[fallthrough]];
            case Expect::kKey:
                if (c != '"')
                    return Fail("a member name was expected");
                return current_ = ScanString(Token::kKey);
            case Expect::kColon:
                if (c != ':')
                    return Fail("':' was expected");
                ++pos_;
                expect_ = Expect::kValue;
                continue;
            case Expect::kCommaOrEnd:
                if (c == ',') {
                    ++pos_;
                    // `stack_` is not empty here, because AfterValue chooses kCommaOrEnd only
                    // while a container is open.
                    expect_ = stack_.back() == '{' ? Expect::kKey : Expect::kValue;
                    continue;
                }
                if (c == '}' || c == ']')
                    return current_ = Close(c);
                return Fail("',' or the end of the array or object was expected");
            case Expect::kDone:
                break;
        }
        return current_ = Token::kEnd;
    }
}

JsonScanner::Token JsonScanner::Value(char c) {
    switch (c) {
        case '{':
        case '[':
            // The check comes before the push: with a maxDepth of 2, "[[1]]" is read but a third
            // "[" fails. `tooDeep_` lets the caller tell this apart from a grammar error.
            if (static_cast<int>(stack_.size()) >= maxDepth_) {
                tooDeep_ = true;
                return Fail("nested deeper than " + std::to_string(maxDepth_));
            }
            stack_.push_back(c);
            ++pos_;
            expect_ = c == '{' ? Expect::kKeyOrEnd : Expect::kValueOrEnd;
            return c == '{' ? Token::kObjectStart : Token::kArrayStart;
        case '"':
            return ScanString(Token::kString);
        case 't':
            return ScanWord("true", Token::kTrue);
        case 'f':
            return ScanWord("false", Token::kFalse);
        case 'n':
            return ScanWord("null", Token::kNull);
        default:
            if (c == '-' || IsDigit(c))
                return ScanNumber();
            return Fail("a value was expected");
    }
}

JsonScanner::Token JsonScanner::Close(char c) {
    // Refuses a bracket that closes the other kind of container, as in "[}".
    if (stack_.empty() || stack_.back() != (c == '}' ? '{' : '['))
        return Fail("a closing bracket does not match");
    stack_.pop_back();
    ++pos_;
    AfterValue();
    return c == '}' ? Token::kObjectEnd : Token::kArrayEnd;
}

JsonScanner::Token JsonScanner::ScanString(Token kind) {
    // `start` is the first byte after the opening quote.
    const size_t start = pos_ + 1;
    size_t i = start;
    rawHasEscapes_ = false;
    for (;;) {
        // The scan jumps from quote or backslash to the next one; every other byte, control
        // characters and invalid UTF-8 included, passes unchecked.
        i = text_.find_first_of("\"\\", i);
        if (i == std::string_view::npos) {
            pos_ = text_.size();
            return Fail("a string breaks off");
        }
        if (text_[i] == '"')
            break;
        // The flag lets Utf8 and Utf16 return the raw text directly when a string has no escape.
        rawHasEscapes_ = true;
        if (i + 1 >= text_.size()) {
            pos_ = i;
            return Fail("a string breaks off");
        }
        const char e = text_[i + 1];
        // The four hex digits are checked here so that Unescape can rely on them.
        if (e == 'u') {
            if (Hex4(text_, i + 2) < 0) {
                pos_ = i;
                return Fail("a \\u escape needs four hex digits");
            }
            i += 6;
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' ||
                   e == 't') {
            i += 2;
        } else {
            pos_ = i;
            return Fail("an unknown escape");
        }
    }
    // `raw_` excludes both quotes, and `pos_` moves past the closing one.
    raw_ = text_.substr(start, i - start);
    pos_ = i + 1;
    // A member name must be followed by a colon, never by a comma.
    if (kind == Token::kKey) {
        expect_ = Expect::kColon;
    } else {
        AfterValue();
    }
    return kind;
}

JsonScanner::Token JsonScanner::ScanNumber() {
    const size_t start = pos_;
    auto digits = [&] {
        const size_t from = pos_;
        while (pos_ < text_.size() && IsDigit(text_[pos_]))
            ++pos_;
        return pos_ > from;
    };
    if (text_[pos_] == '-')
        ++pos_;
    // A leading zero is the whole integer part: "012" scans as "0", and the next Next() meets "1"
    // where a comma was expected and fails. A lone "-" fails in digits().
    if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
    } else if (!digits()) {
        return Fail("a number needs digits");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (!digits())
            return Fail("a number needs digits after '.'");
    }
    // The exponent takes an optional sign and needs digits, so "1e" and "1e+" fail.
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-'))
            ++pos_;
        if (!digits())
            return Fail("a number needs digits in its exponent");
    }
    raw_ = text_.substr(start, pos_ - start);
    AfterValue();
    return Token::kNumber;
}

JsonScanner::Token JsonScanner::ScanWord(std::string_view word, Token kind) {
    // substr stops at the end of the text, so a truncated "tru" compares short and fails.
    if (text_.substr(pos_, word.size()) != word)
        return Fail("a value was expected");
    pos_ += word.size();
    // Literals have no text, so Raw() and NumberText() give an empty view after them.
    raw_ = {};
    AfterValue();
    return kind;
}

std::string JsonScanner::Utf8() const {
    if (!rawHasEscapes_)
        return std::string(raw_);
    std::string out;
    // Undoing escapes never lengthens the text: a two-byte escape gives one byte, a six-byte one
    // at most three bytes, and a twelve-byte pair four bytes.
    out.reserve(raw_.size());
    Unescape(
        raw_, [&](std::string_view run) { out.append(run); }, [&](char32_t cp) { AppendUtf8(out, cp); });
    return out;
}

void JsonScanner::Utf16(std::u16string& out) const {
    out.clear();
    if (!rawHasEscapes_) {
        // Without escapes the whole text is converted at once, and invalid UTF-8 becomes U+FFFD.
        out = Utf8ToUtf16Lossy(raw_);
        return;
    }
    // Runs break only at backslashes, which are ASCII, so no UTF-8 sequence is split between two
    // conversions.
    Unescape(
        raw_, [&](std::string_view run) { out += Utf8ToUtf16Lossy(run); },
        [&](char32_t cp) { AppendUtf16(out, cp); });
}

std::optional<int64_t> JsonScanner::Integer() const {
    // A fraction or exponent makes the number non-integer by its text, even when its value is
    // whole ("12.0", "1e2").
    if (raw_.find_first_of(".eE") != std::string_view::npos)
        return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(raw_.data(), raw_.data() + raw_.size(), v);
    // Out of range fails as well: "9223372036854775808" gives result_out_of_range and so nullopt.
    if (ec != std::errc() || end != raw_.data() + raw_.size())
        return std::nullopt;
    return v;
}

double JsonScanner::Real() const {
    // A copy supplies the terminating zero that `raw_` lacks; the grammar has already been
    // checked.
    return std::strtod(std::string(raw_).c_str(), nullptr);
}

bool JsonScanner::SkipValue() {
    // Nothing can be skipped after an error or after the end.
    if (current_ == Token::kError || current_ == Token::kEnd)
        return false;
    if (current_ != Token::kObjectStart && current_ != Token::kArrayStart)
        return true;
    // `outside` is the depth the matching close returns to: at a "[" that makes the depth 2, the
    // skip ends when an end token brings it back to 1, and closes deeper inside are passed over.
    const int outside = Depth() - 1;
    for (;;) {
        const Token t = Next();
        if (t == Token::kError || t == Token::kEnd)
            return false;
        if ((t == Token::kObjectEnd || t == Token::kArrayEnd) && Depth() == outside)
            return true;
    }
}

}  // namespace tvk
