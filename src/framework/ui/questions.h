// Yes/No questions behind a seam, so tests can answer them without a screen.
#pragma once

#include <QString>
#include <functional>

class QWidget;

// `iconKind` is a message kind (1 information, 2 warning, 3 error); true means Yes.
using QuestionAnswerer = std::function<bool(QWidget *parent, const QString &title, const QString &text, int iconKind)>;

// Installs an answerer (tests); returns the previous one. An empty one restores the desktop's box.
QuestionAnswerer setQuestionAnswerer(QuestionAnswerer answerer);

// Asks `text` with Yes and No buttons; true when the answer is Yes.
bool AskYesNo(QWidget *parent, const QString &text, const QString &title, int iconKind);
