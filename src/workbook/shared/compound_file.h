#pragma once
// Compound files (the OLE2 container of an .xls, and of an encrypted .xlsx) through libgsf:
// a stream read out, or the whole file written again with one stream replaced and every other
// stream and storage (with its class id) copied as it was.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/workbook_error.h"

namespace tvk {

class CompoundFile {
  public:
    // The eight bytes every compound file starts with.
    static bool HasSignature(std::string_view bytes);

    // `bytes` must stay alive and unchanged while the file is used.
    static WorkbookResult<std::unique_ptr<CompoundFile>> Open(std::string_view bytes);
    ~CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    // The streams and storages at the top level, in the file's order.
    std::vector<std::string> RootNames() const;
    // A stream at the top level, its name compared without regard to case; nothing when there
    // is none. kTooLarge past `limit`, kDamaged when its sectors cannot be followed.
    WorkbookResult<std::optional<std::string>> ReadStream(const std::string& name, size_t limit) const;

    // The file again with the top-level stream `name` holding `data`. A stream of another name
    // whose sector chain breaks off (a damaged file) keeps what can be read of it, which is all
    // that any reader gets.
    WorkbookResult<std::string> WithStream(const std::string& name, std::string_view data) const;

    // A new compound file holding one stream at the top level.
    static WorkbookResult<std::string> Single(const std::string& name, std::string_view data);

  private:
    struct Impl;
    explicit CompoundFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tvk
