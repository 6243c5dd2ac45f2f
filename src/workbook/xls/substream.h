#pragma once
// The one walk over the records of an .xls workbook stream: a substream, from the BOF record at
// a stream position through the EOF that closes it. A chart inside a sheet brings a BOF and an
// EOF of its own, which stay inside, and each record says how deep it lies, so that whoever
// reads the sheet passes over the chart's records. A Continue record comes as a record of its
// own, right after the record it carries on.
#include <cstdint>
#include <string_view>
#include <vector>

#include "workbook/workbook_error.h"
#include "workbook/xls/biff_record.h"

namespace tvk::biff {

// kDamaged when no BOF record is at `pos`, or a record runs past the end of the stream (as one
// does when no EOF comes).
WorkbookResult<std::vector<Record>> ReadSubstream(std::string_view stream, uint32_t pos);

}  // namespace tvk::biff
