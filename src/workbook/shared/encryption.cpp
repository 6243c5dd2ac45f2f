#include "workbook/shared/encryption.h"

#include <string>

namespace tvk {

WorkbookError EncryptedError() {
    return MakeError(WorkbookError::Code::kEncrypted, "the workbook is protected with a password");
}

bool HoldsEncryptedPackage(const CompoundFile& file) {
    for (const std::string& name : file.RootNames()) {
        if (name == "EncryptedPackage")
            return true;
    }
    return false;
}

}  // namespace tvk
