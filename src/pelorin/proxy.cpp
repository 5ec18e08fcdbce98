/*
 * Builds proxy handshake messages and drives them over an already connected socket, so that
 * afterwards the stream reaches host:port as if it were direct. The builders are pure functions
 * that return bytes, or nullopt when a length does not fit its one-byte field. The private socks4,
 * socks5 and http functions send these with send_all and read fixed-size replies with recv_exact.
 * Each send and read gets a fresh wait, except the HTTP reply header, which is read under one
 * deadline. Each handshake reads exactly the proxy's reply, so no gateway byte is consumed, and
 * proxy_handshake picks the handshake by kind.
 */
#include "proxy.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace pelorin {

// Standard base64 with padding. For example, "ab" gives v=0x616200, indices 24, 22 and 8, then
// '=', so the result is "YWI=".
std::string base64(std::string_view data)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[i])) << 16;
        if (n > 1)
            v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(data[i + 1])) << 8;
        if (n > 2)
            v |= static_cast<std::uint8_t>(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

Bytes socks4_request(const std::string &host, std::uint16_t port, std::optional<std::uint32_t> addr)
{
    // Version, command, port, address, empty user id; the 4A form adds the name.
    const std::uint32_t a = addr ? *addr : htonl(1);
    // The port goes big-endian into bytes 2-3, the address is copied in network order into bytes
    // 4-7, and byte 8 ends the empty user id.
    std::uint8_t head[9] = {4, 1, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), 0, 0, 0, 0, 0};
    std::memcpy(head + 4, &a, 4);
    Bytes b(head, head + sizeof head);
    if (!addr) {
        b.insert(b.end(), host.begin(), host.end());
        b.push_back(0);
    }
    return b;
}

Bytes socks5_greeting(bool with_user)
{
    // Offers method 0 (no authentication), and also method 2 (user and password) when a user is
    // set.
    return with_user ? Bytes {5, 2, 0, 2} : Bytes {5, 1, 0};
}

std::optional<Bytes> socks5_auth(const std::string &user, const std::string &password)
{
    // Each length is a single byte, so 255 is the limit.
    if (user.size() > 255 || password.size() > 255)
        return std::nullopt;
    Bytes b {1, static_cast<std::uint8_t>(user.size())};
    b.insert(b.end(), user.begin(), user.end());
    b.push_back(static_cast<std::uint8_t>(password.size()));
    b.insert(b.end(), password.begin(), password.end());
    return b;
}

std::optional<Bytes> socks5_connect(const std::string &host, std::uint16_t port)
{
    if (host.size() > 255)
        return std::nullopt;
    // Version 5, CONNECT, reserved, then address type 3 (a domain name) with a one-byte length.
    // The name is always sent unresolved.
    Bytes b {5, 1, 0, 3, static_cast<std::uint8_t>(host.size())};
    b.insert(b.end(), host.begin(), host.end());
    b.push_back(static_cast<std::uint8_t>(port >> 8));
    b.push_back(static_cast<std::uint8_t>(port));
    return b;
}

std::string http_connect_request(
    const std::string &host, std::uint16_t port, const std::string &user, const std::string &password)
{
    // Uses HTTP/1.0 with no Host header. Basic credentials are added only when a user is set.
    std::string r = "CONNECT " + host + ":" + std::to_string(port) + " HTTP/1.0\r\n";
    if (!user.empty())
        r += "Proxy-Authorization: Basic " + base64(user + ":" + password) + "\r\n";
    r += "\r\n";
    return r;
}

bool http_connect_ok(std::string_view reply)
{
    // Only the first 12 bytes count, compared upper-cased, so "http/1.1 200" passes while
    // "HTTP/1.1 201" fails.
    if (reply.size() < 12)
        return false;
    std::string head(reply.substr(0, 12));
    for (char &c : head)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head == "HTTP/1.0 200" || head == "HTTP/1.1 200";
}

namespace {

bool send_bytes(int fd, const Bytes &b, Millis wait, const std::atomic<bool> *stop)
{
    return send_all(fd, b.data(), b.size(), Clock::now() + wait, stop);
}

bool read_bytes(int fd, std::uint8_t *buf, std::size_t n, Millis wait, const std::atomic<bool> *stop)
{
    return recv_exact(fd, buf, n, Clock::now() + wait, stop);
}

bool socks4(int fd, const std::string &host, std::uint16_t port, Millis wait, const std::atomic<bool> *stop)
{
    // Both SOCKS 4 kinds try a local lookup first. Only a failed lookup sends the 4A form with the
    // name, whichever kind was chosen.
    if (!send_bytes(fd, socks4_request(host, port, resolve_ipv4(host)), wait, stop))
        return false;
    std::uint8_t reply[8];
    // Byte 0 must be 0 and byte 1 must be 90 (granted); the other six bytes are read and ignored.
    return read_bytes(fd, reply, sizeof reply, wait, stop) && reply[0] == 0 && reply[1] == 90;
}

bool socks5(int fd, const ProxySettings &proxy, const std::string &host, std::uint16_t port, Millis wait,
    const std::atomic<bool> *stop)
{
    const bool with_user = !proxy.user.empty();
    std::uint8_t reply[2];
    if (!send_bytes(fd, socks5_greeting(with_user), wait, stop) || !read_bytes(fd, reply, 2, wait, stop)
        || reply[0] != 5)
        return false;
    // Authentication runs only if the proxy chose method 2, and its reply's second byte becomes
    // the status checked below. Any other choice, such as 0xFF, fails at that check unless it is
    // 0.
    if (with_user && reply[1] == 2) {
        auto auth = socks5_auth(proxy.user, proxy.password);
        if (!auth || !send_bytes(fd, *auth, wait, stop) || !read_bytes(fd, reply, 2, wait, stop))
            return false;
    }
    if (reply[1] != 0)
        return false;
    auto request = socks5_connect(host, port);
    std::uint8_t head[5];
    // The five bytes are the version, the reply code, a reserved byte, the address type and the
    // first byte of the address, which for a name is its length.
    if (!request || !send_bytes(fd, *request, wait, stop) || !read_bytes(fd, head, sizeof head, wait, stop)
        || head[0] != 5 || head[1] != 0)
        return false;
    // The bound address follows; its length depends on its type, and none of it may be left in the stream.
    std::size_t rest = 0;
    // rest counts what follows head[4]. For IPv4 that is 4 address bytes minus the one already
    // read plus 2 port bytes, so 5. A name of length 10 leaves 12. At most 257, which tail holds.
    switch (head[3]) {
    case 1:
        rest = 4 - 1 + 2;
        break;
    case 3:
        rest = head[4] + 2u;
        break;
    case 4:
        rest = 16 - 1 + 2;
        break;
    default:
        return false;
    }
    std::uint8_t tail[260];
    return read_bytes(fd, tail, rest, wait, stop);
}

bool http(int fd, const ProxySettings &proxy, const std::string &host, std::uint16_t port, Millis wait,
    const std::atomic<bool> *stop)
{
    const std::string req = http_connect_request(host, port, proxy.user, proxy.password);
    if (!send_all(fd, req.data(), req.size(), Clock::now() + wait, stop))
        return false;
    // Read the reply header byte by byte: what follows its blank line already belongs to the gateway.
    const auto deadline = Clock::now() + wait;
    std::string reply;
    // The 8192-byte cap ends the wait on a proxy that never sends a blank line. All the one-byte
    // reads share a single deadline.
    while (reply.size() < 8192) {
        char c = 0;
        if (!recv_exact(fd, &c, 1, deadline, stop))
            return false;
        reply += c;
        if (reply.size() >= 4 && reply.compare(reply.size() - 4, 4, "\r\n\r\n") == 0)
            return http_connect_ok(reply);
    }
    return false;
}

} // namespace

bool proxy_handshake(int fd, const ProxySettings &proxy, const std::string &host, std::uint16_t port, Millis reply_wait,
    const std::atomic<bool> *stop)
{
    switch (proxy.kind) {
    case ProxyKind::None:
        return true;
    case ProxyKind::Socks4:
    case ProxyKind::Socks4a:
        return socks4(fd, host, port, reply_wait, stop);
    case ProxyKind::Socks5:
        return socks5(fd, proxy, host, port, reply_wait, stop);
    case ProxyKind::Http:
        return http(fd, proxy, host, port, reply_wait, stop);
    }
    // A kind value outside the enumerators falls out of the switch and fails.
    return false;
}

} // namespace pelorin
