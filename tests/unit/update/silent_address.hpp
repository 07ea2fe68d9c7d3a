#pragma once
// Loopback addresses for the offline cases: a port nobody listens on, and one that
// takes connections and never says a word.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace kestrova::test {

class ListeningSocket {
public:
    explicit ListeningSocket(bool listen_on) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            (listen_on && ::listen(fd_, 16) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("no loopback socket");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    [[nodiscard]] std::uint16_t port() const { return port_; }
    // The kernel completes a connection before it is accepted: one waiting means one came.
    [[nodiscard]] bool reached() const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Connections complete in the kernel's queue and are never read: no answer ever comes.
struct SilentAddress : ListeningSocket {
    SilentAddress() : ListeningSocket(true) {}
};
// Bound but not listening: connections are refused.
struct ClosedPort : ListeningSocket {
    ClosedPort() : ListeningSocket(false) {}
};

}  // namespace kestrova::test
