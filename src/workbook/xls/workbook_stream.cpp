/*
 * Opens the compound file and returns the first of the "Workbook" and "Book" streams it finds,
 * keeping the container so the writer can store a stream back.
 */
#include "workbook/xls/workbook_stream.h"

#include "workbook/limits.h"
#include "workbook/shared/encryption.h"

namespace tvk {

using Code = WorkbookError::Code;

WorkbookResult<WorkbookStream> OpenWorkbookStream(std::string_view file) {
    if (!CompoundFile::HasSignature(file)) {
        if (file.starts_with("PK\x03\x04"))
            return MakeError(Code::kNotWorkbook, "this is an .xlsx workbook, not an .xls one");
        return MakeError(Code::kNotWorkbook, "this is not an .xls workbook");
    }
    auto opened = CompoundFile::Open(file);
    if (!opened)
        return opened.error();
    if (HoldsEncryptedPackage(**opened))
        return EncryptedError();
    WorkbookStream out;
    out.file = std::move(*opened);
    // "Workbook" is tried first, so a file that has both streams yields the BIFF8 one.
    for (const char* name : {"Workbook", "Book"}) {
        auto stream = out.file->ReadStream(name, workbook_limits::kMaxFileBytes);
        if (!stream)
            return stream.error();
        // An empty result moves on to the next name; only an error from the read stops the search.
        if (*stream) {
            out.name = name;
            out.bytes = std::move(**stream);
            return out;
        }
    }
    return MakeError(Code::kNotWorkbook,
                     "the compound file holds no workbook (a document of another program?)");
}

}  // namespace tvk
