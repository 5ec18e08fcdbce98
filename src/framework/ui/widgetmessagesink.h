// Messages and the wait form on screen.
#pragma once

#include "showmsg.h"

#include <memory>

class TfrmShowMessage;

class WidgetMessageSink : public tamsa::MessageSink
{
public:
    WidgetMessageSink();
    ~WidgetMessageSink() override;
    void message(int kind, const QString &title, const QString &text) override;
    void busy(const QString &text) override;

private:
    // The wait panel, created on the first busy call with text and deleted by an empty busy text
    // or together with the sink.
    std::unique_ptr<TfrmShowMessage> m_wait;
};
