#pragma once
// The texts of an .xls. BIFF8 keeps a text as an XLUnicodeString: a character count (8 or 16
// bits), a flags byte (one byte or two per character; rich-text runs; a phonetic block), the
// number of runs and the size of the phonetic block when there are any, the characters, then the
// runs and the block, which are passed over. A text longer than its record goes on in the
// Continue records after it, and where its characters cross into a Continue record, that record
// begins with a flags byte of its own: the rest may take one byte per character where the start
// took two, or the other way round. Everything else (the counts, the runs, the block) simply runs
// on across the boundary. BIFF5 keeps a count and the bytes in the workbook's code page.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/xls/biff_record.h"
#include "workbook/xls/code_page.h"

namespace tvk::biff {

// The data of a record and of the Continue records right after it, read front to back as one.
class RecordData {
  public:
    explicit RecordData(std::string_view data) : parts_{data} {}
    RecordData(const std::vector<Record>& records, size_t first);

    bool AtEnd();
    bool Get(uint8_t& v);
    bool Get(uint16_t& v);
    bool Get(uint32_t& v);
    bool Skip(uint64_t bytes);
    // `count` characters of a string whose flags byte said `wide`, as UTF-16 code units.
    bool Characters(size_t count, bool wide, std::u16string& units);

  private:
    // Moves to the next part once the current one is read to its end; false at the very end.
    bool Ready();

    std::vector<std::string_view> parts_;
    size_t part_ = 0;
    size_t at_ = 0;
};

// An XLUnicodeString from the data, its count 16 bits wide when `wideCount`, else 8. Nothing when
// the data end before its characters do; runs and a phonetic block cut short are forgiven, since
// the text is complete.
std::optional<std::string> ReadUnicodeString(RecordData& data, bool wideCount);
// The same at `at` of one record's data.
std::optional<std::string> ReadUnicodeString(std::string_view data, size_t at, bool wideCount);

// How a workbook keeps the texts of its records: BIFF8 as XLUnicodeString, BIFF5 as bytes in the
// code page.
struct TextFormat {
    bool biff8 = true;
    const CodePage* codePage = nullptr;  // for BIFF5
};
// A text at `at` of one record's data in the workbook's way, with a count of 16 bits when
// `wideCount`, else 8.
std::optional<std::string> ReadText(std::string_view data, size_t at, bool wideCount,
                                    const TextFormat& format);

}  // namespace tvk::biff
