#pragma once
// ReportHeatMap: the weekday x hour count of incoming calls as a grid of cells, darker the more
// calls came in that hour of that weekday (in the program's blue), with the count written in
// each cell that has room. It shrinks with the page: the cells share whatever width it has.
#include <QWidget>
#include <array>

namespace tvk {

class ReportHeatMap : public QWidget {
    Q_OBJECT
  public:
    using Counts = std::array<std::array<int, 24>, 7>;  // [Monday=0][hour]
    explicit ReportHeatMap(QWidget* parent = nullptr);
    void SetCounts(const Counts& counts);
    const Counts& Shown() const { return counts_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Counts counts_{};
};

}  // namespace tvk
