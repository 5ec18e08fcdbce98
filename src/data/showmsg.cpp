/*
 * Sends ShowMsg and BusyScope through one process-wide MessageSink pointer. That pointer starts at
 * a sink that prints the title and text to standard error and ignores the wait form.
 * setMessageSink falls back to that default when given null, so currentSink is never null.
 */
#include "showmsg.h"

#include "messages.h"

#include <cstdio>

namespace tamsa {

namespace {

class StderrSink : public MessageSink
{
public:
    void message(int, const QString &title, const QString &text) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(title), qUtf8Printable(text));
    }
    void busy(const QString &) override { }
};

StderrSink defaultSink;
MessageSink *currentSink = &defaultSink;

} // namespace

MessageSink *setMessageSink(MessageSink *sink)
{
    MessageSink *previous = currentSink;
    currentSink = sink ? sink : &defaultSink;
    return previous;
}

void ShowMsg(const QString &text, int kind)
{
    switch (kind) {
    case MsgNotice:
        currentSink->message(kind, msg::TitleNotice, text);
        break;
    case MsgWarning:
        currentSink->message(kind, msg::TitleWarning, text);
        break;
    case MsgError:
        currentSink->message(kind, msg::TitleError, text);
        break;
    default:
        break;
    }
}

void ShowMsg(const QString &text, const QString &title, int iconKind)
{
    currentSink->message(iconKind, title, text);
}

BusyScope::BusyScope(const QString &text)
{
    currentSink->busy(text);
}

BusyScope::~BusyScope()
{
    // The empty text tells the sink to remove the form. It goes to whichever sink is current at
    // destruction, which may not be the one that showed the form.
    currentSink->busy(QString());
}

} // namespace tamsa
