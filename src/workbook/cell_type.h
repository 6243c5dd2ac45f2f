#pragma once
// What a cell holds, as the call list reads it. Booleans and error values are kOther; a formula
// counts as the kind of value it last calculated; a date is the number Excel stores for it.
#include <cstdint>

namespace tvk {

enum class CellType : uint8_t { kEmpty = 0, kNumber = 1, kString = 2, kOther = 3 };

}  // namespace tvk
