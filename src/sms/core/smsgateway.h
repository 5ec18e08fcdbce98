// The calls the messaging window and tamsa-cli make on the SMS gateway library, in Qt's types. The
// program hands one gateway to its windows through AppContext; the library keeps one session per
// process, so a caller runs one call at a time (a send on a worker thread leaves the window's hands off).
// Results are the library's: 0 or more for success, negative for failure (-1 not logged in,
// -2 time limit, -7 a text the library cannot carry).
#pragma once

#include <QString>
#include <optional>

namespace tamsa {

// A message that arrived, still in the library's inbox until consumed.
struct ArrivedMessage
{
    int ticket = -1;
    QString phone, text, time; // time as the library writes it: "2024.03.05 08:07:09"
};

class SmsGateway
{
public:
    virtual ~SmsGateway() = default;

    // Proxy settings for the next connect; a null user or password clears the stored one.
    virtual int proxy(int kind, const QString &host, int port, const QString &user, const QString &password) = 0;
    virtual void useGateway(bool on) = 0;
    virtual int connect(const QString &host, int account, const QString &user, const QString &password) = 0;
    virtual void disconnect() = 0;
    // Messages the account may still send.
    virtual int balance() = 0;
    // One number: the parts the server accepted (0 or more), or a failure.
    virtual int send(const QString &phone, const QString &text, const QString &sendTime) = 0;
    // The oldest unread message without taking it; consume(ticket) takes it once it is stored.
    virtual std::optional<ArrivedMessage> peek() = 0;
    virtual int consume(int ticket) = 0;
};

// The gateway library itself (libPelorin, or its static build in tests). Texts cross as GB bytes
// (CP936); a text with characters that code page lacks is refused as an invalid argument.
class PelorinGateway final : public SmsGateway
{
public:
    // `seconds`: the library's time limit for each wait (the program uses 100).
    explicit PelorinGateway(int seconds = 100);
    ~PelorinGateway() override;
    PelorinGateway(const PelorinGateway &) = delete;
    PelorinGateway &operator=(const PelorinGateway &) = delete;

    int proxy(int kind, const QString &host, int port, const QString &user, const QString &password) override;
    void useGateway(bool on) override;
    int connect(const QString &host, int account, const QString &user, const QString &password) override;
    void disconnect() override;
    int balance() override;
    int send(const QString &phone, const QString &text, const QString &sendTime) override;
    std::optional<ArrivedMessage> peek() override;
    int consume(int ticket) override;

private:
    int m_seconds;
};

} // namespace tamsa
