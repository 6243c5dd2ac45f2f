#pragma once
// Reads vCards 2.1 (Android's export: CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE with soft line
// breaks, bare parameters such as TEL;CELL), 3.0 and 4.0 (folded lines, escapes, tel: URIs,
// data: URIs): the name (FN, else N), every TEL, the first EMAIL, ORG, ADR and NOTE, and PHOTO
// when it is carried inline.
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_contact.h"

namespace tvk {

struct VCardRead {
    std::vector<ExchangeContact> contacts;  // in file order; `source` is the card's number
    int cards = 0;                          // BEGIN:VCARD ... END:VCARD blocks read
    std::vector<std::string> problems;      // what was skipped and why
};

// Whether the bytes look like vCards (a BEGIN:VCARD near the start).
bool LooksLikeVCard(std::string_view bytes);

VCardRead ReadVCards(std::string_view bytes);

}  // namespace tvk
