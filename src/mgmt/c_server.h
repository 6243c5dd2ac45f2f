#pragma once
// CServer: a TCP server for one client at a time, the base of the management link.
//
// The listening thread accepts one connection, stores its socket, marks the link connected and
// calls onConnect; then every received chunk (one receive of at most kChunkBytes, which is one
// message) goes to onReceive, until the peer closes or a receive fails: the socket is closed, the
// link cleared and onDisconnect called, and the next connection is accepted. With backlog 1 a
// second client waits in the backlog until the first one has gone. When an allowed peer address
// is configured, a connection from any other address is closed at once and logged; until one is
// configured, only connections from this computer (127.0.0.0/8) are taken up, so nobody on the
// network can dial through a link that nobody has set up.
//
// send() may be called from any thread (the UI thread pushes events while the listening thread
// answers commands): sendMutex_ keeps each message whole on the wire, and mutex_ guards socket_
// and linked_, which the listening thread sets and clears. A send that transfers nothing closes
// the link's copy of the socket and marks it disconnected; the descriptor itself is shut down,
// so the listening thread wakes, sees the link closed and ends it as usual (the shared Socket
// keeps the descriptor valid until then).
//
// Every wait blocks in poll() together with a stop eventfd. Derived classes call stop() in their
// destructor, before their own members go, since the listening thread calls their handlers.
// stop() waits for a handler in progress: when handlers wait for the UI thread (a dial request),
// call stop() from another thread or after the UI thread's loop has ended. start() and stop()
// belong to the owner's thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "localapi/socket.h"
#include "mgmt/mgmt_host.h"

namespace tvk {

class CServer {
  public:
    static constexpr size_t kChunkBytes = 1024;
    // How long a send waits for a peer that does not read before giving up.
    static constexpr std::chrono::milliseconds kSendTimeout{5000};

    explicit CServer(MgmtLinkSettings settings);
    virtual ~CServer();
    CServer(const CServer&) = delete;
    CServer& operator=(const CServer&) = delete;

    // Opens the listening socket (every interface) and starts the listening thread. False when
    // already started; a socket that cannot be made is logged as "INVALID_SOCKET" and leaves the
    // server without a thread (true is still returned: it was started).
    bool start();
    // Ends the listening thread (and the link, calling onDisconnect) and waits for it.
    void stop();
    // Sends when started, connected and holding a socket; returns the bytes sent, or 0.
    size_t send(const void* data, size_t len);

    uint16_t port() const;  // 0 when not listening
    bool linked() const;

  protected:
    virtual void onConnect() = 0;
    virtual void onDisconnect() = 0;
    virtual void onReceive(const char* data, size_t len) = 0;

  private:
    void run();
    void serve(const Socket& socket);

    const MgmtLinkSettings settings_;
    std::unique_ptr<SocketServer> listen_;
    int stopFd_ = -1;
    std::thread thread_;
    std::atomic<bool> started_{false};

    std::mutex sendMutex_;
    mutable std::mutex mutex_;
    Socket socket_;        // the link's socket (mutex_)
    bool linked_ = false;  // between accept and the end of the link (mutex_)
};

}  // namespace tvk
