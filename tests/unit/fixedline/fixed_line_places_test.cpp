#include "fixedline/fixed_line_places.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>

#include "common/text.h"
#include "fixedline/place_names.h"

namespace tvk {
namespace {

FixedLinePlaces& Places() {
    static FixedLinePlaces places;
    return places;
}

struct Written {
    const char* number;
    const char* areaCode;  // "" when no place is found
    const char* place;
};

TEST(FixedLinePlaces, EveryWrittenFormOfAFixedNumberFindsItsCity) {
    const Written cases[] = {
        {"010 6552 9988", "010", "北京"},
        {"(010) 6552-9988", "010", "北京"},
        {"1065529988", "010", "北京"},  // without the trunk 0
        {"+86 10 6552 9988", "010", "北京"},
        {"0086-10-65529988", "010", "北京"},
        {"8610 65529988", "010", "北京"},
        {"０１０６５５２９９８８", "010", "北京"},  // full-width digits
        {"0755-12345678", "0755", "广东深圳"},
        {"755 1234 5678", "0755", "广东深圳"},
        {"+8675512345678", "0755", "广东深圳"},
        {"0512 6789 1234", "0512", "江苏苏州"},
        {"0512-6789123", "0512", "江苏苏州"},  // a seven-digit subscriber number
        {"021-64331234", "021", "上海"},
        {"0471-1234567", "0471", "内蒙古呼和浩特"},
        {"0999 8123456", "0999", "新疆伊犁"},
        {"0710-1234567", "0710", "湖北襄阳"},  // 襄樊 in the data, renamed 2010
        {"024 12345678", "024", "辽宁沈阳、铁岭、抚顺"},
        // Prefixes the dial rules or the user put before the trunk 0.
        {"9 0755 12345678", "0755", "广东深圳"},      // an outside line
        {"17951 0755 12345678", "0755", "广东深圳"},  // an IP-call prefix
        {"9 17951 010 65529988", "010", "北京"},      // both
        {"0 010 65529988", "010", "北京"},            // "0" for the outside line, not "00"
        // Not fixed lines, or no area the data knows.
        {"13800138000", "", ""},
        {"+86 138 0013 8000", "", ""},
        {"65529988", "", ""},  // a local number without its area code
        {"95588", "", ""},
        {"+1 650 253 0000", "", ""},
        {"010 6552 99", "", ""},   // too short for Beijing
        {"0300 1234567", "", ""},  // no such area code
        {"", "", ""},
    };
    for (const Written& c : cases) {
        const auto found = Places().Find(U16(c.number));
        if (*c.areaCode == '\0') {
            EXPECT_FALSE(found) << c.number << " gave " << U8(found->place);
            continue;
        }
        ASSERT_TRUE(found) << c.number;
        EXPECT_EQ(U8(found->areaCode), c.areaCode) << c.number;
        EXPECT_EQ(U8(found->place), c.place) << c.number;
    }
}

TEST(FixedLinePlaces, ConfiguredDialPrefixesAreTakenOff) {
    const std::vector<std::u16string> prefixes{u"88", u"12345"};
    const auto found = Places().Find(u"88 12345 0755 12345678", prefixes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->place, u"广东深圳");
    EXPECT_FALSE(Places().Find(u"88 12345 0755 12345678"));
}

TEST(FixedLinePlaces, GeocoderNamesAreShortened) {
    const std::pair<const char*, const char*> names[] = {
        {"北京市", "北京"},
        {"广东省深圳市", "广东深圳"},
        {"新疆伊犁哈萨克自治州", "新疆伊犁"},
        {"四川省凉山彝族自治州", "四川凉山"},
        {"广西壮族自治区南宁市", "广西南宁"},
        {"内蒙古锡林郭勒盟", "内蒙古锡林郭勒"},
        {"湖北省神农架林区", "湖北神农架"},
        {"辽宁省沈阳市、铁岭市、抚顺市", "辽宁沈阳、铁岭、抚顺"},
        {"Somewhere", "Somewhere"},
    };
    for (const auto& [full, shortName] : names)
        EXPECT_EQ(U8(ShortPlaceName(U16(full))), shortName) << full;
}

TEST(RenamedPlaces, UserEntriesByAreaCodeOrNameWinAndBadLinesAreReported) {
    RenamedPlaces r;
    EXPECT_EQ(r.Apply(u"710", u"湖北襄樊"), u"湖北襄阳");
    EXPECT_EQ(r.Apply(u"710", u"湖北襄阳、襄樊"), u"湖北襄阳");  // once renamed, one city
    EXPECT_EQ(r.Apply(u"24", u"辽宁沈阳、铁岭、抚顺"), u"辽宁沈阳、铁岭、抚顺");
    const auto problems = r.AddFromText(
        "\xEF\xBB\xBF# renamed places\n"
        "0755\t深圳（特区）\n"
        "512  江苏姑苏  # by area code, without caring for the trunk 0\n"
        "襄阳 襄阳市\n"
        "0999\n"
        "\xFF\xFE 1\n");
    EXPECT_EQ(r.Apply(u"755", u"广东深圳"), u"深圳（特区）");
    EXPECT_EQ(r.Apply(u"512", u"江苏苏州"), u"江苏姑苏");
    EXPECT_EQ(r.Apply(u"710", u"湖北襄樊"), u"湖北襄阳市");
    EXPECT_EQ(r.Apply(u"999", u"新疆伊犁"), u"新疆伊犁");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("line 5"), std::string::npos);
    EXPECT_NE(problems[1].find("line 6"), std::string::npos);
}

// The coverage of the data: every fixed-line prefix libphonenumber's geodata has a Chinese name
// for (listed by its independent Python port, python3-phonenumbers) gives a place, alone and in
// a number. A prefix is an area code ("10", "755"), or for a few the first two digits of
// three-digit codes the data does not list one by one ("33": 033x but those listed apart).
TEST(FixedLinePlaces, EveryAreaCodeInTheDataGivesAPlace) {
    const std::string script =
        std::string(TVK_PYTHON) +
        " -c \"from phonenumbers.geodata import GEOCODE_DATA as G\n"
        "import re\n"
        "print('\\n'.join(sorted(k[2:] for k in G if re.match('86(10|[2-9])', k) and G[k].get('zh'))))\"";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(script.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::set<std::string> prefixes;
    char line[64];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string prefix(line);
        while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == '\r'))
            prefix.pop_back();
        prefixes.insert(prefix);
    }
    ASSERT_GT(prefixes.size(), 300u) << "python3-phonenumbers listed too few area codes";
    std::vector<std::string> missing;
    for (const std::string& prefix : prefixes) {
        std::string code = prefix;
        if (code.size() == 2 && code != "10" && code[0] != '2') {
            // A three-digit code under this prefix that the data does not list by itself.
            for (char d = '0'; d <= '9' && code.size() == 2; ++d) {
                if (!prefixes.count(prefix + d))
                    code = prefix + d;
            }
        }
        const std::string subscriber = code.size() == 2 ? "23456789" : "2345678";
        const auto found = Places().Find(U16("0" + code + "-" + subscriber));
        if (Places().PlaceOfAreaCode(U16(code)).empty() || !found || found->areaCode != U16("0" + code))
            missing.push_back(prefix);
    }
    std::printf("prefixes in the data: %zu, giving a place: %zu\n", prefixes.size(),
                prefixes.size() - missing.size());
    EXPECT_TRUE(missing.empty()) << "first without a place: " << missing.front();
}

}  // namespace
}  // namespace tvk
