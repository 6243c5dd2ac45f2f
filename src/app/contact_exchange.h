#pragma once
// ContactExchange: the hub's side of contacts in and out. It plans an import against the
// current book (the dry-run report), applies it in one transaction (numbers stored as the
// contact window stores them, locations and name indexes computed, small pictures kept as the
// contacts' heads), and exports contacts to .vcf, .csv or .xlsx. The command line and the
// import window both come here. UI thread only; files are read and written where it is called.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "data/records.h"
#include "exchange/contact_files.h"
#include "exchange/import_plan.h"

namespace tvk {

class ContactsTable;
class LocationDatabase;

// The largest picture kept as a contact's head; a larger one is left out (and said so).
inline constexpr size_t kMaxHeadBytes = 256 * 1024;

struct ImportOutcome {
    size_t added = 0;
    size_t updated = 0;
    size_t picturesLeftOut = 0;  // too large, or not written
};

using ReportLines = std::vector<std::pair<std::string, std::string>>;

class ContactExchange {
  public:
    struct Parts {
        ContactsTable& contacts;
        LocationDatabase& location;
        std::string headsFolder;        // where imported pictures are kept (made when needed)
        std::function<void()> changed;  // the book changed: every page reloads
        // How far Apply is, in steps: each contact is made (its location, its picture), then
        // written; `steps` is twice the contacts written. Called every few hundred steps.
        std::function<void(size_t done, size_t steps)> progress = {};
    };
    explicit ContactExchange(Parts parts);

    // The people of `file` (through `mapping` for a spreadsheet) against the current book.
    ImportPlan Plan(const ContactFile& file, const ColumnMapping& mapping);
    // Writes the plan with the user's choice for numbers the book has under another name, in
    // one transaction: on failure nothing is written and the error says so.
    Result<ImportOutcome> Apply(const ImportPlan& plan, SameNumberChoice choice);

    // The book the contacts page lists (the account's own contacts and those of no account).
    std::vector<CTvkDataContact> Book();
    // Writes `contacts` to `path` in the format of its extension; the number written.
    Result<size_t> Export(const std::string& path, const std::vector<CTvkDataContact>& contacts);

  private:
    std::u16string KeepPicture(const ExchangeContact& person, ImportOutcome& outcome);
    CTvkDataContact NewContact(const PlannedContact& item, ImportOutcome& outcome);

    Parts parts_;
};

// The report of an import as key and value lines: the file, the mapping of its columns, the
// counts of each verdict, then one line per contact that is not simply new (what and why), and,
// once applied, what was written.
ReportLines ImportReport(const std::string& path, const ContactFile& file, const ColumnMapping& mapping,
                         const ImportPlan& plan, SameNumberChoice choice, const ImportOutcome* applied);

}  // namespace tvk
