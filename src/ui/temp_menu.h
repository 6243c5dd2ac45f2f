#pragma once
// CTempMenu: the status menu of a temporary contact (skin meun_temp.ui), items "menu_0" to
// "menu_4". Made at each opening and gone when it closes.
#include <QMenu>
#include <memory>

namespace Ui {
class TempMenuSkin;
}

namespace tvk {

class CTempMenu : public QMenu {
    Q_OBJECT
  public:
    explicit CTempMenu(QWidget* parent);
    ~CTempMenu() override;

    QAction* Item(const char* name) const;

  signals:
    // 0 to 4, the item's number.
    void chosen(int item);

  private:
    std::unique_ptr<Ui::TempMenuSkin> ui_;
};

}  // namespace tvk
