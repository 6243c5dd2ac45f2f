// The contact book as the hub keeps it: batch adds from call lists and restores.
#include <gtest/gtest.h>

#include "support/hub_fixture.h"

namespace tvk {
namespace {

class ContactBook : public test::HubFixture {
  protected:
    static CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
};

TEST_F(ContactBook, BatchAddStoresEachNewNumberOnceAndReloadsThePage) {
    const int reloadsBefore = shell_.reloads(Page::kContacts);
    ASSERT_TRUE(hub_->AddContactsBatch({Contact(u"张三", u"13800138000"), Contact(u"李四", u"+8613900139000"),
                                        Contact(u"张三again", u"+86 138-0013-8000")}));
    EXPECT_EQ(shell_.notices().back(), u"批量添加联系人成功");
    EXPECT_EQ(shell_.reloads(Page::kContacts), reloadsBefore + 1);
    EXPECT_EQ(Scalar("select count(*) from table_contact"), "2");
    EXPECT_EQ(Scalar("select nameindex from table_contact where phone='13800138000'"), "ZS");
    EXPECT_EQ(Scalar("select name from table_contact where phone='13900139000'"), "李四");
}

TEST_F(ContactBook, EmptyBatchStillSucceeds) {
    ASSERT_TRUE(hub_->AddContactsBatch({}));
    EXPECT_EQ(shell_.notices().back(), u"批量添加联系人成功");
}

TEST_F(ContactBook, BatchThatCannotStartItsTransactionAddsNothing) {
    // A transaction already open on the hub's own connection makes "begin transaction" fail.
    ASSERT_TRUE(hub_->InTransaction(
        [&] { EXPECT_FALSE(hub_->AddContactsBatch({Contact(u"王五", u"13700137000")})); }));
    EXPECT_EQ(shell_.notices().back(), u"批量添加联系人失败");
    EXPECT_EQ(Scalar("select count(*) from table_contact where phone='13700137000'"), "0");
}

}  // namespace
}  // namespace tvk
