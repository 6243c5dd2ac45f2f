#pragma once
// ContactImportWorker: the ContactImportHost of the hub. Files are read, plans made, imports and
// exports written on a Worker of its own; each job opens its own connections to the user
// database (write-ahead log: the UI thread's reads and the call log's writes go on meanwhile) and
// to the location database, so nothing it does touches the hub's. Reading a file and planning
// share a lane (a newer file or mapping supersedes the older); imports and exports run in order.
#include <memory>

#include "app/contact_import_host.h"
#include "common/worker.h"
#include "data/location_database.h"

namespace tvk {

class MessageLoop;

class ContactImportWorker final : public ContactImportHost {
  public:
    struct Setup {
        std::u16string userDb;
        std::u16string locationDb;
        std::string headsFolder;
        // At each job: the account whose book it is, and the look-up of fixed-line places (it
        // must own what it uses: the job may outlive the hub by the Worker's grace).
        std::function<std::u16string()> account;
        std::function<FixedLineLookup()> fixedLines;
        std::function<void()> changed;  // UI thread: the book changed
    };
    ContactImportWorker(MessageLoop& loop, Setup setup);

    void ReadFile(const std::string& path, FileRead done) override;
    void PlanImport(std::shared_ptr<const ContactFile> file, ColumnMapping mapping, Planned done) override;
    void Import(std::shared_ptr<const ImportPlan> plan, SameNumberChoice choice, Progress progress,
                Imported done) override;
    void Export(const std::string& path, std::vector<CTvkDataContact> contacts, Exported done) override;
    bool Busy() const override { return writes_ > 0; }

  private:
    Setup setup_;
    int writes_ = 0;  // imports and exports queued or running
    Worker worker_;
    Worker::Lane reads_{worker_};
};

}  // namespace tvk
