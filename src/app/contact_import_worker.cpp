/*
 * Runs the contact exchange's long jobs on a Worker, away from the UI thread. Each job builds its
 * own JobBook through OpenBook, with fresh connections to the user and location databases. It
 * works from a JobPaths copy taken when the request is made, so the job never reads setup_. File
 * reads and plans share the reads_ lane, where a newer request supersedes an older one. Imports
 * and exports go through worker_.Run and are counted in writes_ from the request until their
 * answer callback runs.
 */
#include "app/contact_import_worker.h"

#include "common/log.h"
#include "common/text.h"
#include "data/contacts_table.h"
#include "data/user_database.h"

namespace tvk {
namespace {

// A job's own view of the book: its connections and the exchange over them.
struct JobBook {
    // Because the connections are declared before contacts and exchange, they are destroyed after
    // them, so the table and the exchange never outlive what they refer to.
    UserDatabase db;
    LocationDatabase location;
    std::unique_ptr<ContactsTable> contacts;
    std::unique_ptr<ContactExchange> exchange;
};

struct JobPaths {
    std::u16string userDb, locationDb, account;
    std::string headsFolder;
    FixedLineLookup fixedLines;
};

Result<std::unique_ptr<JobBook>> OpenBook(const JobPaths& paths,
                                          std::function<void(size_t, size_t)> progress = {}) {
    // The book lives on the heap, so the references the exchange holds into it stay valid when the
    // pointer is returned and moved.
    auto book = std::make_unique<JobBook>();
    if (!book->db.Open(paths.userDb))
        return Error{"the database " + U8(paths.userDb) + " cannot be opened"};
    // The account is set right after opening, before the table is made and before any query of the
    // job runs.
    book->db.SetAccount(paths.account);
    // Without the location database the contacts get no location text, as everywhere else.
    book->location.Open(paths.locationDb);
    book->location.SetFixedLineLookup(paths.fixedLines);
    book->contacts = std::make_unique<ContactsTable>(book->db);
    // `changed` is left empty here. The reload is triggered from Import's answer callback instead,
    // and only when something was written.
    book->exchange =
        std::make_unique<ContactExchange>(ContactExchange::Parts{.contacts = *book->contacts,
                                                                 .location = book->location,
                                                                 .headsFolder = paths.headsFolder,
                                                                 .changed = nullptr,
                                                                 .progress = std::move(progress)});
    return book;
}

}  // namespace

ContactImportWorker::ContactImportWorker(MessageLoop& loop, Setup setup)
    : setup_(std::move(setup)), worker_(loop, "contact-import") {}

void ContactImportWorker::ReadFile(const std::string& path, FileRead done) {
    reads_.Ask(std::function<Result<std::shared_ptr<const ContactFile>>(const JobContext&)>(
                   [path](const JobContext&) -> Result<std::shared_ptr<const ContactFile>> {
                       auto file = ReadContactFile(path);
                       if (!file)
                           return Error{file.error()};
                       // The file becomes a shared read-only object, so the window and later plans
                       // can use one copy without copying it.
                       return std::make_shared<const ContactFile>(std::move(*file));
                   }),
               std::function<void(Result<std::shared_ptr<const ContactFile>>)>(std::move(done)));
}

void ContactImportWorker::PlanImport(std::shared_ptr<const ContactFile> file, ColumnMapping mapping,
                                     Planned done) {
    // The account and the fixed-line lookup are fetched now, on the calling thread, so a later
    // account switch cannot change a request already made.
    JobPaths paths{setup_.userDb, setup_.locationDb, setup_.account(), setup_.headsFolder,
                   setup_.fixedLines()};
    reads_.Ask(std::function<Result<std::shared_ptr<const ImportPlan>>(const JobContext&)>(
                   [paths = std::move(paths), file = std::move(file), mapping = std::move(mapping)](
                       const JobContext&) -> Result<std::shared_ptr<const ImportPlan>> {
                       // Each plan opens the book afresh, so it sees the book as it stands when
                       // the job runs, not when it was requested.
                       auto book = OpenBook(paths);
                       if (!book)
                           return Error{book.error()};
                       return std::make_shared<const ImportPlan>((*book)->exchange->Plan(*file, mapping));
                   }),
               std::function<void(Result<std::shared_ptr<const ImportPlan>>)>(std::move(done)));
}

void ContactImportWorker::Import(std::shared_ptr<const ImportPlan> plan, SameNumberChoice choice,
                                 Progress progress, Imported done) {
    // The count rises at once and falls only in the answer callback, so it covers the time the job
    // waits as well as the time it runs.
    ++writes_;
    JobPaths paths{setup_.userDb, setup_.locationDb, setup_.account(), setup_.headsFolder,
                   setup_.fixedLines()};
    auto changed = setup_.changed;
    worker_.Run(std::function<Result<ImportOutcome>(const JobContext&)>(
                    [paths = std::move(paths), plan = std::move(plan), choice,
                     progress = std::move(progress)](const JobContext& context) -> Result<ImportOutcome> {
                        // Each step is handed to the window as it comes; the window shows the newest.
                        auto report = [&context, progress](size_t stepsDone, size_t steps) {
                            if (progress)
                                context.Deliver([progress, stepsDone, steps] { progress(stepsDone, steps); });
                        };
                        // The reporting callback captures `context` by reference; it is only
                        // called by this job's own exchange, while the job is still running.
                        auto book = OpenBook(paths, report);
                        if (!book)
                            return Error{book.error()};
                        return (*book)->exchange->Apply(*plan, choice);
                    }),
                std::function<void(Result<ImportOutcome>)>(
                    [this, changed, done = std::move(done)](Result<ImportOutcome> outcome) {
                        // The count drops before `done` runs, so the window, when called back,
                        // already sees this write as finished.
                        --writes_;
                        // A failed import, or one that wrote nothing, triggers no reload.
                        if (outcome && (outcome->added > 0 || outcome->updated > 0) && changed)
                            changed();
                        done(std::move(outcome));
                    }));
}

void ContactImportWorker::Export(const std::string& path, std::vector<CTvkDataContact> contacts,
                                 Exported done) {
    ++writes_;
    JobPaths paths{setup_.userDb, setup_.locationDb, setup_.account(), setup_.headsFolder,
                   setup_.fixedLines()};
    worker_.Run(std::function<Result<size_t>(const JobContext&)>(
                    [paths = std::move(paths), path,
                     contacts = std::move(contacts)](const JobContext&) -> Result<size_t> {
                        auto book = OpenBook(paths);
                        if (!book)
                            return Error{book.error()};
                        // An empty list means the whole book, read inside the job through the
                        // job's own connection.
                        return (*book)->exchange->Export(
                            path, contacts.empty() ? (*book)->exchange->Book() : contacts);
                    }),
                std::function<void(Result<size_t>)>([this, done = std::move(done)](Result<size_t> written) {
                    --writes_;
                    done(std::move(written));
                }));
}

}  // namespace tvk
