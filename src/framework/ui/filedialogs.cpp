/*
 * Keeps two replaceable choosers, one for files to save and one for files to open, each defaulting
 * to Qt's file dialog. The setters swap a chooser and return the old one so that a caller can put
 * it back. The suffix overload adds the extension itself, and it asks before replacing a file that
 * the added suffix lands on, because the chooser only checked the name as typed.
 */
#include "filedialogs.h"

#include "messages.h"
#include "questions.h"
#include "showmsg.h"

#include <QFileDialog>
#include <QFileInfo>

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
    // An empty chooser falls back to the desktop dialog, so current() is never empty.
    current() = chooser ? std::move(chooser) : SaveFileChooser(desktopChooser);
    return previous;
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &filter)
{
    return current()(parent, caption, filter);
}

QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &filter, const QString &suffix)
{
    const QString chosen = chooseSaveFile(parent, caption, filter);
    // A cancel (empty) and a name already ending in the suffix, in any letter case, pass through
    // unchanged; "Stock" with ".xlsx" becomes "Stock.xlsx".
    if (chosen.isEmpty() || chosen.endsWith(suffix, Qt::CaseInsensitive))
        return chosen;
    const QString path = chosen + suffix;
    // Answering no returns an empty path, which callers treat the same as a cancel.
    if (QFileInfo::exists(path)
        && !AskYesNo(
            parent, tamsa::msg::FileExistsReplace.arg(QFileInfo(path).fileName()), u"提示"_qs, tamsa::MsgWarning))
        return {};
    return path;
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
