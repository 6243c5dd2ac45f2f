/*
 * Loads the five-item status menu from its generated skin and re-emits a trigger of each item as
 * chosen with that item's index; the menu deletes itself when closed.
 */
#include "ui/temp_menu.h"

#include "ui_meun_temp.h"

namespace tvk {

CTempMenu::CTempMenu(QWidget* parent) : QMenu(parent), ui_(std::make_unique<Ui::TempMenuSkin>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    QAction* items[] = {ui_->menu_0, ui_->menu_1, ui_->menu_2, ui_->menu_3, ui_->menu_4};
    for (int i = 0; i < 5; ++i)
        connect(items[i], &QAction::triggered, this, [this, i] { emit chosen(i); });
}

CTempMenu::~CTempMenu() = default;

QAction* CTempMenu::Item(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

}  // namespace tvk
