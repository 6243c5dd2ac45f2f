// tovrilka-boxsim: the simulated dialer box as a program. Commands on stdin, one per line; events
// and answers on stdout, one per line, flushed as they happen (see box_simulator.h).
//
//   tovrilka-boxsim [--ports 1|2] [--link DIR] [--version-text TEXT]
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "boxsim/box_simulator.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tovrilka-boxsim [--ports 1|2] [--link DIR] [--version-text TEXT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tvk::boxsim::BoxSimulatorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--ports" && hasValue) {
            const std::string v = argv[++i];
            if (v != "1" && v != "2")
                return Usage();
            options.ports = v == "1" ? 1 : 2;
        } else if (arg == "--link" && hasValue) {
            options.linkDir = argv[++i];
        } else if (arg == "--version-text" && hasValue) {
            options.versionText = argv[++i];
        } else {
            return Usage();
        }
    }
    // A test harness that goes away must not kill us in the middle of an answer.
    ::signal(SIGPIPE, SIG_IGN);
    tvk::boxsim::BoxSimulator sim(options, [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
    if (auto started = sim.Start(); !started) {
        std::fprintf(stderr, "tovrilka-boxsim: %s\n", started.error().c_str());
        return 1;
    }
    return sim.Run(0);
}
