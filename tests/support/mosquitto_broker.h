#pragma once
// A real Mosquitto broker for a test: `mosquitto -c` with a config of its own in a temporary
// folder, on a free port of 127.0.0.1, that can be stopped and started again on the same port
// (its sessions kept in its persistence file, as a broker that restarts keeps them). With users,
// it takes only the users of a password file made by mosquitto_passwd. And a subscriber:
// mosquitto_sub as a process of its own, whose lines the test reads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace tvk::test {

inline int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    [[maybe_unused]] int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Runs `args` with stdout and stderr into `output`; its pid, or -1.
inline pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline void EndProcess(pid_t& pid, int sig = SIGTERM) {
    if (pid > 0) {
        ::kill(pid, sig);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

class MosquittoBroker {
  public:
    // `users`: user and password pairs; none: anyone may connect.
    MosquittoBroker(std::string folder, std::vector<std::pair<std::string, std::string>> users = {})
        : folder_(std::move(folder)), port_(FreePort()) {
        std::ofstream conf(folder_ + "/mosquitto.conf");
        // Run as root, mosquitto would become the user "mosquitto", who may not write its files here.
        const passwd* me = ::getpwuid(::getuid());
        conf << "user " << (me ? me->pw_name : "root") << "\n"
             << "listener " << port_ << " 127.0.0.1\n"
             << "persistence true\npersistence_location " << folder_ << "/\n"
             << "log_dest file " << folder_ << "/broker.log\nlog_type all\n";
        if (users.empty()) {
            conf << "allow_anonymous true\n";
        } else {
            conf << "allow_anonymous false\npassword_file " << folder_ << "/passwords\n";
            std::ofstream(folder_ + "/passwords").close();
            for (const auto& [user, password] : users) {
                pid_t pid = Spawn({"mosquitto_passwd", "-b", folder_ + "/passwords", user, password},
                                  folder_ + "/passwd.out");
                int status = 0;
                ::waitpid(pid, &status, 0);
            }
        }
    }
    ~MosquittoBroker() { Stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    // True once it takes connections.
    bool Start() {
        pid_ = Spawn({"mosquitto", "-c", folder_ + "/mosquitto.conf"}, folder_ + "/broker.out");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            if (CanConnect(port_))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() { EndProcess(pid_); }

    int port() const { return port_; }
    std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return ReadAll(folder_ + "/broker.log"); }

  private:
    std::string folder_;
    int port_;
    pid_t pid_ = -1;
};

// mosquitto_sub on `topic` with QoS 1, each message a line "<qos> <retained> <topic> <payload>".
// `session`: a client id whose session the broker keeps while it is away (clean session off).
class MosquittoSubscriber {
  public:
    MosquittoSubscriber(const std::string& file, int port, const std::string& topic, std::string session = {},
                        std::vector<std::string> extra = {})
        : file_(file) {
        std::vector<std::string> args = {
            "mosquitto_sub", "-h", "127.0.0.1",  "-p", std::to_string(port), "-q", "1", "-t",
            topic,           "-F", "%q %r %t %p"};
        if (!session.empty()) {
            args.insert(args.end(), {"-c", "-i", session});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = Spawn(args, file_);
    }
    ~MosquittoSubscriber() { EndProcess(pid_); }
    MosquittoSubscriber(const MosquittoSubscriber&) = delete;
    MosquittoSubscriber& operator=(const MosquittoSubscriber&) = delete;

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(ReadAll(file_));
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // Waits (up to `seconds`) until `count` lines came that hold `text`.
    bool Wait(size_t count, const std::string& text = "", int seconds = 10) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            size_t n = 0;
            for (const std::string& l : Lines())
                n += l.find(text) != std::string::npos ? 1 : 0;
            if (n >= count)
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Waits for the process to end by itself (mosquitto_sub -C N).
    bool Finish(int seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    std::string file_;
    pid_t pid_ = -1;
};

}  // namespace tvk::test
