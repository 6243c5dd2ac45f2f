#pragma once
// One person as contact files carry them: vCards and spreadsheets hold several numbers per
// person, the contact book one number per contact.
#include <string>
#include <vector>

namespace tvk {

struct ExchangeContact {
    std::u16string name;
    std::vector<std::u16string> phones;  // as written in the file
    std::u16string email, company, address, note;
    std::string photo;      // the picture's bytes, when the file carries one
    std::string photoType;  // "JPEG", "PNG", "GIF"; empty when unknown
    int source = 0;         // the card (1-based) or the row (1-based, the header is row 1)

    bool operator==(const ExchangeContact&) const = default;
};

}  // namespace tvk
