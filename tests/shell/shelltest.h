// Helpers for the shell's offscreen tests: an account database per test, modal dialogs driven from inside.
#pragma once

#include "accounttemplate.h"
#include "appcontext.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tamsa::test {

class AccountTest : public testing::Test
{
protected:
    AccountTest()
        : db(accountTemplate())
        , ctx {db.connection(), session}
    { }

    QString scalarText(const QString &sql, const Params &params = {}) { return scalar(db.connection(), sql, params); }

    TestDatabase db;
    Session session;
    AppContext ctx;
};

// Runs `work` as soon as the next modal dialog is up, then closes whatever modal dialog is still open.
inline void whenModal(const std::function<void(QDialog &)> &work)
{
    QTimer::singleShot(0, [work] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QApplication::setActiveWindow(dialog);
        work(*dialog);
        if (auto *still = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            still->reject();
    });
}

} // namespace tamsa::test
