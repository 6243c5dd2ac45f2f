// The main window's frame, answered by the hub: notices, the boxes, the end of the program, the
// lock screen, the maker's pages and the installed files, screen-word capture and dialling, the
// firmware upgrade and the number-location lookup.
#include "app/hub.h"
#include "app/hub_hosts.h"

namespace tvk {

// ---- DesktopHost ---------------------------------------------------------------------------------

void HubDesktopHost::Notice(const std::u16string& text) {
    hub_.Notice(text);
}

// A rescan is handed to the hub's device part. Nothing about the boxes is kept here.
void HubDesktopHost::RescanBoxes() {
    hub_.Device().Rescan();
}

void HubDesktopHost::Quit() {
    hub_.Quit();
}

// The key is read from the [web] section of the hub's settings file. Whatever GetValue gives for a
// missing key is returned unchanged.
std::u16string HubDesktopHost::WebPageAddress(const std::u16string& key) const {
    return hub_.Ini().GetValue(u"web", key);
}

std::string HubDesktopHost::UserGuidePath() const {
    return hub_.Folders().userGuide;
}

std::string HubDesktopHost::DocumentsFolder() const {
    // The call is qualified with tvk:: so it reaches the free function of that name. An
    // unqualified call would name this member and call itself.
    return tvk::DocumentsFolder(hub_.Folders());
}

// ---- LockHost ------------------------------------------------------------------------------------

bool HubLockHost::Lock() {
    return hub_.Lock();
}

bool HubLockHost::Unlock(const std::u16string& chosen, const std::u16string& password, bool remember,
                         bool remembered) {
    // The chosen account, the password and both remember flags pass to the hub unchanged, and its
    // answer is returned as is.
    return hub_.Unlock(chosen, password, remember, remembered);
}

void HubLockHost::ForgotPassword(const std::u16string& chosen) {
    hub_.ForgotPassword(chosen);
}

// ---- QuickCallHost -------------------------------------------------------------------------------

std::optional<std::u16string> HubQuickCallHost::OnClipboardText(const std::u16string& text) {
    return hub_.OnClipboardText(text);
}

void HubQuickCallHost::Dial(const std::u16string& number, bool viaPhone) {
    // The quick-call window dials through DialByHand. A number on the do-not-call list is
    // therefore asked about rather than refused outright.
    hub_.DialByHand(number, viaPhone);
}

// ---- FirmwareHost --------------------------------------------------------------------------------

std::u16string HubFirmwareHost::FirmwareVersion() const {
    return hub_.Device().FirmwareVersion();
}

void HubFirmwareHost::BeginUpgrade(const std::string& path) {
    hub_.Device().BeginUpgrade(path);
}

// ---- NumberLocationHost --------------------------------------------------------------------------

std::u16string HubNumberLocationHost::DescribeNumber(const std::u16string& typed) {
    // The typed text is normalised first. If nothing is left, for example from blank input, the
    // prompt is returned and no lookup is made.
    const std::u16string number = NormalisePhone(typed);
    if (number.empty())
        return u"请输入号码";
    std::u16string shown = u"归属地：" + hub_.Db().Location().Describe(number);
    // The area code is looked up by the first seven characters; substr takes the whole number when
    // it is shorter. Example: 13800138000 is looked up as 1380013. When that finds nothing, the
    // fixed-line lookup gets the whole number.
    std::u16string area = hub_.Db().Location().AreaCode(number.substr(0, 7));
    if (area.empty())
        area = hub_.Db().Location().FixedLineAreaCode(number);
    // The area line is added only when one of the two lookups returned a code.
    if (!area.empty())
        shown += u"\n区号：" + area;
    return shown;
}

}  // namespace tvk
