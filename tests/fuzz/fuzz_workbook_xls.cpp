// The .xls reader and writer face whatever file a user picks. The first byte chooses what the
// rest is: 0 the whole file (compound file and all), 1 the Workbook stream inside a valid
// compound file (so the fuzzer works on the BIFF records). Whatever the bytes: no crash,
// bounded memory and time, and when the workbook reads, a status written into it reads back
// from the file the writer makes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "workbook/compound_file.h"
#include "workbook/workbook.h"

// FreeXL (a system library, not built with the sanitizers) loses an allocation on some damaged
// files. The loss is its own and bounded by the file read, so LeakSanitizer does not report it;
// everything of ours is still checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfreexl.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file;
    if (data[0] & 1) {
        auto wrapped = tvk::CompoundFile::Single("Workbook", rest);
        if (!wrapped)
            std::abort();
        file = std::move(*wrapped);
    } else {
        file = std::move(rest);
    }
    auto book = tvk::Workbook::FromBytes(std::move(file), tvk::WorkbookFormat::kXls);
    if (!book)
        return 0;
    const int last = book->LastRow();
    if (last < 0 || last > 65536)
        std::abort();
    for (int r = 0; r < std::min(last, 64); ++r) {
        for (int c = 0; c < 8; ++c) {
            const auto type = book->Type(r, c);
            if (type != tvk::CellType::kString && !book->ReadText(r, c).empty())
                std::abort();
            if (type != tvk::CellType::kNumber && book->ReadNumber(r, c) != 0)
                std::abort();
        }
    }
    const int row = std::min(last / 2, 65535);
    if (!book->WriteNumber(row, 99, 1))
        return 0;
    auto saved = book->Serialize();
    if (!saved)
        return 0;  // a change the writer refuses (an old format, a shared formula...)
    auto again = tvk::Workbook::FromBytes(std::move(*saved), tvk::WorkbookFormat::kXls);
    if (!again || again->ReadNumber(row, 99) != 1)
        std::abort();
    return 0;
}
