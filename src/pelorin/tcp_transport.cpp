#include "requests.h"
#include "transport.h"

#include <poll.h>
#include <sys/socket.h>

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
        int fd = dial();
        if (fd < 0)
            return false;
        {
            std::lock_guard lock(send_m_);
            fd_ = fd;
        }
        worker_ = std::thread(&TcpTransport::run, this);
        return true;
    }

    bool send(std::uint8_t command, const Bytes &body) override
    {
        auto packet = encode_packet(command, sink_.user_id(), body);
        if (!packet)
            return false;
        bool ok = false;
        {
            std::lock_guard lock(send_m_);
            if (fd_ >= 0) {
                ok = send_all(fd_, packet->data(), packet->size(), Clock::now() + ep_.tunables.send_giveup, &stop_);
                // Part of a packet would leave the stream out of step: let the worker reconnect.
                if (!ok)
                    shutdown(fd_, SHUT_RDWR);
            }
        }
        received_since_send_ = false;
        last_send_ = Clock::now().time_since_epoch().count();
        has_sent_ = true;
        return ok;
    }

    void close() override
    {
        stop_ = true;
        if (worker_.joinable())
            worker_.join();
        std::lock_guard lock(send_m_);
        close_fd(fd_);
    }

private:
    int dial()
    {
        const bool via_proxy = ep_.proxy.kind != ProxyKind::None;
        auto addr = resolve_ipv4(via_proxy ? ep_.proxy.host : ep_.host);
        if (!addr)
            return -1;
        int fd = connect_ipv4(*addr, via_proxy ? ep_.proxy.port : ep_.tunables.server_port,
            Clock::now() + ep_.tunables.connect_wait, &stop_);
        if (fd >= 0 && via_proxy
            && !proxy_handshake(fd, ep_.proxy, ep_.host, ep_.tunables.server_port, ep_.tunables.proxy_wait, &stop_))
            close_fd(fd);
        return fd;
    }

    // The connection is gone or out of step: close it; the loop dials again.
    void drop()
    {
        {
            std::lock_guard lock(send_m_);
            close_fd(fd_);
        }
        deframer_.reset();
        sink_.on_closed();
    }

    void pause(Millis how_long)
    {
        const auto until = Clock::now() + how_long;
        while (!stop_ && Clock::now() < until)
            std::this_thread::sleep_for(Millis(10));
    }

    void run()
    {
        const Tunables &t = ep_.tunables;
        Millis backoff = t.backoff_min;
        bool useful = true; // the last connection carried a packet: dial again at once
        bool keepalive_after_dial = false;
        Bytes buf(65536);
        while (!stop_) {
            if (fd_ < 0) {
                if (!useful) {
                    pause(backoff);
                    backoff = std::min(backoff * 2, t.backoff_max);
                }
                useful = false;
                if (stop_)
                    break;
                int fd = dial();
                if (fd < 0)
                    continue;
                {
                    std::lock_guard lock(send_m_);
                    fd_ = fd;
                }
                if (keepalive_after_dial) {
                    keepalive_after_dial = false;
                    send(cmd::kKeepAlive, keepalive_body(tick_count()));
                }
                continue;
            }
            pollfd p {fd_, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                const ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    drop();
                    continue;
                }
                if (n > 0 && !receive(buf.data(), static_cast<std::size_t>(n), useful, backoff))
                    return;
            }
            if (fd_ >= 0 && has_sent_) {
                const auto since = Clock::now() - Clock::time_point(Clock::duration(last_send_.load()));
                if (!received_since_send_ && since > t.silence) {
                    drop();
                    useful = true;
                    keepalive_after_dial = true;
                } else if (since > t.keepalive) {
                    send(cmd::kKeepAlive, keepalive_body(tick_count()));
                }
            }
        }
    }

    // False when the session has ended.
    bool receive(const std::uint8_t *data, std::size_t size, bool &useful, Millis &backoff)
    {
        deframer_.feed(data, size);
        for (;;) {
            Packet packet;
            switch (deframer_.next(&packet)) {
            case Deframer::Result::Packet:
                received_since_send_ = true;
                useful = true;
                backoff = ep_.tunables.backoff_min;
                if (!sink_.on_packet(packet)) {
                    stop_ = true;
                    std::lock_guard lock(send_m_);
                    close_fd(fd_);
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
    std::mutex send_m_;
    int fd_ = -1; // written by the worker (or before it starts) under send_m_
    std::atomic<bool> stop_ {false};
    std::atomic<bool> has_sent_ {false};
    std::atomic<bool> received_since_send_ {false};
    std::atomic<Clock::rep> last_send_ {0};
    Deframer deframer_;
    std::thread worker_;
};

} // namespace

std::unique_ptr<Transport> make_tcp_transport(const Endpoint &endpoint, PacketSink &sink)
{
    return std::make_unique<TcpTransport>(endpoint, sink);
}

} // namespace pelorin
