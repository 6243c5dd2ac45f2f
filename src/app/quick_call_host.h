#pragma once
// What screen-word capture and the quick-call window "快捷拨号" ask of the hub. UI thread only.
#include <optional>
#include <string>

namespace tvk {

class QuickCallHost {
  public:
    virtual ~QuickCallHost() = default;

    // A change of the clipboard: the number to offer a quick call for, when capture is on and
    // the text is a telephone number.
    virtual std::optional<std::u16string> OnClipboardText(const std::u16string& text) = 0;
    // "ButtonTel" / "ButtonMobile": dials the number; the call window shows.
    virtual void Dial(const std::u16string& number, bool viaPhone) = 0;
};

}  // namespace tvk
