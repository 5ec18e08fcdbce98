/*
 * Saves and restores window geometry per operator in Windows.ini beside the connection ini. The
 * operator code is the section, the window's object name is the key, and the value is saveGeometry
 * in Base64. When nothing is stored or restoring fails, placeWindow sizes the window to fit its
 * widest grid's visible columns, capped at 95% of the available screen area, and centres it. A
 * window without an object name, or a call without an operator code, is neither stored nor
 * restored.
 */
#include "windowplace.h"

#include "datagrid.h"
#include "inifile.h"
#include "serversettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

namespace tamsa {

namespace {

QString placesFile()
{
    return QFileInfo(connectionIniPath()).dir().filePath(u"Windows.ini"_qs);
}

bool remembered(const QWidget &window, const QString &operatorCode)
{
    return !window.objectName().isEmpty() && !operatorCode.isEmpty();
}

} // namespace

int gridsContentWidth(const QWidget &window)
{
    int widest = 0;
    for (const DataGrid *grid : window.findChildren<DataGrid *>()) {
        const QTableView *view = grid->view();
        const QHeaderView *header = view->horizontalHeader();
        // The row-number header adds its width only while it is visible.
        int width = view->verticalHeader()->isVisible() ? view->verticalHeader()->sizeHint().width() : 0;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i))
                width += header->sectionSize(i);
        // Both frame edges and a vertical scroll bar's width are added whether or not the bar
        // shows.
        width += 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
        // The grid's own place in the window: what lies beside it stays.
        width += window.width() - grid->width();
        widest = std::max(widest, width);
    }
    return widest;
}

void placeWindow(QWidget &window, const QString &operatorCode)
{
    if (remembered(window, operatorCode)) {
        const QString stored = ReadIniString(placesFile(), operatorCode, window.objectName());
        if (!stored.isEmpty() && window.restoreGeometry(QByteArray::fromBase64(stored.toLatin1())))
            return;
    }
    const QScreen *screen = window.screen();
    // Without a screen, a 1024 by 768 area is assumed.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const int width = std::max({window.width(), window.sizeHint().width(), gridsContentWidth(window)});
    const int height = std::max(window.height(), window.sizeHint().height());
    // 19/20 caps each side at 95% of the available area; for example, 1920 * 19 / 20 = 1824.
    window.resize(std::min(width, available.width() * 19 / 20), std::min(height, available.height() * 19 / 20));
    // The window's own rect is centred, so the frame is not taken into account.
    window.move(available.center() - window.rect().center());
}

void rememberWindowPlace(const QWidget &window, const QString &operatorCode)
{
    if (remembered(window, operatorCode))
        WriteIniString(
            placesFile(), operatorCode, window.objectName(), QString::fromLatin1(window.saveGeometry().toBase64()));
}

} // namespace tamsa
