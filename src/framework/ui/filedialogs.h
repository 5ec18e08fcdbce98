// File choosers behind a seam, so tests can answer them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

using SaveFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;

// Installs a chooser (tests); returns the previous one. An empty one restores the desktop's dialog.
SaveFileChooser setSaveFileChooser(SaveFileChooser chooser);
// The chosen path, empty when cancelled.
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &filter);

using OpenFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;

// The same for files to read.
OpenFileChooser setOpenFileChooser(OpenFileChooser chooser);
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &filter);
