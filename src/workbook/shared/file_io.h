#pragma once
// Reading a workbook file whole, and putting a new version in its place so that nobody ever
// sees half a file: the new bytes go to a temporary file in the same folder, reach the disk,
// and only then replace the original by a rename. A failure at any step leaves the original
// exactly as it was.
#include <string>
#include <string_view>

#include "workbook/workbook_error.h"

namespace tvk {

// kMissing when there is no file, kUnreadable when it cannot be read, kTooLarge past `maxBytes`.
WorkbookResult<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

// Replaces the existing file at `path` (through a symbolic link, the file it points to) with
// `bytes`. The new file keeps the original's permission bits (and owner, where allowed).
// kMissing when the file has gone, kReadOnly when it may not be written (no write permission
// for us, or no write bit at all: a file marked read-only stays untouched even for root),
// kSaveFailed when the temporary file cannot be made, written or renamed.
WorkbookStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace tvk
