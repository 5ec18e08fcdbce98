// The gateway session: settings, the answers recorded by the handlers, the inbox, and the requests that the
// exported functions make. One instance serves the process; tests and the fuzz target make their own.
#pragma once

#include "rules.h"
#include "transport.h"

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pelorin {

// Returned for refused arguments by every call that checks them, apart from the other negative
// results.
constexpr int kInvalidArgument = -7;
// Inbox ring capacity; when the ring is full, each new message overwrites the oldest unread one.
constexpr std::size_t kInboxSize = 1024;
// Cap on filter words and blocked numbers taken from one answer.
constexpr std::size_t kMaxListEntries = 500;
// Most pieces one message may be cut into by send or send_long.
constexpr std::size_t kMaxParts = 10;
constexpr std::size_t kMaxBatch = 3000; // keeps a send request under a mebibyte
// Login-answer bytes kept for capability; the signature record in that answer starts at this
// offset.
constexpr std::size_t kLoginAnswerKept = 252;

// Fixed-size slot of the inbox ring; copy_in keeps every text field zero-terminated.
struct InboxEntry
{
    char phone[32];
    char phone2[32];
    char phone3[32];
    char time[32];
    char text[256];
    // Matched by consume, so only the message that was peeked is removed.
    int ticket;
};

struct Signature
{
    std::string text;
    std::int32_t position = 1; // 1: before the message text
    // Characters per part; a parsed signature holds it between 30 and 70.
    std::int32_t max_len = 70;
};

struct BatchItem
{
    // After a waited batch: the message id, -5 for a '9' mark, -4 for an '8' mark, or 0 when no
    // per-item answer applies.
    std::int32_t result = 0;
    std::string subno;
    std::string phone;
    std::string text;
    std::string sendtime;
};

// Acts as the transport's PacketSink: on_packet and on_closed run on the transport's side and take
// m_, as every public call does.
class Session final : public PacketSink
{
public:
    Session();
    ~Session() override;
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    int set_proxy(int kind, const char *host, int port, const char *user, const char *password);
    void use_gateway(bool flag);
    int connect(const char *host, int account, const char *name, const char *password, int seconds, void *window);
    void disconnect();

    int send(
        std::string_view subno, std::string_view phone, std::string_view text, std::string_view sendtime, int *msgid);
    int send_batch(std::vector<BatchItem> &items, bool wait, bool add_signature, int *first_id = nullptr);
    int send_long(
        std::string_view subno, std::string_view phone, std::string_view text, std::string_view sendtime, int *msgid);
    int get(char *phone, char *phone2, char *phone3, char *text, char *time);
    int peek(char *phone, char *phone2, char *phone3, char *text, char *time);
    int consume(int ticket);
    int status(int msgid);
    int balance();
    int signature(char *out);
    int max_len();
    int set_location(int position);
    int capability(int bit);
    int change_password(std::string_view old_password, std::string_view new_password);
    int cancel(int msgid);

    bool on_packet(const Packet &packet) override;
    void on_closed() override;
    std::uint32_t user_id() const override { return uid_.load(); }

private:
    using Lock = std::unique_lock<std::mutex>;

    void shutdown_transport();
    bool send_packet(Lock &lock, std::uint8_t command, const Bytes &body, Clock::time_point until);
    Clock::time_point deadline() const;
    int acquire_channel(Lock &lock);
    void release_channel();
    int send_records(Lock &lock, const Bytes &body, std::vector<BatchItem> *batch, bool wait, int *first_id);
    template<class Slot>
    int request(std::uint8_t command, const Bytes &body, Slot &slot, bool use_channel);
    std::string with_signature(const std::string &part) const;
    bool blocked(const std::string &number) const;

    void on_login(const Bytes &b);
    void on_send_answer(const Bytes &b);
    void on_inbox(const Bytes &b, bool third_number);
    void add_to_inbox(const std::string &phone, const std::string &phone2, const std::string &phone3,
        const std::string &text, const std::uint8_t *time);

    std::mutex life_m_; // one connect or disconnect at a time
    mutable std::mutex m_;
    std::condition_variable cv_;

    std::string host_, name_, password_;
    std::int32_t account_ = 0;
    // Seconds allowed for each wait; deadline() counts a negative value as zero.
    int seconds_ = 15;
    void *window_ = nullptr; // kept; there is no window system to notify
    ProxySettings proxy_;
    bool gateway_ = false;

    std::shared_ptr<Transport> transport_;
    bool open_ = false;
    // Atomic because the transport reads it through user_id without taking m_.
    std::atomic<std::uint32_t> uid_ {0};
    std::array<std::uint8_t, kLoginAnswerKept> login_answer_ {};
    Signature sig_;
    // Caller's signature placement; 1 puts the signature before the text.
    int location_ = 0;
    std::vector<FilterWord> words_;
    std::vector<std::string> blocked_;

    std::unique_ptr<std::array<InboxEntry, kInboxSize>> inbox_;
    // Index of the oldest unread entry; unread_ entries follow it, wrapping around.
    std::size_t read_pos_ = 0;
    std::size_t unread_ = 0;
    int next_ticket_ = 0;

    // Set by a successful login and again by the words answer; connect clears it in between to
    // detect readiness.
    bool logged_in_ = false;
    bool failed_ = false;
    int login_code_ = 0;
    // The shared channel is taken; guarded by m_ and waited on through cv_.
    bool busy_ = false;
    bool nowait_pending_ = false; // the channel is held for the answer to a batch sent without waiting
    Clock::time_point nowait_until_ {};

    bool send_done_ = false;
    int send_count_ = 0;
    int send_first_id_ = 0;
    std::vector<BatchItem> *batch_ = nullptr; // written by the answer only while its caller waits
    // Each one is filled by its handler and read by request; it is reset before every request.
    std::optional<int> balance_ans_, status_ans_, cancel_ans_, password_ans_;
    std::minstd_rand rng_; // long-message ids
};

Session &session();

} // namespace pelorin
