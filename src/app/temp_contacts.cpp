#include "app/temp_contacts.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "app/call_list_settings.h"
#include "app/call_outcome.h"
#include "app/calling_hours.h"
#include "app/event_sink.h"
#include "app/list_outcome.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "name_index/name_index.h"

namespace tvk {
namespace {

constexpr std::u16string_view kSection = u"selection_tempcontacts";

}  // namespace

struct TempContacts::LoadResult {
    std::vector<TempContact> entries;
    bool ok = false;
    CallListError error;
    DialPlan plan;  // built with the list, off the UI thread
    int sheetRows = 0;
    bool doNotCallStored = true;  // the rows marked 4 are on the do-not-call list
    bool checksRead = true;       // the plan knows the do-not-call list and the callbacks
    Funnel funnel;                // for the import report
};

// The list's own connection to the user database, used on the list's worker only.
struct TempContacts::Database {
    explicit Database(std::u16string p) : path(p), lists(std::move(p)) {}
    const std::u16string path;
    CallListDatabase lists;
};

TempContacts::TempContacts(Parts parts)
    : parts_(parts),
      worker_(parts.loop, "call-list"),
      loads_(worker_),
      marks_(parts.loop, "call-list-mark") {}

TempContacts::~TempContacts() = default;

CallListHost::Letters TempContacts::LastLetters() const {
    const CFileConfig& ini = parts_.ini;
    return {ini.GetValue(kSection, u"key_name"), ini.GetValue(kSection, u"key_phone"),
            ini.GetValue(kSection, u"key_remark")};
}

std::string TempContacts::ImportFolder() const {
    namespace fs = std::filesystem;
    const std::u16string last = parts_.ini.GetValue(kSection, u"key_file");
    if (!last.empty()) {
        std::error_code ec;
        const fs::path folder = fs::absolute(fs::path(U8(last)), ec).lexically_normal().parent_path();
        if (!ec && !folder.empty() && fs::is_directory(folder, ec))
            return folder.string();
    }
    return DocumentsFolder(parts_.folders);
}

std::optional<CallListColumns> TempContacts::CheckImport(const std::u16string& name,
                                                         const std::u16string& number,
                                                         const std::u16string& remark) {
    CallListColumns c{ColumnFromLetters(name), ColumnFromLetters(number), ColumnFromLetters(remark)};
    if (c.name < 0 || c.number < 0) {
        parts_.shell.ShowNotice(u"输入错误的联系人和号码所在列");
        return std::nullopt;
    }
    return c;
}

void TempContacts::ImportChosen(const std::string& path, const std::u16string& name,
                                const std::u16string& number, const std::u16string& remark) {
    // A cancelled chooser changes nothing; a chosen file is remembered once it has loaded.
    if (path.empty())
        return;
    StartLoad(path, {ColumnFromLetters(name), ColumnFromLetters(number), ColumnFromLetters(remark)}, true,
              Remember{name, number, remark});
}

void TempContacts::LoadSaved() {
    const std::u16string file = parts_.ini.GetValue(kSection, u"key_file");
    const std::u16string name = parts_.ini.GetValue(kSection, u"key_name");
    const std::u16string number = parts_.ini.GetValue(kSection, u"key_phone");
    const std::u16string remark = parts_.ini.GetValue(kSection, u"key_remark");
    // The remark letter is optional for an import but needed for the reload.
    if (file.empty() || name.empty() || number.empty() || remark.empty())
        return;
    const CallListColumns columns{ColumnFromLetters(name), ColumnFromLetters(number),
                                  ColumnFromLetters(remark)};
    if (columns.name >= 0 && columns.number >= 0)
        Load(U8(file), columns, false);
}

void TempContacts::Load(const std::string& path, const CallListColumns& columns, bool tellFailure) {
    StartLoad(path, columns, tellFailure, std::nullopt);
}

void TempContacts::StartLoad(const std::string& path, const CallListColumns& columns, bool tellFailure,
                             std::optional<Remember> remember) {
    loading_ = true;
    const CallListDatabaseRef where = parts_.actions.ListDatabase();
    if (!database_ || database_->path != where.path)
        database_ = std::make_shared<Database>(where.path);
    const DialRules rules = ReadWorkSettings(parts_.ini).rules;
    // The read owns its path, columns and connection: it may outlive this object (see Worker).
    // The database is read and written on the worker too: a large do-not-call list, many notes
    // or a database another program holds never stall the window.
    loads_.Ask<LoadResult>(
        [path, columns, rules, database = database_, account = where.account,
         now = clock_()](const JobContext& job) {
            LoadResult result;
            auto read = ReadCallList(path, columns, &result.error, &result.sheetRows);
            result.ok = read.ok();
            if (!read || job.Stopping())
                return result;
            result.entries = std::move(*read);
            // Rows the workbook marks do-not-call (4) join the program's do-not-call list before
            // the plan is made, so the other rows with their numbers count as do-not-call too.
            // Only numbers not on it yet are written: a list loaded again writes nothing.
            std::optional<CallListChecks> checks = database->lists.Read(account);
            std::vector<std::u16string> marked;
            for (const TempContact& e : result.entries) {
                if (e.status == kDoNotCall && checks && !checks->doNotCall.Contains(e.number))
                    marked.push_back(e.number);
            }
            if (!marked.empty()) {
                result.doNotCallStored = database->lists.AddListRows(account, marked, now);
                checks = database->lists.Read(account);
            }
            result.checksRead = checks.has_value();
            if (!checks)
                checks.emplace();
            const auto doNotCall = std::make_shared<const DoNotCallSet>(std::move(checks->doNotCall));
            result.plan = DialPlan(
                result.entries, rules,
                [doNotCall](const std::u16string& n) { return doNotCall->Contains(n); }, checks->callbacks);
            // The report's count goes over every entry: here rather than on the UI thread.
            result.funnel = result.plan.Count(now);
            return result;
        },
        [this, path, columns, tellFailure, remember = std::move(remember)](LoadResult result) {
            OnLoaded(path, columns, tellFailure, remember, std::move(result));
        });
}

void TempContacts::OnLoaded(const std::string& path, const CallListColumns& columns, bool tellFailure,
                            const std::optional<Remember>& remember, LoadResult result) {
    loading_ = false;
    if (!result.ok) {
        // A file that is not there is not news (the list stays as it was); any other failure is
        // told when the user asked for the file.
        if (tellFailure && !result.error.missing)
            parts_.shell.ShowNotice(result.error.notice);
        return;
    }
    // Only a list that loaded is brought back at the next start.
    if (remember) {
        parts_.ini.SetValue(kSection, u"key_file", U16(path));
        parts_.ini.SetValue(kSection, u"key_name", remember->name);
        parts_.ini.SetValue(kSection, u"key_phone", remember->number);
        parts_.ini.SetValue(kSection, u"key_remark", remember->remark);
    }
    // A new list is a new session: dialling outside the calling hours is asked about again.
    if (path != path_)
        outsideHoursAgreedUntil_ = 0;
    // The list and the file it is written back into change together; an empty sheet empties
    // the list, so that no entry of an earlier file is ever marked in this one.
    path_ = path;
    columns_ = columns;
    // A hundred thousand entries and their plan take a while to free (a tenth of a second):
    // the worker frees the old ones.
    struct Old {
        std::vector<TempContact> entries;
        DialPlan plan;
    };
    worker_.Run([old = std::make_shared<Old>(Old{std::exchange(entries_, std::move(result.entries)),
                                                 std::exchange(plan_, std::move(result.plan))})](
                    const JobContext&) { *old = Old{}; });
    allTicked_ = false;
    awaiting_.reset();
    if (!result.doNotCallStored)
        parts_.shell.ShowNotice(u"加入禁止呼叫名单失败，请稍后再试");
    if (!result.checksRead)
        parts_.shell.ShowNotice(u"无法读取禁止呼叫名单和预约回拨，名单没有与它们核对，请稍后重新导入");
    const Funnel& f = result.funnel;
    importReport_ = u"共" + ToU16(result.sheetRows) + u"行，号码" +
                    ToU16(f.total - f.duplicates - f.invalid) + u"个，重复" + ToU16(f.duplicates) +
                    u"个，无效" + ToU16(f.invalid) + u"个，禁呼" + ToU16(f.doNotCall) + u"个";
    if (view_)
        view_->OnListLoaded();
}

bool TempContacts::Dial(size_t index, bool viaPhone) {
    if (index >= entries_.size())
        return false;
    // A number on the do-not-call list is dialled by hand only when the user says so again.
    if (StateOf(index) == EntryState::kDoNotCall) {
        const std::u16string number = entries_[index].number;
        parts_.shell.AskConfirmation(
            u"禁止呼叫", u"号码 " + number + u" 在禁止呼叫名单中，仍要拨打吗？",
            [this, index, viaPhone, number, path = path_] {
                // Only the same entry of the same list, if it is still there.
                if (path == path_ && index < entries_.size() && entries_[index].number == number)
                    DialInHours(index, viaPhone);
            });
        return false;
    }
    return DialInHours(index, viaPhone);
}

bool TempContacts::DialInHours(size_t index, bool viaPhone) {
    const std::time_t now = clock_();
    const CallingHours hours = ReadWorkSettings(parts_.ini).hours;
    if (hours.Inside(now) || now < outsideHoursAgreedUntil_)
        return DialNow(index, viaPhone);
    // Outside the calling hours a row is dialled by hand once the user agrees; the answer holds
    // for the rest of this list until the hours open again, so an evening's work asks once and
    // the question keeps its weight (asked at every row, it would be clicked away unread).
    const std::u16string number = entries_[index].number;
    parts_.shell.AskConfirmation(
        u"不在拨打时段", OutsideHoursText(hours, now) + u"。仍要拨打 " + number + u" 吗？",
        [this, index, viaPhone, number, path = path_, hours] {
            if (path != path_ || index >= entries_.size() || entries_[index].number != number)
                return;
            const std::time_t agreed = clock_();
            outsideHoursAgreedUntil_ =
                hours.NextOpening(agreed).value_or(std::numeric_limits<std::time_t>::max());
            DialNow(index, viaPhone);
        });
    return false;
}

bool TempContacts::DialNow(size_t index, bool viaPhone) {
    const TempContact entry = entries_[index];
    if (!parts_.actions.DialFromList(entry.name, entry.number, viaPhone))
        return false;
    // The call counts as an attempt at once, so a list read again after a crash knows of it.
    const std::time_t now = clock_();
    Write(index, AttemptRequest(path_, columns_.number, entry, now));
    plan_.Update(index, CodeAfter(entry.status, kContacted), entry.attempts + 1, now);
    entries_[index].attempts = entry.attempts + 1;
    entries_[index].lastAttempt = now;
    awaiting_ = index;
    if (view_)
        view_->OnOutcomeAwaited();
    return true;
}

std::optional<size_t> TempContacts::DialNext(bool viaPhone) {
    const std::time_t now = clock_();
    const CallListWork work = ReadWorkSettings(parts_.ini);
    notDialled_.clear();
    if (!work.hours.Inside(now)) {
        notDialled_ = OutsideHoursText(work.hours, now);
        parts_.shell.ShowNotice(notDialled_);
        return std::nullopt;
    }
    const std::optional<size_t> next = plan_.Size() == entries_.size() ? plan_.NextDue(now) : std::nullopt;
    if (!next) {
        std::u16string why = u"名单中没有待拨打的号码";
        if (const auto later = plan_.NextTime())
            why += u"，下一个在" + FormatNoteTime(*later) + u"到期";
        parts_.shell.ShowNotice(why);
        notDialled_ = std::move(why);
        return std::nullopt;
    }
    if (!Dial(*next, viaPhone))
        return std::nullopt;
    return next;
}

bool TempContacts::RecordOutcome(int code, const std::u16string& remark, std::time_t callbackAt) {
    if (!awaiting_ || *awaiting_ >= entries_.size())
        return false;
    const size_t index = *awaiting_;
    awaiting_.reset();
    TempContact& e = entries_[index];
    if (code == kCallBack && callbackAt > 0) {
        if (parts_.actions.AddCallbackNote(e.name, e.number, callbackAt, remark))
            plan_.SetCallback(index, callbackAt);
    }
    if (code == kDoNotCall) {
        parts_.actions.AddToDoNotCall({e.number}, remark, DoNotCallSource::kOutcome);
        plan_.SetDoNotCall(index, true);
    }
    // The attempt was counted when the call began.
    Write(index, OutcomeRequest(path_, columns_.number, e, code, remark, clock_(), false));
    plan_.Update(index, CodeAfter(e.status, code), e.attempts, e.lastAttempt);
    return true;
}

int TempContacts::CountdownSeconds() const {
    return ReadWorkSettings(parts_.ini).countdownSeconds;
}

std::optional<Funnel> TempContacts::ListFunnel() {
    if (entries_.empty() || plan_.Size() != entries_.size())
        return std::nullopt;
    return plan_.Count(clock_());
}

std::u16string TempContacts::ProgressLine() {
    if (plan_.Size() != entries_.size())
        return {};
    const Funnel f = plan_.Count(clock_());
    return u"共" + ToU16(f.total) + u" 待拨" + ToU16(f.due) + u" 已拨" + ToU16(f.dialled) + u" 接通" +
           ToU16(f.reached) + u" 有意向" + ToU16(f.interested) + u" 完成" + ToU16(f.done) + u" 禁呼" +
           ToU16(f.doNotCall) + u" 重复" + ToU16(f.duplicates);
}

EntryState TempContacts::StateOf(size_t index) {
    return index < plan_.Size() ? plan_.StateOf(index, clock_()) : EntryState::kInvalid;
}

bool TempContacts::MarkCalled(int row, int code, const std::u16string& text) {
    size_t i = 0;
    while (i < entries_.size() && entries_[i].row != row)
        ++i;
    if (i == entries_.size())
        return false;
    MarkRequest request;
    request.path = path_;
    request.row = row;
    request.numberColumn = columns_.number;
    request.number = entries_[i].number;
    request.code = code;
    request.text = text;
    Write(i, std::move(request));
    return true;
}

void TempContacts::Write(size_t index, MarkRequest request) {
    ++entries_[index].marking;
    if (view_)
        view_->OnEntryChanged(index);
    // The job owns its request: it may outlive this object (see Worker).
    marks_.Run<MarkOutcome>([request](const JobContext&) { return WriteBackStatus(request); },
                            [this, request](MarkOutcome outcome) { OnMarked(request, outcome); });
}

void TempContacts::OnMarked(const MarkRequest& request, const MarkOutcome& outcome) {
    // The entry as the list holds it now: a load may have replaced the list meanwhile.
    size_t i = 0;
    const bool sameList = request.path == path_;
    while (sameList && i < entries_.size() &&
           (entries_[i].row != request.row || entries_[i].number != request.number))
        ++i;
    TempContact* e = sameList && i < entries_.size() ? &entries_[i] : nullptr;
    if (e && e->marking > 0)
        --e->marking;
    if (outcome.result != MarkOutcome::kDone) {
        parts_.shell.ShowNotice(outcome.notice);
        // The rows have moved: the list on the screen no longer matches the file.
        if (outcome.result == MarkOutcome::kRowMoved && sameList)
            Load(path_, columns_, true);
    } else {
        Json::Value marked;
        marked["file"] = request.path;
        marked["row"] = request.row;
        marked["number"] = U8(request.number);
        marked["code"] = request.code;
        marked["text"] = U8(request.text);
        if (request.attempts)
            marked["attempts"] = *request.attempts;
        parts_.events.Emit("calllist.marked", {}, marked);
    }
    if (outcome.result == MarkOutcome::kDone && e) {
        if (request.code != 0) {
            e->status = request.code;
            e->mark = request.text;
        }
        if (request.attempts) {
            e->attempts = *request.attempts;
            e->lastAttempt = request.lastAttempt.value_or(e->lastAttempt);
        }
        // Any mark, also one given by another caller, moves the entry in the plan as the row now says.
        if (plan_.Size() == entries_.size())
            plan_.Update(i, e->status, e->attempts, e->lastAttempt);
        e->look = LookAfterWriteBack(e->look, request.code, request.text);
    }
    if (e && view_)
        view_->OnEntryChanged(i);
}

void TempContacts::ChooseStatus(size_t index, int item) {
    if (index >= entries_.size() || item < 1 || item > 4)
        return;
    TempContact& e = entries_[index];
    if (ReadWorkSettings(parts_.ini).workingMode) {
        // The list is worked: the status goes into the row as an outcome does, with the mark
        // cleared as the menu clears it, so a restart or another computer reads the same.
        if (e.status == kDoNotCall && item != kDoNotCall) {
            // Only the user's own removal from the do-not-call list takes a number off it.
            parts_.shell.ShowNotice(u"号码 " + e.number +
                                    u" 标记为黑名单，状态不变；如需再拨打，请先将它移出禁止呼叫名单");
            return;
        }
        if (item == kDoNotCall) {
            parts_.actions.AddToDoNotCall({e.number}, u"", DoNotCallSource::kListRow);
            plan_.SetDoNotCall(index, true);
        }
        MarkRequest request = OutcomeRequest(path_, columns_.number, e, item, u"", clock_(), false);
        request.clearText = true;
        Write(index, std::move(request));
        return;
    }
    e.status = item;
    e.mark.clear();
    e.look = LookFromMenu(item);
    if (view_)
        view_->OnEntryChanged(index);
}

void TempContacts::SetTicked(size_t index, bool ticked) {
    if (index >= entries_.size())
        return;
    entries_[index].ticked = ticked;
    if (view_)
        view_->OnEntryChanged(index);
}

bool TempContacts::TickAll() {
    allTicked_ = !allTicked_;
    for (TempContact& e : entries_)
        e.ticked = allTicked_;
    if (view_)
        view_->OnTicksChanged();
    return allTicked_;
}

namespace {

// A number that can be dialled holds at least one digit (a heading's "电话" holds none).
bool HoldsDigits(const std::u16string& number) {
    return std::any_of(number.begin(), number.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string Count(size_t n) {
    return U16(std::to_string(n)) + u"个";
}

}  // namespace

bool TempContacts::AddTickedToContacts() {
    std::vector<CTvkDataContact> contacts;
    size_t ticked = 0, invalid = 0;
    for (const TempContact& e : entries_) {
        if (!e.ticked)
            continue;
        ++ticked;
        // Names and numbers come back with the characters another program escaped.
        auto unescape = [](const std::u16string& s) {
            return ReplaceAll(ReplaceAll(s, u"<*_*>", u"+"), u"<*0*>", u"&");
        };
        CTvkDataContact c;
        c.name = unescape(e.name);
        c.phone = unescape(e.number);
        if (!HoldsDigits(c.phone)) {
            ++invalid;
            continue;
        }
        c.other = e.remark;
        c.nameindex = NameIndex(c.name);
        contacts.push_back(std::move(c));
    }
    if (ticked == 0) {
        parts_.shell.ShowNotice(u"请选择要保存的联系人");
        return false;
    }
    size_t saved = 0;
    if (!contacts.empty()) {
        const std::optional<size_t> added = parts_.actions.AddContactsBatch(contacts);
        if (!added)
            return false;  // the failure was shown
        saved = *added;
    }
    const size_t known = contacts.size() - saved;
    std::u16string skipped;
    if (known + invalid > 0) {
        std::u16string why;
        if (known > 0)
            why = u"已在联系人中" + Count(known);
        if (invalid > 0)
            why += (why.empty() ? u"" : u"，") + (u"号码无效" + Count(invalid));
        skipped = u"跳过" + Count(known + invalid) + u"（" + why + u"）";
    }
    if (saved == 0) {
        parts_.shell.ShowNotice(u"没有可保存的联系人：" + skipped);
        return false;
    }
    parts_.shell.ShowNotice(u"批量添加联系人成功：保存" + Count(saved) +
                            (skipped.empty() ? u"" : u"，" + skipped));
    return true;
}

std::optional<TempContacts::Recipients> TempContacts::TickedRecipients() {
    Recipients r;
    for (const TempContact& e : entries_) {
        if (e.ticked) {
            r.names.push_back(e.name);
            r.numbers.push_back(e.number);
        }
    }
    if (r.numbers.empty()) {
        parts_.shell.ShowNotice(u"请先选择要发送的联系人");
        return std::nullopt;
    }
    return r;
}

}  // namespace tvk
