/*
 * Reads and builds the little-endian records of a BIFF8 stream. RecordAt bounds-checks one header
 * and its data. ReadSubstream walks from a BOF to the EOF that closes it, and ReadGlobals runs it
 * from position 0 to get the version, the encryption flag and the BoundSheet list. The decoders
 * turn RK numbers and XLUnicodeStrings into doubles and UTF-8, and the put and append helpers
 * write fields and records back.
 */
#include "workbook/biff.h"

#include <cstring>

#include "workbook/utf8.h"

namespace tvk::biff {
namespace {

using Code = WorkbookError::Code;

std::optional<Record> RecordAt(std::string_view stream, uint32_t pos) {
    // Compared so that nothing underflows: a 10-byte stream and pos 8 leave 2 bytes, fewer than a
    // header, so there is no record.
    if (pos > stream.size() || stream.size() - pos < 4)
        return std::nullopt;
    Record r;
    r.type = U16(stream, pos);
    r.pos = pos;
    const uint16_t len = U16(stream, pos + 2);
    if (stream.size() - pos - 4 < len)
        return std::nullopt;
    // The data is a view into `stream`, valid only while that buffer lives.
    r.data = stream.substr(pos + 4, len);
    return r;
}

}  // namespace

void PutU16(std::string& d, size_t at, uint16_t v) {
    d[at] = static_cast<char>(v & 0xFF);
    d[at + 1] = static_cast<char>(v >> 8);
}

void PutU32(std::string& d, size_t at, uint32_t v) {
    PutU16(d, at, static_cast<uint16_t>(v & 0xFFFF));
    PutU16(d, at + 2, static_cast<uint16_t>(v >> 16));
}

void AppendU16(std::string& d, uint16_t v) {
    d.push_back(static_cast<char>(v & 0xFF));
    d.push_back(static_cast<char>(v >> 8));
}

void AppendU32(std::string& d, uint32_t v) {
    AppendU16(d, static_cast<uint16_t>(v & 0xFFFF));
    AppendU16(d, static_cast<uint16_t>(v >> 16));
}

std::string MakeRecord(uint16_t type, std::string_view data) {
    std::string out;
    out.reserve(4 + data.size());
    AppendU16(out, type);
    // The length field holds 16 bits, so the data must stay within 65535 bytes for the header to
    // match it.
    AppendU16(out, static_cast<uint16_t>(data.size()));
    out.append(data);
    return out;
}

WorkbookResult<std::vector<Record>> ReadSubstream(std::string_view stream, uint32_t pos) {
    std::vector<Record> out;
    const auto bof = RecordAt(stream, pos);
    if (!bof || bof->type != kBof)
        return MakeError(Code::kDamaged, "no sheet begins at stream position " + std::to_string(pos));
    // Counts nested BOFs. The sheet's BOF makes 1 and a chart's BOF makes 2. The chart's EOF
    // brings it back to 1, and the sheet's EOF brings it to 0 and returns.
    int depth = 0;
    // The loop ends only by returning. The end of the stream without a closing EOF fails in
    // RecordAt, and each step moves at least 4 bytes.
    for (uint32_t at = pos;;) {
        const auto r = RecordAt(stream, at);
        if (!r)
            return MakeError(Code::kDamaged, "a record at stream position " + std::to_string(at) +
                                                 " runs past the end of the stream");
        out.push_back(*r);
        if (r->type == kBof) {
            ++depth;
        } else if (r->type == kEof && --depth == 0) {
            return out;
        }
        at = r->End();
    }
}

WorkbookResult<Globals> ReadGlobals(std::string_view stream) {
    auto records = ReadSubstream(stream, 0);
    if (!records)
        return records.error();
    Globals g;
    const Record& bof = records->front();
    // A BOF with fewer than 2 bytes of data gives version 0.
    g.version = bof.data.size() >= 2 ? U16(bof.data, 0) : 0;
    g.end = records->back().End();
    for (const Record& r : *records) {
        if (r.type == kFilePass) {
            g.encrypted = true;
        } else if (r.type == kBoundSheet && r.data.size() >= 8) {
            SheetEntry s;
            s.recordPos = r.pos;
            s.streamPos = U32(r.data, 0);
            s.kind = static_cast<uint8_t>(r.data[5]);
            if (auto name = ReadUnicodeString(r.data, 6, false))
                s.name = std::move(name->text);
            g.sheets.push_back(std::move(s));
        }
    }
    return g;
}

const SheetEntry* FirstWorksheet(const Globals& globals) {
    for (const SheetEntry& s : globals.sheets) {
        if (s.kind == 0)
            return &s;
    }
    return nullptr;
}

double RkValue(uint32_t rk) {
    double v;
    // With bit 1 set, the upper 30 bits are a signed integer: rk 0xA gives 2. Bit 0 then divides
    // by 100, so rk 0xB gives 0.02.
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        // The upper 30 bits become the top of a double whose low 34 bits are zero: rk 0x3FF00000
        // gives 1.0.
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

std::optional<StringRead> ReadUnicodeString(std::string_view data, size_t at, bool wideCount) {
    const size_t countSize = wideCount ? 2 : 1;
    // The count and the flags byte must both fit.
    if (at + countSize + 1 > data.size())
        return std::nullopt;
    const size_t count = wideCount ? U16(data, at) : static_cast<unsigned char>(data[at]);
    const uint8_t flags = static_cast<uint8_t>(data[at + countSize]);
    size_t pos = at + countSize + 1;
    // Flag bit 0 means two bytes per character, bit 3 a run count, and bit 2 an extension size.
    const bool wide = flags & 1;
    // Rich-text runs and extended data come after the characters; their sizes come first.
    size_t runs = 0, ext = 0;
    if (flags & 8) {
        if (pos + 2 > data.size())
            return std::nullopt;
        runs = U16(data, pos);
        pos += 2;
    }
    if (flags & 4) {
        if (pos + 4 > data.size())
            return std::nullopt;
        ext = U32(data, pos);
        pos += 4;
    }
    const size_t bytes = count * (wide ? 2 : 1);
    if (pos + bytes > data.size())
        return std::nullopt;
    StringRead out;
    out.text.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t unit = wide ? U16(data, pos + 2 * i) : static_cast<unsigned char>(data[pos + i]);
        // A high and low surrogate pair makes one code point: 0xD83D followed by 0xDE00 gives
        // 0x1F600.
        if (wide && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const uint32_t low = U16(data, pos + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;  // half of a pair on its own
        utf8::Append(out.text, unit);
    }
    // Each run takes 4 bytes after the characters, then the extension follows. For example, 2 runs
    // and ext 10 put `end` 18 bytes past the text.
    out.end = pos + bytes + 4 * runs + ext;
    return out;
}

}  // namespace tvk::biff
