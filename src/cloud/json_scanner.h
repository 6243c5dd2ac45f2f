#pragma once
// A JSON reader that builds nothing: it walks a text token by token, checks the grammar as it
// goes and hands out each token as a view into the text, so a caller keeps only what it wants (a
// restore keeps its contacts, never a tree of the whole reply). No recursion: the nesting is a
// counted stack, and a text nested deeper than the limit is an error, never a stack overflow.
//
//   {"code":1,"data":[{"name":"A"}]}  ->  kObjectStart, kKey "code", kNumber 1, kKey "data",
//   kArrayStart, kObjectStart, kKey "name", kString "A", kObjectEnd, kArrayEnd, kObjectEnd, kEnd
//
// Strings may hold any bytes but '"' and '\' unescaped (invalid UTF-8 is the reader's to judge);
// numbers follow the JSON grammar; nothing but blanks may stand between tokens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

class JsonScanner {
  public:
    enum class Token {
        kObjectStart,
        kObjectEnd,
        kArrayStart,
        kArrayEnd,
        kKey,  // an object member's name
        kString,
        kNumber,
        kTrue,
        kFalse,
        kNull,
        kEnd,    // the outermost value is complete; what follows it is not read
        kError,  // not JSON, or nested deeper than maxDepth; every later Next() says so again
    };

    JsonScanner(std::string_view text, int maxDepth);

    Token Next();
    // The token Next() returned last.
    Token Current() const { return current_; }
    // Arrays and objects open around the current position (1 inside the outermost value).
    int Depth() const { return static_cast<int>(stack_.size()); }
    // Why the text is not read (after kError).
    const std::string& Error() const { return error_; }
    // The error was nesting deeper than maxDepth (the text may be JSON all the same).
    bool TooDeep() const { return tooDeep_; }

    // For kKey and kString: the text between the quotes, escapes still in it.
    std::string_view Raw() const { return raw_; }
    // For kKey and kString: the text with its escapes undone, as UTF-8 ("\u00e9" -> "é"; a lone
    // surrogate becomes U+FFFD).
    std::string Utf8() const;
    // The same as UTF-16, into `out` (replaced); invalid UTF-8 becomes U+FFFD.
    void Utf16(std::u16string& out) const;
    // For kNumber: the number's text ("-12.5e3").
    std::string_view NumberText() const { return raw_; }
    // For kNumber: the number when it is an integer that int64 holds ("12", not "12.0" or
    // "1e2").
    std::optional<int64_t> Integer() const;
    // For kNumber: the number as a double (may be infinite for "1e400").
    double Real() const;

    // Skips the value whose first token is the current one (a whole array or object, or the
    // scalar itself). False when the text breaks off or is not JSON.
    bool SkipValue();

  private:
    enum class Expect { kValue, kValueOrEnd, kKeyOrEnd, kKey, kColon, kCommaOrEnd, kDone };

    Token Fail(std::string why);
    Token Value(char c);
    Token ScanString(Token kind);
    Token ScanNumber();
    Token ScanWord(std::string_view word, Token kind);
    Token Close(char c);
    void SkipBlanks();
    // What may follow a complete value at the current depth.
    void AfterValue();

    std::string_view text_;
    size_t pos_ = 0;
    int maxDepth_;
    std::vector<char> stack_;  // '{' or '[' for each open container
    Expect expect_ = Expect::kValue;
    Token current_ = Token::kError;
    std::string_view raw_;
    bool rawHasEscapes_ = false;
    std::string error_;
    bool tooDeep_ = false;
};

}  // namespace tvk
