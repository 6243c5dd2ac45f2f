// The import window's and the export's host: the file read, planned against the book and written
// on a worker (the UI thread only turns its loop meanwhile), progress handed over in steps, the
// same-number choice applied, the pages reloaded, and an export of chosen contacts only.
#include <gtest/gtest.h>

#include <fstream>

#include "app/hub_hosts.h"
#include "common/text.h"
#include "support/hub_fixture.h"

namespace tvk {
namespace {

class ContactImport : public test::HubFixture {
  protected:
    ContactImportHost& Host() { return hub_->Hosts().ContactImport(); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::shared_ptr<const ContactFile> Read(const std::string& path) {
        std::optional<Result<std::shared_ptr<const ContactFile>>> got;
        Host().ReadFile(path, [&](Result<std::shared_ptr<const ContactFile>> r) { got = std::move(r); });
        EXPECT_TRUE(Until([&] { return got.has_value(); }));
        if (!got || !*got)
            return nullptr;
        return **got;
    }
    std::shared_ptr<const ImportPlan> Plan(std::shared_ptr<const ContactFile> file, ColumnMapping mapping) {
        std::optional<Result<std::shared_ptr<const ImportPlan>>> got;
        Host().PlanImport(std::move(file), std::move(mapping),
                          [&](Result<std::shared_ptr<const ImportPlan>> r) { got = std::move(r); });
        EXPECT_TRUE(Until([&] { return got.has_value(); }));
        return got && *got ? **got : nullptr;
    }
};

// The existing contact shares the digits of the first CSV row under another name, so the plan can
// only place that row in the same-number-other-name group.
TEST_F(ContactImport, AFileIsPlannedAndImportedOnTheWorkerWithProgressAndTheChoice) {
    CTvkDataContact old;
    old.name = u"老王";
    old.phone = u"13800138000";
    ASSERT_TRUE(hub_->Db().Contacts().Add(old));
    // The four data rows are meant to hit one verdict each: a dashed number equal to the stored
    // one, a fresh number, letters instead of digits, and an empty phone cell.
    const std::string csv = Write("book.csv",
                                  "电话,姓名,备注\n"
                                  "138-0013-8000,王小明,同一个号码\n"
                                  "13900139000,李四,\n"
                                  "abc,无效,\n"
                                  ",没有号码,\n");
    // Read and Plan both spin the loop until their callbacks store a result; a null return means
    // either a timeout or an error result.
    auto file = Read(csv);
    ASSERT_TRUE(file);
    // The user corrects the mapping the header gave.
    ColumnMapping mapping = {ColumnRole::kPhone, ColumnRole::kName, ColumnRole::kNote};
    // The mapping lists one role per column in file order, so here column 0 is the phone, column 1
    // the name and column 2 the note.
    auto plan = Plan(file, mapping);
    ASSERT_TRUE(plan);
    // The header is not counted, so the four verdict counts add up to the four data rows.
    EXPECT_EQ(plan->Count(Verdict::kNew), 1u);
    EXPECT_EQ(plan->Count(Verdict::kSameNumberOtherName), 1u);
    EXPECT_EQ(plan->Count(Verdict::kInvalidNumber), 1u);
    EXPECT_EQ(plan->Count(Verdict::kNoNumber), 1u);

    std::vector<std::pair<size_t, size_t>> steps;
    std::optional<Result<ImportOutcome>> outcome;
    // Taken before Import, so the check after it shows exactly one reload of the contacts page,
    // not one per written row.
    const int reloads = shell_.reloads(Page::kContacts);
    Host().Import(
        plan, SameNumberChoice::kUpdate, [&](size_t d, size_t t) { steps.emplace_back(d, t); },
        [&](Result<ImportOutcome> r) { outcome = std::move(r); });
    // Busy is already true when Import returns, so the writing is still pending on the worker
    // while the test turns the loop.
    EXPECT_TRUE(Host().Busy());
    ASSERT_TRUE(Until([&] { return outcome.has_value(); }));
    EXPECT_FALSE(Host().Busy());
    ASSERT_TRUE(*outcome) << outcome->error();
    EXPECT_EQ((*outcome)->added, 1u);
    EXPECT_EQ((*outcome)->updated, 1u);
    ASSERT_FALSE(steps.empty());
    // Progress counts every planned row, the two skipped ones included, so the last step is done=4
    // of total=4.
    EXPECT_EQ(steps.back(), (std::pair<size_t, size_t>{4, 4}));
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloads + 1);
    // With kUpdate the old row keeps its place first in id order and takes the file's name and
    // note, and its name index is recomputed from the new name; the invalid and empty rows leave
    // nothing behind.
    EXPECT_EQ(
        Scalar("select group_concat(name || ':' || phone || ':' || other || ':' || nameindex, ',') from "
               "(select * from table_contact order by id)"),
        "王小明:13800138000:同一个号码:WXM,李四:13900139000::LS");
}

TEST_F(ContactImport, AnUnreadableFileSaysWhyAndExportWritesOnlyTheChosenContacts) {
    std::optional<Result<std::shared_ptr<const ContactFile>>> got;
    // A path that does not exist still ends through the callback, with an error result whose
    // message is not empty.
    Host().ReadFile(dir_.file("missing.vcf"),
                    [&](Result<std::shared_ptr<const ContactFile>> r) { got = std::move(r); });
    ASSERT_TRUE(Until([&] { return got.has_value(); }));
    ASSERT_FALSE(*got);
    EXPECT_FALSE(got->error().empty());

    for (auto [name, phone] :
         {std::pair{u"甲", u"13800138001"}, {u"乙", u"13800138002"}, {u"丙", u"13800138003"}}) {
        CTvkDataContact c;
        c.name = name;
        c.phone = phone;
        ASSERT_TRUE(hub_->Db().Contacts().Add(c));
    }
    // The indexes below follow List's order; book[1] is left out on purpose so that only a subset
    // goes to the file.
    const auto book = hub_->Db().Contacts().List();
    std::optional<Result<size_t>> written;
    const std::string chosen = dir_.file("chosen.vcf");
    // Export reports how many contacts it wrote: the two chosen here.
    Host().Export(chosen, {book[0], book[2]}, [&](Result<size_t> r) { written = std::move(r); });
    ASSERT_TRUE(Until([&] { return written.has_value(); }));
    ASSERT_TRUE(*written) << written->error();
    EXPECT_EQ(**written, 2u);
    // Reading the written file back through ReadFile checks that the contacts come out in the
    // order they were given, each with its phone.
    auto file = Read(chosen);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->contacts.size(), 2u);
    EXPECT_EQ(file->contacts[0].phones, std::vector<std::u16string>{book[0].phone});
    EXPECT_EQ(file->contacts[1].phones, std::vector<std::u16string>{book[2].phone});

    // Without the reset the earlier value would make Until return before the second export has
    // finished.
    written.reset();
    const std::string whole = dir_.file("whole.csv");
    // An empty selection exports the whole book, so the count is all three contacts.
    Host().Export(whole, {}, [&](Result<size_t> r) { written = std::move(r); });
    ASSERT_TRUE(Until([&] { return written.has_value(); }));
    ASSERT_TRUE(*written);
    EXPECT_EQ(**written, 3u);
}

}  // namespace
}  // namespace tvk
