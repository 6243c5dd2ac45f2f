#pragma once
// Reading a workbook file whole, and putting a new version in its place so that nobody ever
// sees half a file: the new bytes go to a temporary file in the same folder, reach the disk,
// and only then replace the original by a rename. A failure at any step leaves the original
// exactly as it was.
#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>

#include "workbook/workbook_error.h"

namespace tvk {

// What tells one version of a file from the next: another program's save gives the path a new
// file (another inode), another size or at least a newer modification time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

// Only a regular file is read: anything else (a FIFO, whose open() would wait for a writer; a
// device; a folder) is kNotWorkbook before it is opened, and the open itself never waits. kMissing
// when there is no file, kUnreadable when it cannot be read, kTooLarge past `maxBytes`. `stamp`
// (when given) gets the file's stamp as it was before the read, so that a change while it is read
// counts as a change.
WorkbookResult<std::string> ReadWholeFile(const std::string& path, size_t maxBytes,
                                          FileStamp* stamp = nullptr);

// Replaces the existing file at `path` (through a symbolic link, the file it points to) with
// `bytes`. The new file keeps the original's permission bits, owner (where allowed) and extended
// attributes, POSIX ACLs among them (where the file system keeps them). It is a new file: other
// hard links to the old one keep the old content.
// With `expected`, the file must still be that version just before it is replaced, else kChanged
// and the other program's save stays. (Between that look and the rename a save can still slip
// in; the window is a few system calls instead of the whole read, patch and write.)
// kMissing when the file has gone, kReadOnly when it may not be written (no write permission
// for us, or no write bit at all: a file marked read-only stays untouched even for root),
// kFolderReadOnly when no file may be made in its folder, kSaveFailed when the temporary file
// cannot be written or renamed.
WorkbookStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                                     const FileStamp* expected = nullptr);

// The stamp of the file at `path` now (through a link, of the file it points to).
bool StampOf(const std::string& path, FileStamp& stamp);
bool SameVersion(const FileStamp& a, const FileStamp& b);

}  // namespace tvk
