#pragma once
// A real LocalServer on a free port, with the recording host, and helpers that check the reply
// header lines byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "localapi/local_server.h"
#include "unit/localapi/socket_client.h"
#include "unit/localapi/test_host.h"

namespace tvk::test {

// The header block every reply carries, the Date value replaced by "<date>".
inline std::string ExpectedReply(const std::string& status, const std::string& answer,
                                 bool askForCredentials = false) {
    return "HTTP/1.1 " + status +
           "\n"
           "Date: <date>\n"
           "Server: QuellixWebserver (Windows)\n"
           "Connection: close\n"
           "Content-Type: text/html; charset=utf-8\n"
           "Access-Control-Allow-Origin: *\n" +
           (askForCredentials ? "WWW-Authenticate: Basic realm=\"Tovrilka Dialer\"\n" : "") +
           "Content-Length: " + std::to_string(answer.size()) + "\n\n" + answer + "\n";
}

// Checks the Date line ("Thu Jan  1 00:00:00 1970 GMT") and replaces its value by "<date>".
inline std::string WithoutDate(const std::string& reply) {
    static const std::regex date(
        "\nDate: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4} GMT\n");
    std::smatch m;
    if (!std::regex_search(reply, m, date))
        return "no valid Date line in: " + reply;
    return m.prefix().str() + "\nDate: <date>\n" + m.suffix().str();
}

class LocalServerFixture : public testing::Test {
  protected:
    void StartServer(LocalServerConfig config = {}) {
        config.port = 0;
        server_ = std::make_unique<LocalServer>(host_, notices_, std::move(config));
        ASSERT_TRUE(server_->Start());
        ASSERT_NE(server_->Port(), 0);
    }
    void TearDown() override { server_.reset(); }

    std::string Exchange(const std::string& request) {
        TestClient client(server_->Port());
        EXPECT_TRUE(client.connected());
        client.Send(request);
        return client.ReadAll();
    }
    // The answer of a "200 OK" reply, after checking every header line.
    std::string Answer(const std::string& request) {
        const std::string reply = WithoutDate(Exchange(request));
        const size_t head = reply.find("\n\n");
        if (head == std::string::npos || reply.size() < head + 3) {
            ADD_FAILURE() << "not a reply: " << reply;
            return reply;
        }
        const std::string answer = reply.substr(head + 2, reply.size() - head - 3);
        EXPECT_EQ(reply, ExpectedReply("200 OK", answer));
        return answer;
    }

    RecordingHost host_;
    LocalNoticeState notices_;
    std::unique_ptr<LocalServer> server_;
};

}  // namespace tvk::test
