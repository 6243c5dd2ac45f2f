/*
 * Writes an XLSX workbook through libxlsxwriter. It always writes a sheet of calls. When a report
 * is given, it adds sheets of figures, daily counts and incoming hours, the last two with a bar
 * chart. WriteXlsx creates the workbook on a temporary file beside the target, sets up the shared
 * bold and date-time formats, and calls the sheet writers in order. Only after workbook_close
 * succeeds does it rename the file into place. Each sheet writer adds its own worksheet and fills
 * it from the top row down, as constant-memory mode requires.
 */
#include "reports/xlsx_export.h"

#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>

#include "common/text.h"
#include "reports/csv_export.h"
#include "reports/report_text.h"

namespace tvk::reports {
namespace {

// The bars' colours, the page's: answered and reached in the program's blue and green, missed
// and not reached in red and grey.
constexpr lxw_color_t kInAnswered = 0x2E86DE;
constexpr lxw_color_t kInMissed = 0xE74C3C;
constexpr lxw_color_t kOutReached = 0x27AE60;
constexpr lxw_color_t kOutNotReached = 0x95A5A6;

// Formats made by workbook_add_format belong to the workbook and stay valid until workbook_close;
// the same pair is passed to every sheet writer.
struct Formats {
    lxw_format* title = nullptr;
    lxw_format* time = nullptr;
};

void WriteCalls(lxw_workbook* wb, const Formats& f, const std::vector<ExportedCall>& calls) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, kCallsSheet);
    const auto& titles = CallColumnTitles();
    for (size_t c = 0; c < titles.size(); ++c)
        worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), titles[c].c_str(), f.title);
    worksheet_set_column(ws, 0, 0, 20, nullptr);
    worksheet_set_column(ws, 3, 5, 16, nullptr);
    worksheet_set_column(ws, 7, 7, 30, nullptr);
    lxw_row_t row = 1;
    for (const ExportedCall& e : calls) {
        const CountedCall& c = e.call;
        const int s = c.when.secondOfDay;
        lxw_datetime when{c.when.day.year, c.when.day.month, c.when.day.day,
                          s / 3600,        s / 60 % 60,      static_cast<double>(s % 60)};
        // The time is stored as a spreadsheet date-time shown through the time format, so it sorts
        // and filters as a date; a secondOfDay of 3725 becomes 01:02:05.
        worksheet_write_datetime(ws, row, 0, &when, f.time);
        worksheet_write_string(ws, row, 1, U8(DirectionText(c.direction)).c_str(), nullptr);
        worksheet_write_string(ws, row, 2, U8(ResultText(c.result)).c_str(), nullptr);
        worksheet_write_string(ws, row, 3, U8(e.number).c_str(), nullptr);
        worksheet_write_string(ws, row, 4, U8(e.name).c_str(), nullptr);
        worksheet_write_string(ws, row, 5, U8(e.location).c_str(), nullptr);
        // An unknown (negative) talk time leaves the cell empty instead of holding a number.
        if (c.talkSeconds >= 0)
            worksheet_write_number(ws, row, 6, c.talkSeconds, nullptr);
        worksheet_write_string(ws, row, 7, U8(e.recording).c_str(), nullptr);
        ++row;
    }
}

void WriteFigures(lxw_workbook* wb, const Formats& f, const CallReport& r) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, kFiguresSheet);
    worksheet_set_column(ws, 0, 0, 24, nullptr);
    worksheet_set_column(ws, 1, 1, 18, nullptr);
    lxw_row_t row = 0;
    worksheet_write_string(ws, row, 0, "key", f.title);
    worksheet_write_string(ws, row++, 1, "value", f.title);
    for (const Figure& fig : ReportFigures(r)) {
        // The days and hours have sheets of their own.
        if (fig.key.rfind("day.", 0) == 0 || fig.key.rfind("incoming.", 0) == 0)
            continue;
        worksheet_write_string(ws, row, 0, fig.key.c_str(), nullptr);
        char* end = nullptr;
        // A value becomes a number only when strtod consumes all of it. Phone numbers and the
        // from/to dates stay text, so a number like 0123 keeps its leading zero.
        const double number = std::strtod(fig.value.c_str(), &end);
        const bool numeric = !fig.value.empty() && end && *end == '\0' &&
                             fig.key.find(".number") == std::string::npos && fig.key != "from" &&
                             fig.key != "to";
        if (numeric)
            worksheet_write_number(ws, row, 1, number, nullptr);
        else
            worksheet_write_string(ws, row, 1, fig.value.c_str(), nullptr);
        ++row;
    }
}

void AddBarSeries(lxw_chart* chart, const char* sheet, lxw_row_t last, lxw_col_t col, lxw_color_t color) {
    lxw_chart_series* s = chart_add_series(chart, nullptr, nullptr);
    // Categories come from column 0 and values from column col, over rows 1..last, and the series
    // name comes from the title cell in row 0. For 7 days, last is 7, covering rows 1 to 7.
    chart_series_set_categories(s, sheet, 1, 0, last, 0);
    chart_series_set_values(s, sheet, 1, col, last, col);
    chart_series_set_name_range(s, sheet, 0, col);
    lxw_chart_fill fill{};
    fill.color = color;
    chart_series_set_fill(s, &fill);
}

void WriteDays(lxw_workbook* wb, const Formats& f, const CallReport& r) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, kDaysSheet);
    const char* titles[] = {"日期", "呼入已接", "呼入未接", "呼出已接通", "呼出未接通"};
    for (lxw_col_t c = 0; c < 5; ++c)
        worksheet_write_string(ws, 0, c, titles[c], f.title);
    worksheet_set_column(ws, 0, 4, 12, nullptr);
    lxw_row_t row = 1;
    for (const DayCounts& d : r.days) {
        worksheet_write_string(ws, row, 0, IsoDay(d.day).c_str(), nullptr);
        worksheet_write_number(ws, row, 1, d.inAnswered, nullptr);
        worksheet_write_number(ws, row, 2, d.inMissed, nullptr);
        worksheet_write_number(ws, row, 3, d.outReached, nullptr);
        worksheet_write_number(ws, row, 4, d.outNotReached, nullptr);
        ++row;
    }
    // With no days there is nothing to chart, so the sheet keeps only its titles.
    if (r.days.empty())
        return;
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN_STACKED);
    // Data rows start at 1 under the titles, so the last data row equals the number of days.
    const lxw_row_t last = static_cast<lxw_row_t>(r.days.size());
    AddBarSeries(chart, kDaysSheet, last, 1, kInAnswered);
    AddBarSeries(chart, kDaysSheet, last, 2, kInMissed);
    AddBarSeries(chart, kDaysSheet, last, 3, kOutReached);
    AddBarSeries(chart, kDaysSheet, last, 4, kOutNotReached);
    chart_title_set_name(chart, "每日通话");
    lxw_chart_options where{};
    where.x_scale = 2;
    where.y_scale = 1.5;
    // The chart sits at row 1, column 6, right of the five data columns, scaled to twice the
    // default width and 1.5 times the height.
    worksheet_insert_chart_opt(ws, 1, 6, chart, &where);
}

void WriteHours(lxw_workbook* wb, const Formats& f, const CallReport& r) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, kHoursSheet);
    static const char* kDays[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
    worksheet_write_string(ws, 0, 0, "小时", f.title);
    for (lxw_col_t w = 0; w < 7; ++w)
        worksheet_write_string(ws, 0, w + 1, kDays[w], f.title);
    worksheet_write_string(ws, 0, 8, "合计", f.title);
    for (lxw_row_t h = 0; h < 24; ++h) {
        char label[8];
        std::snprintf(label, sizeof label, "%02u:00", static_cast<unsigned>(h));
        worksheet_write_string(ws, h + 1, 0, label, nullptr);
        int total = 0;
        for (lxw_col_t w = 0; w < 7; ++w) {
            // The array is indexed [weekday][hour], while the sheet puts hours in rows and
            // weekdays in columns.
            const int n = r.incomingByWeekdayHour[w][h];
            worksheet_write_number(ws, h + 1, w + 1, n, nullptr);
            total += n;
        }
        worksheet_write_number(ws, h + 1, 8, total, nullptr);
    }
    lxw_chart* chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    // Only the totals column, column 8, is charted over rows 1..24, so the legend is turned off.
    AddBarSeries(chart, kHoursSheet, 24, 8, kInAnswered);
    chart_title_set_name(chart, "来电时段");
    chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    lxw_chart_options where{};
    where.x_scale = 2;
    where.y_scale = 1.5;
    worksheet_insert_chart_opt(ws, 1, 10, chart, &where);
}

}  // namespace

std::string WriteXlsx(const std::string& path, const CallReport* report,
                      const std::vector<ExportedCall>& calls) {
    // Nothing is written at path itself before the rename, so a failed export leaves any old file
    // there as it was.
    const std::string temp = path + ".part";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;  // rows go to disk as written: 100,000 calls take no memory
    lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
    // The error text here carries no reason, only the path.
    if (!wb)
        return "cannot write " + path;
    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    f.time = workbook_add_format(wb);
    format_set_num_format(f.time, "yyyy-mm-dd hh:mm:ss");
    // In constant-memory mode a sheet is written row by row: each sheet is filled whole before
    // the next is added.
    WriteCalls(wb, f, calls);
    // With a null report, only the sheet of calls is exported.
    if (report) {
        WriteFigures(wb, f, *report);
        WriteDays(wb, f, *report);
        WriteHours(wb, f, *report);
    }
    // workbook_close does the actual writing of the file. On failure, the partial temporary file
    // is removed.
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + lxw_strerror(err);
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": " + ec.message();
    }
    return {};
}

}  // namespace tvk::reports
