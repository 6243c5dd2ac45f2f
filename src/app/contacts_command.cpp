/*
 * Runs a contacts import or export from the command line without a window. RunContactsCommand
 * builds a hub on a headless shell with a cookie file of its own. Import then reads the file,
 * applies any --map overrides, plans, and either reports a dry run or applies the plan, while
 * Export writes the whole book. Results go to stdout as tab-separated key and value lines; errors
 * go to stderr with exit status 1.
 */
#include "app/contacts_command.h"

#include <unistd.h>

#include <cstdio>

#include "app/contact_exchange.h"
#include "app/headless_shell.h"
#include "app/hub.h"
#include "common/text.h"
#include "platform/paths.h"

namespace tvk {
namespace {

int Fail(const std::string& why) {
    std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
    return 1;
}

void Print(const ReportLines& lines) {
    for (const auto& [key, value] : lines)
        std::printf("%s\t%s\n", key.c_str(), value.c_str());
}

// Any name other than "add" or "update", an empty one included, means skip.
SameNumberChoice ChoiceOf(const std::string& name) {
    if (name == "add")
        return SameNumberChoice::kAdd;
    if (name == "update")
        return SameNumberChoice::kUpdate;
    return SameNumberChoice::kSkip;
}

int Import(ContactExchange& exchange, const AppOptions::Contacts& command) {
    auto file = ReadContactFile(command.path);
    if (!file)
        return Fail(file.error());
    ColumnMapping mapping = file->mapping;
    // Map entries number columns from one, so an entry for column 3 sets mapping[2]. A file with 4
    // columns rejects column 5.
    for (const auto& [column, role] : command.map) {
        // The check sits inside the loop, so a vCard file fails only when at least one --map entry
        // is given.
        if (file->format == ContactFileFormat::kVCard)
            return Fail("--map is for spreadsheets: " + command.path + " is a vCard file");
        if (column > static_cast<int>(mapping.size()))
            return Fail(command.path + " has " + std::to_string(mapping.size()) + " columns, not " +
                        std::to_string(column));
        mapping[column - 1] = *RoleOfName(role);
    }
    const SameNumberChoice choice = ChoiceOf(command.sameNumber);
    const ImportPlan plan = exchange.Plan(*file, mapping);
    // A dry run prints the report with no outcome and writes nothing to the book.
    if (command.dryRun) {
        Print(ImportReport(command.path, *file, mapping, plan, choice, nullptr));
        std::printf("dry_run\tyes\n");
        // The status is 1 also when flushing stdout fails, so a lost report does not count as
        // success.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    auto outcome = exchange.Apply(plan, choice);
    // On a failed apply the plan's report is still printed before the error.
    if (!outcome) {
        Print(ImportReport(command.path, *file, mapping, plan, choice, nullptr));
        return Fail(outcome.error());
    }
    Print(ImportReport(command.path, *file, mapping, plan, choice, &*outcome));
    std::printf("dry_run\tno\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Export(ContactExchange& exchange, const AppOptions::Contacts& command) {
    auto written = exchange.Export(command.path, exchange.Book());
    if (!written)
        return Fail(written.error());
    // The format field is printed empty when the path gives no known format.
    const auto format = FormatOfPath(command.path);
    std::printf("file\t%s\nformat\t%s\nexported\t%zu\n", command.path.c_str(),
                format ? FormatName(*format) : "", *written);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int RunContactsCommand(const AppOptions& options, const AppFolders& folders) {
    LoopMessageLoop loop;
    HeadlessShell shell;
    // A cookie jar of its own, which the hub removes as it ends: a desktop program running
    // meanwhile keeps its session.
    const Result<std::string> runtime = RuntimeFolder();
    if (!runtime)
        return Fail(runtime.error());
    AppFolders own = folders;
    // The process id in the name keeps two concurrent runs from sharing one cookie file.
    own.cookieFile = *runtime + "/tovrilka-contacts-" + std::to_string(::getpid()) + ".txt";
    CMainWndUI hub(loop, shell, own, nullptr);
    // The hub is built even when the user database does not open; the command stops here before
    // any import or export.
    if (!hub.Db().UserDb().IsOpen())
        return Fail("the database " + folders.userDb + " cannot be opened");
    const AppOptions::Contacts& command = *options.contacts;
    return command.import ? Import(hub.Exchange(), command) : Export(hub.Exchange(), command);
}

}  // namespace tvk
