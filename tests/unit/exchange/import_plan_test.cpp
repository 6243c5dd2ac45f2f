/*
 * Checks that PlanImport judges each phone number of imported contacts against an address book,
 * and that BookNumber rewrites written numbers into the form the book stores. PlanImport yields
 * one item per number, plus one for a contact without any, in file order, each keeping the matched
 * book entry where there is one. ToAdd and ToUpdate count what a chosen way of handling numbers
 * that belong to another name would add or update.
 */
#include "exchange/import_plan.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tvk {
namespace {

TEST(ImportPlan, EachNumberGetsItsVerdict) {
    const std::vector<BookEntry> book{{1, u"张三", u"13800138000"}, {2, u"李四", u"01065529988"}};
    std::vector<ExchangeContact> people(6);
    people[0].name = u"张三";
    // The first number matches book entry 1 once +86 and the dashes are dropped; the second is not
    // in the book.
    people[0].phones = {u"+86 138-0013-8000", u"139 1234 5678"};  // same contact; new
    people[1].name = u"老李";
    people[1].phones = {u"(010) 6552 9988"};  // same number, other name
    people[2].name = u"坏号码";
    people[2].phones = {u"abc", u"12"};   // invalid, invalid
    people[3].name = u"没号码";           // no number
    // This contact has no name, so its item is named by the number, which repeats the second
    // number of the first contact.
    people[4].phones = {u"13912345678"};  // repeated in the file
    people[5].company = u"某公司";
    // With no name, the company names the contact.
    people[5].phones = {u"0755 1234 5678"};  // new, named by the company
    const ImportPlan plan = PlanImport(people, book);
    EXPECT_EQ(plan.people, 6u);
    std::vector<std::pair<Verdict, std::string>> got;
    for (const auto& item : plan.items)
        got.emplace_back(item.verdict, U8(item.name));
    const std::vector<std::pair<Verdict, std::string>> expected{
        {Verdict::kSameContact, "张三"},           {Verdict::kNew, "张三"},
        {Verdict::kSameNumberOtherName, "老李"},   {Verdict::kInvalidNumber, "坏号码"},
        {Verdict::kInvalidNumber, "坏号码"},       {Verdict::kNoNumber, "没号码"},
        {Verdict::kRepeatedInFile, "13912345678"}, {Verdict::kNew, "某公司"}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(plan.items[2].inBook.id, 2);
    EXPECT_EQ(U8(plan.items[2].inBook.name), "李四");
    EXPECT_EQ(plan.items[0].inBook.id, 1);
    // Skipping counts only the two new items; adding also counts the same-number item, giving 3,
    // while only updating touches that book entry.
    EXPECT_EQ(plan.ToAdd(SameNumberChoice::kSkip), 2u);
    EXPECT_EQ(plan.ToAdd(SameNumberChoice::kAdd), 3u);
    EXPECT_EQ(plan.ToUpdate(SameNumberChoice::kUpdate), 1u);
    EXPECT_EQ(plan.ToUpdate(SameNumberChoice::kAdd), 0u);
}

// A leading +86, 0086 or extra 0 before a mobile number is dropped, a landline keeps its trunk 0,
// foreign numbers keep their +, and full-width digits become ASCII.
TEST(ImportPlan, NumbersAreKeptInTheFormTheBoxReportsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"+86 138-0013-8000", "13800138000"},
        {"013800138000", "13800138000"},
        {"+86 10 6552 9988", "01065529988"},
        {"(010) 6552-9988", "01065529988"},
        {"0086 755 1234 5678", "075512345678"},
        {"0512-6789123", "05126789123"},
        {"6552 9988", "65529988"},
        {"95588", "95588"},
        {"+1 650 253 0000", "+16502530000"},
        {"１３８００１３８０００", "13800138000"},
    };
    for (const auto& [written, kept] : cases)
        EXPECT_EQ(U8(BookNumber(U16(written))), kept) << written;
}

// Both book entries hold the same number in different writing, so the contact's name decides the
// match, here entry 2.
TEST(ImportPlan, TheSameNumberUnderTwoBookNamesFindsTheRightOne) {
    const std::vector<BookEntry> book{{1, u"甲", u"13800138000"}, {2, u"乙", u"138 0013 8000"}};
    std::vector<ExchangeContact> people(1);
    people[0].name = u"乙";
    people[0].phones = {u"008613800138000"};
    const ImportPlan plan = PlanImport(people, book);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].verdict, Verdict::kSameContact);
    EXPECT_EQ(plan.items[0].inBook.id, 2);
}

}  // namespace
}  // namespace tvk
