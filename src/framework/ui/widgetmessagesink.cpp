/*
 * Shows tamsa messages as modal boxes over the active window and keeps one wait panel between busy
 * calls. A busy call with text creates or reuses the panel, centres it and paints it at once; a
 * busy call with empty text destroys it.
 */
#include "widgetmessagesink.h"

#include "frmshowmessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

WidgetMessageSink::WidgetMessageSink() = default;
WidgetMessageSink::~WidgetMessageSink() = default;

void WidgetMessageSink::message(int kind, const QString &title, const QString &text)
{
    const QMessageBox::Icon icon = kind == tamsa::MsgError ? QMessageBox::Critical
        : kind == tamsa::MsgWarning                        ? QMessageBox::Warning
                                                           : QMessageBox::Information;
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void WidgetMessageSink::busy(const QString &text)
{
    if (text.isEmpty()) {
        // Resetting the unique_ptr deletes the panel, which removes it from the screen.
        m_wait.reset();
        return;
    }
    if (!m_wait)
        m_wait = std::make_unique<TfrmShowMessage>();
    m_wait->setText(text);
    if (const QScreen *screen = QApplication::primaryScreen())
        m_wait->move(screen->geometry().center() - m_wait->rect().center());
    m_wait->show();
    // The call that follows blocks the event loop: paint the form once before it.
    QApplication::processEvents();
}
