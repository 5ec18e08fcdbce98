#include "requests.h"
#include "transport.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>

namespace pelorin {
namespace {

class TcpTransport final : public Transport
{
public:
    TcpTransport(const Endpoint &endpoint, PacketSink &sink)
        : ep_(endpoint)
        , sink_(sink)
    { }
    ~TcpTransport() override { close(); }
    TcpTransport(const TcpTransport &) = delete;
    TcpTransport &operator=(const TcpTransport &) = delete;

    bool open() override
    {
        close();
        stop_ = false;
        has_sent_ = false;
        backoff_first_ = false;
        const int fd = dial(Clock::time_point::max());
        if (fd < 0 || !adopt(fd))
            return false;
        worker_ = std::thread(&TcpTransport::run, this);
        return true;
    }

    bool send(std::uint8_t command, const Bytes &body, Clock::time_point deadline) override
    {
        // Between connections a request dials at once instead of waiting out the worker's back-off.
        if (stop_ || (fd_ < 0 && connect_unless_connected(deadline) == Dial::Failed))
            return false;
        return transmit(command, body);
    }

    void close() override
    {
        stop_ = true;
        if (worker_.joinable())
            worker_.join();
        std::lock_guard lock(send_m_);
        close_socket();
    }

private:
    enum class Dial { Failed, Dialled, Connected };

    // A connected socket (through the proxy when one is set), or -1. Gives up at the deadline at the latest.
    int dial(Clock::time_point deadline)
    {
        const bool via_proxy = ep_.proxy.kind != ProxyKind::None;
        auto addr = resolve_ipv4(via_proxy ? ep_.proxy.host : ep_.host);
        if (!addr)
            return -1;
        int fd = connect_ipv4(*addr, via_proxy ? ep_.proxy.port : ep_.tunables.server_port,
            std::min(deadline, Clock::now() + ep_.tunables.connect_wait), &stop_);
        if (fd >= 0 && via_proxy) {
            const Millis reply_wait
                = std::min(ep_.tunables.proxy_wait, std::chrono::duration_cast<Millis>(deadline - Clock::now()));
            if (!proxy_handshake(fd, ep_.proxy, ep_.host, ep_.tunables.server_port, reply_wait, &stop_))
                close_fd(fd);
        }
        return fd;
    }

    // Dials unless the worker or a request has connected meanwhile; one dial at a time.
    Dial connect_unless_connected(Clock::time_point deadline)
    {
        std::unique_lock dialling(dial_m_, std::defer_lock);
        if (!dialling.try_lock_until(std::min(deadline, Clock::now() + ep_.tunables.connect_wait)))
            return Dial::Failed;
        if (fd_ >= 0)
            return Dial::Connected;
        if (stop_)
            return Dial::Failed;
        const int fd = dial(deadline);
        return fd >= 0 && adopt(fd) ? Dial::Dialled : Dial::Failed;
    }

    // A socket that arrives after close() has begun is closed again.
    bool adopt(int fd)
    {
        std::lock_guard lock(send_m_);
        if (stop_) {
            close_fd(fd);
            return false;
        }
        carried_ = false;
        fd_ = fd;
        return true;
    }

    // Under send_m_.
    void close_socket()
    {
        int fd = fd_.exchange(-1);
        close_fd(fd);
    }

    bool transmit(std::uint8_t command, const Bytes &body)
    {
        auto packet = encode_packet(command, sink_.user_id(), body);
        if (!packet)
            return false;
        {
            std::lock_guard lock(send_m_);
            if (fd_ < 0)
                return false;
            if (!send_all(fd_, packet->data(), packet->size(), Clock::now() + ep_.tunables.send_giveup, &stop_)) {
                // Part of a packet would leave the stream out of step: let the worker reconnect.
                shutdown(fd_, SHUT_RDWR);
                return false;
            }
        }
        received_since_send_ = false;
        last_send_ = Clock::now().time_since_epoch().count();
        has_sent_ = true;
        return true;
    }

    // The connection is gone or out of step: close it; the loop dials again, after a pause when the gateway
    // hung up before the connection carried a packet (a gateway that accepts and hangs up is not hammered).
    void drop()
    {
        {
            std::lock_guard lock(send_m_);
            close_socket();
        }
        backoff_first_ = !carried_;
        deframer_.reset();
        sink_.on_closed();
    }

    // Ends early when a request has connected.
    void pause(Millis how_long)
    {
        const auto until = Clock::now() + how_long;
        while (!stop_ && fd_ < 0 && Clock::now() < until)
            std::this_thread::sleep_for(Millis(10));
    }

    void run()
    {
        const Tunables &t = ep_.tunables;
        Millis backoff = t.backoff_min;
        bool keepalive_after_dial = false;
        Bytes buf(65536);
        while (!stop_) {
            if (fd_ < 0) {
                if (backoff_first_) {
                    pause(backoff);
                    backoff = std::min(backoff * 2, t.backoff_max);
                }
                if (stop_)
                    break;
                const Dial d = connect_unless_connected(Clock::time_point::max());
                backoff_first_ = d == Dial::Failed;
                if (d == Dial::Dialled && keepalive_after_dial)
                    transmit(cmd::kKeepAlive, keepalive_body(tick_count()));
                if (d != Dial::Failed)
                    keepalive_after_dial = false;
                continue;
            }
            const int fd = fd_; // only this thread closes it
            pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop();
                    continue;
                }
                if (n > 0 && !receive(buf.data(), static_cast<std::size_t>(n), backoff))
                    return;
            }
            if (fd_ >= 0 && has_sent_) {
                const auto since = Clock::now() - Clock::time_point(Clock::duration(last_send_.load()));
                if (!received_since_send_ && since > t.silence) {
                    drop();
                    backoff_first_ = false;
                    keepalive_after_dial = true;
                } else if (since > t.keepalive) {
                    transmit(cmd::kKeepAlive, keepalive_body(tick_count()));
                }
            }
        }
    }

    // False when the session has ended.
    bool receive(const std::uint8_t *data, std::size_t size, Millis &backoff)
    {
        deframer_.feed(data, size);
        for (;;) {
            Packet packet;
            switch (deframer_.next(&packet)) {
            case Deframer::Result::Packet:
                received_since_send_ = true;
                carried_ = true;
                backoff = ep_.tunables.backoff_min;
                if (!sink_.on_packet(packet)) {
                    stop_ = true;
                    std::lock_guard lock(send_m_);
                    close_socket();
                    return false;
                }
                break;
            case Deframer::Result::Dropped:
                break;
            case Deframer::Result::Broken:
                drop();
                return true;
            case Deframer::Result::NeedMore:
                return true;
            }
        }
    }

    Endpoint ep_;
    PacketSink &sink_;
    std::timed_mutex dial_m_;
    std::mutex send_m_;
    std::atomic<int> fd_ {-1}; // set under send_m_; closed only by the worker, or by close() after it ended
    std::atomic<bool> stop_ {false};
    std::atomic<bool> has_sent_ {false};
    std::atomic<bool> received_since_send_ {false};
    std::atomic<bool> carried_ {false}; // the current connection has carried a packet
    std::atomic<Clock::rep> last_send_ {0};
    bool backoff_first_ = false; // the worker's: pause before its next dial
    Deframer deframer_;
    std::thread worker_;
};

} // namespace

std::unique_ptr<Transport> make_tcp_transport(const Endpoint &endpoint, PacketSink &sink)
{
    return std::make_unique<TcpTransport>(endpoint, sink);
}

} // namespace pelorin
