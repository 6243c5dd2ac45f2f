#pragma once
// Dialling and sending SMS by the hub's rules (hub_dial_flow.cpp), as the parts that offer them ask
// for them: the contacts page's row buttons, the SMS dialogs, the local HTTP API and the
// management link. The hub implements it; its parts never see the rest of the hub.
#include <string>
#include <vector>

namespace tvk {

class PhoneActions {
  public:
    virtual ~PhoneActions() = default;

    // UI thread. Each refusal shows its message and returns false. `showWindow` false: the call
    // window stays hidden (the management system's calls).
    virtual bool Dial(std::u16string number, bool viaPhone, bool showWindow) = 0;
    virtual bool SendSms(std::vector<std::u16string> names, std::vector<std::u16string> numbers,
                         const std::u16string& text) = 0;
    // The message of the last refusal, for callers that answer other programs.
    virtual const std::u16string& LastRefusal() const = 0;
    // Any thread: some box has a phone with the app linked, through which SMS go.
    virtual bool AnyAppLink() const = 0;
};

}  // namespace tvk
