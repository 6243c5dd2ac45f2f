#pragma once
// The committed workbooks of tests/fixtures/workbook (made by generate.py and
// libreoffice_samples.py there), and ways to look into a workbook file that do not go through
// the code under test.
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "workbook/workbook.h"

namespace tvk::test {

inline std::string FixturePath(const std::string& name) {
    return std::string(TVK_WORKBOOK_FIXTURES) + "/" + name;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A copy of a fixture in `dir`, under `as` (the fixture's own name when empty).
inline std::string CopyFixture(const std::filesystem::path& dir, const std::string& name,
                               std::string as = "") {
    const std::string target = (dir / (as.empty() ? name : as)).string();
    std::filesystem::copy_file(FixturePath(name), target, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(
        target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    return target;
}

// Every cell that holds something, as (row, col) -> "n:<number>", "s:<text>" or "o".
using CellMap = std::map<std::pair<int, int>, std::string>;
inline CellMap AllCells(const Workbook& book, int cols = 110) {
    CellMap out;
    for (int r = 0; r < book.LastRow(); ++r) {
        for (int c = 0; c < cols; ++c) {
            switch (book.Type(r, c)) {
                case CellType::kEmpty:
                    break;
                case CellType::kNumber: {
                    std::ostringstream n;
                    n.precision(17);
                    n << book.ReadNumber(r, c);
                    out[{r, c}] = "n:" + n.str();
                    break;
                }
                case CellType::kString:
                    out[{r, c}] = "s:" + book.ReadText(r, c);
                    break;
                case CellType::kOther:
                    out[{r, c}] = "o";
                    break;
            }
        }
    }
    return out;
}

// The unpacked parts of a zip archive, read with libzip directly.
inline std::map<std::string, std::string> ZipParts(const std::string& bytes) {
    std::map<std::string, std::string> out;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    zip_error_fini(&err);
    if (!z) {
        zip_source_free(src);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f) {
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
        }
        out[st.name] = data;
    }
    zip_discard(z);
    return out;
}

}  // namespace tvk::test
