#include "app/temp_contacts.h"

#include <filesystem>
#include <system_error>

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

TempContacts::TempContacts(Parts parts) : parts_(parts), worker_(parts.loop, "call-list"), loads_(worker_) {}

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
    if (!path.empty()) {
        Load(path, {ColumnFromLetters(name), ColumnFromLetters(number), ColumnFromLetters(remark)}, true);
    }
    parts_.ini.SetValue(kSection, u"key_file", U16(path));
    parts_.ini.SetValue(kSection, u"key_name", name);
    parts_.ini.SetValue(kSection, u"key_phone", number);
    parts_.ini.SetValue(kSection, u"key_remark", remark);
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
        [this, path, columns, tellFailure](LoadResult result) {
            OnLoaded(path, columns, tellFailure, std::move(result));
        });
}

void TempContacts::OnLoaded(const std::string& path, const CallListColumns& columns, bool tellFailure,
                            LoadResult result) {
    loading_ = false;
    if (!result.ok) {
        // A file that is not there is not news (the list stays as it was); any other failure is
        // told when the user asked for the file.
        if (tellFailure && !result.error.missing)
            parts_.shell.ShowNotice(result.error.notice);
        return;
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
    if (!WriteBackStatus(path_, row, code, text,
                         [this](const std::u16string& n) { parts_.shell.ShowNotice(n); }))
        return false;
    TempContact& e = entries_[i];
    if (code != 0) {
        e.status = code;
        e.mark = text;
    }
    e.look = LookAfterWriteBack(e.look, code, text);
    if (view_)
        view_->OnEntryChanged(i);
    return true;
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

bool TempContacts::AddTickedToContacts() {
    std::vector<CTvkDataContact> contacts;
    for (const TempContact& e : entries_) {
        if (!e.ticked)
            continue;
        // Names and numbers come back with the characters another program escaped.
        auto unescape = [](const std::u16string& s) {
            return ReplaceAll(ReplaceAll(s, u"<*_*>", u"+"), u"<*0*>", u"&");
        };
        CTvkDataContact c;
        c.name = unescape(e.name);
        c.phone = unescape(e.number);
        c.other = e.remark;
        c.nameindex = NameIndex(c.name);
        contacts.push_back(std::move(c));
    }
    if (contacts.empty()) {
        parts_.shell.ShowNotice(u"请选择要保存的联系人");
        return false;
    }
    return parts_.actions.AddContactsBatch(contacts);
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
