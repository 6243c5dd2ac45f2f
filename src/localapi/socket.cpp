/*
 * Wraps POSIX descriptors: a non-negative fd goes into a shared Holder whose destructor closes it.
 * SocketServer creates a non-blocking IPv4 listener in its base-class initializer, then binds and
 * listens; on failure it records errno and drops the descriptor. accept wraps each new connection
 * in its own Socket and adds the peer's dotted address.
 */
#include "localapi/socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tvk {

Socket::Socket(int fd) {
    if (fd >= 0)
        holder_ = std::make_shared<Holder>(fd);
}

Socket::Holder::~Holder() {
    ::close(fd);
}

void Socket::shutdownBoth() const {
    if (valid())
        ::shutdown(fd(), SHUT_RDWR);
}

SocketServer::SocketServer(uint16_t port, int backlog, bool allInterfaces)
    : Socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    if (!valid()) {
        error_ = errno;
        return;
    }
    const int on = 1;
    ::setsockopt(fd(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(allInterfaces ? INADDR_ANY : INADDR_LOOPBACK);
    if (::bind(fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd(), backlog) != 0) {
        error_ = errno;
        // Dropping the descriptor makes valid() false, which together with error() is how callers
        // learn of the failure.
        reset();
        return;
    }
    // Reading back the bound address gives the port the system chose when port 0 was asked; if
    // getsockname fails, port_ stays 0.
    socklen_t len = sizeof addr;
    if (::getsockname(fd(), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
}

AcceptedSocket SocketServer::accept() const {
    AcceptedSocket out;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    // No SOCK_NONBLOCK here, so the accepted socket blocks although the listener does not. A
    // failure, such as EAGAIN for a vanished connection, comes back as error with an empty socket.
    const int fd = ::accept4(this->fd(), reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    out.socket = Socket(fd);
    char text[INET_ADDRSTRLEN] = {};
    // peer stays empty when the address is not IPv4 or cannot be written.
    if (addr.sin_family == AF_INET && ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text))
        out.peer = text;
    return out;
}

}  // namespace tvk
