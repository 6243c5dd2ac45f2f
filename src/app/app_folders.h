#pragma once
// The per-user folder tree under the documents folder and the shipped files beside the
// executable. Every folder path ends in "/".
#include <string>

namespace tvk {

struct AppFolders {
    std::string root;        // <documents>/TovrilkaDialer/
    std::string rec;         // root + "Rec/": call recordings
    std::string data;        // root + "Data/": user database and INI file
    std::string log;         // root + "Log/": published for other software
    std::string ini;         // data + "TovrilkaDialer.ini"
    std::string userDb;      // root + "Data/db_dialer.db"
    std::string templateDb;  // dataParent + "Data/db_dialer.db"
    std::string locationDb;  // dataParent + "/Data/MoblieAreacode.db"
    std::string cookieFile;  // root + "dialercookie.txt": the cloud requests' cookies
    std::string userGuide;   // the installed user guide ("帮助" shows it); empty when unknown
    // Where the file choosers open: the user's documents folder, also when the program keeps its
    // data elsewhere (the demo's folder). Empty: the folder that holds root.
    std::string chooserStart;

    // `dataParent` is the folder whose Data/ holds the shipped databases (platform/paths.h
    // FindShippedFiles): the program's own folder only in a build tree, never when installed.
    static AppFolders Make(const std::string& documentsFolder, const std::string& dataParent);
};

// Where the file choosers open: chooserStart when set, else the folder that holds root (the
// documents folder), absolute and without a closing "/"; the home folder when root has no
// parent folder.
std::string DocumentsFolder(const AppFolders& folders);

}  // namespace tvk
