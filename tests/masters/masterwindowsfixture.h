// The fixture of the master-file window tests: an account database of their own, the administrator logged in, and
// questions answered (Yes unless `answerYes` is cleared) and recorded; helpers that run a modal dialog while it is up.
#pragma once

#include "accounttemplate.h"
#include "appcontext.h"
#include "questions.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace tamsa::test {

class MasterWindowsTest : public testing::Test
{
protected:
    MasterWindowsTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    {
        session.operatorCode = u"01"_qs;
        session.operatorName = u"系统管理员"_qs;
        previousAnswerer = setQuestionAnswerer([this](QWidget *, const QString &, const QString &text, int) {
            questions << text;
            return answerYes;
        });
    }
    ~MasterWindowsTest() override { setQuestionAnswerer(previousAnswerer); }

    Connection &c() { return db.connection(); }
    // Runs `body` on the next modal dialog of type D once it is up, then closes it without questions.
    template<class D>
    static void onNextDialog(std::function<void(D &)> body)
    {
        QTimer::singleShot(0, [body] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            if (!d) {
                ADD_FAILURE() << "no dialog";
                if (QWidget *w = QApplication::activeModalWidget())
                    static_cast<QDialog *>(w)->done(0);
                return;
            }
            body(*d);
            if (d->isVisible())
                static_cast<QDialog *>(d)->done(QDialog::Rejected);
        });
    }
    // Shows `w` modally, runs `whileOpen`, then closes it.
    static void runModal(QDialog &w, const std::function<void()> &whileOpen)
    {
        QTimer::singleShot(0, &w, [&] {
            whileOpen();
            if (w.isVisible())
                w.done(0);
        });
        w.exec();
    }
    // Keys as the operator types them (any text, Chinese included).
    static void keys(QWidget *w, const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
        }
    }
    static void type(QWidget *editor, const QString &text)
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr);
        line->setText(text);
    }

    TestDatabase db;
    Session session;
    AppContext ctx;
    RecordingSink sink;
    QStringList questions;
    bool answerYes = true;
    QuestionAnswerer previousAnswerer;
};

} // namespace tamsa::test
