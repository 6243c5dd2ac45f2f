/*
 * Wraps libzip over in-memory .xlsx bytes for two jobs: reading parts and writing a changed copy.
 * Open builds a read-only archive over a buffer it borrows, so the caller's bytes back every later
 * Find and Read. Read checks the stated size against the limit, then counts the bytes actually
 * unpacked against it in 64 KiB chunks. RewriteZip works on a private copy owned by a libzip
 * source: it applies each change to a writable archive, lets zip_close write the result into that
 * same source, and reads it back into a string.
 */
#include "workbook/xlsx/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tvk {
namespace {

using Code = WorkbookError::Code;

// libzip's error texts, with what we were doing.
WorkbookError ZipError(Code code, const std::string& what, zip_error_t* err) {
    return MakeError(code, what + ": " + zip_error_strerror(err));
}

}  // namespace

WorkbookResult<std::unique_ptr<ZipArchive>> ZipArchive::Open(std::string_view bytes) {
    zip_error_t err;
    zip_error_init(&err);
    // The last argument 0 means libzip does not free the bytes, so they must outlive the
    // ZipArchive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!source) {
        auto e = ZipError(Code::kDamaged, "cannot read the archive", &err);
        zip_error_fini(&err);
        return e;
    }
    // If the open fails, libzip has not taken the source, so it is freed here by hand.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &err);
    if (!archive) {
        zip_source_free(source);
        auto e = ZipError(Code::kNotWorkbook, "not a zip archive", &err);
        zip_error_fini(&err);
        return e;
    }
    zip_error_fini(&err);
    // Uses new because the constructor is private and std::make_unique could not reach it.
    return std::unique_ptr<ZipArchive>(new ZipArchive(archive));
}

ZipArchive::~ZipArchive() {
    // Closing a read-only archive frees its source too.
    zip_discard(archive_);
}

std::optional<std::string> ZipArchive::Find(const std::string& name) const {
    // ZIP_FL_NOCASE makes "XL/Workbook.xml" find an entry stored as "xl/workbook.xml".
    // zip_get_name with flags 0 then returns the stored spelling.
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return std::nullopt;
    const char* stored = zip_get_name(archive_, static_cast<zip_uint64_t>(index), 0);
    return stored ? std::optional<std::string>(stored) : std::nullopt;
}

WorkbookResult<std::string> ZipArchive::Read(const std::string& name, size_t limit) const {
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        return MakeError(Code::kDamaged, "the part " + name + " is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return MakeError(Code::kDamaged, "cannot read the part " + name + ": " + zip_strerror(archive_));
    // The part is refused before unpacking when the directory states a size above the limit. The
    // message shows whole MiB; for example, a limit of 104857600 bytes prints as 100.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        return MakeError(Code::kTooLarge, "the part " + name + " unpacks to more than " +
                                              std::to_string(limit >> 20) + " MiB");
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return MakeError(Code::kDamaged, "cannot unpack the part " + name + ": " + zip_strerror(archive_));
    std::string data;
    // The stated size may lie; the read stops at the limit whatever it says.
    data.reserve((st.valid & ZIP_STAT_SIZE) ? static_cast<size_t>(st.size) : 0);
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buf, sizeof buf);
        if (n < 0) {
            // The error text belongs to the file, so it is copied before zip_fclose frees it.
            std::string reason = zip_file_strerror(file);
            zip_fclose(file);
            return MakeError(Code::kDamaged, "cannot unpack the part " + name + ": " + reason);
        }
        if (n == 0)
            break;
        // The check comes before appending, so data never holds more than limit bytes. With a 10
        // MiB limit and 10 MiB less 1000 bytes already held, a 65536-byte chunk is refused.
        if (data.size() + static_cast<size_t>(n) > limit) {
            zip_fclose(file);
            return MakeError(Code::kTooLarge, "the part " + name + " unpacks to more than " +
                                                  std::to_string(limit >> 20) + " MiB");
        }
        data.append(buf, static_cast<size_t>(n));
    }
    zip_fclose(file);
    return data;
}

WorkbookResult<std::string> RewriteZip(std::string_view original,
                                       const std::map<std::string, std::optional<std::string>>& changes) {
    zip_error_t err;
    zip_error_init(&err);
    // libzip gets a copy of its own to free: when only the last entries change it writes the new
    // archive by cloning the old buffer and then frees what it cloned, whoever owned it.
    void* copy = std::malloc(std::max<size_t>(original.size(), 1));
    if (!copy)
        return MakeError(Code::kSaveFailed, "out of memory");
    std::memcpy(copy, original.data(), original.size());
    // The 1 hands the copy to the source, which frees it; the copy is freed here only if the
    // source cannot be made.
    zip_source_t* source = zip_source_buffer_create(copy, original.size(), 1, &err);
    if (!source) {
        std::free(copy);
        auto e = ZipError(Code::kSaveFailed, "cannot prepare the archive", &err);
        zip_error_fini(&err);
        return e;
    }
    // Flags 0 open the archive for writing. On failure the source is freed, and with it the copy.
    zip_t* archive = zip_open_from_source(source, 0, &err);
    if (!archive) {
        zip_source_free(source);
        auto e = ZipError(Code::kDamaged, "cannot open the archive", &err);
        zip_error_fini(&err);
        return e;
    }
    zip_error_fini(&err);
    // The source outlives the archive: the new archive is read back from it.
    zip_source_keep(source);
    // The error text is read before zip_discard frees the archive. Discarding drops the pending
    // changes and one reference to the source; zip_source_free then drops the reference kept
    // above.
    auto fail = [&](const std::string& what) -> WorkbookResult<std::string> {
        std::string reason = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(source);
        return MakeError(Code::kSaveFailed, what + ": " + reason);
    };
    // Changes are applied in the map's name order. A name not found in the archive (matched
    // without regard to case) fails the whole rewrite before anything is written.
    for (const auto& [name, content] : changes) {
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        if (index < 0)
            return fail("the part " + name + " is missing");
        const auto i = static_cast<zip_uint64_t>(index);
        if (!content) {
            if (zip_delete(archive, i) != 0)
                return fail("cannot remove the part " + name);
            continue;
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // The old entry's stat is taken before the replace so its modification time can be carried
        // over. If the stat fails, zip_stat_init has left valid empty and the time is skipped.
        zip_stat_index(archive, i, 0, &st);
        // With flags 0, libzip borrows the text, which zip_close reads later. The caller holds the
        // changes map until that call.
        zip_source_t* data = zip_source_buffer(archive, content->data(), content->size(), 0);
        if (!data)
            return fail("cannot replace the part " + name);
        if (zip_file_replace(archive, i, data, 0) != 0) {
            // zip_file_replace does not take the source when it fails, so the source is freed
            // here.
            zip_source_free(data);
            return fail("cannot replace the part " + name);
        }
        // Replaced parts are deflated whatever method the old entry used.
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0);
        if (st.valid & ZIP_STAT_MTIME)
            zip_file_set_mtime(archive, i, st.mtime, 0);
    }
    // zip_close writes the new archive into the source and frees the archive, leaving only the
    // kept reference.
    if (zip_close(archive) != 0)
        return fail("cannot write the archive");

    std::string out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The source is reopened to read what zip_close wrote; its stat gives the new length for the
    // reservation.
    if (zip_source_open(source) != 0 || zip_source_stat(source, &st) != 0) {
        zip_source_free(source);
        return MakeError(Code::kSaveFailed, "cannot read the new archive back");
    }
    out.reserve((st.valid & ZIP_STAT_SIZE) ? static_cast<size_t>(st.size) : original.size());
    char buf[65536];
    for (;;) {
        const zip_int64_t n = zip_source_read(source, buf, sizeof buf);
        if (n < 0) {
            zip_source_close(source);
            zip_source_free(source);
            return MakeError(Code::kSaveFailed, "cannot read the new archive back");
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    zip_source_close(source);
    // This drops the last reference, which frees the buffer that held the new archive.
    zip_source_free(source);
    return out;
}

}  // namespace tvk
