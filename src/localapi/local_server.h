#pragma once
// LocalServer: the local HTTP API. One request and one reply per connection, then the
// connection is closed.
//
// Threads: an accept thread blocks in poll() on the listening socket and a stop eventfd; each
// accepted connection is served by a worker thread of a pool of at most maxConnections threads
// (started as needed, kept until Stop), so a slow client only ever holds its own worker. A
// worker that has finished a connection first takes up a client already waiting in the backlog
// (a non-blocking accept), which under load saves the hand-over; otherwise it sleeps until the
// accept thread hands it the next connection.
// The listening socket has TCP_DEFER_ACCEPT of one second: the kernel hands a connection over
// once its first bytes have come (a silent one after about a second), so a worker seldom has to
// wait for a request that is still on its way.
//
// How the server protects itself:
//  - at most maxConnections (64) connections are served at once; further clients wait in the
//    backlog until a slot frees. When the server is full and a new client is waiting, a
//    connection still waiting for its request that has sent nothing for silentGrace (2 s, the
//    kernel's count) is cut off, the longest silent first, so idle connections can never lock
//    everybody out, while a client that has just come or is still sending is never cut off for
//    a newcomer (a burst of clients beyond the slots is served whole);
//  - a client that sends nothing for idleTimeout (10 s) is dropped; every wait is a poll() with
//    that time-out, never a sleep;
//  - requests are held to the limits of http_request.h;
//  - with credentials configured, a request without them gets "401 Unauthorized" and runs
//    nothing; without credentials the server only listens on 127.0.0.1. The event stream also
//    opens for a token the server issued ("?access_token=", stream_tokens.h), since a page's
//    EventSource can send no credentials to another origin;
//  - what web pages may do is held to web_access_guard.h ("403 Forbidden"), and a CORS
//    preflight (any OPTIONS request) is answered without credentials and runs nothing.
//
// Locking: mutex_ guards connections_, pending_, workers_, idle_, each worker's `next` while it
// is idle, and stopping_ (a connection's phase is atomic). slotCv_ wakes the accept thread when
// a connection ends. Passwords, hashes and Authorization values are never logged.
//
// Stop() waits for commands in progress: call it from a thread other than the one that runs the
// host's commands (the UI thread), or after that thread's loop has ended.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "localapi/credential_check.h"
#include "localapi/event_streams.h"
#include "localapi/http_request.h"
#include "localapi/local_api_host.h"
#include "localapi/local_api_settings.h"
#include "localapi/local_notice_state.h"
#include "localapi/socket.h"
#include "localapi/stream_tokens.h"
#include "localapi/web_access_guard.h"

namespace tvk {

struct LocalServerConfig {
    uint16_t port = 8080;  // 0: the system picks a free port (see LocalServer::Port)
    int backlog = 511;
    LocalApiSettings api;
    size_t maxConnections = 64;
    std::chrono::milliseconds idleTimeout{10000};
    std::chrono::milliseconds silentGrace{2000};
    // "GET /api/events" is handed to these streams (event_streams.h) once its access is checked;
    // without them the path is an unknown request like any other.
    EventStreams* streams = nullptr;
};

class LocalServer {
  public:
    LocalServer(LocalApiHost& host, LocalNoticeState& notices, LocalServerConfig config);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    // Opens the listening socket and starts the accept thread. False when already started, or
    // when the socket cannot be made (logged as "INVALID_SOCKET"; the rest of the program goes on).
    bool Start();
    // Wakes and joins every thread and closes every connection.
    void Stop();
    // The port listened on (0 when not listening).
    uint16_t Port() const;

  private:
    enum Phase { kReading, kWorking, kCutOff, kDone };
    struct Connection {
        uint64_t id = 0;
        Socket socket;
        // kReading until the request is in, then kWorking, and kDone when served; the accept
        // thread may turn a kReading connection into kCutOff (holding mutex_ while it shuts the
        // socket down). One compare-and-swap decides which of the two wins.
        std::atomic<int> phase{kReading};
        std::atomic<bool> cutOff{false};  // set with kCutOff, before the socket is shut down
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // A pool thread. An idle worker sleeps on its own semaphore until the accept thread hands it
    // a connection in `next` (or the server stops), so a hand-over wakes exactly one thread.
    struct Worker {
        std::binary_semaphore wake{0};
        ConnectionPtr next;  // mutex_ until `wake` is released, then the worker's own
        std::thread thread;
    };

    void AcceptLoop();
    bool WaitForSlot();    // makes room for a waiting client when full; false when stopping
    bool AcceptWaiting();  // accepts waiting clients while there is room; false on a fatal error
    void WorkerLoop(Worker& self, ConnectionPtr first);
    void HandOver(ConnectionPtr connection, std::unique_lock<std::mutex>& lock);  // may release the lock
    void Serve(Connection& connection);
    void Close(Connection& connection);
    std::string ReplyFor(const ReadRequestResult& result, std::time_t now);
    // A stream request: handed to the streams, or refused with its reply (true when handed over).
    bool OpenStream(Connection& connection, const HttpRequest& request);
    bool StreamTokenGiven(const HttpRequest& request);

    LocalApiHost& host_;
    LocalNoticeState& notices_;
    LocalServerConfig config_;  // set by the constructor, read-only afterwards
    CredentialCheck credentials_;
    WebAccessGuard webAccess_;
    StreamTokens streamTokens_;

    std::unique_ptr<SocketServer> listen_;
    int stopFd_ = -1;
    std::thread acceptThread_;
    bool started_ = false;
    // When the accept thread next looks for a silent connection to cut off (its own).
    std::chrono::steady_clock::time_point nextCutCheck_;

    std::mutex mutex_;
    std::condition_variable slotCv_;
    bool stopping_ = false;
    uint64_t nextId_ = 1;
    std::map<uint64_t, ConnectionPtr> connections_;  // accepted, not yet closed; oldest first
    std::atomic<size_t> open_{0};                    // connections_.size(), written under mutex_
    std::deque<ConnectionPtr> pending_;              // accepted, waiting for a worker
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Worker*> idle_;  // idle workers, the most recently busy last (it is woken first)
};

}  // namespace tvk
