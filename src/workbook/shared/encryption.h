#pragma once
// A workbook protected with a password, in either format. An encrypted .xlsx is a compound file
// that holds the encrypted package where the zip archive would be; an encrypted .xls keeps its
// compound file and streams, and its globals carry a FilePass record (xls/workbook_globals.cpp
// looks for it). Every reader refuses both with the one error made here.
#include "workbook/shared/compound_file.h"
#include "workbook/workbook_error.h"

namespace tvk {

WorkbookError EncryptedError();

// The compound file is the container of an encrypted .xlsx.
bool HoldsEncryptedPackage(const CompoundFile& file);

}  // namespace tvk
