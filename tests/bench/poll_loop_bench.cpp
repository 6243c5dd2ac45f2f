// What a reader that "sleeps 1 ms and looks again" costs while nothing arrives: the figure the
// program's blocking readers are compared with (tests/bench/idle_cpu.sh).
//   bench_poll_loop [seconds]
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK) != 0)
        return 1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char buf[1024];
    while (std::chrono::steady_clock::now() < end) {
        if (::read(fds[0], buf, sizeof buf) > 0)
            std::puts("data");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const double cpu =
        ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    std::printf("1 ms polling loop: %.3f s CPU in %d s = %.2f %% of a core\n", cpu, seconds,
                100.0 * cpu / seconds);
    return 0;
}
