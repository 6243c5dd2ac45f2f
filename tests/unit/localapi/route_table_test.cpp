// The route table against the API's described document: every target the server answers is
// described, every described target is answered, and the document the server sends is the file
// that is installed.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "localapi/api_document.h"
#include "localapi/local_notice_state.h"
#include "localapi/local_route_table.h"
#include "localapi/local_routes.h"
#include "localapi/styled_json.h"
#include "unit/localapi/test_host.h"

namespace tvk::test {
namespace {

// Reads the whole file in binary, so the byte-for-byte comparisons below see it unchanged; a file
// that cannot be opened yields an empty string, which the last test rejects before comparing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parse failure is reported as a non-fatal expectation carrying the parser's errors, and the
// value, possibly empty, is still returned.
Json::Value Parse(const std::string& text) {
    Json::Value doc;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &doc, &errors)) << errors;
    return doc;
}

// The described targets are the keys of "paths" plus those of "x-request-targets"; the set merges
// duplicates and orders them for comparison with the served set.
std::set<std::string> DocumentTargets(const Json::Value& doc) {
    std::set<std::string> targets;
    for (const std::string& path : doc["paths"].getMemberNames())
        targets.insert(path);
    for (const std::string& target : doc["x-request-targets"].getMemberNames())
        targets.insert(target);
    return targets;
}

TEST(RouteTable, EveryTargetIsDescribedAndEveryDescribedTargetIsServed) {
    const Json::Value doc = Parse(ReadFile(TVK_API_DOCUMENT_FILE));
    std::set<std::string> served;
    for (const LocalRouteEntry& e : kLocalRoutes)
        EXPECT_TRUE(served.insert(std::string(e.target)).second) << "twice in the table: " << e.target;
    EXPECT_EQ(served, DocumentTargets(doc));
}

// Each entry is looked up under "paths" first and otherwise under "x-request-targets", the same
// split DocumentTargets merges.
TEST(RouteTable, EachDescribedMethodAndTheStreamIsWhereTheTableSaysIt) {
    const Json::Value doc = Parse(ReadFile(TVK_API_DOCUMENT_FILE));
    for (const LocalRouteEntry& e : kLocalRoutes) {
        const std::string target(e.target);
        const Json::Value& item =
            doc["paths"].isMember(target) ? doc["paths"][target] : doc["x-request-targets"][target];
        SCOPED_TRACE(target);
        EXPECT_TRUE(item.isMember("get"));
        EXPECT_TRUE(item.isMember("options"));
        // The method is not consulted by the reply routes, so POST is described too; the stream
        // opens for GET only.
        EXPECT_EQ(item.isMember("post"), e.kind != RouteKind::kStream);
        const Json::Value& content = item["get"]["responses"]["200"]["content"];
        const std::string mediaType =
            content.getMemberNames().empty() ? "" : content.getMemberNames().front();
        // Media types are compared only up to the first ';', so "application/json; charset=utf-8"
        // matches "application/json"; an empty content map compares as an empty type.
        EXPECT_EQ(mediaType.substr(0, mediaType.find(';')),
                  std::string(e.contentType.substr(0, e.contentType.find(';'))));
    }
}

// Every entry is sent as a POST: a reply route must answer with something other than the
// unknown-method answer, and every other kind must answer with exactly that.
TEST(RouteTable, EveryReplyRouteHasAnAnswerAndTheStreamIsUnknownToOtherMethods) {
    RecordingHost host;
    LocalNoticeState notices;
    const std::string unknown = ActionAnswer(-1, "操作失败，未知的请求方式。");
    for (const LocalRouteEntry& e : kLocalRoutes) {
        HttpRequest request;
        request.method = "POST";
        request.path = std::string(e.target);
        const std::string answer = RouteRequest(request, host, notices, std::time(nullptr));
        // The stream and the server's own answers never come from the router.
        if (e.kind == RouteKind::kReply)
            EXPECT_NE(answer, unknown) << e.target;
        else
            EXPECT_EQ(answer, unknown) << e.target;
    }
    // A default request whose path is not in the table falls through to the same unknown answer.
    HttpRequest other;
    other.path = "/api/nothing";
    EXPECT_EQ(RouteRequest(other, host, notices, 0), unknown);
}

// The text ApiDocument returns, the installed file and the GET answer for kDocumentTarget must all
// be the same bytes.
TEST(RouteTable, TheServedDocumentIsTheInstalledFile) {
    const std::string file = ReadFile(TVK_API_DOCUMENT_FILE);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(ApiDocument()), file);
    RecordingHost host;
    LocalNoticeState notices;
    HttpRequest request;
    request.method = "GET";
    request.path = std::string(kDocumentTarget);
    EXPECT_EQ(RouteRequest(request, host, notices, 0), file);
    EXPECT_EQ(Parse(file)["openapi"].asString(), "3.1.0");
}

}  // namespace
}  // namespace tvk::test
