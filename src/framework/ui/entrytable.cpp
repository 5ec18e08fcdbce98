/*
 * Walks a table view's cells in reading order, column by column in the header's visual order,
 * until a predicate accepts one, and supplies the default predicate: the cell is visible and its
 * flags say editable.
 */
#include "entrytable.h"

namespace tamsa {

QModelIndex typableCellAfter(const QTableView &view, const QModelIndex &from, bool forward, bool inclusive,
    const std::function<bool(const QModelIndex &)> &typable)
{
    const QAbstractItemModel *model = view.model();
    if (!model || !from.isValid())
        return {};
    const QHeaderView *header = view.horizontalHeader();
    const int columns = header->count();
    const int rows = model->rowCount();
    int row = from.row();
    // Columns are stepped in visual order so that moved header sections are followed as they are
    // shown; logicalIndex maps the step back to the model's column.
    int visual = header->visualIndex(from.column());
    for (bool first = true;; first = false) {
        // With `inclusive`, the first pass tests `from` itself and every later pass steps first.
        // Past either end of a row the walk wraps: with 4 columns, going forward from visual 3
        // lands on visual 0 of the next row.
        if (!first || !inclusive) {
            visual += forward ? 1 : -1;
            if (visual >= columns) {
                visual = 0;
                ++row;
            } else if (visual < 0) {
                visual = columns - 1;
                --row;
            }
        }
        // Leaving the rows ends the search with an invalid index, so the walk never wraps from the
        // last row back to the first.
        if (row < 0 || row >= rows)
            return {};
        const QModelIndex at = model->index(row, header->logicalIndex(visual));
        if (typable(at))
            return at;
    }
}

bool editableCell(const QTableView &view, const QModelIndex &index)
{
    return !view.isColumnHidden(index.column()) && !view.isRowHidden(index.row())
        && (view.model()->flags(index) & Qt::ItemIsEditable);
}

} // namespace tamsa
