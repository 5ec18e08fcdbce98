#include "filedialogs.h"

#include <QFileDialog>

namespace {

QString desktopChooser(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

SaveFileChooser &current()
{
    static SaveFileChooser chooser = desktopChooser;
    return chooser;
}

} // namespace

SaveFileChooser setSaveFileChooser(SaveFileChooser chooser)
{
    SaveFileChooser previous = current();
    current() = chooser ? std::move(chooser) : SaveFileChooser(desktopChooser);
    return previous;
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &filter)
{
    return current()(parent, caption, filter);
}
