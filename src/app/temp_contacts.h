#pragma once
// TempContacts: the temporary contacts page as the hub runs it (CallListHost). It keeps the call
// list of one workbook, the entries with their ticks, and the rules of the page's buttons:
// import, dialling an entry and marking it called in the workbook, the status menu, copying
// ticked entries into the contact book, SMS to ticked entries, and the INI keys that bring the
// same list back at the next start. The hub owns it; the page (src/ui) draws the entries and
// forwards clicks. Everything here runs on the UI thread.
//
// A list is read on the list's Worker and handed over through the MessageLoop, so a hundred
// thousand rows never hold the window still (the do-not-call list and the callbacks it is checked
// against are read, and its rows marked 4 stored, on the same worker with a connection of the
// list's own); a newer load supersedes an older one, and a read
// that hangs (a stuck mount; a FIFO is refused before it is opened) holds neither the window nor
// the program's end. Marks are written on a Worker of their own, one after another in the order
// they were given, so that a load never waits behind a mark nor a mark behind a load.
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "app/call_list.h"
#include "app/call_list_actions.h"
#include "app/call_list_host.h"
#include "app/dial_plan.h"
#include "app/ui_shell.h"
#include "common/file_config.h"
#include "common/message_loop.h"
#include "common/worker.h"

namespace tvk {

class EventSink;

class TempContacts final : public CallListHost {
  public:
    // What the list uses: the loop its reads hand over through, the settings file that keeps
    // the last list, the folders (the import chooser starts in the documents folder), the shell
    // for notices, and the hub's dialling and contact-book actions.
    struct Parts {
        MessageLoop& loop;
        const CFileConfig& ini;
        const AppFolders& folders;
        UiShell& shell;
        CallListActions& actions;
        EventSink& events;  // calllist.marked for other programs
    };
    explicit TempContacts(Parts parts);
    // A load or mark still running hands nothing over; it is not waited for (see Worker).
    ~TempContacts() override;
    TempContacts(const TempContacts&) = delete;
    TempContacts& operator=(const TempContacts&) = delete;

    void SetView(View* view) override { view_ = view; }

    // ---- import ----
    Letters LastLetters() const override;
    std::optional<CallListColumns> CheckImport(const std::u16string& name, const std::u16string& number,
                                               const std::u16string& remark) override;
    std::string ImportFolder() const override;
    void ImportChosen(const std::string& path, const std::u16string& name, const std::u16string& number,
                      const std::u16string& remark) override;
    void LoadSaved() override;
    void Load(const std::string& path, const CallListColumns& columns, bool tellFailure) override;
    bool Loading() const override { return loading_; }

    const std::vector<TempContact>& Entries() const override { return entries_; }
    // The workbook the entries came from, which marks are written into, and its columns.
    const std::string& Path() const { return path_; }
    const CallListColumns& Columns() const { return columns_; }

    // ---- an entry ----
    bool Dial(size_t index, bool viaPhone) override;
    bool MarkCalled(int row, int code, const std::u16string& text) override;
    void ChooseStatus(size_t index, int item) override;

    // ---- ticks ----
    void SetTicked(size_t index, bool ticked) override;
    bool TickAll() override;
    bool AllTicked() const { return allTicked_; }

    bool AddTickedToContacts() override;
    std::optional<Recipients> TickedRecipients() override;

    // ---- working the list ----
    std::optional<size_t> DialNext(bool viaPhone) override;
    const std::u16string& NotDialledReason() const override { return notDialled_; }
    std::optional<size_t> AwaitingOutcome() const override { return awaiting_; }
    bool RecordOutcome(int code, const std::u16string& remark, std::time_t callbackAt = 0) override;
    void SkipOutcome() override { awaiting_.reset(); }
    int CountdownSeconds() const override;
    std::u16string ProgressLine() override;
    std::optional<Funnel> ListFunnel() override;
    const std::u16string& ImportReport() const override { return importReport_; }
    EntryState StateOf(size_t index) override;
    // The clock the rules read (tests set their own).
    void SetClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

  private:
    struct LoadResult;
    struct Database;
    // The letters an import typed, kept in the INI keys once their file has loaded.
    struct Remember {
        std::u16string name, number, remark;
    };
    void StartLoad(const std::string& path, const CallListColumns& columns, bool tellFailure,
                   std::optional<Remember> remember);
    void OnLoaded(const std::string& path, const CallListColumns& columns, bool tellFailure,
                  const std::optional<Remember>& remember, LoadResult result);
    void OnMarked(const MarkRequest& request, const MarkOutcome& outcome);
    // Dials the entry, after asking once per list when it is outside the calling hours.
    bool DialInHours(size_t index, bool viaPhone);
    // Dials the entry and counts the attempt in its row.
    bool DialNow(size_t index, bool viaPhone);
    // Writes `request` into the entry's row off the UI thread (MarkCalled's queue).
    void Write(size_t index, MarkRequest request);

    Parts parts_;
    View* view_ = nullptr;
    std::string path_;
    CallListColumns columns_;
    std::vector<TempContact> entries_;
    bool allTicked_ = false;

    DialPlan plan_;                   // which entry is due, kept up to date with every write
    std::optional<size_t> awaiting_;  // the entry whose call awaits its outcome
    std::u16string importReport_;
    std::u16string notDialled_;  // why the last DialNext did not dial
    // Until then the user agreed to dial this list's rows by hand outside the calling hours (the
    // next opening of the hours after the answer); 0: not agreed.
    std::time_t outsideHoursAgreedUntil_ = 0;
    std::function<std::time_t()> clock_ = [] { return std::time(nullptr); };

    bool loading_ = false;                // the load asked for last has not arrived yet
    std::shared_ptr<Database> database_;  // the loads' connection to the user database
    Worker worker_;                       // reads the workbooks, and frees the lists they replace
    Worker::Lane loads_;                  // the latest load; results of earlier ones are dropped
    Worker marks_;                        // writes the marks, in order
};

}  // namespace tvk
