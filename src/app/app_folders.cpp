#include "app/app_folders.h"

namespace tvk {

AppFolders AppFolders::Make(const std::string& documentsFolder, const std::string& dataParent) {
    AppFolders f;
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

}  // namespace tvk
