#pragma once
// ContactNames: rows of the call log (or SMS) show the name and picture of the account's contact
// with their number, so a saved or renamed contact shows at once; other rows keep their own. Read
// from whichever connection the caller reads the rows on (the hub's, or a reader's own).
#include <string>
#include <unordered_map>
#include <vector>

#include "data/contacts_table.h"

namespace tvk {

class ContactNames {
  public:
    // The named contacts of the connection's account, by number (the first contact of a number).
    explicit ContactNames(ContactsTable& contacts) {
        for (CTvkDataContact& c : contacts.NamedOfAccount())
            names_.try_emplace(std::move(c.phone), NameAndHead{std::move(c.name), std::move(c.head)});
    }

    template <class Row>
    void PutOn(std::vector<Row>& rows) const {
        for (Row& row : rows) {
            if (auto it = names_.find(row.phone); it != names_.end()) {
                row.name = it->second.name;
                row.head = it->second.head;
            }
        }
    }

  private:
    struct NameAndHead {
        std::u16string name, head;
    };
    std::unordered_map<std::u16string, NameAndHead> names_;
};

}  // namespace tvk
