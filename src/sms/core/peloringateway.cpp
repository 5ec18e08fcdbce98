/*
 * Adapts the Pelorin SMS library's C calls to QString. Outgoing texts are converted to GBK bytes
 * through GbArg before each call. If any argument cannot be converted, the call is skipped and the
 * library's own invalid-argument code is returned. Received texts are converted back from GB18030.
 * The library functions take no connection handle. The only state kept here is the timeout in
 * seconds given at construction, which connect passes on.
 */
#include "pelorin.h"
#include "smsgateway.h"
#include "texthelpers.h"

#include <QByteArray>
#include <array>

namespace tamsa {

namespace {

// Using the library's own code means callers handle an unencodable argument exactly like one the
// library rejected.
constexpr int InvalidArgument = PELORIN_INVALID_ARGUMENT;

// The library's code page; nullopt when a character has no place in it.
std::optional<QByteArray> toGb(const QString &text)
{
    return ConvertEncoding(text.toUtf8(), "GBK", "UTF-8");
}

QString fromGb(const char *bytes)
{
    const QByteArray raw(bytes);
    // GB18030 contains GBK, so decoding with it also reads what GBK produced. If decoding fails,
    // the raw bytes are read as UTF-8, so some text is still returned.
    const auto utf8 = ConvertEncoding(raw, "UTF-8", "GB18030");
    return QString::fromUtf8(utf8 ? *utf8 : raw);
}

// A null text stays null for the library; others become GB bytes (nullopt when they cannot).
struct GbArg
{
    // A null QString stays distinct from an empty one. Null gives the library a nullptr, while
    // empty gives it a pointer to an empty byte string.
    explicit GbArg(const QString &text)
        : null(text.isNull())
    {
        if (!null) {
            auto converted = toGb(text);
            ok = converted.has_value();
            // After a failed conversion, bytes is left empty and ok false. Callers test ok before
            // calling get().
            bytes = converted.value_or(QByteArray());
        }
    }
    const char *get() const { return null ? nullptr : bytes.constData(); }
    bool null;
    bool ok = true;
    QByteArray bytes;
};

} // namespace

PelorinGateway::PelorinGateway(int seconds)
    : m_seconds(seconds)
{ }

PelorinGateway::~PelorinGateway() = default;

int PelorinGateway::proxy(int kind, const QString &host, int port, const QString &user, const QString &password)
{
    const GbArg h(host), u(user), p(password);
    if (!h.ok || !u.ok || !p.ok)
        return InvalidArgument;
    return Sms_Proxy(kind, h.get(), port, u.get(), p.get());
}

void PelorinGateway::useGateway(bool on)
{
    Sms_UseGateway(on ? 1 : 0);
}

int PelorinGateway::connect(const QString &host, int account, const QString &user, const QString &password)
{
    const GbArg h(host), u(user), p(password);
    if (!h.ok || !u.ok || !p.ok)
        return InvalidArgument;
    // The timeout comes from the constructor. The last argument is always nullptr here.
    return Sms_Connect(h.get(), account, u.get(), p.get(), m_seconds, nullptr);
}

void PelorinGateway::disconnect()
{
    Sms_DisConnect();
}

int PelorinGateway::balance()
{
    return Sms_KYSms();
}

int PelorinGateway::send(const QString &phone, const QString &text, const QString &sendTime)
{
    const GbArg number(phone), message(text), at(sendTime);
    if (!number.ok || !message.ok || !at.ok)
        return InvalidArgument;
    int id = 0;
    // Unlike proxy and connect, null texts are sent as empty strings rather than nullptr. The
    // message id the library writes back is discarded.
    return Sms_Send3(
        "", number.get() ? number.get() : "", message.get() ? message.get() : "", at.get() ? at.get() : "", &id);
}

std::optional<ArrivedMessage> PelorinGateway::peek()
{
    // The buffers are zeroed, so any field the library leaves unwritten decodes as an empty
    // string. phone2 and phone3 are filled but not used.
    std::array<char, 64> phone {}, phone2 {}, phone3 {}, time {};
    std::array<char, 512> text {};
    const int ticket = Sms_Peek3(phone.data(), phone2.data(), phone3.data(), text.data(), time.data());
    // A negative ticket is taken to mean no message is waiting.
    if (ticket < 0)
        return std::nullopt;
    return ArrivedMessage {ticket, fromGb(phone.data()), fromGb(text.data()), fromGb(time.data())};
}

int PelorinGateway::consume(int ticket)
{
    // Takes the ticket returned by peek.
    return Sms_Consume(ticket);
}

} // namespace tamsa
