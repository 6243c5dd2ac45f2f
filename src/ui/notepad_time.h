#pragma once
// CNotepadTime: "设置笔记提醒时间" (skin dlg_notepad_time.ui), six fields of local time. While the
// user types, each field is capped (month at 12, day at 31, hour at 23, minute and second at
// 59); "ButtonSave" hands the time, checked by the hub's rules, back to the note editor.
#include <QWidget>
#include <ctime>
#include <functional>
#include <memory>

namespace Ui {
class NotepadTimeSkin;
}

namespace tvk {

class NoticeHost;

class CNotepadTime : public QWidget {
    Q_OBJECT
  public:
    using Chosen = std::function<void(const QString& text, std::time_t seconds)>;

    // Opens over `editor` (its child: it goes with it), showing `initial` in local time.
    CNotepadTime(NoticeHost& notices, QWidget* editor, std::time_t initial, Chosen chosen);
    ~CNotepadTime() override;

  private:
    void Save();

    NoticeHost& notices_;
    std::unique_ptr<Ui::NotepadTimeSkin> ui_;
    Chosen chosen_;
};

}  // namespace tvk
