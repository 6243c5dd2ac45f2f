/*
 * Reads, prints and changes an account's do-not-call list from the command line. ReadDoNotCallFile
 * turns a file into number and reason pairs. When the first bytes match a known workbook format it
 * uses the call-list reader; otherwise it reads UTF-8 text line by line. RunDoNotCallCommand opens
 * the user database and acts on the chosen action, with import storing every line in one
 * transaction. ReadDoNotCallList gives an empty set when no database file exists, without creating
 * one.
 */
#include "app/do_not_call_command.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "app/call_list.h"
#include "app/tab_field.h"
#include "app/user_db_file.h"
#include "common/text.h"
#include "data/user_database.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// Prints the reason with the program's prefix and returns exit status 1, so callers can return its
// result directly.
int Fail(const std::string& why) {
    std::fprintf(stderr, "tovrilka-dialer: %s\n", why.c_str());
    return 1;
}

// The source word in the list output's fourth column, or "?" for a value outside the enum.
const char* SourceName(DoNotCallSource s) {
    switch (s) {
        case DoNotCallSource::kByHand:
            return "by-hand";
        case DoNotCallSource::kOutcome:
            return "outcome";
        case DoNotCallSource::kListRow:
            return "list-row";
        case DoNotCallSource::kImport:
            return "import";
        case DoNotCallSource::kBlocklist:
            return "blocklist";
    }
    return "?";
}

// Removes trailing CR, space and tab (CR remains from CRLF files, which are read in binary), then
// leading blanks, then a byte-order mark found after them.
std::string TrimmedLine(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    size_t a = 0;
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    if (s.compare(a, 3, "\xEF\xBB\xBF") == 0)  // a byte-order mark
        a += 3;
    return s.substr(a);
}

}  // namespace

Result<std::vector<DoNotCallLine>> ReadDoNotCallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error{path + " cannot be read"};
    // Sniffs up to 8 bytes; gcount shrinks the buffer for a shorter file, so a 5-byte file gives a
    // 5-byte head.
    std::string head(8, '\0');
    in.read(head.data(), 8);
    head.resize(static_cast<size_t>(in.gcount()));
    std::vector<DoNotCallLine> out;
    if (FormatOfContent(head)) {
        CallListError error;
        auto entries = ReadCallList(path, {1, 0, -1}, &error);
        if (!entries)
            return Error{U8(error.notice) + " (" + error.detail + ")"};
        // Each workbook entry's name becomes the reason.
        for (const TempContact& e : *entries)
            out.push_back({e.number, e.name});
        return out;
    }
    // The short read may have set end-of-file or failure, which would stop seekg and getline, so
    // the flags are cleared first.
    in.clear();
    in.seekg(0);
    std::string line;
    while (std::getline(in, line)) {
        line = TrimmedLine(line);
        // Trimming comes first, so blank-only lines and indented '#' lines are skipped too.
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first tab or comma, so "123,spam" gives number "123" and reason "spam". A
        // line without either has an empty reason, and the number part is not trimmed on its
        // right.
        const size_t cut = line.find_first_of("\t,");
        auto number = Utf8ToUtf16(cut == std::string::npos ? line : line.substr(0, cut));
        auto reason = Utf8ToUtf16(cut == std::string::npos ? "" : TrimmedLine(line.substr(cut + 1)));
        // One line that is not UTF-8 fails the whole file.
        if (!number || !reason)
            return Error{path + " is not UTF-8 text"};
        out.push_back({*number, *reason});
    }
    return out;
}

std::optional<DoNotCallSet> ReadDoNotCallList(const AppFolders& folders, const std::u16string& account) {
    // No user database yet: no list either, and a list printed does not make one.
    if (::access(folders.userDb.c_str(), F_OK) != 0)
        return DoNotCallSet();
    UserDatabase db;
    if (!OpenUserDatabase(folders, account, db)) {
        std::fprintf(stderr, "tovrilka-dialer: the database %s cannot be opened\n", folders.userDb.c_str());
        return std::nullopt;
    }
    return DoNotCallSet(DoNotCallTable(db).List());
}

int RunDoNotCallCommand(const AppOptions& options, const AppFolders& folders) {
    UserDatabase db;
    if (!OpenUserDatabase(folders, U16(options.account), db))
        return Fail("the database " + folders.userDb + " cannot be opened");
    DoNotCallTable table(db);
    const std::string& action = options.doNotCall->action;
    const std::u16string argument = U16(options.doNotCall->argument);
    const std::time_t now = std::time(nullptr);
    if (action == "list") {
        for (const DoNotCallEntry& e : table.List()) {
            std::printf("%s\t%s\t%s\t%s\n", TabField(e.number).c_str(), TabField(e.reason).c_str(),
                        TabField(e.added).c_str(), SourceName(e.source));
        }
        // The exit status also reflects whether the output could be flushed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (action == "add") {
        switch (table.Add(argument, U16(options.remark.value_or("")), DoNotCallSource::kByHand, now)) {
            case DoNotCallTable::Added::kAdded:
                std::printf("added\t%s\n", options.doNotCall->argument.c_str());
                return 0;
            case DoNotCallTable::Added::kAlreadyThere:
                std::printf("already on the list\t%s\n", options.doNotCall->argument.c_str());
                return 0;
            case DoNotCallTable::Added::kInvalid:
                return Fail("\"" + options.doNotCall->argument +
                            "\" is no number or pattern (it has no digit)");
            case DoNotCallTable::Added::kFailed:
                return Fail("the do-not-call list could not be written: " + db.LastError());
        }
    }
    if (action == "remove") {
        // Returns how many stored forms were removed, or nothing when the write failed; a count of
        // 0 is reported as an error exit.
        const auto removed = table.Remove(argument);
        if (!removed)
            return Fail("the do-not-call list could not be written: " + db.LastError());
        if (*removed == 0)
            return Fail(options.doNotCall->argument + " is not on the do-not-call list");
        std::printf("removed\t%d\n", *removed);
        return 0;
    }
    // import
    auto lines = ReadDoNotCallFile(options.doNotCall->argument);
    if (!lines)
        return Fail(lines.error());
    int added = 0, already = 0, invalid = 0;
    // Invalid lines are only counted, but the first failed write returns false, so the transaction
    // stores nothing and the counts are dropped.
    const bool stored = db.RunInTransaction([&] {
        for (const DoNotCallLine& l : *lines) {
            switch (table.Add(l.number, l.reason, DoNotCallSource::kImport, now)) {
                case DoNotCallTable::Added::kAdded:
                    ++added;
                    break;
                case DoNotCallTable::Added::kAlreadyThere:
                    ++already;
                    break;
                case DoNotCallTable::Added::kInvalid:
                    ++invalid;
                    break;
                case DoNotCallTable::Added::kFailed:
                    return false;
            }
        }
        return true;
    });
    if (!stored)
        return Fail("the do-not-call list could not be written, nothing was imported: " + db.LastError());
    std::printf("added\t%d\nalready\t%d\ninvalid\t%d\n", added, already, invalid);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace tvk
