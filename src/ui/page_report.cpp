/*
 * Builds the report page's widgets once, then turns the range box, the two date edits and the line
 * box into a reports::ReportQuery, asks the host for the report and fills the figures, the stacked
 * day chart, the heat map and the two top tables from the answer. The changingRange_ flag stops
 * the range box and the date edits from setting each other off while code writes them, so each
 * user choice ends in one Reload. Answers come back through callbacks that hold a QPointer, so a
 * page deleted meanwhile is left alone. The status line shows the progress and outcome of reports
 * and exports.
 */
#include "ui/page_report.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/report_host.h"
#include "common/text.h"
#include "common/time_text.h"
#include "ui/qt_text.h"
#include "ui/report_heat_map.h"

namespace tvk {
namespace {

// The program's colours (tovrilka.qss): blue, red, green and grey.
const QColor kInAnswered(0x2d, 0x8c, 0xf0);
const QColor kInMissed(0xed, 0x40, 0x14);
const QColor kOutReached(0x19, 0xbe, 0x6b);
const QColor kOutNotReached(0xc5, 0xc8, 0xce);

// Converts field by field, with no check; reports::Day and QDate both count months and days from
// 1.
QDate ToQDate(const reports::Day& d) {
    return QDate(d.year, d.month, d.day);
}

reports::Day FromQDate(const QDate& d) {
    return reports::Day{d.year(), d.month(), d.day()};
}

QLabel* SectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f6fc5; padding-top: 6px;"));
    return label;
}

// Renders a number of seconds as elapsed-time text through FormatElapsed; used for the talk totals
// and in both top tables.
QString Seconds(long long s) {
    return ToQ(FormatElapsed(s));
}

}  // namespace

// Build must run first, because OnRangeChosen reads and writes the widgets it creates; starting on
// kThisMonth fills the date edits with that preset's days and asks for the first report.
CPageReport::CPageReport(ReportHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("CPageReport"));
    Build();
    OnRangeChosen(kThisMonth);
}

CPageReport::~CPageReport() = default;

void CPageReport::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 4);
    outer->setSpacing(6);

    // The choice of calls: range, its days, line; then the exports.
    auto* bar = new QHBoxLayout;
    // The item order is the RangeChoice order, kToday through kCustom; OnRangeChosen and the date
    // handlers compare the box's index against those values.
    range_ = new QComboBox(this);
    range_->setObjectName(QStringLiteral("ReportRange"));
    range_->addItems({QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"),
                      QStringLiteral("最近30天"), QStringLiteral("自定义")});
    from_ = new QDateEdit(this);
    to_ = new QDateEdit(this);
    for (QDateEdit* edit : {from_, to_}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    from_->setObjectName(QStringLiteral("ReportFrom"));
    to_->setObjectName(QStringLiteral("ReportTo"));
    line_ = new QComboBox(this);
    line_->setObjectName(QStringLiteral("ReportLine"));
    // The item order must match the kLines table in Query: index 0, 1 and 2 map to kAll, kFixed
    // and kMobile.
    line_->addItems({QStringLiteral("全部线路"), QStringLiteral("固话"), QStringLiteral("手机")});
    exportXlsx_ = new QPushButton(QStringLiteral("导出Excel"), this);
    exportCsv_ = new QPushButton(QStringLiteral("导出CSV"), this);
    // Each control as wide as its text, so none is cut at the smallest window.
    range_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    line_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (QDateEdit* edit : {from_, to_})
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 36);
    bar->addWidget(range_);
    bar->addWidget(from_);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(to_);
    bar->addWidget(line_);
    bar->addStretch(1);
    outer->addLayout(bar);

    // The state of the report (or of an export) and the exports on a row of their own.
    auto* second = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ReportStatus"));
    status_->setStyleSheet(QStringLiteral("color: #808080;"));
    status_->setWordWrap(true);
    second->addWidget(status_, 1);
    second->addWidget(exportXlsx_);
    second->addWidget(exportCsv_);
    outer->addLayout(second);

    auto* scroll = new QScrollArea(this);
    // The content takes the viewport's size, and a scroll bar appears only when its layout needs
    // more room than the page has.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("ReportContent"));
    content->setStyleSheet(QStringLiteral("#ReportContent { background: #ffffff; }"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);

    // The figures: a grid of captions over values.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    // Each key becomes a value label's object name and FigureText's lookup key; Show fills
    // figures_ by position, so this order must match its number array.
    const std::pair<const char*, const char*> captions[] = {
        {"calls", "通话"},         {"calls_in", "呼入"},
        {"calls_out", "呼出"},     {"answered", "已接"},
        {"missed", "未接"},        {"reached", "已接通"},
        {"not_reached", "未接通"}, {"answer_rate", "接听率"},
        {"talk", "通话总时长"},    {"average_talk", "平均通话"},
    };
    int i = 0;
    for (const auto& [key, caption] : captions) {
        auto* cell = new QVBoxLayout;
        auto* value = new QLabel(QStringLiteral("—"), content);
        value->setObjectName(QString::fromLatin1(key));
        value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: #2d8cf0;"));
        auto* label = new QLabel(QString::fromUtf8(caption), content);
        label->setStyleSheet(QStringLiteral("color: #808080;"));
        cell->addWidget(value);
        cell->addWidget(label);
        // Five cells per row: the tenth caption (i = 9) lands at row 1, column 4, so the ten
        // figures fill two rows.
        grid->addLayout(cell, i / 5, i % 5);
        // The stored key points at a string literal, which lasts for the whole program, so it is
        // never left dangling.
        figures_.emplace_back(key, value);
        ++i;
    }
    column->addLayout(grid);
    funnel_ = new QLabel(content);
    funnel_->setObjectName(QStringLiteral("ReportFunnel"));
    funnel_->setWordWrap(true);
    column->addWidget(funnel_);

    column->addWidget(SectionTitle(QStringLiteral("每日通话"), content));
    dayChart_ = new QChart;
    dayChart_->legend()->setAlignment(Qt::AlignBottom);
    dayChart_->setMargins(QMargins(2, 2, 2, 2));
    dayChart_->setBackgroundRoundness(0);
    dayView_ = new QChartView(dayChart_, content);
    dayView_->setRenderHint(QPainter::Antialiasing);
    dayView_->setMinimumHeight(230);
    column->addWidget(dayView_);

    column->addWidget(SectionTitle(QStringLiteral("来电时段（星期 × 小时）"), content));
    heat_ = new ReportHeatMap(content);
    column->addWidget(heat_);

    auto* tops = new QHBoxLayout;
    // Each table holds the address of the member itself, so assigning through it fills topTalk_
    // and then topCount_.
    for (auto [table, title] : {std::pair{&topTalk_, QStringLiteral("通话时长最多的号码")},
                                std::pair{&topCount_, QStringLiteral("通话次数最多的号码")}}) {
        auto* box = new QVBoxLayout;
        box->addWidget(SectionTitle(title, content));
        *table = new QTableWidget(0, 4, content);
        (*table)->setHorizontalHeaderLabels(
            {QStringLiteral("号码"), QStringLiteral("姓名"), QStringLiteral("次数"), QStringLiteral("时长")});
        (*table)->verticalHeader()->hide();
        (*table)->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        (*table)->setEditTriggers(QAbstractItemView::NoEditTriggers);
        (*table)->setSelectionMode(QAbstractItemView::NoSelection);
        (*table)->setMinimumHeight(120);
        box->addWidget(*table);
        tops->addLayout(box);
    }
    topTalk_->setObjectName(QStringLiteral("ReportTopTalk"));
    topCount_->setObjectName(QStringLiteral("ReportTopCount"));
    column->addLayout(tops);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Picking a range fills the date edits and reloads. A line change only reloads, because the
    // dates stay as they are.
    connect(range_, &QComboBox::currentIndexChanged, this, &CPageReport::OnRangeChosen);
    connect(line_, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    for (QDateEdit* edit : {from_, to_}) {
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // The flag is set while code rather than the user writes the dates, so those writes
            // neither switch the box to custom nor start an extra reload.
            if (changingRange_)
                return;
            // A day typed or picked makes the range the user's own.
            changingRange_ = true;
            // This index change calls OnRangeChosen, which returns at once under the flag, so only
            // the Reload below asks for a report.
            range_->setCurrentIndex(kCustom);
            changingRange_ = false;
            Reload();
        });
    }
    connect(exportXlsx_, &QPushButton::clicked, this,
            [this] { ChooseExport(QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx")); });
    connect(exportCsv_, &QPushButton::clicked, this,
            [this] { ChooseExport(QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")); });
}

// A preset index is cast straight to reports::Preset, so the range box's item order must follow
// that enum's order. kCustom keeps whatever dates are in the edits. Both paths end in a single
// Reload.
void CPageReport::OnRangeChosen(int index) {
    if (changingRange_)
        return;
    if (index != kCustom) {
        const reports::DayRangeOfReport r =
            reports::PresetRange(static_cast<reports::Preset>(index), host_.Today());
        changingRange_ = true;
        // Needed when the call comes from the constructor or showEvent rather than from the box.
        // Under the flag, this index change and the two setDate calls neither re-enter here nor
        // trip the date edits' handler.
        range_->setCurrentIndex(index);
        from_->setDate(ToQDate(r.from));
        to_->setDate(ToQDate(r.to));
        changingRange_ = false;
    }
    Reload();
}

reports::ReportQuery CPageReport::Query() const {
    static constexpr reports::Line kLines[] = {reports::Line::kAll, reports::Line::kFixed,
                                               reports::Line::kMobile};
    reports::ReportQuery q{FromQDate(from_->date()), FromQDate(to_->date()),
                           kLines[std::max(0, line_->currentIndex())]};
    // An end day picked before the start day is swapped, so the query still covers the days
    // between them, with the earlier day first.
    if (q.to < q.from)
        std::swap(q.from, q.to);
    return q;
}

void CPageReport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A preset range moves with the calendar: this week is another week tomorrow.
    if (range_->currentIndex() != kCustom)
        OnRangeChosen(range_->currentIndex());
    else
        Reload();
}

void CPageReport::Reload() {
    // This text stays until Show replaces it with the range and call count, or with the error.
    status_->setText(QStringLiteral("正在统计…"));
    const std::u16string progress = host_.CallListProgress();
    funnel_->setText(progress.empty() ? QString() : QStringLiteral("当前呼叫列表：") + ToQ(progress));
    // The call-list line shows only when the host reports some progress text.
    funnel_->setVisible(!progress.empty());
    // The report comes back later through a callback. If the page is deleted first, the QPointer
    // turns null and the answer is dropped.
    QPointer<CPageReport> self(this);
    host_.AskReport(Query(), [self](reports::ReportOrError r) {
        if (self)
            self->Show(std::move(r));
    });
}

// Linear search over the figure keys. It compares text, not pointers, and an unknown key gives an
// empty string.
QString CPageReport::FigureText(const char* key) const {
    for (const auto& [k, label] : figures_) {
        if (std::string_view(k) == key)
            return label->text();
    }
    return {};
}

void CPageReport::Show(reports::ReportOrError result) {
    // On failure only the status changes: shown_, the figures, the chart and the tables keep the
    // previous report.
    if (!result.report) {
        status_->setText(QStringLiteral("统计失败：") + QString::fromStdString(result.error));
        return;
    }
    const reports::CallReport& r = *result.report;
    // Kept for Shown(); it is copied before any widget is filled.
    shown_ = r;
    // Same order as the captions in Build, because figures_[k] gets number[k]. The rate is scaled
    // by 100 and shown with one decimal, so 0.8567 shows as 85.7%.
    const QString number[] = {
        QString::number(r.Calls()),    QString::number(r.callsIn),
        QString::number(r.callsOut),   QString::number(r.answered),
        QString::number(r.missed),     QString::number(r.reached),
        QString::number(r.notReached), QString::number(r.AnswerRate() * 100.0, 'f', 1) + "%",
        Seconds(r.talkSeconds),        Seconds(r.AverageTalkSeconds())};
    for (size_t k = 0; k < figures_.size(); ++k)
        figures_[k].second->setText(number[k]);
    ShowDays(r);
    heat_->SetCounts(r.incomingByWeekdayHour);
    ShowTop(topTalk_, r.topByTalk);
    ShowTop(topCount_, r.topByCount);
    status_->setText(QString::fromStdString(reports::IsoDay(r.query.from)) + QStringLiteral(" 至 ") +
                     QString::fromStdString(reports::IsoDay(r.query.to)) + QStringLiteral("，共 ") +
                     QString::number(r.Calls()) + QStringLiteral(" 个通话"));
    // Emitted only after every part is filled, so a listener sees the whole new report.
    emit reportShown();
}

void CPageReport::ShowDays(const reports::CallReport& r) {
    // The chart is rebuilt from scratch for each report, so the old series and axes are taken off
    // first and the new ones are not added beside them.
    dayChart_->removeAllSeries();
    for (QAbstractAxis* axis : dayChart_->axes())
        dayChart_->removeAxis(axis);
    auto* series = new QStackedBarSeries;
    const std::pair<QString, QColor> kinds[] = {{QStringLiteral("呼入已接"), kInAnswered},
                                                {QStringLiteral("呼入未接"), kInMissed},
                                                {QStringLiteral("呼出已接通"), kOutReached},
                                                {QStringLiteral("呼出未接通"), kOutNotReached}};
    // One set per kind, in the legend order above. Each day appends one value to every set, so
    // value i of set k is day i's count of kind k.
    QBarSet* sets[4];
    for (int k = 0; k < 4; ++k) {
        sets[k] = new QBarSet(kinds[k].first);
        sets[k]->setColor(kinds[k].second);
        sets[k]->setBorderColor(kinds[k].second);
    }
    // A label is cut to its bar's width: up to two weeks each bar is named by its day's number;
    // a longer range shows its first and last day above the bars instead. A category axis merges
    // equal labels, so a day number met twice is made unique by zero-width spaces.
    const int n = static_cast<int>(r.days.size());
    const bool named = n <= 14;
    QStringList days;
    QSet<QString> used;
    int most = 0;
    for (int i = 0; i < n; ++i) {
        const reports::DayCounts& d = r.days[static_cast<size_t>(i)];
        *sets[0] << d.inAnswered;
        *sets[1] << d.inMissed;
        *sets[2] << d.outReached;
        *sets[3] << d.outNotReached;
        // most is the tallest stacked bar, the sum of a day's four counts, and it sets the top of
        // the value axis.
        most = std::max(most, d.inAnswered + d.inMissed + d.outReached + d.outNotReached);
        QString label = QString::number(d.day.day);
        // For example, over 40 days starting on the 1st of a month, the next month's 1st gets "1"
        // plus one zero-width space, so the axis keeps it as a separate category.
        while (used.contains(label))
            label += QChar(0x200B);
        used.insert(label);
        days << label;
    }
    for (QBarSet* set : sets)
        series->append(set);
    dayChart_->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    QFont small = x->labelsFont();
    small.setPixelSize(10);
    x->setLabelsFont(small);
    // Labels are appended even when hidden, so the axis still has one category per bar.
    x->setLabelsVisible(named);
    dayChart_->setTitleFont(small);
    // The title is empty when the bars carry their own day labels or there are no days; otherwise
    // it names the first and last day.
    dayChart_->setTitle(named || r.days.empty()
                            ? QString()
                            : QString::fromStdString(reports::IsoDay(r.days.front().day)) +
                                  QStringLiteral(" … ") +
                                  QString::fromStdString(reports::IsoDay(r.days.back().day)));
    auto* y = new QValueAxis;
    // At least 1, so a range with no calls still gets a non-empty span; applyNiceNumbers then
    // rounds the top to a tick value.
    y->setRange(0, std::max(1, most));
    y->setLabelFormat(QStringLiteral("%d"));
    y->setLabelsFont(small);
    y->applyNiceNumbers();
    dayChart_->addAxis(x, Qt::AlignBottom);
    dayChart_->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

// setRowCount drops or adds rows to match top, and every cell gets a new item, so no row from an
// earlier report stays. The columns follow the header: number, name, count, talk time.
void CPageReport::ShowTop(QTableWidget* table, const std::vector<reports::NumberFigures>& top) {
    table->setRowCount(static_cast<int>(top.size()));
    for (int row = 0; row < static_cast<int>(top.size()); ++row) {
        const reports::NumberFigures& n = top[static_cast<size_t>(row)];
        const QString cells[] = {ToQ(n.number), ToQ(n.name), QString::number(n.calls),
                                 Seconds(n.talkSeconds)};
        for (int c = 0; c < 4; ++c)
            table->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
}

void CPageReport::ChooseExport(const QString& filter, const QString& suffix) {
    // The default file name carries the query's first and last day and the suffix. A cancelled
    // dialog returns an empty path, and then nothing is exported.
    const reports::ReportQuery q = Query();
    const QString name = QStringLiteral("通话报表_%1_%2.%3")
                             .arg(QString::fromStdString(reports::IsoDay(q.from)),
                                  QString::fromStdString(reports::IsoDay(q.to)), suffix);
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), name, filter);
    if (!path.isEmpty())
        ExportTo(path.endsWith(QStringLiteral(".") + suffix, Qt::CaseInsensitive)
                     ? path
                     : path + QStringLiteral(".") + suffix);
}

void CPageReport::ExportTo(const QString& path) {
    status_->setText(QStringLiteral("正在导出…"));
    // Both export buttons stay disabled until the host answers, so no second export can be started
    // from them meanwhile.
    exportXlsx_->setEnabled(false);
    exportCsv_->setEnabled(false);
    QPointer<CPageReport> self(this);
    // The export is of the current Query(), not of shown_. An empty error string means success,
    // and exportDone carries the same text either way.
    host_.ExportReport(Query(), path.toStdString(), [self, path](std::string error) {
        if (!self)
            return;
        self->exportXlsx_->setEnabled(true);
        self->exportCsv_->setEnabled(true);
        const QString e = QString::fromStdString(error);
        self->status_->setText(e.isEmpty() ? QStringLiteral("已导出：") + path
                                           : QStringLiteral("导出失败：") + e);
        emit self->exportDone(e);
    });
}

}  // namespace tvk
