/*
 * Carries protocol packets to the gateway over HTTP. Each send encodes a packet, wraps it as a
 * form and POSTs it with libcurl, then deframes the payload of the reply and hands each packet to
 * the sink on the calling thread. open starts a keep-alive thread that, once something has been
 * sent, posts a keep-alive whenever the last send is older than the tunable interval. The thread
 * shares the stop_, has_sent_ and last_send_ atomics with send. close raises stop_, which also
 * aborts a transfer in progress through the progress callback, and then joins the thread; open
 * calls close first, so reopening never leaves a second thread running.
 */
#include "requests.h"
#include "transport.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>

namespace pelorin {
namespace {

// A gateway response larger than this is not an answer of the protocol.
constexpr std::size_t kMaxResponse = 8u << 20;

// libcurl's global init runs once per process under call_once, even when opens race. A failed init
// is remembered, so every later open also fails.
bool curl_ready()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Response
{
    std::string body;
    bool overflow = false;
};

// libcurl write callback. Returning fewer bytes than offered makes curl_easy_perform fail, so a
// body crossing kMaxResponse aborts the transfer and overflow records why.
std::size_t collect(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *r = static_cast<Response *>(user);
    const std::size_t n = size * count;
    if (r->body.size() + n > kMaxResponse) {
        r->overflow = true;
        return 0;
    }
    r->body.append(data, n);
    return n;
}

// Progress callback: a nonzero return makes libcurl abort the transfer, so raising the stop flag
// ends a pending POST. It is only called because post clears CURLOPT_NOPROGRESS.
int abort_on_stop(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(user)->load() ? 1 : 0;
}

class GatewayTransport final : public Transport
{
public:
    GatewayTransport(const Endpoint &endpoint, PacketSink &sink)
        : ep_(endpoint)
        , sink_(sink)
    { }
    // Destruction joins the keep-alive thread, so it waits until a POST running in that thread
    // finishes or aborts.
    ~GatewayTransport() override { close(); }
    GatewayTransport(const GatewayTransport &) = delete;
    GatewayTransport &operator=(const GatewayTransport &) = delete;

    bool open() override
    {
        close();
        if (!curl_ready())
            return false;
        // The tick is read as signed 32 bits, so the agent can carry a negative number; for
        // example, a tick of 0xFFFFFFFF gives Pelorin--1.
        agent_ = "Pelorin-" + std::to_string(static_cast<std::int32_t>(tick_count()));
        url_ = "http://" + ep_.host + ":" + std::to_string(ep_.tunables.gateway_port) + "/GateWay/GateWay.asp";
        stop_ = false;
        // Clearing has_sent_ keeps the keep-alive loop silent until the first real send after this
        // open.
        has_sent_ = false;
        keepalive_ = std::thread(&GatewayTransport::keepalive_loop, this);
        return true;
    }

    bool send(std::uint8_t command, const Bytes &body, Clock::time_point /*deadline*/) override
    {
        // Once stop_ is raised, whether by close or by a sink refusing a packet, every send fails
        // without posting.
        if (stop_)
            return false;
        auto packet = encode_packet(command, sink_.user_id(), body);
        if (!packet)
            return false;
        const bool ok = post(gateway_form(*packet));
        // The timestamp is stored even when the POST fails, so a failed send still postpones the
        // next keep-alive.
        last_send_ = Clock::now().time_since_epoch().count();
        has_sent_ = true;
        return ok;
    }

    void close() override
    {
        stop_ = true;
        if (keepalive_.joinable())
            keepalive_.join();
    }

private:
    // Each POST gets its own easy handle, so the keep-alive thread and a caller can post at the
    // same time without sharing curl state. Transport failure, a status other than 200 and an
    // oversized reply all give false; otherwise deliver decides.
    bool post(const std::string &form)
    {
        CURL *c = curl_easy_init();
        if (!c)
            return false;
        Response response;
        curl_slist *headers = nullptr;
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        // An empty Expect header stops libcurl from adding its own Expect line and waiting for an
        // interim reply.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent_.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // POSTFIELDS is not copied by libcurl, so form must stay alive through curl_easy_perform,
        // which the reference parameter guarantees.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        // NOSIGNAL keeps libcurl's timeouts from relying on signals, since two threads may be
        // posting.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        const long connect_ms = ep_.tunables.connect_wait.count();
        const long total_ms = ep_.tunables.http_timeout.count();
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, total_ms);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abort_on_stop);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &stop_);
        const CURLcode rc = curl_easy_perform(c);
        long status = 0;
        // status stays 0 when no response arrived, and the check below treats that as failure.
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        curl_slist_free_all(headers);
        curl_easy_cleanup(c);
        if (rc != CURLE_OK || status != 200 || response.overflow)
            return false;
        return deliver(response.body);
    }

    // Runs the packets of a response through the handlers in this thread.
    bool deliver(const std::string &response)
    {
        // A response without a payload counts as success with nothing to deliver.
        auto payload = gateway_payload(response);
        if (!payload)
            return true;
        Deframer deframer;
        deframer.feed(payload->data(), payload->size());
        bool ok = true;
        for (;;) {
            Packet packet;
            const auto r = deframer.next(&packet);
            // A dropped frame marks the whole response as failed, but the loop continues so that
            // later good packets still reach the sink.
            if (r == Deframer::Result::Dropped) {
                ok = false;
                continue;
            }
            if (r != Deframer::Result::Packet)
                return ok;
            // A sink that refuses a packet stops the transport: the rest of this response is
            // discarded, later sends fail and the keep-alive loop ends.
            if (!sink_.on_packet(packet)) {
                stop_ = true;
                return ok;
            }
        }
    }

    void keepalive_loop()
    {
        while (!stop_) {
            std::this_thread::sleep_for(Millis(100));
            // last_send_ holds the raw tick count of the steady clock so that it fits in an
            // atomic, and is rebuilt into a time point here. With a 30 s interval, the keep-alive
            // goes out at the first 100 ms poll after 30 s have passed, so up to 100 ms late.
            const auto since = Clock::now() - Clock::time_point(Clock::duration(last_send_.load()));
            if (has_sent_ && since > ep_.tunables.gateway_keepalive)
                send(cmd::kKeepAlive, keepalive_body(tick_count()), Clock::time_point::max());
        }
    }

    Endpoint ep_;
    PacketSink &sink_;
    std::string agent_;
    std::string url_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> has_sent_ {false};
    std::atomic<Clock::rep> last_send_ {0};
    std::thread keepalive_;
};

} // namespace

std::unique_ptr<Transport> make_gateway_transport(const Endpoint &endpoint, PacketSink &sink)
{
    return std::make_unique<GatewayTransport>(endpoint, sink);
}

} // namespace pelorin
