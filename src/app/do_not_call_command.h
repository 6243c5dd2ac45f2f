#pragma once
// The do-not-call list from the command line, beside a running program or without one:
//   --dnc add NUMBER [--remark REASON]   a number or a pattern ("400*") on the list
//   --dnc remove NUMBER                  off the list (every form of the number)
//   --dnc list                           number, reason, time added and source, one line each
//   --dnc import FILE                    a text file (a number and an optional reason, separated
//                                        by a tab or a comma, a line) or a workbook's column A
//                                        (the reason from column B)
// The list is the account's given by --account, else the one of nobody logged in.
#include <optional>
#include <string>

#include "app/app_folders.h"
#include "app/app_options.h"
#include "data/do_not_call_table.h"

namespace tvk {

int RunDoNotCallCommand(const AppOptions& options, const AppFolders& folders);

// The do-not-call list of `account` as the one-shot forms check numbers against it; nothing
// (and the reason on stderr) when the user database cannot be opened.
std::optional<DoNotCallSet> ReadDoNotCallList(const AppFolders& folders, const std::u16string& account);

// The numbers and reasons of a file to import: lines of a text file, or a workbook's columns A
// and B. An error that says why the file cannot be read.
struct DoNotCallLine {
    std::u16string number;
    std::u16string reason;
};
Result<std::vector<DoNotCallLine>> ReadDoNotCallFile(const std::string& path);

}  // namespace tvk
