#pragma once
// What a demo starts with, so a newcomer sees filled pages: a small sample book, a few messages,
// notes (one with a reminder a little later) and a sample call-list workbook in the demo's
// folder, loaded into the call list. Made once per demo folder; what the user changes stays.
#include <string>

namespace tvk {

class CFileConfig;
class DBUtils;
struct AppFolders;

// The sample call list's name in the demo's folder.
inline constexpr const char* kDemoCallListName = "呼叫名单示例.xlsx";

// Fills the demo's open database and INI file (once: false when it had been done before or
// could not be done; the reasons are logged).
bool FillDemoData(DBUtils& db, const CFileConfig& ini, const AppFolders& folders);

}  // namespace tvk
