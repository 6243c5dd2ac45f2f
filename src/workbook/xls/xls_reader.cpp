/*
 * Reads the first worksheet's cells into a grid in a fixed order: open the workbook stream, read
 * the globals, walk that sheet's substream and check its place, then load the shared strings
 * before the cells. Loading the strings first lets their count, grid.TextCount(), be passed to
 * ReadSheetCells.
 */
#include "workbook/xls/xls_reader.h"

#include "workbook/xls/biff_string.h"
#include "workbook/xls/code_page.h"
#include "workbook/xls/shared_strings.h"
#include "workbook/xls/sheet_cells.h"
#include "workbook/xls/substream.h"
#include "workbook/xls/workbook_globals.h"
#include "workbook/xls/workbook_stream.h"

namespace tvk {

using Code = WorkbookError::Code;

WorkbookStatus ReadXls(std::string_view bytes, CellGrid& grid, XlsLayout& layout) {
    auto stream = OpenWorkbookStream(bytes);
    if (!stream)
        return stream.error();
    auto globals = biff::ReadGlobals(stream->bytes);
    if (!globals)
        return globals.error();
    layout.biff8 = globals->biff8;
    const biff::SheetEntry* sheet = biff::FirstWorksheet(*globals);
    if (!sheet)
        return MakeError(Code::kNoSheet, "the workbook has no worksheet");
    layout.sheetName = sheet->name;
    auto records = biff::ReadSubstream(stream->bytes, sheet->streamPos);
    if (!records)
        return records.error();
    // records->back() is the sheet's EOF, so End() is where the substream stops; a misplaced sheet
    // is refused before any cell is read.
    if (auto placed = biff::CheckSheetPlace(stream->bytes, *globals, *sheet, records->back().End()); !placed)
        return placed.error();

    // sstPos 0 means no SST was seen, since the globals' own BOF sits at position 0.
    if (globals->sstPos != 0)
        grid.SetTextTable(biff::ReadSharedStrings(stream->bytes, globals->sstPos));
    // This is the same code page choice that ReadGlobals makes for sheet names.
    const biff::CodePage codePage(globals->biff8      ? biff::kUtf16CodePage
                                  : globals->codePage ? globals->codePage
                                                      : biff::kDefaultCodePage);
    const biff::TextFormat format{globals->biff8, &codePage};
    return biff::ReadSheetCells(*records, format, grid.TextCount(), grid);
}

}  // namespace tvk
