/*
 * Orders the contact book by name index and lays it out as letter headers and rows. The sort moves
 * light keys rather than records. The layout relies on the book already being sorted, so that each
 * letter's rows directly follow its single header. The display helpers replace characters that a
 * row or header cannot show, and the search test folds case for ASCII letters only.
 */
#include "app/contact_book.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace tvk {
namespace {

char16_t AsciiLower(char16_t c) {
    // Only A–Z are folded, so full-width and other non-ASCII letters must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool ContainsIgnoringAsciiCase(const std::u16string& text, const std::u16string& key) {
    return std::search(text.begin(), text.end(), key.begin(), key.end(),
                       [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); }) != text.end();
}

bool IsControl(char16_t c) {
    // C0 controls, DEL and the C1 range, plus the Unicode line and paragraph separators U+2028 and
    // U+2029.
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

}  // namespace

void SortContactBook(std::vector<CTvkDataContact>& contacts) {
    // Sorted as keys, then each record moves once. A key holds the first four code units of the
    // index (0 after its end) and decides most comparisons without leaving the key array; equal
    // keys compare the whole indexes. std::u16string compares char16_t by char16_t: exactly the
    // code-unit order of the list.
    struct Key {
        uint64_t head;
        uint32_t at;
    };
    std::vector<Key> keys(contacts.size());
    for (size_t i = 0; i < contacts.size(); ++i) {
        const std::u16string& index = contacts[i].nameindex;
        uint64_t head = 0;
        // The first unit ends up in the top 16 bits, so comparing heads as numbers compares the
        // first four units in order: "ZS" gives 0x005A005300000000.
        for (size_t unit = 0; unit < 4; ++unit)
            head = (head << 16) | (unit < index.size() ? index[unit] : 0u);
        keys[i] = Key{head, static_cast<uint32_t>(i)};
    }
    std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head != b.head)
            return a.head < b.head;
        return contacts[a.at].nameindex < contacts[b.at].nameindex;
    });
    std::vector<CTvkDataContact> sorted;
    sorted.reserve(contacts.size());
    // Each record is moved out exactly once; the moved-from originals are discarded by the
    // assignment below.
    for (const Key& k : keys)
        sorted.push_back(std::move(contacts[k.at]));
    contacts = std::move(sorted);
}

std::vector<ContactListElement> ContactListElements(const std::vector<CTvkDataContact>& sorted) {
    std::vector<ContactListElement> out;
    out.reserve(sorted.size() + 64);
    std::set<char16_t> lettersMade;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const char16_t letter = sorted[i].nameindex.empty() ? char16_t{0} : sorted[i].nameindex[0];
        // The set allows one header per letter, placed just before that letter's first row. For
        // the indexes "", "CJ" and "TOM" the list is header 0, row 0, header C, row 1, header T,
        // row 2.
        if (lettersMade.insert(letter).second)
            out.push_back(ContactListElement{-1, letter});
        out.push_back(ContactListElement{static_cast<int>(i), letter});
    }
    return out;
}

std::u16string HeaderLabel(char16_t letter) {
    if (letter == 0)
        return u"";
    // U+3000 counts as a blank alongside the ASCII space.
    if (IsControl(letter) || IsSurrogate(letter) || letter == u' ' || letter == 0x3000)
        return u"#";
    return std::u16string(1, letter);
}

std::u16string OneLine(const std::u16string& text) {
    std::u16string out = text;
    std::replace_if(out.begin(), out.end(), IsControl, u' ');
    return out;
}

bool ContactMatches(const CTvkDataContact& contact, const std::u16string& key) {
    return key.empty() || ContainsIgnoringAsciiCase(contact.name, key) ||
           ContainsIgnoringAsciiCase(contact.phone, key) || ContainsIgnoringAsciiCase(contact.nameindex, key);
}

std::u16string DeleteContactQuestion(const std::u16string& name) {
    return u"您确定删除联系人《" + name + u"》吗？";
}

}  // namespace tvk
