// The dial and SMS operations every caller ends in: the buttons, the quick-call window, the
// temporary-contacts page, the local HTTP API and the management link. The checks, their order
// and their messages are fixed; each refusal shows its message and returns false.
#include <algorithm>
#include <ctime>

#include "app/hub.h"
#include "common/log.h"
#include "common/number_key.h"
#include "common/text.h"
#include "common/time_text.h"
#include "device/box_protocol.h"
#include "messages/messages_host.h"
#include "messages/note_draft.h"

namespace tvk {
namespace {

// The box gets this long after the hang-up that starts each call of a list, before its dial.
constexpr int kListDialPauseMs = 10;

// A mobile number whose prefix belongs to another area than ours: it needs the trunk "0".
bool IsNonLocalMobile(const std::u16string& number, const std::u16string& areaCode,
                      const std::u16string& ccode) {
    // This is true when the number's area code differs from ours and the number has 11 digits
    // starting with 1. Example: 13800138000 with areaCode 010 and ccode 021 gives true, and with
    // ccode 010 gives false.
    return areaCode != ccode && number.size() == 11 && number[0] == u'1';
}

std::u16string CleanNumber(const std::u16string& number) {
    // Spaces, then +86, then hyphens are removed: "+86 138-0013-8000" becomes 13800138000. A +86
    // anywhere in the number is removed, not only at the start.
    return ReplaceAll(ReplaceAll(ReplaceAll(number, u" ", u""), u"+86", u""), u"-", u"");
}

}  // namespace

// The message is kept in lastRefusal_ so a caller that got false can read why. Returning false
// lets every check end with a single return Refuse(...).
bool CMainWndUI::Refuse(const std::u16string& text) {
    lastRefusal_ = text;
    Notice(text);
    return false;
}

CallListDatabaseRef CMainWndUI::ListDatabase() {
    return {U16(folders_.userDb), session_.Scope()};
}

void CMainWndUI::AddToDoNotCall(const std::vector<std::u16string>& numbers, const std::u16string& reason,
                                DoNotCallSource source) {
    const std::time_t now = std::time(nullptr);
    // All the numbers go in one transaction. The first kFailed result stops the loop and makes the
    // transaction report failure; any other result carries on to the next number.
    const bool stored = db_.UserDb().RunInTransaction([&] {
        for (const std::u16string& n : numbers) {
            if (db_.DoNotCall().Add(n, reason, source, now) == DoNotCallTable::Added::kFailed)
                return false;
        }
        return true;
    });
    if (!stored)
        Notice(u"加入禁止呼叫名单失败，请稍后再试");
}

bool CMainWndUI::AddCallbackNote(const std::u16string& name, const std::u16string& number, std::time_t at,
                                 const std::u16string& remark) {
    NoteDraft draft;
    draft.mode = NoteMode::kNew;
    draft.name = name;
    draft.phone = number;
    // Example: remark "明早" gives 预约回拨：明早, while an empty remark gives 预约回拨 alone.
    draft.content = remark.empty() ? u"预约回拨" : u"预约回拨：" + remark;
    draft.reminder = at;
    return NoteBook().SaveNote(draft);
}

std::optional<DoNotCallEntry> CMainWndUI::DoNotCallEntryOf(const std::u16string& number) {
    return db_.DoNotCall().Find(number);
}

// Programs get no question: a listed number is refused with kDoNotCallRefusal. The log shows the
// list entry's own number, which may differ from the number asked for.
bool CMainWndUI::DialForProgram(std::u16string number, bool viaPhone, bool showWindow) {
    if (const auto entry = DoNotCallEntryOf(number)) {
        spdlog::info("Dial of {} refused: it is on the do-not-call list as {}", U8(number),
                     U8(entry->number));
        return Refuse(std::u16string(kDoNotCallRefusal));
    }
    return Dial(std::move(number), viaPhone, showWindow);
}

bool CMainWndUI::DialByHand(std::u16string number, bool viaPhone) {
    // A number dialled by hand is asked about instead of refused. The dial happens only in the
    // confirmation callback, so this call returns false even when the user confirms.
    const auto entry = DoNotCallEntryOf(number);
    if (!entry)
        return Dial(std::move(number), viaPhone, true);
    std::u16string question = u"号码 " + number + u" 在禁止呼叫名单中";
    if (!entry->reason.empty())
        question += u"（" + entry->reason + u"）";
    question += u"，仍要拨打吗？";
    // number and viaPhone are captured by value because the callback runs after this call has
    // returned.
    shell_.AskConfirmation(u"禁止呼叫", question, [this, number, viaPhone] { Dial(number, viaPhone, true); });
    return false;
}

bool CMainWndUI::Dial(std::u16string number, bool viaPhone, bool showWindow) {
    // The earlier refusal is cleared so lastRefusal_ describes only this attempt.
    lastRefusal_.clear();
    StopPlayback();
    // The log gets a cleaned copy of the number as typed. The number dialled stays uncleaned here
    // and loses only the local area code below.
    const std::u16string logNumber = CleanNumber(number);
    if (!device_.AnyBox())
        return Refuse(u"请先连接设备后再拨打电话。");
    // Dialling through the phone needs an app link or a phone link; either one is enough.
    if (viaPhone && !device_.AnyAppLink() && !device_.AnyPhoneLink())
        return Refuse(u"请手机连接到Tovrilka拨号器，再通过手机拨号。");
    if (number.size() < 3)
        return Refuse(u"您拨打的号码低于3位，请输入正确的号码。");

    // The area code and location are taken before the local area code is stripped. Example: with
    // ccode 010, 01012345678 is located as written and then dialled as 12345678.
    const std::u16string areaCode = db_.Location().AreaCode(number.substr(0, 7));
    // Located as written: a local number keeps the area code that says where it is.
    const std::u16string location = db_.Location().Describe(number);
    const std::u16string& ccode = settings_.ccode;
    if (!ccode.empty() && StartsWith(number, ccode))
        number.erase(0, ccode.size());  // a local number
    const CTvkDataContact contact = db_.Contacts().ByNumber(number);
    const std::u16string name = contact.name.empty() ? u"未知联系人" : contact.name;

    std::u16string prefix;
    // The outside-line prefix is added only to numbers longer than four characters. A number of
    // four or fewer is dialled with no prefix.
    if (number.size() > 4)
        prefix += settings_.fcode;
    // This check comes after the contact lookup and applies only to fixed-line dials; a phone dial
    // needs no ccode.
    if (!viaPhone && ccode.empty())
        return Refuse(u"请现在右上角设置区号后再拨打电话。");
    // After fcode comes the IP number when ip_switch is on, then the trunk 0. Example: fcode 9,
    // ip_no 17951 and ip_switch 1 give the prefix 9179510 before 13800138000.
    if (IsNonLocalMobile(number, areaCode, ccode)) {
        if (settings_.ip_switch > 0)
            prefix += settings_.ip_no;
        prefix += u"0";
    }

    // An empty frame means the number did not fit a dial frame, and the user is told it is too
    // long.
    const auto frame = viaPhone ? PhoneDialFrame(number, device_.AnyAppLink(), device_.AnyPhoneLink())
                                : FixedDialFrame(prefix + number, !settings_.fcode.empty());
    if (frame.empty())
        return Refuse(u"您拨打的号码过长，请输入正确的号码。");
    const BoxPtr box = device_.SendToPhoneBox(viaPhone, frame);
    // No Refuse is made here, so lastRefusal_ stays empty in this case.
    if (!box)
        return false;  // SendToPhoneBox told the user why

    // A phone dial shows no prefix in the window. A fixed-line dial shows the prefix, a space,
    // then the number.
    OpenOutgoingCall(name, logNumber, contact.head, location, viaPhone, box, showWindow,
                     viaPhone ? u"" : prefix, number);
    return true;
}

bool CMainWndUI::DialFromList(const std::u16string& name, std::u16string number, bool viaPhone) {
    lastRefusal_.clear();
    StopPlayback();
    // Unlike Dial, the number is cleaned before every check and lookup. The contact is not looked
    // up either: the list's name is used, or 未知联系人 when it is empty.
    number = CleanNumber(number);
    const std::u16string logNumber = number;
    if (!device_.AnyBox())
        return Refuse(u"请先连接设备后再拨打电话");
    if (viaPhone && !device_.AnyAppLink() && !device_.AnyPhoneLink())
        return Refuse(u"请手机连接到Tovrilka拨号器，再通过手机拨号");
    if (number.size() < 3)
        return Refuse(u"您拨打的号码低于3位，请输入正确的号码");

    const std::u16string areaCode = db_.Location().AreaCode(number.substr(0, 7));
    const std::u16string location = db_.Location().Describe(number);
    const std::u16string& ccode = settings_.ccode;
    if (!ccode.empty() && StartsWith(number, ccode))
        number.erase(0, ccode.size());

    std::u16string prefix;
    if (number.size() > 4)
        prefix += settings_.fcode;
    // Here the IP number is added to every number whenever ip_switch is on, not only to non-local
    // mobiles as in Dial. The trunk 0 still follows it only for those.
    if (settings_.ip_switch > 0)
        prefix += settings_.ip_no;
    if (!viaPhone && ccode.empty())
        return Refuse(u"请先在右上角设置区号后再拨打电话");
    if (IsNonLocalMobile(number, areaCode, ccode))
        prefix += u"0";

    const auto frame = viaPhone ? PhoneDialFrame(number, device_.AnyAppLink(), device_.AnyPhoneLink())
                                : FixedDialFrame(prefix + number, !settings_.fcode.empty());
    if (frame.empty())
        return Refuse(u"您拨打的号码过长，请输入正确的号码");
    // A list is worked through call after call: the previous call is hung up first, and the
    // box gets 10 ms before the next dial, on either line.
    device_.SendCommand(18);
    const BoxPtr box = device_.SendToPhoneBox(viaPhone, frame, kListDialPauseMs);
    if (!box)
        return false;

    OpenOutgoingCall(name.empty() ? u"未知联系人" : name, logNumber, u"", location, viaPhone, box, true,
                     viaPhone ? u"" : prefix, number);
    return true;
}

void CMainWndUI::OpenOutgoingCall(const std::u16string& name, const std::u16string& logNumber,
                                  const std::u16string& head, const std::u16string& location, bool viaPhone,
                                  const BoxPtr& box, bool showWindow, const std::u16string& prefix,
                                  const std::u16string& dialled) {
    // LogCall writes the row together with the call.dialing event. The id it returns goes to
    // StartCall as the call's logId.
    CTvkDataCallLog row;
    row.name = name;
    row.phone = logNumber;
    row.head = head;
    row.logtime = FormatLogTime(std::time(nullptr));
    row.type = viaPhone ? kCallPhoneOut : kCallFixedOut;
    row.guisudi = location;
    Json::Value dialing;
    dialing["number"] = U8(logNumber);
    dialing["name"] = U8(name);
    dialing["location"] = U8(location);
    dialing["line"] = LineName(viaPhone);
    dialing["direction"] = "out";
    const std::string callId = NewCallId();
    const int logId = LogCall(row, CallEvent{"call.dialing", callId, dialing, std::time(nullptr)});

    // The window keeps the call-log copy of the number (its notes and recordings go by it) and
    // shows the line as the box dials it.
    const std::u16string line = prefix.empty() ? dialled : prefix + u" " + dialled;
    auto window = std::make_unique<CCallOutUI>(PartsForCalls(), logNumber, name, location, line, head);
    window->SetCallId(callId);
    window->StartTimer();
    StartCall(std::move(window), box, viaPhone, showWindow, logId);
}

bool CMainWndUI::SendSms(std::vector<std::u16string> names, std::vector<std::u16string> numbers,
                         const std::u16string& text) {
    lastRefusal_.clear();
    if (!device_.AnyBox())
        return Refuse(u"请先连接设备后再发送短信");
    // SMS needs the app link in particular; a phone link alone is refused.
    if (!device_.AnyAppLink())
        return Refuse(u"请开启手机版Tovrilka拨号器，再发送短信");
    // One timestamp is used for every message of the batch.
    const std::u16string now = FormatLogTime(std::time(nullptr));
    // Each number goes to the phone with code 1, and the text follows once, with code 0, after all
    // the numbers. Each row is saved with kSmsDone and its event emitted without waiting for any
    // reply from the phone.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const std::u16string& number = numbers[i];
        device_.SendSmsToPhone(1, number);
        const CTvkDataContact contact = db_.Contacts().ByNumber(number);
        CTvkDataSMS sms;
        // The contact's name comes first. Otherwise the caller's name at the same index is used,
        // or empty when names is shorter than numbers.
        sms.name = !contact.name.empty() ? contact.name : (i < names.size() ? names[i] : u"");
        sms.head = contact.head;
        sms.phone = number;
        sms.smstime = now;
        sms.content = text;
        sms.guisudi = db_.Location().Describe(number);
        sms.status = kSmsDone;
        db_.Sms().Save(sms);
        Json::Value sent;
        sent["number"] = U8(number);
        sent["name"] = U8(sms.name);
        sent["text"] = U8(text);
        Emit("sms.sent", {}, sent);
    }
    device_.SendSmsToPhone(0, text);
    shell_.ReloadPage(Page::kSms);
    names.clear();
    numbers.clear();
    return true;
}

}  // namespace tvk
