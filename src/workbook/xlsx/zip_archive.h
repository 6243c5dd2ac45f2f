#pragma once
// The zip archive of an .xlsx, read from memory with libzip. Parts are looked up by name
// without regard to case (as the package format names them) and read whole, each up to a
// limit that a zip bomb meets long before it fills the memory.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbook/workbook_error.h"

struct zip;

namespace tvk {

class ZipArchive {
  public:
    // `bytes` must stay alive and unchanged while the archive is used.
    static WorkbookResult<std::unique_ptr<ZipArchive>> Open(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The stored name of a part (its case as written), or nothing when there is no such part.
    std::optional<std::string> Find(const std::string& name) const;
    // A part's bytes: kTooLarge past `limit`, kDamaged when it cannot be unpacked.
    WorkbookResult<std::string> Read(const std::string& name, size_t limit) const;

  private:
    explicit ZipArchive(zip* archive) : archive_(archive) {}
    zip* archive_;  // owns the source it reads from
};

// A copy of the archive with some parts changed: a part mapped to text gets that text, a part
// mapped to nothing is left out. Every other part is copied as it was stored (its compressed
// bytes are not even unpacked).
WorkbookResult<std::string> RewriteZip(std::string_view original,
                                       const std::map<std::string, std::optional<std::string>>& changes);

}  // namespace tvk
