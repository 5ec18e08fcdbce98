// Test helpers: the shared throw-away cluster, fresh databases, recorded messages.
#pragma once

#include "connection.h"
#include "showmsg.h"

#include <QString>
#include <QStringList>

namespace tamsa::test {

// The fixture's cluster (its socket directory and superuser).
ServerAddress testServer();

// A fresh database for one test, dropped again when the test ends.
class TestDatabase
{
public:
    // `templateName` copies an existing database instead of starting empty.
    explicit TestDatabase(const QString &templateName = QString());
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString name() const { return m_name; }
    Connection &connection() { return m_connection; }
    // Another session on the same database.
    void openSecond(Connection &other) const;

private:
    QString m_name;
    Connection m_connection;
};

// A unique name for anything a test creates on the shared cluster.
QString uniqueName(const QString &prefix);

// Records messages instead of showing them, for the lifetime of the object.
class RecordingSink : public MessageSink
{
public:
    RecordingSink();
    ~RecordingSink() override;
    void message(int kind, const QString &title, const QString &text) override;
    void busy(const QString &text) override;
    // The texts of the messages, in order.
    QStringList texts() const;

    struct Message
    {
        int kind;
        QString title, text;
    };
    QList<Message> messages;
    QStringList busyTexts;

private:
    MessageSink *m_previous;
};

} // namespace tamsa::test
