/*
 * Cuts one sheet's substream out of the workbook stream, from the BOF at a given position to its
 * matching EOF. Each record is marked with how many BOFs enclose it, so a chart's nested records
 * get depth 2.
 */
#include "workbook/xls/substream.h"

#include <optional>
#include <string>

namespace tvk::biff {
namespace {

using Code = WorkbookError::Code;

std::optional<Record> RecordAt(std::string_view stream, uint32_t pos) {
    // The first test keeps the subtraction in the second from wrapping.
    if (pos > stream.size() || stream.size() - pos < 4)
        return std::nullopt;
    Record r;
    r.type = U16(stream, pos);
    r.pos = pos;
    const uint16_t len = U16(stream, pos + 2);
    if (stream.size() - pos - 4 < len)
        return std::nullopt;
    r.data = stream.substr(pos + 4, len);
    return r;
}

}  // namespace

WorkbookResult<std::vector<Record>> ReadSubstream(std::string_view stream, uint32_t pos) {
    std::vector<Record> out;
    const auto bof = RecordAt(stream, pos);
    if (!bof || bof->type != kBof)
        return MakeError(Code::kDamaged, "no sheet begins at stream position " + std::to_string(pos));
    int depth = 0;
    for (uint32_t at = pos;;) {
        auto r = RecordAt(stream, at);
        if (!r)
            return MakeError(Code::kDamaged, "a record at stream position " + std::to_string(at) +
                                                 " runs past the end of the stream");
        if (r->type == kBof)
            ++depth;
        r->depth = depth;
        out.push_back(*r);
        // An EOF closes the innermost BOF and keeps that BOF's depth; the substream ends only when
        // the depth falls back to 0.
        if (r->type == kEof && --depth == 0)
            return out;
        at = r->End();
    }
}

}  // namespace tvk::biff
