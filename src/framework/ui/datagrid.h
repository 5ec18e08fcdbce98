// The one data grid: a table over a row set with clickable sorting titles (Ctrl adds a key),
// row numbers, a footer of sums or a fixed text, and the column layout of its dictionary entry.
// Editable, it is a data-entry grid: typing, F2 or a double click edit a cell (the editor starts from the text the
// cell shows), Enter and Tab move on to the next cell that may be typed in, Esc drops an edit.
#pragma once

#include "columnspec.h"
#include "rowsetmodel.h"

#include <QWidget>

#include <functional>

class QTableView;
class GridFooter;

class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    // Columns from a dictionary entry; the key is remembered, so the layout is saved where it came from.
    void setColumns(
        const QList<tamsa::ColumnSpec> &columns, const QString &dictionaryKey = QString(), bool hasEFieldName = false);
    QString boundKey() const { return m_key; }
    bool hasEFieldName() const { return m_hasEFieldName; }
    // The current layout in display order, with the widths of hidden columns kept.
    QList<tamsa::ColumnSpec> columns() const;
    void setColumnVisible(int logical, bool visible);
    // Cost prices or prices the operator may not see.
    void setMasked(const QStringList &fields);

    void setRows(tamsa::RowSet rows);
    tamsa::RowSet &rows() { return m_model->rowSet(); }
    tamsa::RowSetModel *model() const { return m_model; }
    QTableView *view() const { return m_view; }

    // Footer: sums of these fields, and a fixed text in the first column.
    void setSumFields(const QStringList &fields);
    // The fixed text goes under `field`'s column, or under the first visible column when empty or absent.
    void setFooterText(const QString &text, const QString &field = QString());
    QString footerText(int logical) const;

    void setEditable(bool editable);
    // Enter's move: on to the next cell that may be typed in (past the last: pastLastRow first).
    void moveToNextCell();
    // Cells Enter and Tab stop at besides the editable ones (a name chosen from a list).
    void setAlsoEntered(std::function<bool(const QModelIndex &)> entered);
    void refreshFooter();

signals:
    void sortChanged();
    // Enter or Tab went past the last cell of an editable grid: the owner may append a row to move into.
    void pastLastRow();

private:
    void sortByHeader(int logical);
    void applyColumns();

    QTableView *m_view;
    GridFooter *m_footer;
    tamsa::RowSetModel *m_model;
    QString m_key;
    bool m_hasEFieldName = false;
    QStringList m_sumFields;
    QString m_footerText, m_footerField;
    QList<int> m_widths; // per logical column, kept while hidden
};
