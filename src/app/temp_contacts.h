#pragma once
// TempContacts: the temporary contacts page as the hub runs it. It keeps the call list of one
// workbook (read on its Worker and handed to the UI thread through the MessageLoop, so a hundred
// thousand rows never hold the window still; a newer load supersedes an older one, and a read
// that hangs, such as a FIFO's, holds neither the window nor the program's end), the entries with their
// ticks, and the rules of the page's buttons: import, dialling an entry and marking it called in the
// workbook, the status menu, copying ticked entries into the contact book, SMS to ticked entries, and the INI
// keys that bring the same list back at the next start. The page (src/ui) draws the entries and forwards
// clicks; everything here runs on the UI thread.
#include <optional>
#include <string>
#include <vector>

#include "app/call_list.h"
#include "common/worker.h"

namespace tvk {

class CMainWndUI;

class TempContacts {
  public:
    // What the page does when the list changes.
    class View {
      public:
        virtual ~View() = default;
        // A new list replaced the old one (Entries() holds it).
        virtual void OnListLoaded() = 0;
        // One entry changed its status, label or tick.
        virtual void OnEntryChanged(size_t index) = 0;
        // Every entry's tick changed.
        virtual void OnTicksChanged() = 0;
    };

    explicit TempContacts(CMainWndUI& hub);
    // A load still reading hands nothing over; it is not waited for (see Worker).
    ~TempContacts();
    TempContacts(const TempContacts&) = delete;
    TempContacts& operator=(const TempContacts&) = delete;

    void SetView(View* view) { view_ = view; }

    // ---- import ----
    // The import dialog's three letters. Name and number are required: without them the notice
    // "输入错误的联系人和号码所在列" and nothing. Otherwise the columns to read.
    std::optional<CallListColumns> CheckImport(const std::u16string& name, const std::u16string& number,
                                               const std::u16string& remark);
    // After the file dialog: the INI keys remember the file ("" when the dialog was cancelled)
    // and the letters as typed; a chosen file is loaded, and a failure to read it is told.
    void ImportChosen(const std::string& path, const std::u16string& name, const std::u16string& number,
                      const std::u16string& remark);
    // At start: the file and letters the INI keys remember, loaded when all four are there.
    void LoadSaved();
    // Reads `path` on the worker; the list changes when it is read, unless a newer load came
    // meanwhile. `tellFailure`: a file
    // that cannot be read is told (an import) rather than only logged (the start).
    void Load(const std::string& path, const CallListColumns& columns, bool tellFailure);
    bool Loading() const { return loading_; }

    const std::vector<TempContact>& Entries() const { return entries_; }
    const std::string& Path() const { return path_; }
    const CallListColumns& Columns() const { return columns_; }

    // ---- an entry ----
    // Dials the entry's number on the fixed line or through the phone; only when the dial
    // started, marks it called (status 1 into its row's CV).
    bool Dial(size_t index, bool viaPhone);
    // Mark as called: writes `code` and `text` back into the row's cells and, when that worked,
    // shows them on the entry. False when no entry has that row or the write-back failed.
    bool MarkCalled(int row, int code, const std::u16string& text);
    // The status menu: items 1 to 4 set the code and clear the mark, on the list only (the
    // workbook keeps what it had); item 0 changes nothing.
    void ChooseStatus(size_t index, int item);

    // ---- ticks ----
    void SetTicked(size_t index, bool ticked);
    // The tick-all box: it turns over, and every entry takes its new state. Returns that state.
    bool TickAll();
    bool AllTicked() const { return allTicked_; }

    // "ButtonAdd": the ticked entries into the contact book in one transaction ("<*_*>" becomes
    // "+" and "<*0*>" becomes "&" in names and numbers); "请选择要保存的联系人" when none is ticked.
    bool AddTickedToContacts();
    // "ButtonSend": the names and numbers of the ticked entries, in list order; nothing (and
    // "请先选择要发送的联系人") when none is ticked.
    struct Recipients {
        std::vector<std::u16string> names;
        std::vector<std::u16string> numbers;
    };
    std::optional<Recipients> TickedRecipients();

  private:
    struct LoadResult;
    void OnLoaded(const std::string& path, const CallListColumns& columns, bool tellFailure,
                  LoadResult result);

    CMainWndUI& hub_;
    View* view_ = nullptr;
    std::string path_;
    CallListColumns columns_;
    std::vector<TempContact> entries_;
    bool allTicked_ = false;

    bool loading_ = false;  // the load asked for last has not arrived yet
    Worker worker_;         // reads the workbooks, and frees the lists they replace
    Worker::Lane loads_;    // the latest load; results of earlier ones are dropped
};

}  // namespace tvk
