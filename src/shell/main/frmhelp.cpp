/*
 * Shows a local HTML manual in a resizable window built around a text browser. Local and relative
 * links are followed inside it, and any other link is sent to the desktop. showManual can be
 * called again on the same window to move to another section.
 */
#include "frmhelp.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TfrmHelp::TfrmHelp(QWidget *owner)
    : QDialog(owner)
    , browser(new QTextBrowser(this))
{
    setObjectName(u"frmHelp"_qs);
    setWindowTitle(u"帮助"_qs);
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    browser->setObjectName(u"browser"_qs);
    // Off, so that every click reaches the anchorClicked handler below, which decides where each
    // link goes.
    browser->setOpenLinks(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    resize(900, 700);
    connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // The manual's own pages and sections stay here; a web address goes to the desktop's browser.
        if (url.isLocalFile() || url.isRelative())
            browser->setSource(browser->source().resolved(url));
        else
            QDesktopServices::openUrl(url);
    });
}

void TfrmHelp::showManual(const QString &path, const QString &fragment)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(fragment.isEmpty() ? QString() : fragment);
    browser->setSource(url);
    if (!fragment.isEmpty())
        browser->scrollToAnchor(fragment);
    show();
    raise();
    activateWindow();
}
