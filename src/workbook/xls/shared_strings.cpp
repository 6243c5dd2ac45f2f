#include "workbook/xls/shared_strings.h"

#include <algorithm>

#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"

namespace tvk::biff {

std::vector<std::string> ReadSharedStrings(std::string_view stream, uint32_t sstPos) {
    // The SST record and its Continue records, one after another.
    std::vector<Record> records;
    for (uint32_t at = sstPos; stream.size() - at >= 4;) {
        Record r;
        r.type = U16(stream, at);
        r.pos = at;
        const uint16_t len = U16(stream, at + 2);
        if (stream.size() - at - 4 < len || (!records.empty() && r.type != kContinue))
            break;
        r.data = stream.substr(at + 4, len);
        records.push_back(r);
        at = r.End();
    }
    std::vector<std::string> strings;
    if (records.empty() || records.front().type != kSst)
        return strings;
    RecordData data(records, 0);
    uint32_t total = 0, unique = 0;
    if (!data.Get(total) || !data.Get(unique))
        return strings;
    // Every string takes at least three bytes: the count is no reason to reserve more.
    strings.reserve(std::min<size_t>(unique, stream.size() / 3));
    for (uint32_t i = 0; i < unique && !data.AtEnd(); ++i) {
        auto text = ReadUnicodeString(data, true);
        if (!text)
            break;
        strings.push_back(std::move(*text));
    }
    return strings;
}

}  // namespace tvk::biff
