// The seven requests of the cloud service, byte for byte, and the texts that travel in them.
#include <gtest/gtest.h>

#include "cloud/contact_transfer.h"
#include "cloud/envelope.h"
#include "cloud/request_builders.h"
#include "cloud/version_compare.h"

namespace tvk {
namespace {

// Every URL expected below starts with this base. The salt is the same one the service recomputes
// with.
const CloudService kService{"http://cloud.example:90/", std::string(kDefaultCloudSalt)};
const std::string kSalt(kDefaultCloudSalt);
// A fixed random text makes each signature below reproducible.
constexpr const char* kRandom = "0.123400000000000";

struct RequestCase {
    const char* name;
    CloudRequest request;
    // kind is the number that CloudKind gives the flow. encoding is the header set, kCloudForm or
    // kCloudJson.
    int kind, encoding;
    // command is what the cmd header carries. url and body are compared with the built request
    // exactly.
    std::string command, url, body;
    std::string signedText;  // the service's recomputation, written out by hand
};

class Requests : public testing::TestWithParam<RequestCase> {};

TEST_P(Requests, KindUrlBodyAndSignedHeadersAsTheServiceExpects) {
    const RequestCase& c = GetParam();
    // The kind comes from the flow recorded in the request, not from the case.
    EXPECT_EQ(CloudKind(c.request.flow), c.kind);
    EXPECT_EQ(c.request.encoding, c.encoding);
    EXPECT_EQ(c.request.url, c.url);
    EXPECT_EQ(c.request.body, c.body);
    EXPECT_EQ(c.request.cmdHeader, "cmd: " + c.command);
    EXPECT_EQ(c.request.randomHeader, std::string("random: ") + kRandom);
    // The expected signature is the MD5 hex of the salt, the hand-written signed text, and the
    // salt again.
    EXPECT_EQ(c.request.signHeader, "sign: " + md5Hex(kSalt + c.signedText + kSalt));
}

// Passed wherever a builder takes a password hash, so the expected body and signed text can name
// it.
const std::string kHash = md5Hex("secret1");

// In these cases the body keeps the builder's field order, while the signed text takes names in
// byte order with cmd and random added. Spaces in form values become %20, as in the login's
// terminal version.
INSTANTIATE_TEST_SUITE_P(
    Cloud, Requests,
    testing::Values(
        RequestCase{"Captcha", CaptchaRequest(kService, "1", "13800138000", kRandom), 22, kCloudForm,
                    "get_sms", "http://cloud.example:90/api/v1/captcha", "type=1&phone=13800138000",
                    std::string("cmdget_smsphone13800138000random") + kRandom + "type1"},
        // Free-text values are percent-encoded (UTF-8), so a form reader gets back what was typed;
        // the signature covers the values as the service reads them.
        RequestCase{
            "Register", RegisterRequest(kService, "13800138000", "123456", "张三", kHash, kRandom), 4,
            kCloudForm, "reg", "http://cloud.example:90/api/v1/user",
            "phone=13800138000&code=123456&nick_name=%E5%BC%A0%E4%B8%89&pwd=" + kHash + "&reg_type=0",
            "cmdregcode123456nick_name张三phone13800138000pwd" + kHash + "random" + kRandom + "reg_type0"},
        RequestCase{
            "RegisterWithFormCharactersInTheNickname",
            RegisterRequest(kService, "13800138000", "123456", "A&B+C =%41", kHash, kRandom), 4, kCloudForm,
            "reg", "http://cloud.example:90/api/v1/user",
            "phone=13800138000&code=123456&nick_name=A%26B%2BC%20%3D%2541&pwd=" + kHash + "&reg_type=0",
            "cmdregcode123456nick_nameA&B+C =%41phone13800138000pwd" + kHash + "random" + kRandom +
                "reg_type0"},
        RequestCase{"Login", LoginRequest(kService, "13800138000", kHash, "linux 6.1", "1.3.3", kRandom), 5,
                    kCloudForm, "login", "http://cloud.example:90/api/v1/user",
                    "user_name=13800138000&pwd=" + kHash +
                        "&terminal_type=0&terminal_version=linux%206.1&app_version=1.3.3",
                    "app_version1.3.3cmdloginpwd" + kHash + "random" + kRandom +
                        "terminal_type0terminal_versionlinux 6.1user_name13800138000"},
        RequestCase{"ResetPassword", ResetPasswordRequest(kService, "13800138000", "654321", kHash, kRandom),
                    7, kCloudForm, "set_new_pwd", "http://cloud.example:90/api/v1/user",
                    "phone=13800138000&code=654321&new_pwd=" + kHash,
                    "cmdset_new_pwdcode654321new_pwd" + kHash + "phone13800138000random" + kRandom},
        RequestCase{"VersionCheck", VersionCheckRequest(kService, kRandom), 62, kCloudJson, "get_new_version",
                    "http://cloud.example:90/api/v1/common?terminal_type=0", "",
                    std::string("cmdget_new_versionrandom") + kRandom + "terminal_type0"},
        RequestCase{"Backup", BackupRequest(kService, "42", "[ {   \"name\" : \"A<*0*>B\" } ]", kRandom), 36,
                    kCloudForm, "sync", "http://cloud.example:90/api/v1/contact",
                    "user_id=42&contacts_json=[ {   \"name\" : \"A<*0*>B\" } ]&sync_type=2",
                    std::string("cmdsynccontacts_json[ {   \"name\" : \"A<*0*>B\" } ]random") + kRandom +
                        "sync_type2user_id42"},
        // The contact JSON goes as it is (its texts carry "&" and "+" as markers); what a form
        // reader makes of it is what is signed, the same text unless a "%" with two hex digits
        // stands in a contact.
        RequestCase{"BackupWithPercentInAContact",
                    BackupRequest(kService, "42", "[ {   \"remark\" : \"100%41 %zz\" } ]", kRandom), 36,
                    kCloudForm, "sync", "http://cloud.example:90/api/v1/contact",
                    "user_id=42&contacts_json=[ {   \"remark\" : \"100%41 %zz\" } ]&sync_type=2",
                    std::string("cmdsynccontacts_json[ {   \"remark\" : \"100A %zz\" } ]random") + kRandom +
                        "sync_type2user_id42"},
        RequestCase{"Restore", RestoreRequest(kService, "42", kRandom), 32, kCloudJson, "get_all",
                    "http://cloud.example:90/api/v1/contact?user_id=42", "",
                    std::string("cmdget_allrandom") + kRandom + "user_id42"},
        // The feedback is a standard form too: its values are percent-encoded, "&" and "+"
        // included, and signed as the service reads them.
        RequestCase{"Feedback",
                    FeedbackRequest("http://feedback.example:88/", kSalt, 1700000000123, "很好 A&B+C",
                                    "QQ 12345", kRandom),
                    100, kCloudForm, "add", "http://feedback.example:88/api/feedback",
                    "cmd=add&_=1700000000123&content=%E5%BE%88%E5%A5%BD%20A%26B%2BC&tel=QQ%2012345",
                    std::string("_1700000000123cmdaddcontent很好 A&B+Crandom") + kRandom + "telQQ 12345"}),
    [](const testing::TestParamInfo<RequestCase>& p) { return p.param.name; });

// Only '&' and '+' are replaced, each occurrence on its own, so the unescape returns the original
// text.
TEST(ContactTexts, PlusAndAmpersandTravelAsMarkersAndComeBack) {
    EXPECT_EQ(EscapeContactText(u"A&B+C"), u"A<*0*>B<*_*>C");
    EXPECT_EQ(UnescapeContactText(u"A<*0*>B<*_*>C"), u"A&B+C");
    EXPECT_EQ(EscapeContactText(u"+86 138&&"), u"<*_*>86 138<*0*><*0*>");
    // A "%2B" already in the text is left alone, because percent sequences are not escaped.
    EXPECT_EQ(UnescapeContactText(EscapeContactText(u"x=1%2B&y")), u"x=1%2B&y");
    EXPECT_EQ(UnescapeContactText(u"plain 张三"), u"plain 张三");
}

// Keys come in alphabetical order, indented by three and six spaces with no newlines. The texts
// are escaped, and the user id is added to each object.
TEST(ContactsJson, StyledLayoutWithoutNewlinesAndEscapedTexts) {
    CloudContact c;
    c.name = u"A&B+C";
    c.phone = u"13800138000";
    c.email = u"a@b.c";
    c.company = u"公司";
    c.address = u"路1号";
    c.remark = u"";
    EXPECT_EQ(
        ContactsJson({c}, "42"),
        "[   {      \"address\" : \"路1号\",      \"company\" : \"公司\",      \"email\" : \"a@b.c\",      "
        "\"name\" : \"A<*0*>B<*_*>C\",      \"phone\" : \"13800138000\",      \"remark\" : \"\",      "
        "\"user_id\" : \"42\"   }]");
}

// With no contacts, even user_id stays empty although "42" was passed.
TEST(ContactsJson, AnEmptyBookUploadsOneObjectOfSevenEmptyStrings) {
    EXPECT_EQ(
        ContactsJson({}, "42"),
        "[   {      \"address\" : \"\",      \"company\" : \"\",      \"email\" : \"\",      \"name\" : "
        "\"\",      \"phone\" : \"\",      \"remark\" : \"\",      \"user_id\" : \"\"   }]");
}

// A restore's contacts, as the envelope reads them from "data".
std::vector<CloudContact> Restored(std::string_view reply) {
    // The restore flow's limits apply, as they do to a real restore reply.
    EnvelopeRead read = ReadEnvelope(reply, CloudFlow::kRestore);
    EXPECT_EQ(read.status, EnvelopeRead::kRead) << read.why;
    // Falls back to no contacts when no envelope was read, after the EXPECT above has reported
    // why.
    return read.envelope ? TakeRestoredContacts(*read.envelope) : std::vector<CloudContact>{};
}

TEST(ReadCloudContacts, UnescapesEveryTextAndKeepsTheOrder) {
    const auto contacts = Restored(
        R"({"code":1,"msg":"ok","data":[{"id":7,"name":"A<*0*>B<*_*>C","phone":"138","email":"e","company":"c",)"
        R"("address":"a","remark":"r<*_*>"},{"id":8,"name":"李四"},3]})");
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].id, 7);
    EXPECT_EQ(contacts[0].name, u"A&B+C");
    EXPECT_EQ(contacts[0].remark, u"r+");
    EXPECT_EQ(contacts[0].address, u"a");
    EXPECT_EQ(contacts[1].name, u"李四");
    EXPECT_EQ(contacts[1].phone, u"");
    EXPECT_EQ(contacts[2].name, u"");  // not an object: a contact with nothing in it
    // Data that is null, or an object instead of an array, yields no contacts.
    EXPECT_TRUE(Restored(R"({"code":1,"msg":"ok","data":null})").empty());
    EXPECT_TRUE(Restored(R"({"code":1,"msg":"ok","data":{"id":1,"name":"A"}})").empty());
    // Escapes undone, members the contact does not name skipped whatever they hold.
    const auto escaped = Restored(
        R"({"code":1,"data":[{"extra":{"a":[1,{"b":null}]},"name":"\u5f20\"\ud83d\ude00\\","phone":1}]})");
    ASSERT_EQ(escaped.size(), 1u);
    // The surrogate pair comes back as one code point outside the basic plane.
    EXPECT_EQ(escaped[0].name, u"张\"\U0001F600\\");
    // A phone that is not a string is read as empty, not converted.
    EXPECT_EQ(escaped[0].phone, u"");
    // Only a success brings contacts.
    EXPECT_TRUE(Restored(R"({"code":0,"msg":"no","data":[{"name":"A"}]})").empty());
}

// A service's id that no 64-bit integer holds is read as no id, never a thrown error.
TEST(ReadCloudContacts, IdsOutsideTheIntegerRangeAreNoIds) {
    const struct {
        const char* id;
        int64_t read;
    } cases[] = {{"16415282065675765532", 0},        {"-1e19", 0}, {"1e300", 0}, {"-1e300", 0},
                 {"9223372036854775807", INT64_MAX}, {"42.0", 42}, {"\"12\"", 0}};
    for (const auto& c : cases) {
        const auto contacts =
            Restored(std::string(R"({"code":1,"msg":"ok","data":[{"id":)") + c.id + R"(,"name":"A"}]})");
        ASSERT_EQ(contacts.size(), 1u) << c.id;
        // The id alone falls back to 0, and the name beside it is still read.
        EXPECT_EQ(contacts[0].id, c.read) << c.id;
        EXPECT_EQ(contacts[0].name, u"A") << c.id;
    }
}

struct EnvelopeCase {
    const char* name;
    std::string reply;
    // read says whether ParseEnvelope yields an envelope at all. code and msg are checked only
    // when it does.
    bool read;
    int code;
    std::string msg;
};

class Envelope : public testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, ReadFromTheFirstBrace) {
    // Reads from the first '{' onward, which skips a byte order mark or banner text before it.
    const auto e = ParseEnvelope(GetParam().reply);
    ASSERT_EQ(e.has_value(), GetParam().read);
    if (e) {
        EXPECT_EQ(e->code, GetParam().code);
        EXPECT_EQ(e->msg, GetParam().msg);
    }
}

// In these cases a code that is not a number, or out of range, reads as 0 but keeps the envelope.
// A missing msg reads as "", text after the closing brace is ignored, and strict JSON errors
// reject the reply.
INSTANTIATE_TEST_SUITE_P(
    Cloud, Envelope,
    testing::Values(EnvelopeCase{"Plain", R"({"code":1,"msg":"成功","data":null})", true, 1, "成功"},
                    EnvelopeCase{"ByteOrderMark", "\xEF\xBB\xBF{\"code\":0,\"msg\":\"no\"}", true, 0, "no"},
                    EnvelopeCase{"Banner", "HTTP banner text\r\n{\"code\":2,\"msg\":\"x\"}", true, 2, "x"},
                    EnvelopeCase{"NoBrace", "<html>502 Bad Gateway</html>", false, 0, ""},
                    EnvelopeCase{"InvalidJson", "{\"code\":1,\"msg\":", false, 0, ""},
                    EnvelopeCase{"EmptyObject", "{}", true, 0, ""},
                    EnvelopeCase{"CodeNotANumber", R"({"code":"1","msg":"m"})", true, 0, "m"},
                    EnvelopeCase{"CodeOutOfRange", R"({"code":99999999999,"msg":"m"})", true, 0, "m"},
                    EnvelopeCase{"CodeAsAnIntegralReal", R"({"code":1.0,"msg":"m"})", true, 1, "m"},
                    EnvelopeCase{"MessageWithEscapes", R"({"code":2,"msg":"a\nb\u00e9"})", true, 2,
                                 "a\nb\xC3\xA9"},
                    EnvelopeCase{"TextAfterTheEnvelope", R"({"code":3,"msg":"m"} trailing {)", true, 3, "m"},
                    EnvelopeCase{"TrailingComma", R"({"code":1,"msg":"m",})", false, 0, ""},
                    EnvelopeCase{"SingleQuotes", R"({'code':1})", false, 0, ""},
                    EnvelopeCase{"BrokenLiteral", R"({"code":1,"data":tru})", false, 0, ""},
                    EnvelopeCase{"LeadingZero", R"({"code":01})", false, 0, ""},
                    EnvelopeCase{"UnclosedString", R"({"code":1,"msg":"m)", false, 0, ""},
                    EnvelopeCase{"MismatchedBracket", R"({"code":1,"data":[1}})", false, 0, ""},
                    EnvelopeCase{"Empty", "", false, 0, ""},
                    // Nested deeper than the JSON reader goes: not read, never a thrown error.
                    EnvelopeCase{"NestedTooDeep",
                                 R"({"code":1,"msg":"ok","data":)" + std::string(5000, '[') + "1" +
                                     std::string(5000, ']') + "}",
                                 false, 0, ""}),
    [](const testing::TestParamInfo<EnvelopeCase>& p) { return p.param.name; });

struct VersionCase {
    const char* name;
    std::u16string published, url;
    bool newer;
};

class Version : public testing::TestWithParam<VersionCase> {};

// Ours is fixed at "1.3.3". A version counts as newer only when both it and a download URL are
// present.
TEST_P(Version, ComparedAsTextsAgainstOurs) {
    EXPECT_EQ(IsNewerVersion(GetParam().published, GetParam().url, u"1.3.3"), GetParam().newer);
}

// Text comparison makes "1.3.10" sort below "1.3.3", and a longer text with the same prefix sorts
// above it.
INSTANTIATE_TEST_SUITE_P(Cloud, Version,
                         testing::Values(VersionCase{"Patch", u"1.3.4", u"http://d/x", true},
                                         VersionCase{"Minor", u"1.4", u"http://d/x", true},
                                         VersionCase{"Same", u"1.3.3", u"http://d/x", false},
                                         VersionCase{"TwoDigitPatchSortsAsText", u"1.3.10", u"http://d/x",
                                                     false},
                                         VersionCase{"Older", u"1.2.9", u"http://d/x", false},
                                         VersionCase{"LongerWithSamePrefix", u"1.3.3a", u"http://d/x", true},
                                         VersionCase{"CaseIgnored", u"1.3.3B", u"http://d/x", true},
                                         VersionCase{"NoDownloadUrl", u"1.4", u"", false},
                                         VersionCase{"NoVersion", u"", u"http://d/x", false}),
                         [](const testing::TestParamInfo<VersionCase>& p) { return p.param.name; });

TEST(Version, CaseInsensitiveComparison) {
    EXPECT_EQ(CompareVersionText(u"1.3.3B", u"1.3.3b"), 0);
    // Negative, because the texts first differ at '1' against '3'.
    EXPECT_LT(CompareVersionText(u"1.3.10", u"1.3.3"), 0);
}

}  // namespace
}  // namespace tvk
