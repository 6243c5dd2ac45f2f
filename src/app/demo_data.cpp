/*
 * Seeds a demo's user database and INI file once. FillDemoData checks the demo section's mark,
 * adds the sample contacts, messages and notes, writes a sample call-list workbook and points the
 * INI's call-list selection at it, and finally sets the mark. Each helper reports success as a
 * bool.
 */
#include "app/demo_data.h"

#include <ctime>
#include <vector>

#include "app/app_folders.h"
#include "common/file_config.h"
#include "common/log.h"
#include "common/text.h"
#include "common/time_text.h"
#include "data/db_utils.h"
#include "workbook/workbook.h"

namespace tvk {
namespace {

// Its "filled" key is the once-only mark: any non-empty value makes FillDemoData return false at
// once.
constexpr std::u16string_view kDemoSection = u"demo";

struct Person {
    const char16_t* name;
    const char16_t* phone;
    const char16_t* company;
};

// Names in several letter groups, mobile and fixed numbers, one with a company.
const Person kBook[] = {
    {u"张三", u"13912345678", u"星河贸易"}, {u"李四", u"13800138000", u""},
    {u"王五", u"01062345678", u""},         {u"赵敏", u"15800001111", u"云帆科技"},
    {u"陈静", u"13700137000", u""},         {u"Tom", u"13900139000", u""},
    {u"欧阳娜娜", u"18612345678", u""},     {u"周杰", u"02161381234", u"周记餐饮"},
};

// The whole book goes in one AddAll call, and success means its result holds a value.
bool FillBook(DBUtils& db) {
    std::vector<CTvkDataContact> contacts;
    for (const Person& p : kBook) {
        CTvkDataContact c;
        c.name = p.name;
        c.phone = p.phone;
        c.company = p.company;
        contacts.push_back(std::move(c));
    }
    return db.Contacts().AddAll(contacts).has_value();
}

bool FillMessages(DBUtils& db, std::time_t now) {
    const struct {
        const char16_t* name;
        const char16_t* phone;
        const char16_t* text;
        int minutesAgo;
    } kMessages[] = {
        {u"张三", u"13912345678", u"张总您好，样品已寄出，单号稍后发您。", 190},
        {u"赵敏", u"15800001111", u"明天下午三点的会议改到会议室B。", 75},
        {u"", u"10086", u"您好，本月话费账单已生成，请注意查收。", 20},
    };
    bool ok = true;
    for (const auto& m : kMessages) {
        CTvkDataSMS sms;
        sms.name = m.name;
        sms.phone = m.phone;
        sms.content = m.text;
        // The time is `now` less the minutes ago: 190 minutes is 11,400 seconds before now.
        sms.smstime = FormatLogTime(now - m.minutesAgo * 60);
        sms.guisudi = db.Location().Describe(m.phone);
        sms.status = kSmsDone;
        // Save runs before `&& ok`, so one failed save does not stop the later messages, but the
        // result is false.
        ok = db.Sms().Save(sms) && ok;
    }
    return ok;
}

bool FillNotes(DBUtils& db, std::time_t now) {
    const struct {
        const char16_t* name;
        const char16_t* phone;
        const char16_t* text;
        long long remindIn;  // seconds from now; 0: no reminder
    } kNotes[] = {
        {u"张三", u"13912345678", u"要一份新报价，周五前回复。", 0},
        {u"赵敏", u"15800001111", u"回电确认合同细节。", 10 * 60},
        {u"", u"", u"整理本周的回访名单。", 0},
    };
    bool ok = true;
    for (const auto& n : kNotes) {
        CTvkDataNote note;
        note.name = n.name;
        note.phone = n.phone;
        note.content = n.text;
        // A reminder is stored as now plus the delay, in seconds, as decimal text: 600 seconds
        // after a now of 1,000,000 gives "1000600". Zero leaves notetime unset.
        if (n.remindIn > 0)
            note.notetime = U16(std::to_string(static_cast<long long>(now) + n.remindIn));
        ok = db.Notes().Add(note) && ok;
    }
    return ok;
}

// The call list: a heading row, then name, number and remark.
bool WriteCallList(const std::string& path) {
    const std::vector<std::vector<std::string>> rows = {
        {"姓名", "电话", "备注"},
        {"孙丽", "13512345678", "意向客户，下午联系"},
        {"钱多多", "13698765432", ""},
        {"吴昊", "01087654321", "上次未接通"},
        {"郑爽", "18801234567", "已发资料"},
        {"冯晓", "15912340000", ""},
    };
    const WorkbookStatus written = WriteNewXlsx(path, rows);
    if (!written)
        spdlog::error("Demo: cannot write the sample call list {}: {}", path, written.error().message);
    return written.ok();
}

}  // namespace

bool FillDemoData(DBUtils& db, const CFileConfig& ini, const AppFolders& folders) {
    if (!ini.GetValue(kDemoSection, u"filled").empty())
        return false;
    if (!db.UserDb().IsOpen()) {
        spdlog::error("Demo: no database to fill");
        return false;
    }
    const std::time_t now = std::time(nullptr);
    // The && chain stops early: a failed book skips the messages and notes.
    bool ok = FillBook(db) && FillMessages(db, now) && FillNotes(db, now);
    const std::string callList = folders.root + kDemoCallListName;
    // Only a written workbook is loaded into the call list: columns A, B and C for name, number
    // and remark, as in its heading row.
    if (WriteCallList(callList)) {
        ini.SetValue(u"selection_tempcontacts", u"key_file", U16(callList));
        ini.SetValue(u"selection_tempcontacts", u"key_name", u"A");
        ini.SetValue(u"selection_tempcontacts", u"key_phone", u"B");
        ini.SetValue(u"selection_tempcontacts", u"key_remark", u"C");
    } else {
        ok = false;
    }
    // The mark is set even when part of the fill failed, so a later start never adds the samples
    // again.
    ini.SetValue(kDemoSection, u"filled", u"1");
    spdlog::info("Demo: sample contacts, messages, notes and the call list {} {}", callList,
                 ok ? "are in place" : "are in place in part");
    return ok;
}

}  // namespace tvk
