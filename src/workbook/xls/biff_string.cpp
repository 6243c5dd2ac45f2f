#include "workbook/xls/biff_string.h"

#include "workbook/shared/utf8.h"
#include "workbook/xls/biff_record.h"

namespace tvk::biff {

std::optional<StringRead> ReadUnicodeString(std::string_view data, size_t at, bool wideCount) {
    const size_t countSize = wideCount ? 2 : 1;
    if (at + countSize + 1 > data.size())
        return std::nullopt;
    const size_t count = wideCount ? U16(data, at) : static_cast<unsigned char>(data[at]);
    const uint8_t flags = static_cast<uint8_t>(data[at + countSize]);
    size_t pos = at + countSize + 1;
    const bool wide = flags & 1;
    // Rich-text runs and extended data come after the characters; their sizes come first.
    size_t runs = 0, ext = 0;
    if (flags & 8) {
        if (pos + 2 > data.size())
            return std::nullopt;
        runs = U16(data, pos);
        pos += 2;
    }
    if (flags & 4) {
        if (pos + 4 > data.size())
            return std::nullopt;
        ext = U32(data, pos);
        pos += 4;
    }
    const size_t bytes = count * (wide ? 2 : 1);
    if (pos + bytes > data.size())
        return std::nullopt;
    StringRead out;
    out.text.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = wide ? U16(data, pos + 2 * i) : static_cast<unsigned char>(data[pos + i]);
        if (wide && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const uint32_t low = U16(data, pos + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;  // half of a pair on its own
        utf8::Append(out.text, unit);
    }
    out.end = pos + bytes + 4 * runs + ext;
    return out;
}

}  // namespace tvk::biff
