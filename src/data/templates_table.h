#pragma once
// TemplatesTable: the statements on table_template, the SMS templates. Templates have no owner:
// every account sees them all.
#include <vector>

#include "data/records.h"

namespace tvk {

class UserDatabase;

class TemplatesTable {
  public:
    explicit TemplatesTable(UserDatabase& db) : db_(db) {}

    // Newest first.
    std::vector<CTvkDataTempSMS> List();
    // id -1 inserts, any other id rewrites title and content. True when the statement succeeded.
    bool Save(const CTvkDataTempSMS& temp);
    bool Delete(int id);

  private:
    UserDatabase& db_;
};

}  // namespace tvk
