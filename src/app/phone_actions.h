#pragma once
// Dialling and sending SMS by the hub's rules (hub_dial_flow.cpp), as the parts that offer them ask
// for them: the contacts page's row buttons, the SMS dialogs, the local HTTP API and the
// management link. The hub implements it; its parts never see the rest of the hub.
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

// What another program is answered when it asks to dial a number on the do-not-call list.
inline constexpr std::u16string_view kDoNotCallRefusal = u"拨号失败，该号码在禁止呼叫名单中。";

class PhoneActions {
  public:
    virtual ~PhoneActions() = default;

    // UI thread. Each refusal shows its message and returns false. `showWindow` false: the call
    // window stays hidden (the management system's calls).
    virtual bool Dial(std::u16string number, bool viaPhone, bool showWindow) = 0;
    // A dial another program asks for (the local API, the management link): a number on the
    // do-not-call list is refused (kDoNotCallRefusal, nothing dialled); any other goes to Dial.
    virtual bool DialForProgram(std::u16string number, bool viaPhone, bool showWindow) = 0;
    // A dial the user started by hand (dial box, call log, contacts): a number on the do-not-call
    // list asks first ("仍要拨打吗？") and dials only when the user agrees; false meanwhile.
    virtual bool DialByHand(std::u16string number, bool viaPhone) = 0;
    virtual bool SendSms(std::vector<std::u16string> names, std::vector<std::u16string> numbers,
                         const std::u16string& text) = 0;
    // The message of the last refusal, for callers that answer other programs.
    virtual const std::u16string& LastRefusal() const = 0;
    // Any thread: some box has a phone with the app linked, through which SMS go.
    virtual bool AnyAppLink() const = 0;
};

}  // namespace tvk
