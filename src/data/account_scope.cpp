/*
 * Turns a RowScope into SQL text for statements, and into a test applied to rows already read.
 */
#include "data/account_scope.h"

namespace tvk {
namespace {

// The rule's condition alone ("user=:account"; empty for every account's rows).
std::string_view ScopeCondition(RowScope rule) {
    switch (rule) {
        case RowScope::kAccountOnly:
            return "user=:account";
        case RowScope::kEveryAccount:
            break;
    }
    return {};
}

}  // namespace

// kAccountOnly with "id=:id" gives "where user=:account and id=:id"; kEveryAccount with "id=:id"
// gives "where id=:id"; kEveryAccount with nothing gives "".
std::string Where(RowScope rule, std::string_view condition) {
    const std::string_view owner = ScopeCondition(rule);
    if (owner.empty() && condition.empty())
        return {};
    std::string where = "where ";
    where += owner;
    if (!owner.empty() && !condition.empty())
        where += " and ";
    where += condition;
    return where;
}

// For kAccountOnly the owner must equal the account exactly, so an empty account matches only
// empty owners.
bool InScope(RowScope rule, std::u16string_view user, std::u16string_view account) {
    switch (rule) {
        case RowScope::kAccountOnly:
            return user == account;
        case RowScope::kEveryAccount:
            break;
    }
    return true;
}

}  // namespace tvk
