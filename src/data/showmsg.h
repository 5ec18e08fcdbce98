// Message boxes and the wait form, behind a seam: the desktop program shows them on screen,
// tamsa-cli prints them, tests record and answer them.
#pragma once

#include <QString>

namespace tamsa {

enum MsgKind { MsgNotice = 1, MsgWarning = 2, MsgError = 3 };

class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void message(int kind, const QString &title, const QString &text) = 0;
    // Shows the wait form with `text` while work runs; an empty text removes it.
    virtual void busy(const QString &text) = 0;
};

// The sink in force for the whole process; returns the previous one. Without one,
// messages go to standard error.
MessageSink *setMessageSink(MessageSink *sink);

// Kinds 1..3 with the titles "提示", "警告", "错误"; any other kind shows nothing.
void ShowMsg(const QString &text, int kind);
// A message with a title of its own and the icon of `iconKind` (some windows pair "错误" with a warning icon).
void ShowMsg(const QString &text, const QString &title, int iconKind);

// Shows the wait form for the lifetime of the object; removed on every way out.
class BusyScope
{
public:
    explicit BusyScope(const QString &text);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

} // namespace tamsa
