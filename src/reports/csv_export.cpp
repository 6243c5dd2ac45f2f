/*
 * Turns exported calls and a report's figures into CSV text, and writes such text to disk.
 * CallsCsv and ReportCsv each start with kBom and a title row. They then hand every row to
 * AddLine, which passes each field through CsvField, so guarding and quoting happen in one place.
 * ReportCsv takes its rows from ReportFigures, so its keys and order match the command line's.
 */
#include "reports/csv_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/text.h"
#include "reports/report_text.h"

namespace tvk::reports {

const std::vector<std::string>& CallColumnTitles() {
    static const std::vector<std::string> titles = {"时间", "方向",   "结果",     "号码",
                                                    "姓名", "归属地", "通话秒数", "录音文件"};
    return titles;
}

// Only the first character is checked for a formula sign. The apostrophe is added before quoting,
// so it ends up inside the quotes: "-5" becomes "'-5", and "=a,b" becomes a quoted "'=a,b".
std::string CsvField(std::string_view text) {
    std::string field;
    if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' ||
                          text[0] == '\t' || text[0] == '\r'))
        field = "'";
    field += text;
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

void AddLine(std::string& out, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        out += CsvField(fields[i]);
    }
    out += "\r\n";
}

}  // namespace

std::string CallsCsv(const std::vector<ExportedCall>& calls) {
    std::string out = kBom;
    AddLine(out, CallColumnTitles());
    for (const ExportedCall& c : calls) {
        // A negative talk time means the talk time is unknown, and it becomes an empty field.
        const std::string talk = c.call.talkSeconds >= 0 ? std::to_string(c.call.talkSeconds) : std::string();
        char when[32];
        const Day& d = c.call.when.day;
        // A secondOfDay of 3725 prints as 01:02:05.
        const int s = c.call.when.secondOfDay;
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, s / 3600,
                      s / 60 % 60, s % 60);
        AddLine(out, {when, U8(DirectionText(c.call.direction)), U8(ResultText(c.call.result)), U8(c.number),
                      U8(c.name), U8(c.location), talk, U8(c.recording)});
    }
    return out;
}

std::string ReportCsv(const CallReport& report) {
    std::string out = kBom;
    AddLine(out, {"key", "value"});
    for (const Figure& f : ReportFigures(report))
        AddLine(out, {f.key, f.value});
    return out;
}

std::string WriteFileAtomically(const std::string& path, const std::string& content) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return "cannot write " + temp + ": " + std::strerror(errno);
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // errno is saved here because fclose may change it; when the write went through but closing
    // failed, the close's errno is reported instead.
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        const int err = written ? errno : writeErr;
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + std::strerror(err);
    }
    std::error_code ec;
    // rename replaces an existing file at path, and until it succeeds that file stays as it was.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + ec.message();
    }
    return {};
}

}  // namespace tvk::reports
