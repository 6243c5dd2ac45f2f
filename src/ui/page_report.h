#pragma once
// CPageReport: the report page (Ctrl+6). A range of days (today, this week, this month, the last
// 30 days, or two days of the user's choice) and a line (all, fixed, mobile) choose the calls;
// the page shows their figures, the calls per day as stacked bars (incoming answered, incoming
// missed, outgoing reached, outgoing not reached), the weekday x hour map of incoming calls, the
// top numbers by talk time and by count, and the progress of the current call list. The report
// is made by the hub off the UI thread (ReportHost); the page shows it when it arrives, and a
// newer choice supersedes an older one still being made. "导出Excel" and "导出CSV" save it.
// Everything sits in a scroll area, so the smallest window shows it all by scrolling.
#include <QWidget>
#include <optional>

#include "reports/call_report.h"

class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace tvk {

class ReportHeatMap;
class ReportHost;

class CPageReport : public QWidget {
    Q_OBJECT
  public:
    enum RangeChoice { kToday = 0, kThisWeek, kThisMonth, kLast30Days, kCustom };
    // Line choices, in the order of the line box: all, fixed, mobile.

    CPageReport(ReportHost& host, QWidget* parent = nullptr);
    ~CPageReport() override;

    // Asks for the report of the range and line chosen now.
    void Reload();
    // The range and line chosen now.
    reports::ReportQuery Query() const;
    // Saves the report shown to `path` (.xlsx or .csv); the outcome is said in the status line.
    void ExportTo(const QString& path);

    // What the page shows (for tests and screenshots).
    const std::optional<reports::CallReport>& Shown() const { return shown_; }
    QString FigureText(const char* key) const;
    QChart* DayChart() const { return dayChart_; }
    ReportHeatMap* HeatMap() const { return heat_; }
    QTableWidget* TopByTalk() const { return topTalk_; }
    QTableWidget* TopByCount() const { return topCount_; }
    QComboBox* RangeBox() const { return range_; }
    QComboBox* LineBox() const { return line_; }
    QDateEdit* FromEdit() const { return from_; }
    QDateEdit* ToEdit() const { return to_; }
    QLabel* Status() const { return status_; }

  signals:
    void reportShown();
    void exportDone(const QString& error);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Build();
    void OnRangeChosen(int index);
    void Show(reports::ReportOrError result);
    void ShowDays(const reports::CallReport& r);
    void ShowTop(QTableWidget* table, const std::vector<reports::NumberFigures>& top);
    void ChooseExport(const QString& filter, const QString& suffix);

    ReportHost& host_;
    QComboBox* range_ = nullptr;
    QComboBox* line_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QPushButton* exportXlsx_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* funnel_ = nullptr;
    std::vector<std::pair<const char*, QLabel*>> figures_;
    QChart* dayChart_ = nullptr;
    QChartView* dayView_ = nullptr;
    ReportHeatMap* heat_ = nullptr;
    QTableWidget* topTalk_ = nullptr;
    QTableWidget* topCount_ = nullptr;
    std::optional<reports::CallReport> shown_;
    bool changingRange_ = false;
};

}  // namespace tvk
