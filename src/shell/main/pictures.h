// The program's own pictures, drawn when needed: navigation buttons, the about box, the window icon.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// A document sheet with a coloured band and one character; `hot` is the picture under the mouse.
QPixmap documentPicture(const QString &glyph, const QColor &colour, bool hot);
// Both pictures of a navigation button as one icon (the hot one in the Active mode).
QIcon navigationIcon(const QString &glyph, const QColor &colour);
// The product's mark: a coat hanger over a box, for the about box and the window icon.
QPixmap productPicture(int size);
