#pragma once
// Socket and SocketServer: the TCP layer both servers stand on.
//
// A Socket owns one file descriptor. Copies share it through a reference count (the control
// block of a shared_ptr, whose count is atomic), and the descriptor is closed when the last copy
// goes. That lets one thread keep reading from a connection while another thread "closes" its
// own copy after a failed send: the descriptor stays valid until the reader lets go of it, so it
// can never be reused under the reader's feet. As with shared_ptr, two threads may each hold a
// copy, but one Socket object must not be assigned on one thread while read on another.
#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tvk {

class Socket {
  public:
    Socket() = default;
    // Takes ownership of fd (a negative fd gives an empty Socket).
    explicit Socket(int fd);

    int fd() const { return holder_ ? holder_->fd : -1; }
    bool valid() const { return fd() >= 0; }
    // Drops this copy; the descriptor is closed when no other copy holds it.
    void reset() { holder_.reset(); }
    // Ends both directions at once without closing the descriptor: a thread blocked in poll or
    // recv on it wakes up and sees the connection closed.
    void shutdownBoth() const;

  private:
    struct Holder {
        explicit Holder(int f) : fd(f) {}
        ~Holder();
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;
        const int fd;
    };
    std::shared_ptr<Holder> holder_;
};

struct AcceptedSocket {
    Socket socket;
    int error = 0;     // errno of a failed accept (socket empty then)
    std::string peer;  // dotted IPv4 address of the peer
};

// An IPv4 TCP listening socket with SO_REUSEADDR, bound to 127.0.0.1, or to every interface when
// asked. Port 0 lets the system pick a free port; port() tells which one it picked.
// The listening socket does not block: its owner waits in poll() (together with its stop
// eventfd), and an accept() that finds the connection gone again returns EAGAIN instead of
// hanging the thread.
class SocketServer : public Socket {
  public:
    SocketServer(uint16_t port, int backlog, bool allInterfaces = false);

    // Valid when the socket was created, bound and listens; otherwise error() is the errno.
    int error() const { return error_; }
    uint16_t port() const { return port_; }

    // One accept(); the new socket blocks and has close-on-exec set.
    AcceptedSocket accept() const;

  private:
    int error_ = 0;
    uint16_t port_ = 0;
};

}  // namespace tvk
