#pragma once
// The fixture of the user database's tests: a copy of the template, opened and upgraded as the
// program opens it, and a second connection to see what another program would see in the file.
#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "data/db_utils.h"
#include "support/sql.h"
#include "support/temp_dir.h"

namespace tvk::test {

// Every table as a database made before the SMS status and the local remember flag of accounts
// existed (the two columns the upgrades add), without rows.
inline constexpr const char* kSchemaBeforeUpgrades =
    "create table table_sms(id integer primary key, user, name, phone, head, smstime, content,"
    " guisudi);"
    "create table table_user(acount text, password, passwordlocal, nikename, company,"
    " rmdpsd integer, autologin integer, lastlogin integer);"
    "create table table_contact(id integer primary key, user, cid, name, phone, head, email,"
    " company, home, other, updatetime, guisudi, nameindex);"
    "create table table_log(id integer primary key, user, name, phone, head, logtime,"
    " type integer, guisudi, recordid);"
    "create table table_note(id integer primary key, user, name, phone, head, notetime,"
    " content, logid integer);"
    "create table table_template(id integer primary key, title, content);"
    "create table table_set(id integer primary key, remark, fcode, ccode, ip_switch integer,"
    " ip_no, shortcut integer, remind_switch integer, proxy_ip, proxy_port,"
    " rec_contrl integer, rec_auto integer);";

class DbTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(TemplateDbPath().empty()) << "run through ctest";
        path_ = CopyTemplate(dir_);
        ASSERT_TRUE(db_.UserDb().Open(U16(path_)));
        db_.UserDb().RunUpgrades();
    }
    // Runs SQL on a second connection (what another program would see in the file).
    std::string Scalar(const std::string& sql) { return QueryScalar(path_, sql); }
    CTvkDataContact Contact(std::u16string name, std::u16string phone) {
        CTvkDataContact c;
        c.name = std::move(name);
        c.phone = std::move(phone);
        return c;
    }
    CTvkDataCallLog Call(std::u16string phone, int type, std::u16string time = u"2024/01/02 03:04:05") {
        CTvkDataCallLog c;
        c.phone = std::move(phone);
        c.type = type;
        c.logtime = std::move(time);
        return c;
    }

    TempDir dir_;
    std::string path_;
    DBUtils db_;
};

}  // namespace tvk::test
