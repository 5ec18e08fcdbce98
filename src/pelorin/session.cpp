/*
 * Runs the single gateway session. connect stores the settings, opens a TCP or web-gateway
 * transport and logs in, then asks for the inbox, the filter words and the blocked numbers before
 * it reports ready. Each public call builds a request body under m_ and hands it to send_packet,
 * which drops the lock around the transport's send. The call then waits on cv_ until on_packet,
 * running on the transport's side, fills the matching answer field or the connection closes.
 * Sends, status and balance queries take one shared channel (busy_) in turn, and incoming messages
 * collect in a ring that peek and consume read.
 */
#include "session.h"

#include "cipher.h"
#include "requests.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace pelorin {
namespace {

// Byte limits handed to fits_field for the host name, and for the proxy user name and password.
constexpr std::size_t kHostField = 64;
constexpr std::size_t kProxyField = 64;
// Put in front of every piece of a message that send_long splits into two or more parts.
constexpr char kLongPrefix[] = "\xB3\xA4\xD0\xC5"; // 长信 in the GB code page

// Host names go into URLs and request lines: letters, digits, dots, hyphens and underscores only.
bool valid_host(std::string_view host)
{
    // An empty host passes this check, because all_of is true on an empty range.
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            || c == '_';
    });
}

// Reads a 40-byte signature record: the text in the first 32 bytes, the position at offset 32 and
// max_len at offset 36.
std::optional<Signature> parse_signature(const std::uint8_t *p)
{
    // A text field with no terminating zero inside its 32 bytes is refused.
    if (!std::memchr(p, 0, 32))
        return std::nullopt;
    Signature s {get_text(p, 32), get_i32(p + 32), get_i32(p + 36)};
    // This range keeps the part length in send positive: with max_len 30, a number that is not
    // mobile still gets 30 - 12 = 18 characters per part.
    if (s.max_len < 30 || s.max_len > 70)
        return std::nullopt;
    return s;
}

// Entries of the word and number lists; counts from the peer are bounded by the body and by 500.
template<class Fn>
bool for_each_entry(const Bytes &b, std::size_t size, std::size_t limit, Fn fn)
{
    // The body must at least hold the 4-byte entry count.
    if (b.size() < 4)
        return false;
    // The peer's count is clamped three ways. For example, a 104-byte body of 32-byte entries
    // claiming 1000 entries yields min(1000, 100 / 32 = 3, 500) = 3, so no entry is read past the
    // body.
    const std::size_t n = std::min<std::size_t>({get_u32(b.data()), (b.size() - 4) / size, limit});
    for (std::size_t i = 0; i < n; ++i)
        fn(b.data() + 4 + i * size);
    return true;
}

// The caller's buffer must hold the whole string plus its terminating zero; a null destination is
// skipped.
void copy_out(char *dst, const char *src)
{
    if (dst)
        std::memcpy(dst, src, std::strlen(src) + 1);
}

// Fills a fixed char array from a string, cutting what does not fit.
template<std::size_t N>
void copy_in(char (&dst)[N], const std::string &src)
{
    // Zero-filling first and copying at most N - 1 bytes keeps the array zero-terminated. A
    // 300-byte text put into text[256] keeps 255 bytes.
    std::memset(dst, 0, N);
    std::memcpy(dst, src.data(), std::min(src.size(), N - 1));
}

} // namespace

// Function-local static, built on first use. connect hands it to every new Endpoint, so a change
// takes effect at the next connect.
Tunables &tunables()
{
    static Tunables t;
    return t;
}

// The seed only has to vary the long-message ids from run to run.
Session::Session()
    : rng_(tick_count())
{ }

// Closes any transport first, so its thread stops before the members it calls back into are
// destroyed.
Session::~Session()
{
    shutdown_transport();
}

// The process-wide session used by the exported functions.
Session &session()
{
    static Session s;
    return s;
}

// Returns kInvalidArgument when a field is too long, the host holds other characters, or the port
// lies outside 0 to 65535; otherwise 0. The settings are used at the next connect, not by a
// connection that is already open.
int Session::set_proxy(int kind, const char *host, int port, const char *user, const char *password)
{
    const std::string_view h = arg(host);
    if (!fits_field(h, kHostField) || !valid_host(h) || !fits_field(arg(user), kProxyField)
        || !fits_field(arg(password), kProxyField) || port < 0 || port > 65535)
        return kInvalidArgument;
    Lock lock(m_);
    // A kind outside 1 to 4, such as 0 or 9, turns the proxy off rather than failing.
    proxy_.kind = kind >= 1 && kind <= 4 ? static_cast<ProxyKind>(kind) : ProxyKind::None;
    proxy_.host = std::string(h);
    proxy_.port = static_cast<std::uint16_t>(port);
    proxy_.user = user ? user : "";
    proxy_.password = password ? password : "";
    return 0;
}

// Picks the web gateway over TCP for the next connect only.
void Session::use_gateway(bool flag)
{
    Lock lock(m_);
    gateway_ = flag;
}

// A negative seconds_ counts as zero, so with seconds_ = -5 every wait ends at once.
Clock::time_point Session::deadline() const
{
    return Clock::now() + std::chrono::seconds(std::max(seconds_, 0));
}

// Takes the transport out under m_ and resets every state flag. It wakes all waiters, which then
// see !open_ and return, and only then closes the transport outside the lock. The TCP transport's
// close joins its worker, and the worker takes m_ in on_packet, so closing while holding m_ could
// block for good.
void Session::shutdown_transport()
{
    std::shared_ptr<Transport> t;
    {
        Lock lock(m_);
        t = std::move(transport_);
        open_ = false;
        logged_in_ = false;
        failed_ = false;
        busy_ = false;
        nowait_pending_ = false;
    }
    cv_.notify_all();
    if (t)
        t->close();
}

// Copying the shared_ptr keeps the transport alive while the lock is dropped. Because handlers may
// run in that gap, callers re-check state after it.
bool Session::send_packet(Lock &lock, std::uint8_t command, const Bytes &body, Clock::time_point until)
{
    auto t = transport_;
    if (!t)
        return false;
    // The web gateway runs the answer handlers inside send, and they take the lock.
    lock.unlock();
    const bool ok = t->send(command, body, until);
    lock.lock();
    return ok;
}

// Returns 0 when ready. Otherwise it returns kInvalidArgument for bad arguments, -1 when the
// transport will not open, -2 on timeout or close, -3 when the login is refused, and -4 for
// refusal code 6. life_m_ keeps a concurrent connect or disconnect out.
int Session::connect(const char *host, int account, const char *name, const char *password, int seconds, void *window)
{
    std::lock_guard life(life_m_);
    const std::string_view h = arg(host);
    if (!fits_field(h, kHostField) || !valid_host(h) || !fits_field(arg(name), kNameField)
        || arg(password).size() > kMaxPasswordBytes)
        return kInvalidArgument;
    // The old connection is ended before its settings are overwritten, so its handlers cannot mix
    // old answers into the new state.
    shutdown_transport();

    Endpoint ep;
    bool gateway = false;
    {
        Lock lock(m_);
        host_ = std::string(h);
        name_ = std::string(arg(name));
        password_ = std::string(arg(password));
        account_ = account;
        seconds_ = seconds;
        window_ = window;
        sig_ = Signature {};
        uid_ = 0;
        login_answer_.fill(0);
        words_.clear();
        blocked_.clear();
        ep = Endpoint {host_, proxy_, tunables()};
        gateway = gateway_;
    }
    // Built outside m_, since opening may dial and block.
    std::shared_ptr<Transport> t = gateway ? make_gateway_transport(ep, *this) : make_tcp_transport(ep, *this);
    // On failure the transport is never stored and is freed on return.
    if (!t->open())
        return -1;

    Lock lock(m_);
    transport_ = t;
    open_ = true;
    logged_in_ = false;
    failed_ = false;
    login_code_ = 0;
    // When login_body yields nothing, no packet goes out and the wait below runs to the deadline,
    // giving -2.
    auto login = login_body(name_, password_, account_);
    const auto login_until = deadline();
    if (login)
        send_packet(lock, cmd::kLogin, *login, login_until);
    // on_login sets logged_in_ on success or failed_ with login_code_ on refusal; a close sets
    // open_ false.
    cv_.wait_until(lock, login_until, [&] { return logged_in_ || failed_ || !open_; });
    if (!logged_in_) {
        // For example, refusal code 6 gives -4, code 3 gives -3, and no answer before the deadline
        // gives -2.
        const int rc = failed_ ? (login_code_ == 6 ? -4 : -3) : -2;
        lock.unlock();
        shutdown_transport();
        return rc;
    }

    // Cleared before the follow-up requests go out: their answers may arrive before send returns.
    logged_in_ = false;
    login_code_ = 0;
    const std::uint32_t uid = uid_;
    const auto ready_until = deadline();
    // Only the words answer sets logged_in_ again, in on_packet, once its list parses. The inbox
    // and blocked-number answers do not hold up readiness.
    send_packet(lock, cmd::kInbox, account_body(account_, uid), ready_until);
    send_packet(lock, cmd::kWords, {}, ready_until);
    send_packet(lock, cmd::kBlocked, account_body(account_, uid), ready_until);
    cv_.wait_until(lock, ready_until, [&] { return logged_in_ || !open_; });
    if (logged_in_ && open_)
        return 0;
    lock.unlock();
    shutdown_transport();
    return -2;
}

void Session::disconnect()
{
    std::lock_guard life(life_m_);
    shutdown_transport();
}

// Returns 0 once the channel is taken, -1 when the connection is closed, and -2 when seconds_ pass
// first. The caller holds m_ through lock.
int Session::acquire_channel(Lock &lock)
{
    const auto until = deadline();
    for (;;) {
        if (!open_)
            return -1;
        // No answer came to a batch sent without waiting before its deadline, so its hold on the
        // channel is dropped.
        if (nowait_pending_ && Clock::now() >= nowait_until_) {
            nowait_pending_ = false;
            busy_ = false;
        }
        if (!busy_) {
            busy_ = true;
            return 0;
        }
        if (Clock::now() >= until)
            return -2;
        // Also wakes at nowait_until_, so an expired hold is noticed even when no handler
        // notifies.
        cv_.wait_until(lock, nowait_pending_ ? std::min(until, nowait_until_) : until);
    }
}

// Called with m_ held; wakes the callers waiting in acquire_channel.
void Session::release_channel()
{
    busy_ = false;
    cv_.notify_all();
}

// With wait, returns the accepted count, or -3, -2 on timeout, or -1 when closed; first_id gets
// the first accepted id. Without wait, it returns at once and the answer is applied by
// on_send_answer later.
int Session::send_records(Lock &lock, const Bytes &body, std::vector<BatchItem> *batch, bool wait, int *first_id)
{
    if (const int rc = acquire_channel(lock))
        return rc;
    send_done_ = false;
    send_count_ = 0;
    send_first_id_ = 0;
    failed_ = false;
    // Only a waiting caller's items are handed to the answer handler, since the caller's vector
    // outlives only that wait.
    batch_ = wait ? batch : nullptr;
    if (!wait) {
        // The channel stays held for the answer, so that it is not taken for the next request's.
        nowait_pending_ = true;
        nowait_until_ = deadline();
        send_packet(lock, cmd::kSend, body, nowait_until_);
        // Returns the leading u32 of the request body, not anything from the answer.
        return static_cast<int>(get_u32(body.data()));
    }
    // The limit covers a dial that the send may need as well as the wait for the answer.
    const auto until = deadline();
    send_packet(lock, cmd::kSend, body, until);
    cv_.wait_until(lock, until, [&] { return send_done_ || failed_ || !open_; });
    batch_ = nullptr;
    release_channel();
    if (failed_)
        return -3;
    if (send_done_) {
        if (first_id)
            *first_id = send_first_id_;
        return send_count_;
    }
    return open_ ? -2 : -1;
}

// With location_ 1, or with location_ 0 and a non-zero sig_.position, signature "[X]" and part
// "Hi" become "[X]Hi"; otherwise they become "Hi[X]".
std::string Session::with_signature(const std::string &part) const
{
    return signature_first(location_, sig_.position) ? sig_.text + part : part + sig_.text;
}

// Exact match against the normalized number; a linear scan of at most kMaxListEntries entries.
bool Session::blocked(const std::string &number) const
{
    return std::find(blocked_.begin(), blocked_.end(), number) != blocked_.end();
}

// Checks run in order: -1 not logged in, kInvalidArgument for long fields, -6 invalid number, -5
// blocked number, kInvalidArgument for a bad time. After that, the send result is returned, and
// msgid gets the first accepted id.
int Session::send(
    std::string_view subno, std::string_view phone, std::string_view text, std::string_view sendtime, int *msgid)
{
    Lock lock(m_);
    if (!logged_in_)
        return -1;
    if (!fits_field(subno, kSubnoField) || !fits_field(phone, kPhoneField))
        return kInvalidArgument;
    const std::string number = normalize_phone(phone);
    if (!phone_valid(number))
        return -6;
    if (blocked(number))
        return -5;
    const auto time = parse_send_time(sendtime);
    if (!time)
        return kInvalidArgument;
    // Filtered text is still sent; the flag only travels in every record.
    const std::int32_t filtered = contains_filtered(text, words_) ? 1 : 0;
    std::vector<std::string> parts;
    if (is_hex16(text)) {
        parts.emplace_back(text);
    } else {
        // With max_len 70, a mobile number gets 70 characters per part and any other number 58.
        // The signature is added after cutting, so it does not count against this length.
        const std::size_t part_len = static_cast<std::size_t>(sig_.max_len - (is_mobile(number) ? 0 : 12));
        auto cut = cut_message(text, part_len);
        // More than kMaxParts is refused: 700 characters at 58 per part would need 13 parts.
        if (!cut || cut->size() > kMaxParts)
            return kInvalidArgument;
        parts = std::move(*cut);
    }
    std::vector<SendRecord> records;
    records.reserve(parts.size());
    // Every part carries the signature and the same send time.
    for (const auto &part : parts)
        records.push_back({filtered, account_, uid_, std::string(subno), number, with_signature(part), *time});
    auto body = send_body(records);
    if (!body)
        return kInvalidArgument;
    int first = 0;
    const int rc = send_records(lock, *body, nullptr, true, &first);
    if (rc >= 0 && msgid)
        *msgid = first;
    return rc;
}

// Returns -1 when not logged in, -5 for an empty list, and kInvalidArgument above kMaxBatch items
// or for any bad field or time. Numbers are normalized but not checked with phone_valid here.
int Session::send_batch(std::vector<BatchItem> &items, bool wait, bool add_signature, int *first_id)
{
    Lock lock(m_);
    if (!logged_in_)
        return -1;
    if (items.empty())
        return -5;
    if (items.size() > kMaxBatch)
        return kInvalidArgument;
    std::vector<SendRecord> records;
    records.reserve(items.size());
    for (auto &item : items) {
        if (!fits_field(item.subno, kSubnoField) || !fits_field(item.phone, kPhoneField))
            return kInvalidArgument;
        const std::string number = normalize_phone(item.phone);
        const auto time = parse_send_time(item.sendtime);
        if (!time)
            return kInvalidArgument;
        // Without add_signature the text is sent as given, uncut.
        std::string content = item.text;
        if (add_signature) {
            if (!is_hex16(item.text)) {
                const std::size_t part_len = static_cast<std::size_t>(sig_.max_len - (is_mobile(number) ? 0 : 12));
                auto cut = cut_message(item.text, part_len);
                if (!cut)
                    return kInvalidArgument;
                // Only the first piece of the cut text is kept, so text beyond part_len is left
                // out.
                content = cut->front();
            }
            content = with_signature(content);
        }
        // Reset so the answer handler's per-item result starts from zero.
        item.result = 0;
        // A blocked number is replaced by "9" instead of being refused. The item stays in place,
        // so positions still line up with the answer's records.
        records.push_back({contains_filtered(item.text, words_) ? 1 : 0, account_, uid_, item.subno,
            blocked(number) ? std::string("9") : number, std::move(content), *time});
    }
    auto body = send_body(records);
    if (!body)
        return kInvalidArgument;
    return send_records(lock, *body, &items, wait, first_id);
}

// Puts the signature on the whole text once, cuts it, and sends the pieces as one waited batch
// without adding the signature again.
int Session::send_long(
    std::string_view subno, std::string_view phone, std::string_view text, std::string_view sendtime, int *msgid)
{
    std::vector<BatchItem> items;
    {
        Lock lock(m_);
        if (!logged_in_)
            return -1;
        if (!fits_field(subno, kSubnoField) || !fits_field(phone, kPhoneField) || !parse_send_time(sendtime))
            return kInvalidArgument;
        // Falls back to the byte size when the signature is not valid GB text.
        const std::size_t sig_chars = gb_char_count(sig_.text).value_or(sig_.text.size());
        // For example, max_len 70 and a 6-character signature give 70 + 6 - 3 = 73 characters per
        // piece.
        const std::size_t part_len = static_cast<std::size_t>(sig_.max_len) + sig_chars - 3;
        const std::string whole
            = signature_first(location_, sig_.position) ? sig_.text + std::string(text) : std::string(text) + sig_.text;
        auto parts = cut_message(whole, part_len);
        if (!parts || parts->size() > kMaxParts)
            return kInvalidArgument;
        // One id, 0 to 255, shared by all pieces of this message.
        const unsigned id = static_cast<unsigned>(rng_() % 256);
        for (std::size_t k = 0; k < parts->size(); ++k) {
            std::string content = (*parts)[k];
            if (parts->size() >= 2) {
                char head[32];
                // Id 0x2A, piece 2 of 3 gives "2A32:". With 10 pieces the total takes two digits,
                // as in "2A101:".
                std::snprintf(
                    head, sizeof head, "%02X%d%d:", id, static_cast<int>(parts->size()), static_cast<int>(k + 1));
                // Inserting at 0 twice leaves kLongPrefix first, then the head, then the piece.
                content.insert(0, head).insert(0, kLongPrefix);
            }
            // The raw phone is passed on; send_batch normalizes it.
            items.push_back({0, std::string(subno), std::string(phone), std::move(content), std::string(sendtime)});
        }
    }
    int first = 0;
    // The lock is released above because send_batch takes m_ itself.
    const int rc = send_batch(items, true, false, &first);
    if (rc >= 0 && msgid)
        *msgid = first;
    return rc;
}

// Returns the number still unread, or -1. If another reader takes the message between peek and
// consume, the ticket no longer matches and nothing else is dropped.
int Session::get(char *phone, char *phone2, char *phone3, char *text, char *time)
{
    const int ticket = peek(phone, phone2, phone3, text, time);
    return ticket < 0 ? -1 : consume(ticket);
}

// Returns the oldest unread message's ticket, which is never negative, or -1 when the inbox is
// empty. Nothing is removed.
int Session::peek(char *phone, char *phone2, char *phone3, char *text, char *time)
{
    Lock lock(m_);
    if (unread_ == 0)
        return -1;
    const InboxEntry &e = (*inbox_)[read_pos_];
    copy_out(phone, e.phone);
    copy_out(phone2, e.phone2);
    copy_out(phone3, e.phone3);
    copy_out(text, e.text);
    copy_out(time, e.time);
    return e.ticket;
}

// Removes the oldest unread message only when its ticket matches, and returns how many remain.
int Session::consume(int ticket)
{
    Lock lock(m_);
    if (unread_ == 0 || (*inbox_)[read_pos_].ticket != ticket)
        return -1;
    --unread_;
    read_pos_ = (read_pos_ + 1) % kInboxSize;
    return static_cast<int>(unread_);
}

// Returns the value the handler stored in slot, -2 on timeout, or -1 when not logged in or closed.
template<class Slot>
int Session::request(std::uint8_t command, const Bytes &body, Slot &slot, bool use_channel)
{
    Lock lock(m_);
    if (!logged_in_)
        return -1;
    if (use_channel) {
        if (const int rc = acquire_channel(lock))
            return rc;
    }
    // Cleared before sending, so an answer left from an earlier call is not taken for this one.
    slot.reset();
    const auto until = deadline();
    send_packet(lock, command, body, until);
    cv_.wait_until(lock, until, [&] { return slot.has_value() || !open_; });
    if (use_channel)
        release_channel();
    if (slot)
        return *slot;
    return open_ ? -2 : -1;
}

// The body is built under m_, and request takes m_ again itself and checks the login.
int Session::status(int msgid)
{
    Bytes body;
    {
        Lock lock(m_);
        body = status_body(account_, msgid);
    }
    return request(cmd::kStatus, body, status_ans_, true);
}

int Session::balance()
{
    Bytes body;
    {
        Lock lock(m_);
        body = account_body(account_, uid_);
    }
    return request(cmd::kBalance, body, balance_ans_, true);
}

// Runs without the channel, so it does not wait behind a send in progress.
int Session::cancel(int msgid)
{
    Bytes body;
    {
        Lock lock(m_);
        body = cancel_body(account_, uid_, msgid);
    }
    return request(cmd::kCancel, body, cancel_ans_, false);
}

// Returns -3 when old_password differs from the stored one; otherwise it returns what request
// yields, with 1 meaning the server accepted.
int Session::change_password(std::string_view old_password, std::string_view new_password)
{
    std::optional<Bytes> body;
    {
        Lock lock(m_);
        if (!logged_in_)
            return -1;
        if (old_password != password_)
            return -3;
        body = change_password_body(uid_, name_, new_password);
        if (!body)
            return kInvalidArgument;
    }
    const int rc = request(cmd::kChangePassword, *body, password_ans_, false);
    // The stored password follows the change, so a later check and a reconnect use the new one.
    if (rc == 1) {
        Lock lock(m_);
        password_ = std::string(new_password);
    }
    return rc;
}

// Returns 1 and copies the text when there is a signature, 0 when it is empty, and -1 when not
// logged in.
int Session::signature(char *out)
{
    Lock lock(m_);
    if (!logged_in_)
        return -1;
    if (sig_.text.empty())
        return 0;
    if (out)
        copy_out(out, sig_.text.c_str());
    return 1;
}

int Session::max_len()
{
    Lock lock(m_);
    return logged_in_ ? sig_.max_len : -1;
}

int Session::set_location(int position)
{
    Lock lock(m_);
    location_ = position;
    return position;
}

// Reads one bit of byte 62 of the kept login answer. Before any login the array is zero, so the
// result is 0.
int Session::capability(int bit)
{
    Lock lock(m_);
    return (login_answer_[62] >> bit) & 1;
}

// Called by the transport for each packet. Returns false only for a disconnect aimed at this user,
// which stops the transport. Every other packet ends by waking all waiters.
bool Session::on_packet(const Packet &packet)
{
    Lock lock(m_);
    const Bytes &b = packet.body;
    switch (packet.header.cmd) {
    case cmd::kLogin:
        on_login(b);
        break;
    case cmd::kChangePassword:
        // First byte 0 gives 1; any other value gives -4.
        if (!b.empty())
            password_ans_ = b[0] == 0 ? 1 : -4;
        break;
    case cmd::kBalance:
        // For example, a = 500 with limit -100 gives 500, and a = 500 with limit 200 gives 200.
        if (b.size() >= 140) {
            const std::int32_t a = get_i32(&b[76]);
            const std::int32_t limit = get_i32(&b[136]);
            balance_ans_ = limit == -100 ? a : std::min(a, limit);
        }
        break;
    case cmd::kWords: {
        std::vector<FilterWord> words;
        // Each 32-byte entry holds a 30-byte word and its mode byte at offset 30. Setting
        // logged_in_ here ends connect's second wait.
        if (for_each_entry(b, 32, kMaxListEntries, [&](const std::uint8_t *e) {
                words.push_back({get_text(e, 30), e[30]});
            })) {
            words_ = std::move(words);
            logged_in_ = true;
        }
        break;
    }
    case cmd::kBlocked: {
        std::vector<std::string> numbers;
        if (for_each_entry(b, 32, kMaxListEntries, [&](const std::uint8_t *e) { numbers.push_back(get_text(e, 32)); }))
            blocked_ = std::move(numbers);
        break;
    }
    case cmd::kStatus:
        // A first field of 1 gives the value at offset 12, or -3 when it is negative; any other
        // first field gives 0.
        if (b.size() >= 16) {
            const std::int32_t value = get_i32(&b[12]);
            status_ans_ = get_i32(&b[0]) == 1 ? (value < 0 ? -3 : value) : 0;
        }
        break;
    case cmd::kCancel:
        if (b.size() >= 8) {
            const std::int32_t count = get_i32(&b[0]);
            const std::int32_t code = get_i32(&b[4]);
            // Code 1500 gives 1, -2 gives -3, -3 gives -4, anything else gives -5; a count of 0 or
            // less gives -5.
            if (count <= 0)
                cancel_ans_ = -5;
            else
                cancel_ans_ = code > 1000 ? 1 : code == -2 ? -3 : code == -3 ? -4 : -5;
        }
        break;
    case cmd::kInbox:
        on_inbox(b, false);
        break;
    case cmd::kInbox3:
        on_inbox(b, true);
        break;
    case cmd::kSend:
        on_send_answer(b);
        break;
    case cmd::kSignature:
        // May replace the signature at any time after the login.
        if (b.size() >= 40) {
            if (auto s = parse_signature(b.data()))
                sig_ = *s;
        }
        break;
    case cmd::kDisconnect:
        // Ignored unless the user id at offset 4 matches this session's.
        if (b.size() >= 8 && get_u32(&b[4]) == uid_) {
            // Ends the session here; the transport's own thread stops itself and is joined later.
            open_ = false;
            logged_in_ = false;
            failed_ = false;
            busy_ = false;
            nowait_pending_ = false;
            cv_.notify_all();
            return false;
        }
        break;
    default:
        break;
    }
    cv_.notify_all();
    return true;
}

// Runs on the transport's side when a connection drops.
void Session::on_closed()
{
    Lock lock(m_);
    // The answer to a batch sent without waiting will not come on a new connection.
    if (nowait_pending_) {
        nowait_pending_ = false;
        busy_ = false;
        cv_.notify_all();
    }
}

// A non-zero first byte records the refusal code. A body shorter than 16 bytes is ignored, which
// leaves connect waiting until its deadline.
void Session::on_login(const Bytes &b)
{
    if (b.empty())
        return;
    if (b[0] != 0) {
        login_code_ = b[0];
        failed_ = true;
        return;
    }
    if (b.size() < 16)
        return;
    uid_ = get_u32(&b[12]);
    login_answer_.fill(0);
    // The kept bytes serve capability; a short body leaves the rest zero.
    std::copy_n(b.begin(), std::min(b.size(), kLoginAnswerKept), login_answer_.begin());
    // The signature record starts right after the kept bytes. One that does not parse falls back
    // to the default: empty text, position 1, max_len 70.
    if (b.size() >= kLoginAnswerKept + 108)
        sig_ = parse_signature(&b[kLoginAnswerKept]).value_or(Signature {});
    logged_in_ = true;
}

void Session::on_send_answer(const Bytes &b)
{
    if (b.size() < 4)
        return;
    // The count is bounded by the records that actually fit in the body.
    const std::size_t n = std::min<std::size_t>(get_u32(b.data()), (b.size() - 4) / kSendRecordSize);
    int count = 0;
    int first = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t *r = b.data() + 4 + i * kSendRecordSize;
        const std::int32_t status = get_i32(r);
        const std::int32_t id = get_i32(r + 12);
        // Statuses 0 and 1 count as accepted. For records with statuses 0, 2, 1 and ids 10, 11,
        // 12, the count is 2 and the first id is 10.
        if (status == 0 || status == 1) {
            if (count == 0)
                first = id;
            ++count;
        }
        // Results are written only when the answer has one record per item; otherwise each result
        // stays 0.
        if (batch_ && batch_->size() == n) {
            const std::uint8_t mark = r[88];
            (*batch_)[i].result = mark == '9' ? -5 : mark == '8' ? -4 : id;
        }
    }
    send_count_ = count;
    send_first_id_ = first;
    send_done_ = true;
    // Frees the channel held by a batch sent without waiting.
    if (nowait_pending_) {
        nowait_pending_ = false;
        busy_ = false;
    }
}

// Records are 324 bytes with a third number and 232 bytes without one. There is no entry cap here;
// a full inbox drops its oldest messages.
void Session::on_inbox(const Bytes &b, bool third_number)
{
    const std::size_t size = third_number ? 324 : 232;
    for_each_entry(b, size, SIZE_MAX, [&](const std::uint8_t *r) {
        const std::string phone = third_number ? get_text(r + 4, 24) : get_text(r + 4, 16);
        // A record with an empty phone is skipped.
        if (phone.empty())
            return;
        if (third_number)
            add_to_inbox(phone, get_text(r + 28, 24), get_text(r + 284, 24), get_text(r + 52, 232), r + 308);
        else
            add_to_inbox(phone, get_text(r + 20, 16), std::string(), get_text(r + 36, 180), r + 216);
    });
}

void Session::add_to_inbox(const std::string &phone, const std::string &phone2, const std::string &phone3,
    const std::string &text, const std::uint8_t *time)
{
    // Made with the first message, and not zeroed: an entry is written whole before it counts as unread, and
    // only unread entries are read. A session that never receives (and every fuzz input) skips the 400 KB.
    if (!inbox_)
        inbox_.reset(new std::array<InboxEntry, kInboxSize>); // NOLINT(modernize-make-unique): that would zero it
    // The slot after the last unread entry; when the ring is full, this is the oldest unread slot.
    InboxEntry &e = (*inbox_)[(read_pos_ + unread_) % kInboxSize];
    copy_in(e.phone, phone);
    copy_in(e.phone2, phone2);
    copy_in(e.phone3, phone3);
    copy_in(e.text, text);
    e.ticket = next_ticket_;
    // Wraps to 0 after INT_MAX, so tickets stay non-negative and peek can use -1 to mean empty.
    next_ticket_ = next_ticket_ == INT_MAX ? 0 : next_ticket_ + 1;
    // A value wider than its place in the text is written as zeros.
    auto field = [&](std::size_t i, unsigned limit) {
        // A year of 12345 is above 9999, so it prints as "0000".
        const unsigned v = get_u16(time + 2 * i);
        return v > limit ? 0u : v;
    };
    std::snprintf(e.time, sizeof e.time, "%04u.%02u.%02u %02u:%02u:%02u", field(0, 9999), field(1, 99), field(3, 99),
        field(4, 99), field(5, 99), field(6, 99));
    // Full: the entry just written was the oldest unread one, so the next oldest is read first now.
    if (unread_ < kInboxSize)
        ++unread_;
    else
        read_pos_ = (read_pos_ + 1) % kInboxSize;
}

} // namespace pelorin
