#include "pelorin.h"
#include "smsgateway.h"

#include <QByteArray>
#include <array>
#include <iconv.h>

namespace tamsa {

namespace {

constexpr int InvalidArgument = PELORIN_INVALID_ARGUMENT;

// Converts between UTF-8 and the library's code page; nullopt when a character has no place in it.
std::optional<QByteArray> convert(const QByteArray &in, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
        return std::nullopt;
    QByteArray out(in.size() * 4 + 4, '\0');
    char *inPtr = const_cast<char *>(in.constData()); // NOLINT(cppcoreguidelines-pro-type-const-cast): iconv's API
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1))
        return std::nullopt;
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

std::optional<QByteArray> toGb(const QString &text)
{
    return convert(text.toUtf8(), "GBK", "UTF-8");
}

QString fromGb(const char *bytes)
{
    const QByteArray raw(bytes);
    const auto utf8 = convert(raw, "UTF-8", "GB18030");
    return QString::fromUtf8(utf8 ? *utf8 : raw);
}

// A null text stays null for the library; others become GB bytes (nullopt when they cannot).
struct GbArg
{
    explicit GbArg(const QString &text)
        : null(text.isNull())
    {
        if (!null) {
            auto converted = toGb(text);
            ok = converted.has_value();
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
    return Sms_Send3(
        "", number.get() ? number.get() : "", message.get() ? message.get() : "", at.get() ? at.get() : "", &id);
}

std::optional<ArrivedMessage> PelorinGateway::peek()
{
    std::array<char, 64> phone {}, phone2 {}, phone3 {}, time {};
    std::array<char, 512> text {};
    const int ticket = Sms_Peek3(phone.data(), phone2.data(), phone3.data(), text.data(), time.data());
    if (ticket < 0)
        return std::nullopt;
    return ArrivedMessage {ticket, fromGb(phone.data()), fromGb(text.data()), fromGb(time.data())};
}

int PelorinGateway::consume(int ticket)
{
    return Sms_Consume(ticket);
}

} // namespace tamsa
