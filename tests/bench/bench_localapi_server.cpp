// A local API server for tests/bench/http_bench.sh: the real LocalServer on the port given as
// the first argument, with a host that has one box and no pending notices, so "/api/status"
// always answers "无消息". Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/log.h"
#include "localapi/local_server.h"

namespace {

class BenchHost final : public tvk::LocalApiHost {
  public:
    bool AnyBox() override { return true; }
    bool AnyAppLink() override { return false; }
    bool AnyPhoneLink() override { return false; }
    tvk::CommandResult RunCommand(const tvk::NetCommand&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    const long port = std::strtol(argv[1], nullptr, 10);
    if (port <= 0 || port > 65535) {
        std::fprintf(stderr, "bad port: %s\n", argv[1]);
        return 2;
    }
    tvk::InitLogging("warn");

    // Block the stop signals before any thread starts, so only sigwait below receives them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    BenchHost host;
    tvk::LocalNoticeState notices;
    tvk::LocalServerConfig config;
    config.port = static_cast<uint16_t>(port);
    tvk::LocalServer server(host, notices, config);
    if (!server.Start())
        return 1;
    std::printf("listening on 127.0.0.1:%u\n", server.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    server.Stop();
    return 0;
}
