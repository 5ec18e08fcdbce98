// Test peers for Pelorin: the gateway's server side over TCP and over the web gateway, a scripted proxy,
// and the Debian proxies run as child processes. Everything listens on 127.0.0.1 at ports chosen at run time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

void put32(std::uint8_t *p, std::uint32_t v);
std::uint32_t get32(const std::uint8_t *p);
Bytes le32(std::uint32_t v);
std::string hex(const Bytes &b);

// A packet as the client sent it.
struct Received
{
    Bytes header; // 28 bytes as on the wire
    Bytes wire_body; // as on the wire
    Bytes body; // decompressed (empty when it did not decompress)
    bool decompressed = false;
    int connection = 0; // TCP connection or HTTP request number, from 1
    std::chrono::steady_clock::time_point at;

    std::uint8_t cmd() const { return header[0]; }
    std::uint32_t uid() const { return get32(&header[12]); }
};

// A server packet: compressed with LZO1X-1 unless plain.
Bytes packet(std::uint8_t cmd, const Bytes &body, std::uint32_t uid = 7, bool plain = false);

struct Reply
{
    std::vector<Bytes> packets;
    Millis delay {0};
    bool drip = false; // one byte per write
    enum class Close { None, Fin, Rst } close = Close::None;
    Bytes raw; // written after the packets

    static Reply none() { return {}; }
    static Reply of(Bytes p)
    {
        Reply r;
        r.packets.push_back(std::move(p));
        return r;
    }
};

// Bodies of the server's answers.
Bytes login_answer(std::uint32_t uid, std::uint8_t result = 0, std::uint8_t caps = 0, const Bytes &signature = {});
Bytes signature_record(const std::string &text, std::int32_t position, std::int32_t max_len);
Bytes list_answer(const std::vector<std::pair<std::string, std::uint8_t>> &entries); // 39 and 239
Bytes inbox_answer(const std::vector<std::pair<std::string, std::string>> &phone_text, bool third = false);
struct Status
{
    std::int32_t status;
    std::int32_t id;
    std::string phone_mark; // "" or "9" or "8"
};
Bytes send_answer(const std::vector<Status> &records);
Bytes balance_answer(std::int32_t a, std::int32_t b);

// The protocol logic of the simulated server; handlers may be replaced per command.
class Responder
{
public:
    using Handler = std::function<Reply(const Received &)>;
    Responder();
    void on(std::uint8_t cmd, Handler h);
    void reset(); // back to the default answers
    Reply respond(const Received &r);

private:
    std::mutex m_;
    std::map<std::uint8_t, Handler> handlers_;
    std::int32_t next_id_ = 1000;
};

// A log of received packets that tests wait on.
class Log
{
public:
    void add(Received r);
    std::vector<Received> all() const;
    std::vector<Received> of(std::uint8_t cmd) const;
    // Waits until pred(all packets) holds; bounded by the timeout.
    bool wait(const std::function<bool(const std::vector<Received> &)> &pred, Millis timeout = Millis(5000)) const;
    bool wait_count(std::uint8_t cmd, std::size_t n, Millis timeout = Millis(5000)) const;
    void clear();

private:
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<Received> packets_;
};

class TcpGateway
{
public:
    TcpGateway();
    ~TcpGateway();
    TcpGateway(const TcpGateway &) = delete;
    TcpGateway &operator=(const TcpGateway &) = delete;

    std::uint16_t port() const { return port_; }
    Responder &responder() { return responder_; }
    Log &log() { return log_; }
    int connections() const { return accepted_.load(); }
    bool wait_connections(int n, Millis timeout = Millis(5000)) const;
    // Writes to the newest connection.
    void push(const Bytes &bytes);
    void drop(bool reset);
    // The next `count` connections are hung up on (FIN) as soon as they are accepted: a restarting gateway.
    void hang_up_next(int count);
    // Until the client has closed connection `number` (seen as its FIN).
    bool wait_closed_by_client(int number, Millis timeout = Millis(5000)) const;

private:
    void run();
    void serve(int fd, int number, Bytes &buf);
    void write_reply(int fd, const Reply &r);

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    Responder responder_;
    Log log_;
    std::atomic<bool> stop_ {false};
    std::atomic<int> accepted_ {0};
    mutable std::mutex conn_m_;
    std::vector<std::pair<int, int>> conns_; // fd, number
    std::vector<Bytes> pushes_;
    int drop_request_ = 0; // 1 FIN, 2 RST
    int hang_ups_ = 0;
    std::vector<int> closed_by_client_; // connection numbers
    std::thread thread_;
};

struct HttpRequest
{
    std::string method, target, version;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
};

class HttpGateway
{
public:
    HttpGateway();
    ~HttpGateway();
    HttpGateway(const HttpGateway &) = delete;
    HttpGateway &operator=(const HttpGateway &) = delete;

    std::uint16_t port() const { return port_; }
    Responder &responder() { return responder_; }
    Log &log() { return log_; }
    std::vector<HttpRequest> requests() const;
    // Packets handed out with the next response.
    void push(const Bytes &packet);
    // Replaces the whole response (status line onwards) for requests while set.
    void raw_response(std::function<std::optional<std::string>(const HttpRequest &, const Bytes &answers)> fn);

private:
    void run();
    void serve(int fd, int number);

    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    Responder responder_;
    Log log_;
    std::atomic<bool> stop_ {false};
    mutable std::mutex m_;
    std::vector<HttpRequest> requests_;
    Bytes pending_;
    std::function<std::optional<std::string>(const HttpRequest &, const Bytes &)> raw_;
    std::thread thread_;
};

// A proxy that follows a script of reads and replies, records what the client sent, then relays to a target.
class FakeProxy
{
public:
    struct Step
    {
        std::size_t read = 0; // bytes to read; 0 with until_blank: read up to an empty line
        bool until_blank = false;
        Bytes reply;
        bool drip = false;
        bool close = false; // close after the reply
    };
    FakeProxy(std::vector<Step> script, std::uint16_t relay_port);
    ~FakeProxy();
    FakeProxy(const FakeProxy &) = delete;
    FakeProxy &operator=(const FakeProxy &) = delete;

    std::uint16_t port() const { return port_; }
    // Handshake bytes of each connection.
    std::vector<Bytes> handshakes() const;

private:
    void run();
    void serve(int fd);

    std::vector<Step> script_;
    std::uint16_t relay_port_;
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ {false};
    mutable std::mutex m_;
    std::vector<Bytes> handshakes_;
    std::vector<std::thread> relays_;
    std::thread thread_;
};

// A free TCP port on 127.0.0.1 (bound, read, released).
std::uint16_t free_port();
bool wait_listening(std::uint16_t port, Millis timeout = Millis(5000));

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
};

// A Debian proxy server run in the foreground, stopped (and reaped) by the destructor.
class ProxyProcess
{
public:
    ~ProxyProcess();
    ProxyProcess(const ProxyProcess &) = delete;
    ProxyProcess &operator=(const ProxyProcess &) = delete;
    ProxyProcess(ProxyProcess &&) = delete;

    // nullptr with *why set when the program is missing or does not come up.
    static std::unique_ptr<ProxyProcess> danted(std::string *why);
    static std::unique_ptr<ProxyProcess> microsocks(const std::string &user, const std::string &pass, std::string *why);
    static std::unique_ptr<ProxyProcess> tinyproxy(
        std::uint16_t connect_port, const std::string &basic_auth, std::string *why);

    std::uint16_t port() const { return port_; }
    std::string log() const;

private:
    ProxyProcess() = default;
    static std::unique_ptr<ProxyProcess> start(const std::string &program, std::vector<std::string> args,
        std::uint16_t port, std::unique_ptr<TempDir> dir, std::string *why);

    int pid_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<TempDir> dir_;
};

} // namespace sim
