#pragma once
// What the temporary contacts page (the call list of one workbook) may ask of the hub. The rules
// (the import's letters and where its file chooser opens, the INI keys that bring the list back,
// marking a dialled entry in its workbook, the status menu, the ticks, copying into the contact
// book) live behind it, in TempContacts, so the headless program and the hub tests reach every
// one of them. The page draws the entries and forwards clicks. UI thread only.
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/call_list.h"
#include "app/dial_plan.h"

namespace tvk {

class CallListHost {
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
        // A call from the list began and awaits its outcome (AwaitingOutcome() names the entry);
        // it may begin after a question, later than the click that asked for it.
        virtual void OnOutcomeAwaited() {}
    };

    virtual ~CallListHost() = default;

    // The page that shows the list, or null when none does.
    virtual void SetView(View* view) = 0;

    // ---- import ----
    // The letters of the name, number and remark columns as the last import had them typed
    // (the import dialog offers them again); empty before the first import.
    struct Letters {
        std::u16string name, number, remark;
    };
    virtual Letters LastLetters() const = 0;
    // The import dialog's three letters. Name and number are required: without them the notice
    // "输入错误的联系人和号码所在列" and nothing. Otherwise the columns to read.
    virtual std::optional<CallListColumns> CheckImport(const std::u16string& name,
                                                       const std::u16string& number,
                                                       const std::u16string& remark) = 0;
    // Where the file chooser opens: the folder of the last list's file while it is there, else
    // the documents folder.
    virtual std::string ImportFolder() const = 0;
    // After the file chooser: a chosen file is loaded, and a failure to read it is told; once it
    // has loaded, the INI keys remember it and the letters as typed. A cancelled chooser ("")
    // and a file that cannot be read leave the list and the remembered file as they were.
    virtual void ImportChosen(const std::string& path, const std::u16string& name,
                              const std::u16string& number, const std::u16string& remark) = 0;
    // At start: the file and letters the INI keys remember, loaded when all four are there.
    virtual void LoadSaved() = 0;
    // Reads `path` off the UI thread; the list changes when it is read, unless a newer load came
    // meanwhile. `tellFailure`: a file that cannot be read is told (an import) rather than only
    // logged (the start).
    virtual void Load(const std::string& path, const CallListColumns& columns, bool tellFailure) = 0;
    // The load asked for last has not arrived yet.
    virtual bool Loading() const = 0;

    virtual const std::vector<TempContact>& Entries() const = 0;

    // ---- an entry ----
    // Dials the entry's number on the fixed line or through the phone; only when the dial
    // started, marks it called (status 1 into its row's CV). A do-not-call number, and any
    // number outside the calling hours, is dialled only after the user agrees (false meanwhile);
    // dialling outside the hours is asked once per list, until the hours open again.
    virtual bool Dial(size_t index, bool viaPhone) = 0;
    // Mark as called: writes `code` and `text` back into the row's cells off the UI thread; the
    // entry shows "备注中..." meanwhile (ShownLabel) and, when the write worked, the code and text.
    // Marks are written in the order they were given. A failure is told; a row that holds another
    // number than the entry's is not written, and the list is read again. False (and nothing
    // queued) when no entry has that row.
    virtual bool MarkCalled(int row, int code, const std::u16string& text) = 0;
    // The status menu: items 1 to 4 set the code and clear the mark; item 0 changes nothing.
    // While the list is worked (the working mode of the settings), the code and the cleared
    // mark are written into the row as MarkCalled writes them (a blacklisted row keeps its 4,
    // told, and item 4 puts the number on the do-not-call list); otherwise they change the list
    // only, and the workbook keeps what it had.
    virtual void ChooseStatus(size_t index, int item) = 0;

    // ---- ticks ----
    virtual void SetTicked(size_t index, bool ticked) = 0;
    // The tick-all box: it turns over, and every entry takes its new state. Returns that state.
    virtual bool TickAll() = 0;

    // "ButtonAdd": the ticked entries into the contact book in one transaction ("<*_*>" becomes
    // "+" and "<*0*>" becomes "&" in names and numbers), each with its number's location; only
    // entries whose number holds a digit (a heading row's "电话" does not), and numbers already
    // in the book stay as they are. The notice says how many were saved and skipped
    // ("批量添加联系人成功：保存3个，跳过2个（已在联系人中1个，号码无效1个）");
    // "请选择要保存的联系人" when none is ticked. False when nothing was saved.
    virtual bool AddTickedToContacts() = 0;
    // "ButtonSend": the names and numbers of the ticked entries, in list order; nothing (and
    // "请先选择要发送的联系人") when none is ticked.
    struct Recipients {
        std::vector<std::u16string> names;
        std::vector<std::u16string> numbers;
    };
    virtual std::optional<Recipients> TickedRecipients() = 0;

    // ---- working the list ----
    // "拨打下一个": dials the next due entry (overdue callbacks first, then list order) and
    // returns its index. Nothing, with the reason told, outside the calling hours, when nothing
    // is due, or when the dial was refused.
    virtual std::optional<size_t> DialNext(bool viaPhone) = 0;
    // Why the last "拨打下一个" did not dial (outside the calling hours, nothing due), for the
    // page to show; empty when it dialled or when the dial itself was refused (its notice says why).
    virtual const std::u16string& NotDialledReason() const = 0;
    // The entry a call from the list was made for whose outcome is not chosen yet (the outcome
    // panel shows while there is one).
    virtual std::optional<size_t> AwaitingOutcome() const = 0;
    // The outcome panel's choice for that entry: the code into CV and the remark into CW;
    // "call back at…" (9) also makes a note with a reminder at `callbackAt`; "do not call" (4)
    // puts the number on the do-not-call list. False when no entry awaits an outcome.
    virtual bool RecordOutcome(int code, const std::u16string& remark, std::time_t callbackAt = 0) = 0;
    // The panel closed without a choice: the call stays counted as made.
    virtual void SkipOutcome() = 0;
    // Seconds the page counts down before it dials the next entry by itself; 0: the user does.
    virtual int CountdownSeconds() const = 0;
    // The progress line: "共100 待拨30 已拨60 接通40 有意向5 完成20 禁呼3 重复2".
    virtual std::u16string ProgressLine() = 0;
    // The counts behind it; nothing while no list is loaded.
    virtual std::optional<Funnel> ListFunnel() = 0;
    // What the last import found, shown before the list: "共120行，号码100个，重复5个，无效3个，
    // 禁呼2个"; empty before the first load.
    virtual const std::u16string& ImportReport() const = 0;
    // Where an entry stands (due, later, a duplicate ...).
    virtual EntryState StateOf(size_t index) = 0;
};

}  // namespace tvk
