#pragma once
// One cell a save writes into the file: a number, or a text.
#include <cstdint>
#include <string>

namespace tvk {

struct CellWrite {
    uint32_t row = 0;
    uint32_t col = 0;
    bool isText = false;
    double number = 0;
    std::string text;  // UTF-8, when isText
};

}  // namespace tvk
