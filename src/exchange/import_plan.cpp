/*
 * Classifies every number of a file's people against the contact book and counts the outcomes.
 * PlanImport indexes the book by NumberKey and emits one PlannedContact per number. Count, ToAdd
 * and ToUpdate only read the finished items. BookNumber separately gives the form in which a
 * number is stored.
 */
#include "exchange/import_plan.h"

#include <unordered_map>
#include <unordered_set>

#include "common/number_key.h"

namespace tvk {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kNew:
            return "new";
        case Verdict::kSameContact:
            return "same_contact";
        case Verdict::kSameNumberOtherName:
            return "same_number_other_name";
        case Verdict::kInvalidNumber:
            return "invalid_number";
        case Verdict::kNoNumber:
            return "no_number";
        case Verdict::kRepeatedInFile:
            return "repeated_in_file";
    }
    return "";
}

const char* ChoiceName(SameNumberChoice choice) {
    switch (choice) {
        case SameNumberChoice::kSkip:
            return "skip";
        case SameNumberChoice::kAdd:
            return "add";
        case SameNumberChoice::kUpdate:
            return "update";
    }
    return "";
}

std::u16string BookNumber(std::u16string_view written) {
    std::u16string key = NumberKey(written);
    // Empty, international, Chinese mobile and undialable keys are returned unchanged; only the
    // rest may be a fixed line without its trunk 0.
    if (key.empty() || key[0] == u'+' || IsChineseMobileKey(key) || !IsDialableKey(key))
        return key;
    // A national significant number of a fixed line: a two- or three-digit area code and a
    // seven- or eight-digit number.
    const bool twoDigitCode = key[0] == u'2' || key.compare(0, 2, u"10") == 0;
    // Key "1065529988" (code 10, 10 digits) becomes "01065529988"; "7551234567" (three-digit code,
    // 10 digits) becomes "07551234567"; "12345678" is too short and stays as it is.
    const bool fixedLine = key[0] != u'0' && (key[0] != u'1' || twoDigitCode) &&
                           (twoDigitCode ? key.size() == 10 : key.size() == 10 || key.size() == 11);
    return fixedLine ? u"0" + key : key;
}

size_t ImportPlan::Count(Verdict verdict) const {
    size_t n = 0;
    for (const PlannedContact& item : items)
        n += item.verdict == verdict ? 1 : 0;
    return n;
}

// Same-number-other-name items are added only under kAdd; same-contact, invalid, no-number and
// repeated items are never added.
size_t ImportPlan::ToAdd(SameNumberChoice choice) const {
    return Count(Verdict::kNew) +
           (choice == SameNumberChoice::kAdd ? Count(Verdict::kSameNumberOtherName) : 0);
}

size_t ImportPlan::ToUpdate(SameNumberChoice choice) const {
    return choice == SameNumberChoice::kUpdate ? Count(Verdict::kSameNumberOtherName) : 0;
}

ImportPlan PlanImport(const std::vector<ExchangeContact>& people, const std::vector<BookEntry>& book) {
    // A key may map to several entries when the book holds one number under different names. These
    // pointers into `book` live only for this call, and items keep copies.
    std::unordered_map<std::u16string, std::vector<const BookEntry*>> byKey;
    byKey.reserve(book.size());
    for (const BookEntry& entry : book)
        byKey[NumberKey(entry.phone)].push_back(&entry);
    // Holds the keys already planned as new, so a later copy in the file becomes kRepeatedInFile.
    // Book numbers and undialable ones never enter it, so a book number repeated in the file gets
    // the book verdict each time.
    std::unordered_set<std::u16string> planned;

    ImportPlan plan;
    // Counts persons, not items: a person yields one item per number, or a single item when it has
    // none.
    plan.people = people.size();
    for (const ExchangeContact& person : people) {
        if (person.phones.empty()) {
            plan.items.push_back({person, person.name, u"", Verdict::kNoNumber, {}});
            continue;
        }
        for (const std::u16string& phone : person.phones) {
            PlannedContact item{person, person.name, phone, Verdict::kNew, {}};
            if (item.name.empty())
                item.name = !person.company.empty() ? person.company : phone;
            const std::u16string key = NumberKey(phone);
            if (!IsDialableKey(key)) {
                item.verdict = Verdict::kInvalidNumber;
            } else if (const auto it = byKey.find(key); it != byKey.end()) {
                item.verdict = Verdict::kSameNumberOtherName;
                // Starts from the first entry with the key; any entry whose name equals the stored
                // name exactly, case included, makes the item kSameContact.
                item.inBook = *it->second.front();
                for (const BookEntry* entry : it->second) {
                    if (entry->name == item.name) {
                        item.verdict = Verdict::kSameContact;
                        item.inBook = *entry;
                        break;
                    }
                }
            } else if (!planned.insert(key).second) {
                item.verdict = Verdict::kRepeatedInFile;
            }
            plan.items.push_back(std::move(item));
        }
    }
    return plan;
}

}  // namespace tvk
