// Widget tests: acting on a modal dialog that the code under test opens and runs with exec().
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tamsa::test {

// Runs `body` on the next modal dialog of type D once it is up (it may open after queued work), then closes it if
// the body left it open.
template<class D>
void onNextDialog(std::function<void(D &)> body, int tries = 500)
{
    QTimer::singleShot(5, [body, tries] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d) {
            if (tries > 0)
                onNextDialog<D>(body, tries - 1);
            else
                ADD_FAILURE() << "no dialog";
            return;
        }
        body(*d);
        if (d->isVisible())
            static_cast<QDialog *>(d)->done(QDialog::Rejected);
    });
}

} // namespace tamsa::test
