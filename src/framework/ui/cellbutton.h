// A small "…" button at the right edge of the cells of some columns of a data grid (13 pixels wide), shown while
// `shown` says so: for values chosen from a chooser rather than typed (a category). A click on it runs `clicked`
// with the cell's row once the click is over, so the handler may open a modal chooser. The cells keep their own
// painting and editing.
#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class DataGrid;

class CellButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Installed on `grid`'s view; `fields` name the columns that get the button.
    CellButtonDelegate(
        DataGrid &grid, QStringList fields, std::function<bool()> shown, std::function<void(int row)> clicked);

    // Where the button of a cell at `cell` lies.
    static QRect buttonRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

private:
    bool hasButton(const QModelIndex &index) const;

    DataGrid &m_grid;
    QStringList m_fields;
    std::function<bool()> m_shown;
    std::function<void(int row)> m_clicked;
};
