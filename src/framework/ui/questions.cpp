/*
 * Sends every AskYesNo through a replaceable answerer held in a function-local static. The
 * answerer starts as a modal QMessageBox with Yes and No buttons. setQuestionAnswerer swaps it and
 * returns the old one, so the caller can put it back.
 */
#include "questions.h"

#include "showmsg.h"

#include <QApplication>
#include <QMessageBox>

namespace {

bool desktopAnswerer(QWidget *parent, const QString &title, const QString &text, int iconKind)
{
    // Any kind other than error or warning, including unknown values, gets the information icon.
    const QMessageBox::Icon icon = iconKind == tamsa::MsgError ? QMessageBox::Critical
        : iconKind == tamsa::MsgWarning                        ? QMessageBox::Warning
                                                               : QMessageBox::Information;
    QMessageBox box(
        icon, title, text, QMessageBox::Yes | QMessageBox::No, parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Yes is the default button; any other result, No included, gives false.
    return box.exec() == QMessageBox::Yes;
}

QuestionAnswerer &currentAnswerer()
{
    static QuestionAnswerer answerer = desktopAnswerer;
    return answerer;
}

} // namespace

QuestionAnswerer setQuestionAnswerer(QuestionAnswerer answerer)
{
    QuestionAnswerer previous = currentAnswerer();
    // Calling an empty std::function would throw, so an empty answerer is replaced by the desktop
    // box.
    currentAnswerer() = answerer ? std::move(answerer) : QuestionAnswerer(desktopAnswerer);
    return previous;
}

bool AskYesNo(QWidget *parent, const QString &text, const QString &title, int iconKind)
{
    return currentAnswerer()(parent, title, text, iconKind);
}
