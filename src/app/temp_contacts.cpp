#include "app/temp_contacts.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/event_sink.h"
#include "common/log.h"
#include "common/text.h"
#include "name_index/name_index.h"

namespace tvk {
namespace {

constexpr std::u16string_view kSection = u"selection_tempcontacts";

}  // namespace

struct TempContacts::LoadResult {
    std::vector<TempContact> entries;
    bool ok = false;
    CallListError error;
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
    // The read owns its path and columns: it may outlive this object (see Worker).
    loads_.Ask<LoadResult>(
        [path, columns](const JobContext&) {
            LoadResult result;
            auto read = ReadCallList(path, columns, &result.error);
            result.ok = read.ok();
            if (read)
                result.entries = std::move(*read);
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
    // The list and the file it is written back into change together; an empty sheet empties
    // the list, so that no entry of an earlier file is ever marked in this one.
    path_ = path;
    columns_ = columns;
    // A hundred thousand entries take a while to free: the worker frees the old list.
    worker_.Run([old = std::make_shared<std::vector<TempContact>>(std::exchange(
                     entries_, std::move(result.entries)))](const JobContext&) { old->clear(); });
    allTicked_ = false;
    if (view_)
        view_->OnListLoaded();
}

bool TempContacts::Dial(size_t index, bool viaPhone) {
    if (index >= entries_.size())
        return false;
    const TempContact entry = entries_[index];
    if (!parts_.actions.DialFromList(entry.name, entry.number, viaPhone))
        return false;
    MarkCalled(entry.row, 1, u"");
    return true;
}

bool TempContacts::MarkCalled(int row, int code, const std::u16string& text) {
    size_t i = 0;
    while (i < entries_.size() && entries_[i].row != row)
        ++i;
    if (i == entries_.size())
        return false;
    TempContact& e = entries_[i];
    MarkRequest request{.path = path_,
                        .row = row,
                        .numberColumn = columns_.number,
                        .number = e.number,
                        .code = code,
                        .text = text,
                        .beforeSave = {}};
    ++e.marking;
    if (view_)
        view_->OnEntryChanged(i);
    // The job owns its request: it may outlive this object (see Worker).
    marks_.Run<MarkOutcome>([request](const JobContext&) { return WriteBackStatus(request); },
                            [this, request](MarkOutcome outcome) { OnMarked(request, outcome); });
    return true;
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
        parts_.events.Emit("calllist.marked", {}, marked);
    }
    if (outcome.result == MarkOutcome::kDone && e) {
        if (request.code != 0) {
            e->status = request.code;
            e->mark = request.text;
        }
        e->look = LookAfterWriteBack(e->look, request.code, request.text);
    }
    if (e && view_)
        view_->OnEntryChanged(i);
}

void TempContacts::ChooseStatus(size_t index, int item) {
    if (index >= entries_.size() || item < 1 || item > 4)
        return;
    TempContact& e = entries_[index];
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
