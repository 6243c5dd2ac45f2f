#pragma once
// Features whose windows are not built yet say so when asked for, instead of doing nothing.
#include <string>

namespace tvk {

inline std::u16string NotAvailable(const std::u16string& feature) {
    return feature + u"功能暂未开放，敬请期待。";
}

}  // namespace tvk
