/*
 * Simulates the servers a client test talks to: a TCP gateway, an HTTP gateway, a scriptable
 * proxy, and real proxy programs run as child processes. Both gateways split incoming bytes into
 * packets with a 28-byte header, decompress LZO bodies, add each packet to a Log the test can wait
 * on, and ask a Responder for the Reply to write back. Tests change handlers with on(), and
 * reset() restores the defaults. The TCP gateway's single thread polls the listener and every
 * connection, and on each pass applies the pushes and drop request the test thread queued under
 * conn_m_ to the newest connection, half-closing new connections while hang-ups remain. FakeProxy
 * plays a fixed script per connection, records what the client sent, then relays to a given port;
 * ProxyProcess forks an installed proxy in its own process group, with its configuration in a
 * TempDir.
 */
#include "sim.h"

#include <lzo/lzo1x.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// Upper bound for both header lengths; a larger value makes take_packets report the stream as
// broken instead of waiting for up to 4 GiB.
constexpr std::size_t kMaxBody = 4u << 20;

// lzo_init runs once, through a function-local static that C++ initializes exactly once even
// across threads; every compress and decompress call checks the cached result first.
bool lzo_ok()
{
    static const bool ok = lzo_init() == LZO_E_OK;
    return ok;
}

// Port 0 is left in the zeroed address, so the kernel picks a free port, which getsockname reads
// back. Returns -1 on bind or listen failure, leaving *port unchanged.
int listen_loopback(std::uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

// A blocking connect to loopback that returns -1 when nothing listens; wait_listening uses it as
// its probe.
int connect_loopback(std::uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE in the
// test process. Short writes advance and loop, EINTR retries, and any other failure or a zero
// return gives false.
bool write_all(int fd, const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads exactly n bytes within the timeout.
bool read_exact(int fd, std::uint8_t *buf, std::size_t n, Millis timeout, const std::atomic<bool> &stop)
{
    // The deadline covers the whole read, and polling in 20 ms slices lets the stop flag end it
    // promptly. A closed peer or a recv error returns false with part of the buffer filled.
    const auto until = Clock::now() + timeout;
    while (n > 0) {
        if (stop || Clock::now() > until)
            return false;
        pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t got = recv(fd, buf, n, 0);
        if (got <= 0)
            return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool read_until_blank(int fd, std::string *out, Millis timeout, const std::atomic<bool> &stop)
{
    // Reads one byte at a time so nothing past the blank line is consumed: the HTTP gateway then
    // reads the body, and the fake proxy leaves relayed data in the socket. Each byte gets the
    // full timeout, and a head reaching 65536 bytes without a blank line fails.
    while (out->size() < 65536) {
        std::uint8_t c;
        if (!read_exact(fd, &c, 1, timeout, stop))
            return false;
        out->push_back(static_cast<char>(c));
        if (out->size() >= 4 && out->compare(out->size() - 4, 4, "\r\n\r\n") == 0)
            return true;
    }
    return false;
}

void sleep_unless(const std::atomic<bool> &stop, Millis how_long)
{
    // Sleeps in 5 ms steps so a stop request cuts a reply delay short and destructors are not held
    // up.
    const auto until = Clock::now() + how_long;
    while (!stop && Clock::now() < until)
        std::this_thread::sleep_for(Millis(5));
}

void close_reset(int fd)
{
    // A zero linger time makes close abort the connection with a reset instead of an orderly
    // close.
    linger l {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(fd);
}

// Splits a byte stream into client packets; false when a header states an impossible length.
bool take_packets(Bytes &buf, int number, std::vector<Received> *out)
{
    // Bytes 16 and 20 of the 28-byte header hold the plain length and, when byte 1 is 1, the
    // compressed length; the wire length decides how much to take. A partial packet stays in buf
    // and true is returned: for example, 40 bytes of a longer packet are kept whole until more
    // arrive.
    while (buf.size() >= 28) {
        const std::uint32_t plain = get32(&buf[16]);
        const std::uint32_t len = buf[1] == 1 ? get32(&buf[20]) : plain;
        if (len > kMaxBody || plain > kMaxBody)
            return false;
        if (buf.size() < 28 + std::size_t {len})
            return true;
        Received r;
        r.header.assign(buf.begin(), buf.begin() + 28);
        r.wire_body.assign(buf.begin() + 28, buf.begin() + 28 + len);
        r.connection = number;
        r.at = Clock::now();
        if (buf[1] == 1) {
            // 512 spare bytes let a body that decompresses slightly larger than announced still be
            // accepted. A failed decompression leaves body empty and decompressed false, yet the
            // packet is still logged and answered.
            Bytes plain_body(std::size_t {plain} + 512);
            lzo_uint n = plain_body.size();
            if (lzo_ok()
                && lzo1x_decompress_safe(r.wire_body.data(), r.wire_body.size(), plain_body.data(), &n, nullptr)
                    == LZO_E_OK) {
                plain_body.resize(n);
                r.body = std::move(plain_body);
                r.decompressed = true;
            }
        } else {
            r.body = r.wire_body;
            r.decompressed = true;
        }
        out->push_back(std::move(r));
        // Consumed bytes are removed so the next loop starts at the next header.
        buf.erase(buf.begin(), buf.begin() + 28 + len);
    }
    return true;
}

// Expects two upper-case hex digits per byte; an odd length or any other character clears *ok,
// which stops the loop.
Bytes unhex(std::string_view h, bool *ok)
{
    Bytes out;
    *ok = h.size() % 2 == 0;
    for (std::size_t i = 0; *ok && i < h.size(); i += 2) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = h[i + k];
            // The client writes upper-case digits.
            if (c >= '0' && c <= '9')
                v = v * 16 + static_cast<unsigned>(c - '0');
            else if (c >= 'A' && c <= 'F')
                v = v * 16 + static_cast<unsigned>(c - 'A' + 10);
            else
                *ok = false;
        }
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

} // namespace

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void put32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t get32(const std::uint8_t *p)
{
    // The top byte is widened before the shift so it is not shifted into the sign bit of an int.
    return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<std::uint32_t>(p[3]) << 24);
}

Bytes le32(std::uint32_t v)
{
    Bytes b(4);
    put32(b.data(), v);
    return b;
}

// Upper-case, two digits per byte, the form unhex accepts.
std::string hex(const Bytes &b)
{
    std::string s;
    char tmp[3];
    for (auto c : b) {
        std::snprintf(tmp, sizeof tmp, "%02X", c);
        s += tmp;
    }
    return s;
}

// Puts the command in byte 0 and the compression flag in byte 1, then fixed words at offsets 4 and
// 8, the uid at 12, the plain body size at 16 and, when compressed, the compressed size at 20,
// followed by the body. A compression failure returns an empty packet.
Bytes packet(std::uint8_t cmd, const Bytes &body, std::uint32_t uid, bool plain)
{
    Bytes wire = body;
    if (!plain) {
        // Per-thread work memory, so packets can be built on several threads at once.
        static thread_local std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
        // Leaves room for incompressible input, which LZO can make slightly larger than it was.
        wire.resize(body.size() + body.size() / 16 + 67);
        lzo_uint n = wire.size();
        if (!lzo_ok() || lzo1x_1_compress(body.data(), body.size(), wire.data(), &n, work.data()) != LZO_E_OK)
            return {};
        wire.resize(n);
    }
    Bytes p(28, 0);
    p[0] = cmd;
    p[1] = plain ? 0 : 1;
    put32(&p[4], 0x0B56AFFF);
    put32(&p[8], 2);
    put32(&p[12], uid);
    put32(&p[16], static_cast<std::uint32_t>(body.size()));
    // A plain packet has 0 here, so take_packets uses the length at offset 16 instead.
    put32(&p[20], plain ? 0 : static_cast<std::uint32_t>(wire.size()));
    p.insert(p.end(), wire.begin(), wire.end());
    return p;
}

Bytes signature_record(const std::string &text, std::int32_t position, std::int32_t max_len)
{
    // A 108-byte record: up to 32 bytes of text, with no zero after it when all 32 are used, then
    // position at offset 32 and max_len at 36.
    Bytes r(108, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 32), r.begin());
    put32(&r[32], static_cast<std::uint32_t>(position));
    put32(&r[36], static_cast<std::uint32_t>(max_len));
    return r;
}

Bytes login_answer(std::uint32_t uid, std::uint8_t result, std::uint8_t caps, const Bytes &signature)
{
    // A 252-byte fixed part with the result in byte 0, the uid at 12 and caps at 62, followed by
    // the signature records as given.
    Bytes b(252 + signature.size(), 0);
    b[0] = result;
    put32(&b[12], uid);
    b[62] = caps;
    std::copy(signature.begin(), signature.end(), b.begin() + 252);
    return b;
}

Bytes list_answer(const std::vector<std::pair<std::string, std::uint8_t>> &entries)
{
    // A count, then one 32-byte entry per pair: up to 30 bytes of text, the mode in byte 30, and a
    // zero in byte 31.
    Bytes b = le32(static_cast<std::uint32_t>(entries.size()));
    for (const auto &[text, mode] : entries) {
        Bytes e(32, 0);
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 30), e.begin());
        e[30] = mode;
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

Bytes inbox_answer(const std::vector<std::pair<std::string, std::string>> &phone_text, bool third)
{
    // Records are 232 bytes, or 324 with third. The phone sits at offset 4 (up to 16 or 24 bytes),
    // the text at 36 or 52 (up to 180 or 232 bytes), and eight fixed 16-bit little-endian values
    // at 216 or 308. Longer input is cut, so a 150-character message fits whole.
    const std::size_t size = third ? 324 : 232;
    Bytes b = le32(static_cast<std::uint32_t>(phone_text.size()));
    for (const auto &[phone, text] : phone_text) {
        Bytes r(size, 0);
        std::copy_n(phone.begin(), std::min<std::size_t>(phone.size(), third ? 24 : 16), r.begin() + 4);
        std::copy_n(text.begin(), std::min<std::size_t>(text.size(), third ? 232 : 180), r.begin() + (third ? 52 : 36));
        const std::uint16_t t[8] = {2024, 3, 2, 5, 8, 7, 9, 0};
        for (int k = 0; k < 8; ++k) {
            r[(third ? 308 : 216) + 2 * k] = static_cast<std::uint8_t>(t[k]);
            r[(third ? 308 : 216) + 2 * k + 1] = static_cast<std::uint8_t>(t[k] >> 8);
        }
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

Bytes send_answer(const std::vector<Status> &records)
{
    // A count, then 332-byte records with the status at offset 0, the id at 12, and phone_mark
    // copied from offset 88.
    Bytes b = le32(static_cast<std::uint32_t>(records.size()));
    for (const auto &s : records) {
        Bytes r(332, 0);
        put32(&r[0], static_cast<std::uint32_t>(s.status));
        put32(&r[12], static_cast<std::uint32_t>(s.id));
        std::copy(s.phone_mark.begin(), s.phone_mark.end(), r.begin() + 88);
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

Bytes balance_answer(std::int32_t a, std::int32_t b)
{
    // A 140-byte body with a at offset 76 and b at 136; the default handler passes 100 and -100,
    // which is why the balance calls in the tests return 100.
    Bytes r(140, 0);
    put32(&r[76], static_cast<std::uint32_t>(a));
    put32(&r[136], static_cast<std::uint32_t>(b));
    return r;
}

Responder::Responder()
{
    // Starts from the same defaults that reset restores.
    reset();
}

void Responder::reset()
{
    // The defaults are a login that grants uid 7, which the tests check on later packets; empty
    // counts for 53, 39 and 239; no reply to 100; and no handler for 101, so respond acknowledges
    // sends itself.
    std::lock_guard lock(m_);
    handlers_.clear();
    handlers_[1] = [](const Received &) { return Reply::of(packet(1, login_answer(7))); };
    handlers_[53] = [](const Received &) { return Reply::of(packet(53, le32(0))); };
    handlers_[39] = [](const Received &) { return Reply::of(packet(39, le32(0))); };
    handlers_[239] = [](const Received &) { return Reply::of(packet(239, le32(0))); };
    handlers_[37] = [](const Received &) { return Reply::of(packet(37, balance_answer(100, -100))); };
    handlers_[51] = [](const Received &) {
        Bytes b(16, 0);
        put32(&b[0], 1);
        put32(&b[12], 2);
        return Reply::of(packet(51, b));
    };
    handlers_[98] = [](const Received &) {
        Bytes b = le32(1);
        const Bytes code = le32(1001);
        b.insert(b.end(), code.begin(), code.end());
        return Reply::of(packet(98, b));
    };
    handlers_[2] = [](const Received &) { return Reply::of(packet(2, Bytes {0})); };
    handlers_[100] = [](const Received &) { return Reply::none(); };
}

// Replaces any handler for cmd, default or earlier; installing one for 101 overrides the automatic
// send acknowledgement.
void Responder::on(std::uint8_t cmd, Handler h)
{
    std::lock_guard lock(m_);
    handlers_[cmd] = std::move(h);
}

Reply Responder::respond(const Received &r)
{
    Handler h;
    {
        std::lock_guard lock(m_);
        // Takes the send count from the first four body bytes, capped at 10000, and answers every
        // record with status 0 and an id from next_id_, so ids keep rising across sends; reset
        // does not restart them. A body shorter than 4 bytes gets an answer with no records.
        if (r.cmd() == 101 && !handlers_.count(101)) {
            // Accept every record with a fresh id.
            const std::uint32_t n = r.body.size() >= 4 ? get32(r.body.data()) : 0;
            std::vector<Status> records;
            for (std::uint32_t i = 0; i < n && i < 10000; ++i)
                records.push_back({0, next_id_++, ""});
            return Reply::of(packet(101, send_answer(records)));
        }
        auto it = handlers_.find(r.cmd());
        if (it == handlers_.end())
            return Reply::none();
        // The handler is copied and then called after the lock is released, so it may call on()
        // without deadlocking and a slow handler does not block other callers.
        h = it->second;
    }
    return h(r);
}

void Log::add(Received r)
{
    {
        std::lock_guard lock(m_);
        packets_.push_back(std::move(r));
    }
    // Notifies after the lock is released so woken waiters can take it at once.
    cv_.notify_all();
}

std::vector<Received> Log::all() const
{
    std::lock_guard lock(m_);
    return packets_;
}

// Filters a copy taken under the lock, so the result does not change when more packets arrive.
std::vector<Received> Log::of(std::uint8_t cmd) const
{
    std::vector<Received> out;
    for (auto &r : all())
        if (r.cmd() == cmd)
            out.push_back(r);
    return out;
}

bool Log::wait(const std::function<bool(const std::vector<Received> &)> &pred, Millis timeout) const
{
    std::unique_lock lock(m_);
    // The predicate runs under the lock against the live list each time a packet is added; at the
    // timeout, the final predicate result is returned.
    return cv_.wait_for(lock, timeout, [&] { return pred(packets_); });
}

bool Log::wait_count(std::uint8_t cmd, std::size_t n, Millis timeout) const
{
    return wait(
        [&](const std::vector<Received> &all) {
            return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const Received &r) {
                return r.cmd() == cmd;
            })) >= n;
        },
        timeout);
}

void Log::clear()
{
    std::lock_guard lock(m_);
    // Connection numbers are kept by the gateway, so clearing the log does not renumber them.
    packets_.clear();
}

TcpGateway::TcpGateway()
{
    // The listener exists before the thread starts, so port() is valid as soon as the constructor
    // returns.
    listen_fd_ = listen_loopback(&port_);
    thread_ = std::thread(&TcpGateway::run, this);
}

TcpGateway::~TcpGateway()
{
    // Sockets are closed only after the thread has stopped, so the run loop never polls a closed
    // descriptor.
    stop_ = true;
    thread_.join();
    for (auto &[fd, n] : conns_)
        close(fd);
    close(listen_fd_);
}

bool TcpGateway::wait_connections(int n, Millis timeout) const
{
    // Polls the accept counter every 5 ms; connections are numbered from 1 in accept order.
    const auto until = Clock::now() + timeout;
    while (accepted_ < n && Clock::now() < until)
        std::this_thread::sleep_for(Millis(5));
    return accepted_ >= n;
}

void TcpGateway::push(const Bytes &bytes)
{
    std::lock_guard lock(conn_m_);
    // The run thread writes queued bytes on its next pass, to whichever connection is newest at
    // that moment.
    pushes_.push_back(bytes);
}

void TcpGateway::drop(bool reset)
{
    std::lock_guard lock(conn_m_);
    // 2 asks for a reset and 1 for an orderly close; a second request made before the run thread
    // takes the first replaces it.
    drop_request_ = reset ? 2 : 1;
}

void TcpGateway::hang_up_next(int count)
{
    std::lock_guard lock(conn_m_);
    // Sets rather than adds: the next count accepted connections are half-closed on accept.
    hang_ups_ = count;
}

bool TcpGateway::wait_closed_by_client(int number, Millis timeout) const
{
    const auto until = Clock::now() + timeout;
    // Succeeds once the client has closed that connection number in an orderly way, as recorded by
    // serve.
    for (;;) {
        {
            std::lock_guard lock(conn_m_);
            if (std::find(closed_by_client_.begin(), closed_by_client_.end(), number) != closed_by_client_.end())
                return true;
        }
        if (Clock::now() >= until)
            return false;
        std::this_thread::sleep_for(Millis(5));
    }
}

void TcpGateway::write_reply(int fd, const Reply &r)
{
    // The delay comes before anything is written; the packets and then the raw bytes are sent as
    // one stream.
    sleep_unless(stop_, r.delay);
    Bytes all;
    for (const auto &p : r.packets)
        all.insert(all.end(), p.begin(), p.end());
    all.insert(all.end(), r.raw.begin(), r.raw.end());
    // With drip, each byte is a separate send 1 ms apart, so the client sees many short reads; a
    // failed write ends the drip.
    if (r.drip) {
        for (std::size_t i = 0; i < all.size() && !stop_; ++i) {
            if (!write_all(fd, &all[i], 1))
                break;
            std::this_thread::sleep_for(Millis(1));
        }
    } else {
        write_all(fd, all.data(), all.size());
    }
}

void TcpGateway::run()
{
    // Partial packet bytes per descriptor, owned by this thread alone.
    std::map<int, Bytes> buffers;
    auto forget = [&](int fd) {
        std::lock_guard lock(conn_m_);
        conns_.erase(
            std::remove_if(conns_.begin(), conns_.end(), [&](auto &c) { return c.first == fd; }), conns_.end());
        buffers.erase(fd);
    };
    while (!stop_) {
        // The descriptor list, pending pushes and drop request are taken together under the lock;
        // swapping empties the queues so each request is applied once.
        std::vector<pollfd> fds {{listen_fd_, POLLIN, 0}};
        std::vector<Bytes> pushes;
        int drop = 0;
        {
            std::lock_guard lock(conn_m_);
            for (auto &[fd, n] : conns_)
                fds.push_back({fd, POLLIN, 0});
            pushes.swap(pushes_);
            std::swap(drop, drop_request_);
        }
        if (!conns_.empty()) {
            const int newest = conns_.back().first;
            // Pushes are written before a drop, so a case can send half a packet and then close
            // the connection.
            for (const auto &p : pushes)
                write_all(newest, p.data(), p.size());
            if (drop) {
                if (drop == 2)
                    close_reset(newest);
                else
                    close(newest);
                forget(newest);
                // Restarts the pass so the closed descriptor, which is still in fds, is not
                // polled.
                continue;
            }
        }
        // The 20 ms poll bounds how long a stop, push or drop waits to be noticed.
        if (poll(fds.data(), fds.size(), 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard lock(conn_m_);
                // hang_ups_ is checked under the same lock, so it applies to exactly the next
                // accepted connections.
                conns_.emplace_back(fd, ++accepted_);
                if (hang_ups_ > 0) {
                    --hang_ups_;
                    shutdown(fd, SHUT_WR); // still read, to see the client close its end
                }
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // POLLHUP and POLLERR are included so a closed peer reaches serve, where recv returns
            // 0 or fails and the connection is removed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int fd = fds[i].fd;
            int number = 0;
            {
                std::lock_guard lock(conn_m_);
                for (auto &[f, n] : conns_)
                    if (f == fd)
                        number = n;
            }
            serve(fd, number, buffers[fd]);
        }
    }
}

void TcpGateway::serve(int fd, int number, Bytes &buf)
{
    std::uint8_t tmp[65536];
    // One recv per readiness; anything further waits for the next poll pass.
    const ssize_t n = recv(fd, tmp, sizeof tmp, 0);
    auto finish = [&](bool reset) {
        if (reset)
            close_reset(fd);
        else
            close(fd);
        std::lock_guard lock(conn_m_);
        conns_.erase(
            std::remove_if(conns_.begin(), conns_.end(), [&](auto &c) { return c.first == fd; }), conns_.end());
    };
    // Only an orderly close, where recv returns 0, is recorded as closed by the client; an error
    // just closes the socket.
    if (n <= 0) {
        if (n == 0) {
            std::lock_guard lock(conn_m_);
            closed_by_client_.push_back(number);
        }
        finish(false);
        return;
    }
    buf.insert(buf.end(), tmp, tmp + n);
    std::vector<Received> got;
    // Packets parsed before an impossible length are still logged and answered; the connection is
    // then reset.
    const bool sane = take_packets(buf, number, &got);
    for (auto &r : got) {
        log_.add(r);
        const Reply reply = responder_.respond(r);
        write_reply(fd, reply);
        // A reply asking to close ends the connection at once, and later packets in the same batch
        // go unanswered.
        if (reply.close != Reply::Close::None) {
            finish(reply.close == Reply::Close::Rst);
            return;
        }
    }
    if (!sane)
        finish(true);
}

HttpGateway::HttpGateway()
{
    listen_fd_ = listen_loopback(&port_);
    // The listener exists before the thread starts, so port() is valid at once.
    thread_ = std::thread(&HttpGateway::run, this);
}

HttpGateway::~HttpGateway()
{
    stop_ = true;
    thread_.join();
    close(listen_fd_);
}

std::vector<HttpRequest> HttpGateway::requests() const
{
    std::lock_guard lock(m_);
    return requests_;
}

void HttpGateway::push(const Bytes &p)
{
    std::lock_guard lock(m_);
    pending_.insert(pending_.end(), p.begin(), p.end());
}

void HttpGateway::raw_response(std::function<std::optional<std::string>(const HttpRequest &, const Bytes &)> fn)
{
    std::lock_guard lock(m_);
    raw_ = std::move(fn);
}

// Connections are served one at a time, one request each, then closed; number counts them from 1
// and is stamped on the packets they carry.
void HttpGateway::run()
{
    int number = 0;
    while (!stop_) {
        pollfd p {listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        serve(fd, ++number);
        close(fd);
    }
}

void HttpGateway::serve(int fd, int number)
{
    std::string head;
    // A head that does not end in a blank line within the limits, or a body that is not fully
    // read, gets no response before the socket is closed.
    if (!read_until_blank(fd, &head, Millis(5000), stop_))
        return;
    HttpRequest req;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream first(line);
    first >> req.method >> req.target >> req.version;
    // Header names are lower-cased so content-length is found whatever case the client uses.
    // Leading spaces and a trailing CR are stripped from values, and a repeated header keeps its
    // last value.
    while (std::getline(lines, line) && line != "\r") {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        req.headers[name] = value;
    }
    const std::size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
    // Bodies over 2 MiB get no response.
    if (length > (2u << 20))
        return;
    req.body.resize(length);
    if (length && !read_exact(fd, reinterpret_cast<std::uint8_t *>(req.body.data()), length, Millis(5000), stop_))
        return;
    {
        // Every request with a fully read body is recorded, before its content is checked.
        std::lock_guard lock(m_);
        requests_.push_back(req);
    }

    // SMS=KORVANGATEWAY002 + ten-digit length + upper-case hex + &Submit=...
    const std::string prefix = "SMS=KORVANGATEWAY002";
    const std::string suffix = "&Submit=%CC%E1%BD%BB";
    Bytes answers;
    // The body must start with the prefix, end with the suffix, and leave room for the ten length
    // digits between them. For a single 28-byte packet with an empty plain body, the middle is 56
    // hex digits, so the digits read 0000000056.
    bool ok = req.body.compare(0, prefix.size(), prefix) == 0 && req.body.size() >= prefix.size() + 10 + suffix.size()
        && req.body.compare(req.body.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (ok) {
        const std::string digits = req.body.substr(prefix.size(), 10);
        const std::string hexpart
            = req.body.substr(prefix.size() + 10, req.body.size() - prefix.size() - 10 - suffix.size());
        ok = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })
            && std::stoul(digits) == hexpart.size();
        Bytes bytes = unhex(hexpart, &ok);
        std::vector<Received> got;
        // The hex must decode to whole packets with nothing left over.
        ok = ok && take_packets(bytes, number, &got) && bytes.empty();
        for (auto &r : got) {
            log_.add(r);
            const Reply reply = responder_.respond(r);
            // Answers are gathered into one HTTP response, so a reply's delay holds up the whole
            // response, while its drip and close settings play no part.
            sleep_unless(stop_, reply.delay);
            for (const auto &pk : reply.packets)
                answers.insert(answers.end(), pk.begin(), pk.end());
            answers.insert(answers.end(), reply.raw.begin(), reply.raw.end());
        }
    }
    std::function<std::optional<std::string>(const HttpRequest &, const Bytes &)> raw;
    {
        std::lock_guard lock(m_);
        // Pushed packets ride along after the answers of whichever request comes next.
        answers.insert(answers.end(), pending_.begin(), pending_.end());
        pending_.clear();
        raw = raw_;
    }
    std::string response;
    // The raw hook sees the request and the collected answers; returning nothing or an empty
    // string falls back to the default response.
    if (raw) {
        if (auto r = raw(req, answers))
            response = *r;
    }
    if (response.empty()) {
        // On success the answers are wrapped as the prefix word followed by upper-case hex;
        // otherwise the response is a 400 with an HTML body.
        const std::string content = ok ? "KORVANGATEWAY002" + hex(answers) : "<html>bad request</html>";
        response = std::string(ok ? "HTTP/1.0 200 OK" : "HTTP/1.0 400 Bad Request") + "\r\nContent-Type: text/html"
            + "\r\nContent-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
    }
    write_all(fd, response.data(), response.size());
}

FakeProxy::FakeProxy(std::vector<Step> script, std::uint16_t relay_port)
    : script_(std::move(script))
    , relay_port_(relay_port)
{
    listen_fd_ = listen_loopback(&port_);
    // The listener exists before the thread starts, so port() can be handed to the client at once.
    thread_ = std::thread(&FakeProxy::run, this);
}

FakeProxy::~FakeProxy()
{
    stop_ = true;
    // The accept thread stops first, so relays_ no longer grows; each relay ends within one 20 ms
    // poll of stop_.
    thread_.join();
    for (auto &t : relays_)
        t.join();
    close(listen_fd_);
}

std::vector<Bytes> FakeProxy::handshakes() const
{
    std::lock_guard lock(m_);
    return handshakes_;
}

// Connections are served in turn on this thread: a second handshake waits until the first finishes
// its script, but relaying runs on separate threads.
void FakeProxy::run()
{
    while (!stop_) {
        pollfd p {listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            serve(fd);
    }
}

void FakeProxy::serve(int fd)
{
    // Everything the client sent during the script is recorded on every exit, so handshakes() also
    // counts failed attempts.
    Bytes seen;
    auto record = [&] {
        std::lock_guard lock(m_);
        handshakes_.push_back(seen);
    };
    for (const auto &step : script_) {
        // A step with no read count and no blank-line wait just writes its reply.
        if (step.until_blank) {
            std::string text;
            if (!read_until_blank(fd, &text, Millis(5000), stop_)) {
                record();
                close(fd);
                return;
            }
            seen.insert(seen.end(), text.begin(), text.end());
        } else if (step.read > 0) {
            Bytes buf(step.read);
            if (!read_exact(fd, buf.data(), buf.size(), Millis(5000), stop_)) {
                record();
                close(fd);
                return;
            }
            seen.insert(seen.end(), buf.begin(), buf.end());
        }
        // Drip sends each reply byte separately, 2 ms apart, so the client sees a split reply.
        if (step.drip) {
            for (auto c : step.reply) {
                write_all(fd, &c, 1);
                std::this_thread::sleep_for(Millis(2));
            }
        } else {
            write_all(fd, step.reply.data(), step.reply.size());
        }
        if (step.close) {
            // Give the client the chance to read the reply before the connection goes.
            std::this_thread::sleep_for(Millis(50));
            record();
            close(fd);
            return;
        }
    }
    // Bytes the client sent beyond the handshake would be a fault; keep them for the test.
    record();
    // The relay always goes to relay_port_ on loopback, whatever destination the handshake named.
    const int up = connect_loopback(relay_port_);
    if (up < 0) {
        close(fd);
        return;
    }
    // Copies data both ways until either side closes or a write fails, then closes both sockets.
    relays_.emplace_back([this, fd, up] {
        std::uint8_t buf[65536];
        while (!stop_) {
            pollfd p[2] = {{fd, POLLIN, 0}, {up, POLLIN, 0}};
            if (poll(p, 2, 20) <= 0)
                continue;
            bool done = false;
            for (int i = 0; i < 2 && !done; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                done = n <= 0 || !write_all(p[1 - i].fd, buf, static_cast<std::size_t>(n));
            }
            if (done)
                break;
        }
        close(fd);
        close(up);
    });
}

// Binds an ephemeral loopback port and releases it, returning the number for a proxy
// configuration.
std::uint16_t free_port()
{
    std::uint16_t port = 0;
    const int fd = listen_loopback(&port);
    close(fd);
    return port;
}

// Probes with a connect every 20 ms until one succeeds or the deadline passes.
bool wait_listening(std::uint16_t port, Millis timeout)
{
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
        const int fd = connect_loopback(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(Millis(20));
    }
    return false;
}

TempDir::TempDir()
{
    // mkdtemp replaces the X characters to make a unique directory; on failure path_ stays empty
    // and the destructor removes nothing.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()))
        path_ = tmpl;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &content) const
{
    // Returns the full path so it can be passed straight to a program as its configuration file.
    std::string file = path_ + "/" + name;
    std::ofstream(file) << content;
    return file;
}

ProxyProcess::~ProxyProcess()
{
    // pid_ is 0 or less when fork failed or the process was already reaped.
    if (pid_ <= 0)
        return;
    // The proxy runs in a process group of its own: dante forks helpers.
    kill(-pid_, SIGTERM);
    // Waits up to 200 × 10 ms = 2 s for the process to exit after SIGTERM, then kills the whole
    // group and reaps it.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(Millis(10));
    }
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::string ProxyProcess::log() const
{
    // Both standard output and standard error of the child go to this file.
    std::ifstream in(dir_->path() + "/output.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<ProxyProcess> ProxyProcess::start(const std::string &program, std::vector<std::string> args,
    std::uint16_t port, std::unique_ptr<TempDir> dir, std::string *why)
{
    // A missing program yields a reason that the tests pass to GTEST_SKIP.
    if (access(program.c_str(), X_OK) != 0) {
        *why = program + " is not installed";
        return nullptr;
    }
    std::unique_ptr<ProxyProcess> p(new ProxyProcess);
    p->port_ = port;
    p->dir_ = std::move(dir);
    const std::string log = p->dir_->path() + "/output.log";
    // argv points into the strings in args, which stay alive through fork and execv; argv[0] is
    // the program path.
    std::vector<char *> argv;
    args.insert(args.begin(), program);
    argv.reserve(args.size() + 1);
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Gives the child its own process group, so the destructor's kill of the negative pid also
        // reaches forked helpers.
        setpgid(0, 0);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execv(program.c_str(), argv.data());
        // _exit leaves without running the test process's exit handlers in the child.
        _exit(127);
    }
    p->pid_ = pid;
    // On failure, p is destroyed on return, and its destructor terminates any child that was
    // started.
    if (pid < 0 || !wait_listening(port)) {
        *why = program + " did not start listening on port " + std::to_string(port) + ": " + p->log();
        return nullptr;
    }
    return p;
}

std::unique_ptr<ProxyProcess> ProxyProcess::danted(std::string *why)
{
    auto dir = std::make_unique<TempDir>();
    const std::uint16_t port = free_port();
    // Accepts unauthenticated clients on the loopback port and allows CONNECT only from loopback
    // to loopback addresses.
    const std::string conf = dir->write("danted.conf",
        "logoutput: stderr\n"
        "internal: 127.0.0.1 port = "
            + std::to_string(port)
            + "\n"
              "external: 127.0.0.1\n"
              "clientmethod: none\n"
              "socksmethod: none\n"
              "user.privileged: root\n"
              "user.unprivileged: nobody\n"
              "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
              "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 command: connect }\n");
    std::vector<std::string> args {"-f", conf, "-p", dir->path() + "/danted.pid"};
    return start("/usr/sbin/danted", std::move(args), port, std::move(dir), why);
}

std::unique_ptr<ProxyProcess> ProxyProcess::microsocks(
    const std::string &user, const std::string &pass, std::string *why)
{
    const std::uint16_t port = free_port();
    std::vector<std::string> args {"-i", "127.0.0.1", "-p", std::to_string(port)};
    // Credentials are passed only when a user is given, so an empty user starts microsocks without
    // authentication.
    if (!user.empty())
        args.insert(args.end(), {"-u", user, "-P", pass});
    return start("/usr/bin/microsocks", args, port, std::make_unique<TempDir>(), why);
}

std::unique_ptr<ProxyProcess> ProxyProcess::tinyproxy(
    std::uint16_t connect_port, const std::string &basic_auth, std::string *why)
{
    auto dir = std::make_unique<TempDir>();
    const std::uint16_t port = free_port();
    // ConnectPort limits CONNECT to connect_port, so passing another free port makes the proxy
    // refuse the gateway's port. BasicAuth, when given, takes the user and password separated by a
    // space.
    std::string conf = "Port " + std::to_string(port)
        + "\nListen 127.0.0.1\nTimeout 60\nAllow 127.0.0.1\nMaxClients 20\nLogLevel Info\n"
          "ConnectPort "
        + std::to_string(connect_port) + "\nPidFile \"" + dir->path() + "/tinyproxy.pid\"\n";
    if (!basic_auth.empty())
        conf += "BasicAuth " + basic_auth + "\n";
    std::vector<std::string> args {"-d", "-c", dir->write("tinyproxy.conf", conf)};
    return start("/usr/bin/tinyproxy", std::move(args), port, std::move(dir), why);
}

} // namespace sim
