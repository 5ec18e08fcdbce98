// The manual (help/index.html of the release files) in a viewer of our own, so help works on a machine without a
// browser: links inside the manual are followed, links out of it are left to the desktop. One viewer per main
// window, raised and moved to the section asked for each time.
#pragma once

#include <QDialog>

class QTextBrowser;

class TfrmHelp : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmHelp(QWidget *owner = nullptr);
    // Shows the manual at `path`, scrolled to the section `fragment` (empty: its top).
    void showManual(const QString &path, const QString &fragment);

    QTextBrowser *browser;
};
