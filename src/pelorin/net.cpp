/*
 * Provides blocking-style helpers on non-blocking IPv4 sockets. Connect, send and receive each
 * retry on would-block and then wait in poll until the deadline. wait_fd is the shared waiting
 * step; it polls in slices of at most 50 ms, so a stop flag raised by another thread ends any wait
 * within about that time. Failures are reported as -1 or false, and connect_ipv4 closes its own
 * socket when it fails.
 */
#include "net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelorin {
namespace {

// Waits for the events in slices so that a raised stop flag is seen promptly.
bool wait_fd(int fd, short events, Clock::time_point deadline, const std::atomic<bool> *stop)
{
    // Returns true as soon as poll reports any event, including an error or hangup; the caller's
    // next send or recv then finds out which it was.
    for (;;) {
        if (stop && stop->load())
            return false;
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {fd, events, 0};
        // For example, with 120 ms left the loop polls for 50, then 50, then 20 ms.
        const int rc = poll(&p, 1, static_cast<int>(left < 50 ? left : 50));
        if (rc > 0)
            return true;
        // EINTR simply restarts the slice, and the time left is recomputed.
        if (rc < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<std::uint32_t> resolve_ipv4(const std::string &host)
{
    in_addr a {};
    // A dotted quad is taken without a lookup, and s_addr is already in network order.
    if (inet_pton(AF_INET, host.c_str(), &a) == 1)
        return a.s_addr;
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    // An empty name is refused before getaddrinfo is called, and only the first IPv4 result is
    // used.
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return std::nullopt;
    std::uint32_t addr = 0;
    std::memcpy(&addr, &reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr, sizeof addr);
    freeaddrinfo(res);
    return addr;
}

int connect_ipv4(std::uint32_t addr, std::uint16_t port, Clock::time_point deadline, const std::atomic<bool> *stop)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    // A non-blocking connect normally returns EINPROGRESS. Writability then means the attempt has
    // ended, and SO_ERROR tells whether it succeeded.
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS || !wait_fd(fd, POLLOUT, deadline, stop)) {
            close_fd(fd);
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close_fd(fd);
            return -1;
        }
    }
    // Buffer sizes and TCP_NODELAY are set after connecting, and their failures are ignored. The
    // socket stays non-blocking for send_all and recv_exact.
    const int buf = 16384;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool send_all(int fd, const void *data, std::size_t size, Clock::time_point deadline, const std::atomic<bool> *stop)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        // MSG_NOSIGNAL: a peer that has gone must not kill the calling program.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // Would-block and EINTR fall through to waiting for writability and then trying again.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (!wait_fd(fd, POLLOUT, deadline, stop))
            return false;
    }
    return true;
}

bool recv_exact(int fd, void *data, std::size_t size, Clock::time_point deadline, const std::atomic<bool> *stop)
{
    auto *p = static_cast<std::uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = recv(fd, p, size, 0);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        // recv returning 0 means the peer closed, so a short stream fails at once instead of
        // waiting out the deadline.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (!wait_fd(fd, POLLIN, deadline, stop))
            return false;
    }
    return true;
}

// Setting fd to -1 makes a second call harmless.
void close_fd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The count wraps every 2^32 ms, about 49.7 days.
std::uint32_t tick_count()
{
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<Millis>(Clock::now().time_since_epoch()).count() & 0xFFFFFFFFu);
}

} // namespace pelorin
