// Where a tool-bar window opens: where the operator last left it (size, position, maximised), per operator and
// per window, kept in Windows.ini beside Connection.ini; the first time, wide enough for its grids' columns and
// high enough for its head, within the screen, centred. Best effort: a file that cannot be written changes
// nothing else.
#pragma once

#include <QString>

class QWidget;

namespace tamsa {

// The window's place before it is first shown.
void placeWindow(QWidget &window, const QString &operatorCode);
// Remembers the place as the window closes.
void rememberWindowPlace(const QWidget &window, const QString &operatorCode);
// The width that shows every visible column of the grids inside `window` without scrolling.
int gridsContentWidth(const QWidget &window);

} // namespace tamsa
