/*
 * Reads record data, and the texts in it, that may run on into following Continue records.
 * RecordData keeps a record's data and that of each Continue right after it as a list of parts
 * with a cursor; Get and Skip cross from part to part unseen, while Characters reads the flags
 * byte that opens a Continue part in the middle of a text. ReadUnicodeString parses an
 * XLUnicodeString into UTF-8 on top of these, and ReadText chooses between it and a code-page
 * conversion.
 */
#include "workbook/xls/biff_string.h"

#include <algorithm>

#include "workbook/shared/utf8.h"

namespace tvk::biff {

RecordData::RecordData(const std::vector<Record>& records, size_t first) {
    parts_.push_back(records[first].data);
    // Gathering stops at the first record that is not Continue, so a later Continue is never
    // joined to this record.
    for (size_t k = first + 1; k < records.size() && records[k].type == kContinue; ++k)
        parts_.push_back(records[k].data);
}

bool RecordData::Ready() {
    // Empty parts are skipped as well, so an empty Continue record is passed over.
    while (part_ < parts_.size() && at_ == parts_[part_].size()) {
        ++part_;
        at_ = 0;
    }
    return part_ < parts_.size();
}

bool RecordData::AtEnd() {
    return !Ready();
}

bool RecordData::Get(uint8_t& v) {
    if (!Ready())
        return false;
    v = static_cast<uint8_t>(parts_[part_][at_++]);
    return true;
}

bool RecordData::Get(uint16_t& v) {
    uint8_t lo = 0, hi = 0;
    if (!Get(lo) || !Get(hi))
        return false;
    v = static_cast<uint16_t>(lo | (hi << 8));
    return true;
}

bool RecordData::Get(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (!Get(lo) || !Get(hi))
        return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
}

bool RecordData::Skip(uint64_t bytes) {
    while (bytes > 0) {
        if (!Ready())
            return false;
        // Example: skipping 10 bytes with 3 left in this part takes those 3, moves on and takes 7
        // more.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, parts_[part_].size() - at_));
        at_ += n;
        bytes -= n;
    }
    return true;
}

bool RecordData::Characters(size_t count, bool wide, std::u16string& units) {
    units.clear();
    units.reserve(count);
    while (units.size() < count) {
        // Ready is not used here, because entering a new part in mid-text must first read that
        // part's flags byte.
        if (at_ == parts_[part_].size()) {
            // The characters go on in the next Continue record, behind a flags byte of its own.
            if (part_ + 1 >= parts_.size())
                return false;
            ++part_;
            at_ = 0;
            uint8_t flags = 0;
            if (!Get(flags))
                return false;
            // The new width holds from here to the end of the text, or until the next part changes
            // it again.
            wide = flags & 1;
            continue;
        }
        const std::string_view p = parts_[part_];
        const size_t size = wide ? 2 : 1;
        // Example: 4 wide characters wanted and 3 bytes left give n = 1; the last byte then gives
        // n = 0 and the read fails.
        const size_t n = std::min(count - units.size(), (p.size() - at_) / size);
        if (n == 0)
            return false;  // half a character at the end of a record
        for (size_t i = 0; i < n; ++i, at_ += size)
            units.push_back(wide ? U16(p, at_) : static_cast<unsigned char>(p[at_]));
    }
    return true;
}

std::optional<std::string> ReadUnicodeString(RecordData& data, bool wideCount) {
    uint16_t count = 0;
    uint8_t narrowCount = 0, flags = 0;
    if (wideCount ? !data.Get(count) : !data.Get(narrowCount))
        return std::nullopt;
    if (!wideCount)
        count = narrowCount;
    if (!data.Get(flags))
        return std::nullopt;
    uint16_t runs = 0;
    uint32_t phonetic = 0;
    // The run count comes before the phonetic size, each only when its flag bit is set.
    if ((flags & 8) && !data.Get(runs))
        return std::nullopt;
    if ((flags & 4) && !data.Get(phonetic))
        return std::nullopt;
    std::u16string units;
    // An empty text has no characters, so nothing can cross into a Continue record.
    if (count > 0 && !data.Characters(count, flags & 1, units))
        return std::nullopt;
    std::string text;
    utf8::AppendUtf16(text, units);
    // Example: 2 runs and a 6-byte block skip 4 * 2 + 6 = 14 bytes; the text is returned even if
    // the data end first.
    data.Skip(4ull * runs + phonetic);
    return text;
}

std::optional<std::string> ReadUnicodeString(std::string_view data, size_t at, bool wideCount) {
    // An offset equal to the size gives an empty view, whose first Get fails.
    if (at > data.size())
        return std::nullopt;
    RecordData one(data.substr(at));
    return ReadUnicodeString(one, wideCount);
}

std::optional<std::string> ReadText(std::string_view data, size_t at, bool wideCount,
                                    const TextFormat& format) {
    // A BIFF8 workbook, or a BIFF5 one without a code page, reads the text as an XLUnicodeString.
    if (format.biff8 || !format.codePage)
        return ReadUnicodeString(data, at, wideCount);
    const size_t countSize = wideCount ? 2 : 1;
    if (at + countSize > data.size())
        return std::nullopt;
    const size_t count = wideCount ? U16(data, at) : static_cast<unsigned char>(data[at]);
    // Compared as a remainder, so at + countSize + count cannot overflow; at + countSize is
    // already within the data.
    if (data.size() - at - countSize < count)
        return std::nullopt;
    return format.codePage->ToUtf8(data.substr(at + countSize, count));
}

}  // namespace tvk::biff
