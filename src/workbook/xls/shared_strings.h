#pragma once
// The shared-string table of a BIFF8 workbook: the SST record in the globals and the Continue
// records that carry it on when it holds more than one record's worth (8,224 bytes), which a
// list of a few hundred names already does. LabelSst cells refer to its strings by index.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::biff {

// The strings of the SST record at stream position `sstPos`, as UTF-8. A table that ends before
// the count it announces keeps the strings it has: a cell that refers past them is the damage
// (the reader refuses it), not the table.
std::vector<std::string> ReadSharedStrings(std::string_view stream, uint32_t sstPos);

}  // namespace tvk::biff
