#include "workbook/xls/workbook_globals.h"

#include "workbook/shared/encryption.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"
#include "workbook/xls/substream.h"

namespace tvk::biff {

WorkbookResult<Globals> ReadGlobals(std::string_view stream) {
    auto records = ReadSubstream(stream, 0);
    if (!records)
        return records.error();
    Globals g;
    const Record& bof = records->front();
    g.version = bof.data.size() >= 2 ? U16(bof.data, 0) : 0;
    g.end = records->back().End();
    for (const Record& r : *records) {
        if (r.type == kFilePass)
            return EncryptedError();
        if (r.type == kBoundSheet && r.data.size() >= 8) {
            SheetEntry s;
            s.recordPos = r.pos;
            s.streamPos = U32(r.data, 0);
            s.kind = static_cast<uint8_t>(r.data[5]);
            if (auto name = ReadUnicodeString(r.data, 6, false))
                s.name = std::move(name->text);
            g.sheets.push_back(std::move(s));
        }
    }
    return g;
}

const SheetEntry* FirstWorksheet(const Globals& globals) {
    for (const SheetEntry& s : globals.sheets) {
        if (s.kind == 0)
            return &s;
    }
    return nullptr;
}

}  // namespace tvk::biff
