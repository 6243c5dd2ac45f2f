#pragma once
// SettingsTable: the settings row of table_set (id 1; its column `remark` is kept for other
// software and not read).
#include "data/records.h"

namespace tvk {

class UserDatabase;

class SettingsTable {
  public:
    explicit SettingsTable(UserDatabase& db) : db_(db) {}

    // The first row of the table. Without a row every text is "" and every number 0.
    CTvkDataSet Read();
    // Always the row with id 1. True when the statement succeeded.
    bool Save(const CTvkDataSet& set);

  private:
    UserDatabase& db_;
};

}  // namespace tvk
