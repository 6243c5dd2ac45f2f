#pragma once
// A contact book of a given size in one statement, for the contact benchmarks: Chinese names of
// two or three characters from 20 surnames and 30 given-name characters (their initials from the
// program's own table), one name in ten Latin ("Tom120"), mobile numbers spread over 13x-19x, all
// of no account (listed whoever is logged in).
#include <string>

#include "common/text.h"
#include "name_index/name_index.h"

namespace tvk::bench {

inline std::string FillBookSql(int count) {
    const std::u16string surnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗";
    const std::u16string given = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰文红建国";
    const std::string s = U8(surnames), si = U8(NameIndex(surnames)), g = U8(given),
                      gi = U8(NameIndex(given));
    auto pick = [](const std::string& from, const std::string& position) {
        return "substr('" + from + "', " + position + " + 1, 1)";
    };
    const std::string surname = "i % 20", first = "(i / 20) % 30", second = "(i / 600) % 30";
    auto name = [&](const std::string& sur, const std::string& giv, const std::string& latin) {
        return "case when i % 10 = 0 then '" + latin + "' || i else " + pick(sur, surname) + " || " +
               pick(giv, first) + " || case when i % 3 = 0 then '' else " + pick(giv, second) + " end end";
    };
    return "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
           std::to_string(count) +
           ") insert into table_contact(user, name, phone, guisudi, nameindex) select '', " +
           name(s, g, "Tom") +
           ", '1' || (3 + i % 7) || printf('%09d', (i * 7919) % 1000000000), '移动|北京', " +
           name(si, gi, "TOM") + " from n";
}

}  // namespace tvk::bench
