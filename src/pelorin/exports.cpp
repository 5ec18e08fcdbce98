// The exported C functions. No exception may cross into the caller.
#include "pelorin.h"
#include "session.h"

namespace {

using pelorin::BatchItem;
using pelorin::bounded;
using pelorin::session;

// Runs fn and turns any exception into on_error, so nothing is thrown across the C boundary. The
// default result is -1, and the capability queries pass 0 instead.
template<class Fn>
int guarded(Fn fn, int on_error = -1) noexcept
{
    try {
        return fn();
    } catch (...) {
        return on_error;
    }
}

std::string_view sv(const char *s)
{
    return pelorin::arg(s);
}

// The item type is told apart by its size. Items at least as large as SendItem2 get subno, and
// only items exactly the size of SendItem3 get sendtime. Each field goes through bounded with its
// own array size as the limit.
template<class Item>
BatchItem to_batch(const Item &item)
{
    BatchItem b;
    b.phone = std::string(bounded(item.phone, sizeof item.phone));
    b.text = std::string(bounded(item.text, sizeof item.text));
    if constexpr (sizeof(Item) >= sizeof(SendItem2))
        b.subno = std::string(bounded(item.subno, sizeof item.subno));
    if constexpr (sizeof(Item) == sizeof(SendItem3))
        b.sendtime = std::string(bounded(item.sendtime, sizeof item.sendtime));
    return b;
}

template<class Item>
int send_ex(Item *items, int count, int wait)
{
    return guarded([&] {
        // A null items with a positive count, or a count above kMaxBatch, returns kInvalidArgument
        // before anything is sent. A count of zero or less sends an empty batch.
        if (count > 0 && !items)
            return static_cast<int>(pelorin::kInvalidArgument);
        std::vector<BatchItem> batch;
        if (count > 0 && static_cast<std::size_t>(count) <= pelorin::kMaxBatch) {
            batch.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i)
                batch.push_back(to_batch(items[i]));
        } else if (count > 0) {
            return static_cast<int>(pelorin::kInvalidArgument);
        }
        const int rc = session().send_batch(batch, wait != 0, true);
        // Results belong to the caller only when it waited for them.
        if (wait != 0 && rc != -1 && rc != -5 && rc != pelorin::kInvalidArgument) {
            // batch was built with one entry per item in the caller's order, so index i maps back
            // to items[i].
            for (std::size_t i = 0; i < batch.size(); ++i)
                items[i].result = batch[i].result;
        }
        return rc;
    });
}

} // namespace

extern "C" {

// Every export calls the object returned by session() inside guarded. Text arguments become string
// views through pelorin::arg (via sv), while output buffers are passed through as they are.
int Sms_Proxy(int kind, const char *host, int port, const char *user, const char *password)
{
    return guarded([&] { return session().set_proxy(kind, host, port, user, password); });
}

int Sms_UseGateway(int flag)
{
    return guarded([&] {
        session().use_gateway(flag != 0);
        return 0;
    });
}

int Sms_Connect(const char *host, int account, const char *name, const char *password, int seconds, void *window)
{
    return guarded([&] { return session().connect(host, account, name, password, seconds, window); });
}

int Sms_DisConnect(void)
{
    return guarded([] {
        session().disconnect();
        return 0;
    });
}

int Sms_Send(const char *phone, const char *text, int *msgid)
{
    return guarded([&] { return session().send({}, sv(phone), sv(text), {}, msgid); });
}

int Sms_Send2(const char *subno, const char *phone, const char *text, int *msgid)
{
    return guarded([&] { return session().send(sv(subno), sv(phone), sv(text), {}, msgid); });
}

int Sms_Send3(const char *subno, const char *phone, const char *text, const char *sendtime, int *msgid)
{
    return guarded([&] { return session().send(sv(subno), sv(phone), sv(text), sv(sendtime), msgid); });
}

// The three SendEx entry points share send_ex. Only the item type differs, and with it which
// fields to_batch copies.
int Sms_SendEx(SendItem *items, int count, int wait)
{
    return send_ex(items, count, wait);
}

int Sms_SendEx2(SendItem2 *items, int count, int wait)
{
    return send_ex(items, count, wait);
}

int Sms_SendEx3(SendItem3 *items, int count, int wait)
{
    return send_ex(items, count, wait);
}

int Sms_SendLong(const char *subno, const char *phone, const char *text, const char *sendtime, int *msgid)
{
    return guarded([&] { return session().send_long(sv(subno), sv(phone), sv(text), sv(sendtime), msgid); });
}

// Sms_Get and Sms_Get2 pass nullptr for the phone buffers they do not take, so they share one get
// call with Sms_Get3.
int Sms_Get(char *phone, char *text, char *time)
{
    return guarded([&] { return session().get(phone, nullptr, nullptr, text, time); });
}

int Sms_Get2(char *phone, char *phone2, char *text, char *time)
{
    return guarded([&] { return session().get(phone, phone2, nullptr, text, time); });
}

int Sms_Get3(char *phone, char *phone2, char *phone3, char *text, char *time)
{
    return guarded([&] { return session().get(phone, phone2, phone3, text, time); });
}

int Sms_Peek3(char *phone, char *phone2, char *phone3, char *text, char *time)
{
    return guarded([&] { return session().peek(phone, phone2, phone3, text, time); });
}

int Sms_Consume(int ticket)
{
    return guarded([&] { return session().consume(ticket); });
}

int Sms_Status(int msgid)
{
    return guarded([&] { return session().status(msgid); });
}

int Sms_KYSms(void)
{
    return guarded([] { return session().balance(); });
}

int Sms_GetCM(char *signature)
{
    return guarded([&] { return session().signature(signature); });
}

int Sms_GetMaxLen(void)
{
    return guarded([] { return session().max_len(); });
}

int Sms_SetCMLocation(int position)
{
    return guarded([&] { return session().set_location(position); });
}

int Sms_isAword(void)
{
    // When an exception is caught, the capability queries report 0 rather than -1.
    return guarded([] { return session().capability(3); }, 0);
}

int Sms_isRTX(void)
{
    return guarded([] { return session().capability(6); }, 0);
}

int Sms_ChangePasswd(const char *oldpass, const char *newpass)
{
    return guarded([&] { return session().change_password(sv(oldpass), sv(newpass)); });
}

int Sms_CancelSms(int msgid)
{
    return guarded([&] { return session().cancel(msgid); });
}

} // extern "C"
