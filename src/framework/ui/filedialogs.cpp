#include "filedialogs.h"

#include <QFileDialog>

namespace {

QString desktopChooser(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

QString desktopOpenChooser(QWidget *parent, const QString &caption, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

OpenFileChooser &currentOpen()
{
    static OpenFileChooser chooser = desktopOpenChooser;
    return chooser;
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

OpenFileChooser setOpenFileChooser(OpenFileChooser chooser)
{
    OpenFileChooser previous = currentOpen();
    currentOpen() = chooser ? std::move(chooser) : OpenFileChooser(desktopOpenChooser);
    return previous;
}

QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &filter)
{
    return currentOpen()(parent, caption, filter);
}
