#pragma once
// The user database file: made from the template the first time, and opened by the one-shot
// command-line forms that read or change it beside a running program.
#include <string>

#include "app/app_folders.h"

namespace tvk {

class UserDatabase;

// Copies the template to a user database that does not exist yet; an existing one is never
// replaced, unless it holds no tables at all (a 0-byte file left by a full disk, say), which has
// nothing to lose. The copy goes to a temporary name first, so a crash never leaves half a
// database.
void CopyTemplateOnce(const std::string& from, const std::string& to);

// Opens the user database of `folders` as the program does (made from the template when there is
// none, brought up to date) with `account` as the account scope. False when it cannot be opened.
bool OpenUserDatabase(const AppFolders& folders, const std::u16string& account, UserDatabase& db);

}  // namespace tvk
