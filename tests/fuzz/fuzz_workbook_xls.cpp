// The .xls reader and writer face whatever file a user picks. The first byte chooses what the
// rest is: 0 the whole file (compound file and all), 1 the Workbook stream inside a valid
// compound file (so the fuzzer works on the BIFF records). Whatever the bytes: no crash,
// bounded memory and time, and when the workbook reads, it takes a status written into it, which
// reads back from the file the writer makes with every other cell as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "workbook/shared/compound_file.h"
#include "workbook/workbook.h"
#include "workbook_fuzz_check.h"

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
    if (book)
        tvk::fuzz::CheckWorkbook(*book, tvk::WorkbookFormat::kXls, 65536, true);
    return 0;
}
