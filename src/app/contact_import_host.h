#pragma once
// What the import window and the contacts page's export ask of the hub: a contact file read, the
// dry-run plan of an import for a column mapping, the import itself with the user's choice for
// numbers the book has under another name, and an export of the whole book or of some contacts.
// Everything long runs on a worker (a file of 100,000 cards, an import of as many rows); each
// answer comes back later on the UI thread, so the window never stalls. A newer read or plan
// supersedes an older one still out (its answer never comes). UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contact_exchange.h"
#include "common/result.h"
#include "data/records.h"
#include "exchange/contact_files.h"
#include "exchange/import_plan.h"

namespace tvk {

class ContactImportHost {
  public:
    using FileRead = std::function<void(Result<std::shared_ptr<const ContactFile>>)>;
    using Planned = std::function<void(Result<std::shared_ptr<const ImportPlan>>)>;
    // `done` of `total` contacts written so far.
    using Progress = std::function<void(size_t done, size_t total)>;
    using Imported = std::function<void(Result<ImportOutcome>)>;
    using Exported = std::function<void(Result<size_t>)>;

    virtual ~ContactImportHost() = default;

    // Reads a .vcf, .csv or .xlsx file; an error says why it cannot be read.
    virtual void ReadFile(const std::string& path, FileRead done) = 0;
    // What an import of `file` through `mapping` would do against the book as it is now.
    virtual void PlanImport(std::shared_ptr<const ContactFile> file, ColumnMapping mapping, Planned done) = 0;
    // Writes the plan in one transaction; nothing is written when it fails, and the error says
    // so. The pages reload when it succeeded.
    virtual void Import(std::shared_ptr<const ImportPlan> plan, SameNumberChoice choice, Progress progress,
                        Imported done) = 0;
    // Writes the whole book (`contacts` empty: the book as the page lists it) or `contacts`.
    virtual void Export(const std::string& path, std::vector<CTvkDataContact> contacts, Exported done) = 0;
    // An import or export is running.
    virtual bool Busy() const = 0;
};

}  // namespace tvk
