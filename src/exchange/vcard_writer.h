#pragma once
// Writes vCard 3.0 in UTF-8, the version phones read best: N and FN, one TEL per number, EMAIL,
// ORG, ADR, NOTE and the picture inline (PHOTO;ENCODING=b). Lines are folded at 75 bytes without
// splitting a character; CRLF line ends.
#include <string>
#include <vector>

#include "exchange/exchange_contact.h"

namespace tvk {

std::string WriteVCards(const std::vector<ExchangeContact>& contacts);

}  // namespace tvk
