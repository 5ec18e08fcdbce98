// Widget tests at the keyboard, as people use the program: windows are shown and active, and every key goes to
// whatever widget has the focus (QApplication::focusWidget()), through Qt's whole key path (shortcuts first).
// Nothing here calls a slot or sets model data in place of typing.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Readable failures: texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tamsa::test {

// The window the test works in (showActive): when a dialog it opened closes, it is active again, as a window
// manager makes it on a desktop.
inline QPointer<QWidget> &workWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Shows `window` and waits until it is the active window.
inline bool showActive(QWidget &window)
{
    workWindow() = &window;
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The widget keys go to now: the focus widget, else the active window.
inline QWidget *keyTarget()
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// What a key set going (queued work, a chooser's answer) is done, as it would be before a person's next key.
inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    if (!QApplication::activeWindow()) {
        QWidget *next = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : workWindow().data();
        if (next && next->isVisible()) {
            next->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(next));
        }
    }
}

// One key (with modifiers) to the focused widget; the events it causes are handled before it returns (unless it
// opens a modal dialog: see whenActive).
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    QTest::keyClick(target, key, modifiers);
    if (modifiers & Qt::AltModifier)
        QTest::qWait(200); // a button's mnemonic clicks it after its pressed look (animateClick)
    settle();
}

// Text typed a character at a time, each to the widget that has the focus when it is typed.
inline void type(const QString &text)
{
    for (const QChar ch : text) {
        QWidget *target = keyTarget();
        ASSERT_NE(target, nullptr) << "no widget has the focus";
        if (ch.unicode() < 0x80)
            QTest::keyClick(target, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier); // text alone
    }
    settle();
}

// Text, then Enter.
inline void typeEnter(const QString &text)
{
    type(text);
    press(Qt::Key_Return);
}

// Runs `body` once a modal dialog of type D is up and active (it opens from a key pressed after this call),
// and fails the test when none comes. The body works the dialog by keys; a dialog it leaves open is failed and
// closed.
template<class D>
void whenActive(std::function<void(D &)> body, int tries = 600)
{
    QTimer::singleShot(5, [body, tries] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d || !d->isActiveWindow()) {
            if (tries > 0)
                whenActive<D>(body, tries - 1);
            else
                ADD_FAILURE() << "no dialog " << D::staticMetaObject.className();
            return;
        }
        d->setProperty("tamsaExpected", true);
        body(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << D::staticMetaObject.className() << " left open";
            d->close();
        }
    });
}

// A modal dialog that comes up while no whenActive waits for it would hold a keyboard test for ever: this fails
// the test with the dialog's class and title and closes it. One per test, for its lifetime.
class StrayDialogGuard
{
public:
    StrayDialogGuard()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal->property("tamsaExpected").toBool()) {
                m_seen = nullptr;
                return;
            }
            if (modal != m_seen) { // give a whenActive armed just now its turn first
                m_seen = modal;
                return;
            }
            ADD_FAILURE() << "unexpected dialog " << modal->metaObject()->className() << " \""
                          << modal->windowTitle().toStdString() << "\"";
            modal->close();
            m_seen = nullptr;
        });
        m_timer.start(1500);
    }

private:
    QTimer m_timer;
    QWidget *m_seen = nullptr;
};

} // namespace tamsa::test
