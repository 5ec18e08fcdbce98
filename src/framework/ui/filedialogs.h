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
// The same with `suffix` (".xlsx") added when the name lacks it. The chooser only asked about replacing the name as
// typed, so a file the suffix leads onto is replaced only when the operator says so; empty when he does not.
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &filter, const QString &suffix);

using OpenFileChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;

// The same for files to read.
OpenFileChooser setOpenFileChooser(OpenFileChooser chooser);
QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &filter);
