#pragma once
// What an import would do, decided before anything is written (the dry-run report), from the
// people of a file and the contact book. The book holds one number per contact, so a person
// with three numbers is three contacts of one name. Numbers are compared by NumberKey (blanks,
// dashes, brackets, +86/0086, trunk 0 do not count).
//  - new: its number is not in the book (nor earlier in the file): added;
//  - same contact: the book has this number under this name: skipped;
//  - same number, other name: the book has the number under another name: the user chooses to
//    skip it, add it beside the other, or update the book's contact to the file's;
//  - invalid number: not 3 to 20 digits after an optional "+": skipped;
//  - no number: the person has none. The book is a book of numbers (its window refuses a contact
//    without one), so they are skipped and listed, not dropped silently;
//  - repeated in file: the number came earlier in the file: the first one counts.
// A person with a number and no name is named by its company, else by the number itself, so
// that rows of numbers only are kept.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchange_contact.h"

namespace tvk {

struct BookEntry {
    int id = 0;
    std::u16string name;
    std::u16string phone;
};

enum class Verdict { kNew, kSameContact, kSameNumberOtherName, kInvalidNumber, kNoNumber, kRepeatedInFile };
enum class SameNumberChoice { kSkip, kAdd, kUpdate };

const char* VerdictName(Verdict verdict);
const char* ChoiceName(SameNumberChoice choice);

struct PlannedContact {
    ExchangeContact person;  // the whole person of the file (all numbers, picture, fields)
    std::u16string name;     // as it will be stored (with the fall-backs above)
    std::u16string phone;    // the one number of this contact, as written in the file
    Verdict verdict = Verdict::kNew;
    BookEntry inBook;  // same contact / same number: the book's contact
};

struct ImportPlan {
    std::vector<PlannedContact> items;
    size_t people = 0;

    size_t Count(Verdict verdict) const;
    // With the user's choice for same-number-other-name: how many are added and updated.
    size_t ToAdd(SameNumberChoice choice) const;
    size_t ToUpdate(SameNumberChoice choice) const;
};

// The form a number is kept in the book: its key (NumberKey), with the trunk 0 back before a
// Chinese fixed-line number ("+86 10 6552 9988" is kept as "01065529988", the form the box
// reports an incoming call in); mobile, local, service and foreign numbers as their key.
std::u16string BookNumber(std::u16string_view written);

ImportPlan PlanImport(const std::vector<ExchangeContact>& people, const std::vector<BookEntry>& book);

}  // namespace tvk
