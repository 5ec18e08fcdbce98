/*
 * Paints a "…" push button at the right edge of cells whose column field is in a given list, while
 * the shown callback returns true. It turns a left click on that button into a queued call of the
 * clicked callback. The constructor installs the delegate on the grid's view and parents it to the
 * grid. Painting and mouse handling share buttonRect, so the click area is exactly the drawn
 * button.
 */
#include "cellbutton.h"

#include "datagrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>

using namespace tamsa;

namespace {
constexpr int ButtonWidth = 13;
} // namespace

CellButtonDelegate::CellButtonDelegate(
    DataGrid &grid, QStringList fields, std::function<bool()> shown, std::function<void(int row)> clicked)
    : QStyledItemDelegate(&grid)
    , m_grid(grid)
    , m_fields(std::move(fields))
    , m_shown(std::move(shown))
    , m_clicked(std::move(clicked))
{
    // This replaces the view's delegate for every column; cells without a button fall through to
    // the base delegate unchanged.
    grid.view()->setItemDelegate(this);
}

QRect CellButtonDelegate::buttonRect(const QRect &cell)
{
    // This is the last ButtonWidth pixels of the cell at full height. For example, a cell at x=100
    // with width 100 (right edge 199) gives x=187, width 13, covering 187 to 199.
    return {cell.right() - ButtonWidth + 1, cell.top(), ButtonWidth, cell.height()};
}

bool CellButtonDelegate::hasButton(const QModelIndex &index) const
{
    const QList<ColumnSpec> &columns = m_grid.model()->columns();
    // Field names match case-insensitively, and an empty shown callback counts as hidden.
    return index.isValid() && index.column() < columns.size()
        && m_fields.contains(columns.at(index.column()).field, Qt::CaseInsensitive) && m_shown && m_shown();
}

void CellButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!hasButton(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem text = option;
    // The text rect stops short of the button, so text is not painted under it.
    text.rect.setRight(text.rect.right() - ButtonWidth);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = u"…"_qs;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool CellButtonDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    // Both press and release on the button are consumed, so the view neither selects nor starts an
    // edit from them; only the release fires the callback.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && hasButton(index)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
            if (type == QEvent::MouseButtonRelease)
                QMetaObject::invokeMethod(
                    this, [this, row = index.row()] { m_clicked(row); }, Qt::QueuedConnection);
            return true;
        }
    }
    // Other events, and clicks outside the button, get the normal item handling.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
