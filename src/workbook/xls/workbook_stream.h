#pragma once
// The compound file of an .xls and the workbook stream in it, as both the reader and the writer
// open them: "Workbook" in the Excel 97-2003 format (BIFF8), "Book" in the Excel 5/95 one.
#include <memory>
#include <string>
#include <string_view>

#include "workbook/shared/compound_file.h"
#include "workbook/workbook_error.h"

namespace tvk {

struct WorkbookStream {
    std::unique_ptr<CompoundFile> file;  // reads from the bytes it was opened on
    std::string name;                    // "Workbook" or "Book"
    std::string bytes;
};

// kNotWorkbook for a file that is no compound file (an .xlsx says so) or holds no workbook
// stream, kEncrypted for the container of an encrypted .xlsx. `file` must stay alive and
// unchanged while the result is used.
WorkbookResult<WorkbookStream> OpenWorkbookStream(std::string_view file);

}  // namespace tvk
