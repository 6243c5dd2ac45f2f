#pragma once
// What a window asks that only tells the user something: a notice in the message box
// "Tovrilka提醒". UI thread only.
#include <string>

namespace tvk {

class NoticeHost {
  public:
    virtual ~NoticeHost() = default;
    virtual void Notice(const std::u16string& text) = 0;
};

}  // namespace tvk
