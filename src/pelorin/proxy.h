// Proxy handshakes of the TCP transport: SOCKS 4 and 4A, SOCKS 5 (RFC 1928, 1929) and HTTP CONNECT.
#pragma once

#include "net.h"
#include "wire.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

enum class ProxyKind { None = 0, Socks4 = 1, Socks4a = 2, Socks5 = 3, Http = 4 };

struct ProxySettings
{
    ProxyKind kind = ProxyKind::None;
    std::string host;
    std::uint16_t port = 1080;
    std::string user;
    std::string password;
};

std::string base64(std::string_view data);

// SOCKS 4 with the resolved address, or the 4A form (0.0.0.1 and the name) when there is none.
Bytes socks4_request(const std::string &host, std::uint16_t port, std::optional<std::uint32_t> addr);
Bytes socks5_greeting(bool with_user);
std::optional<Bytes> socks5_auth(const std::string &user, const std::string &password);
std::optional<Bytes> socks5_connect(const std::string &host, std::uint16_t port);
std::string http_connect_request(
    const std::string &host, std::uint16_t port, const std::string &user, const std::string &password);
// The status line of an HTTP proxy's reply: "HTTP/1.0 200" or "HTTP/1.1 200", any case.
bool http_connect_ok(std::string_view reply);

// Runs the handshake on a connected socket for host:port. Every reply is awaited up to reply_wait.
bool proxy_handshake(int fd, const ProxySettings &proxy, const std::string &host, std::uint16_t port, Millis reply_wait,
    const std::atomic<bool> *stop);

} // namespace pelorin
