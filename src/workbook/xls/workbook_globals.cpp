/*
 * Reads the workbook globals from stream position 0 in one pass. Sheet names are decoded only
 * after that pass, since the CodePage record may come after the BoundSheet records. FirstWorksheet
 * chooses from the sheet list this builds, and CheckSheetPlace tests a chosen sheet's extent
 * against that list and the globals' end.
 */
#include "workbook/xls/workbook_globals.h"

#include "workbook/shared/encryption.h"
#include "workbook/xls/biff_record.h"
#include "workbook/xls/biff_string.h"
#include "workbook/xls/code_page.h"
#include "workbook/xls/substream.h"

namespace tvk::biff {

using Code = WorkbookError::Code;

WorkbookResult<Globals> ReadGlobals(std::string_view stream) {
    auto records = ReadSubstream(stream, 0);
    if (!records)
        return records.error();
    Globals g;
    const Record& bof = records->front();
    // A BOF shorter than 2 bytes gives version 0, which then falls to the length test below.
    g.version = bof.data.size() >= 2 ? U16(bof.data, 0) : 0;
    // Some writers leave the version out; the BOF of BIFF8 is the longer one.
    g.biff8 = g.version == 0x0600 || (g.version != 0x0500 && bof.data.size() >= 16);
    g.end = records->back().End();
    // Each entry holds the whole BoundSheet data, so its index matches g.sheets; the text starts
    // at byte 6.
    std::vector<std::string_view> names;  // decoded once the code page is known
    for (const Record& r : *records) {
        if (r.type == kFilePass)
            return EncryptedError();
        if (r.type == kCodePage && r.data.size() >= 2) {
            g.codePage = U16(r.data, 0);
        } else if (r.type == kSst && g.sstPos == 0) {
            g.sstPos = r.pos;
        } else if (r.type == kBoundSheet && r.data.size() >= 6) {
            SheetEntry s;
            s.recordPos = r.pos;
            s.streamPos = U32(r.data, 0);
            s.kind = static_cast<uint8_t>(r.data[5]);
            g.sheets.push_back(std::move(s));
            names.push_back(r.data);
        }
    }
    // BIFF8 text is UTF-16 whatever the CodePage record says; BIFF5 with no CodePage record uses
    // the default.
    const CodePage codePage(g.biff8 ? kUtf16CodePage : g.codePage ? g.codePage : kDefaultCodePage);
    const TextFormat format{g.biff8, &codePage};
    for (size_t i = 0; i < names.size(); ++i) {
        // A name that cannot be decoded leaves the sheet's name empty rather than failing the
        // read.
        if (auto name = ReadText(names[i], 6, false, format))
            g.sheets[i].name = std::move(*name);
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

WorkbookStatus CheckSheetPlace(std::string_view stream, const Globals& globals, const SheetEntry& sheet,
                               uint32_t sheetEnd) {
    if (sheet.streamPos < globals.end)
        return MakeError(Code::kDamaged, "the first sheet lies inside the workbook globals");
    for (const SheetEntry& s : globals.sheets) {
        // The comparison is strict, so the sheet itself, at its own position, never counts as
        // overlapping.
        if (s.streamPos > sheet.streamPos && s.streamPos < sheetEnd)
            return MakeError(Code::kDamaged, "two sheets overlap in the workbook stream");
        // Only sheets at or after sheetEnd are walked; sheets before this one are not checked
        // here.
        if (s.streamPos >= sheetEnd) {
            if (auto later = ReadSubstream(stream, s.streamPos); !later)
                return later.error();
        }
    }
    return Done{};
}

}  // namespace tvk::biff
