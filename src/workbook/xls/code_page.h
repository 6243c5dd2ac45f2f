#pragma once
// The 8-bit texts of an .xls. An Excel 5/95 workbook (BIFF5) keeps every text in the code page
// its CodePage record names (936 for a Chinese Windows, 1252 for a western one); an Excel
// 97-2003 workbook (BIFF8) keeps texts in UTF-16, and a text whose characters all lie below 256
// in one byte each, which is Latin-1 whatever the code page says.
#include <cstdint>
#include <string>
#include <string_view>

namespace tvk::biff {

// The code page of a workbook without a CodePage record, as Excel on a western Windows wrote it.
inline constexpr uint16_t kDefaultCodePage = 1252;
// The "code page" of a BIFF8 workbook (UTF-16), whose one-byte texts are Latin-1.
inline constexpr uint16_t kUtf16CodePage = 1200;

// Turns texts of one code page into UTF-8. A byte (or sequence) the code page does not define
// becomes U+FFFD and the rest is read on. A code page this system cannot convert is read as
// code page 1252 rather than refusing the workbook.
class CodePage {
  public:
    explicit CodePage(uint16_t number);
    ~CodePage();
    CodePage(const CodePage&) = delete;
    CodePage& operator=(const CodePage&) = delete;

    uint16_t Number() const { return number_; }
    void AppendUtf8(std::string& out, std::string_view bytes) const;
    std::string ToUtf8(std::string_view bytes) const {
        std::string out;
        AppendUtf8(out, bytes);
        return out;
    }
    // The text in this code page; nothing when a character of it has no place in the code page.
    bool FromUtf8(std::string_view text, std::string& out) const;

  private:
    uint16_t number_;
    void* toUtf8_;    // iconv_t, or null for Latin-1 (done here)
    void* fromUtf8_;  // iconv_t, or null for Latin-1
};

}  // namespace tvk::biff
