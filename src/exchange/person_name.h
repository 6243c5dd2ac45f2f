#pragma once
// The name a contact shows, from the parts files give (vCard's N, a spreadsheet's family, middle
// and given name columns).
#include <string>

namespace tvk {

// Chinese names are written family name first without blanks (张 + 三 → 张三); others given name
// first with blanks between the parts (Tom + Lee → Tom Lee). Empty parts are left out.
std::u16string JoinName(const std::u16string& family, const std::u16string& middle,
                        const std::u16string& given);

}  // namespace tvk
