/*
 * Titles a QTableView's corner button. SetRowNumberTitle installs an event filter, once per
 * button, that replaces the button's paint with a single header section showing the button's text.
 * It then stores the title on the button and repaints it. RowNumberTitle reads the title back from
 * the button.
 */
#include "gridcorner.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QTableView>

namespace {

// Paints the corner button as a header section with the button's text.
class CornerTitlePainter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || event->type() != QEvent::Paint)
            return false;
        QStyleOptionHeader option;
        // initFrom takes the button's state, palette and direction, so disabled and focused
        // styling follow the button.
        option.initFrom(button);
        option.rect = button->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.text = button->text();
        option.textAlignment = Qt::AlignCenter;
        if (button->isDown())
            option.state |= QStyle::State_Sunken;
        QPainter painter(button);
        button->style()->drawControl(QStyle::CE_Header, &option, &painter, button);
        // Returning true stops the button's own paint from drawing over the header section.
        return true;
    }
};

QAbstractButton *cornerButton(const QTableView *view)
{
    // The corner button is looked up as a direct QAbstractButton child of the view; when none is
    // found the result is null and both functions do nothing.
    return view->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

void SetRowNumberTitle(QTableView *view, const QString &title)
{
    QAbstractButton *corner = cornerButton(view);
    if (!corner)
        return;
    // The filter is a child of the button, so a repeated call finds it and does not install a
    // second one.
    if (!corner->findChild<CornerTitlePainter *>())
        corner->installEventFilter(new CornerTitlePainter(corner));
    corner->setText(title);
    corner->update();
}

QString RowNumberTitle(const QTableView *view)
{
    const QAbstractButton *corner = cornerButton(view);
    return corner ? corner->text() : QString();
}
