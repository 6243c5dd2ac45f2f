/*
 * Builds the per-user paths by appending fixed names to the documents folder and to the folder of
 * the shipped data. It also chooses where the file choosers open.
 */
#include "app/app_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tvk {

AppFolders AppFolders::Make(const std::string& documentsFolder, const std::string& dataParent) {
    AppFolders f;
    // documentsFolder is taken without a closing "/", and each name added here keeps one.
    f.root = documentsFolder + "/TovrilkaDialer/";
    f.rec = f.root + "Rec/";
    f.data = f.root + "Data/";
    f.log = f.root + "Log/";
    f.ini = f.data + "TovrilkaDialer.ini";
    f.userDb = f.root + "Data/db_dialer.db";
    f.templateDb = dataParent + "Data/db_dialer.db";
    f.locationDb = dataParent + "/Data/MoblieAreacode.db";
    f.cookieFile = f.root + "dialercookie.txt";
    return f;
}

std::string DocumentsFolder(const AppFolders& folders) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!folders.chooserStart.empty() && fs::is_directory(folders.chooserStart, ec))
        return folders.chooserStart;
    fs::path root = fs::path(folders.root).lexically_normal();
    // "/home/u/Documents/TovrilkaDialer/" normalises to a path with an empty file name.
    // parent_path drops the closing "/", so the next parent_path gives /home/u/Documents.
    if (!root.has_filename())
        root = root.parent_path();  // ".../TovrilkaDialer/" names the folder itself
    // absolute resolves a relative root against the working folder. An error there, or a missing
    // folder, falls through to HOME.
    const fs::path parent = fs::absolute(root, ec).parent_path();
    if (!ec && root.has_parent_path() && fs::is_directory(parent, ec))
        return parent.string();
    const char* home = std::getenv("HOME");
    // Without HOME the answer is "/".
    return home ? home : "/";
}

}  // namespace tvk
