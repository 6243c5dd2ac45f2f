#pragma once
// The rules of the contact list that need no database and no screen: the order of the book,
// its letter headers, how a header and a row show odd names, and the search key match that the
// contact picker applies to a list it was given.
//
//   张三 (ZS), 曾经 (CJ), Tom (TOM) and a nameless contact ("") are listed
//   [""] nameless, [C] 曾经, [T] Tom, [Z] 张三 — each group under a header of its own.
#include <string>
#include <vector>

#include "data/records.h"

namespace tvk {

// Sorts by `nameindex`, comparing the whole strings code unit by code unit (a prefix comes
// before the longer string). Contacts with equal indexes keep the order they came in.
void SortContactBook(std::vector<CTvkDataContact>& contacts);

// One element of the list: a letter header (contact < 0) or the row of contacts[contact].
struct ContactListElement {
    int contact = -1;
    char16_t letter = 0;  // the index letter: the first code unit of `nameindex`, 0 when empty
    bool IsHeader() const { return contact < 0; }
};

// The list made from a sorted book: walking the contacts in order, a letter that has no
// element yet gets its header first, then every contact its row.
std::vector<ContactListElement> ContactListElements(const std::vector<CTvkDataContact>& sorted);

// The text of a letter header: "" for the nameless group (letter 0), the letter itself when it
// shows on its own, "#" for a blank, a control character or half of a surrogate pair (a name
// that begins with a character outside the Basic Multilingual Plane).
std::u16string HeaderLabel(char16_t letter);

// A text for a one-line row: control characters (line breaks, tabs...) become blanks, so a
// name cannot break the row apart. The stored text is not changed.
std::u16string OneLine(const std::u16string& text);

// True when `key` occurs in the name, the number or the name index, ignoring the case of ASCII
// letters only (as the book's search does: "zs" finds the index ZS). An empty key matches all.
bool ContactMatches(const CTvkDataContact& contact, const std::u16string& key);

// The questions of the delete confirmation "删除联系人".
std::u16string DeleteContactQuestion(const std::u16string& name);
inline constexpr const char16_t* kClearContactsQuestion = u"您确定清空本地联系人吗？";

}  // namespace tvk
