/*
 * Wraps a RowSet and a list of ColumnSpec in a QAbstractTableModel. Model columns are the specs,
 * matched by field name to row-set columns, and model rows are the row set's visible rows.
 * displayText builds a cell's text, and the data roles and the export read it. Row and column
 * changes are announced with resets, row inserts or layout signals, so attached views stay
 * consistent.
 */
#include "rowsetmodel.h"

#include "messages.h"

namespace tamsa {

RowSetModel::RowSetModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void RowSetModel::setRowSet(RowSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void RowSetModel::refresh(int shownRows)
{
    const int rows = m_rows.rowCount();
    // A negative count, or one larger than the rows present, means rows may have gone, and only a
    // reset handles that.
    if (shownRows < 0 || shownRows > rows) {
        beginResetModel();
        endResetModel();
        return;
    }
    // Example: the views saw 10 rows and there are now 12, so rows 10 and 11 are announced as
    // inserted, then rows 0 to 9 as changed.
    if (rows > shownRows) {
        beginInsertRows({}, shownRows, rows - 1);
        endInsertRows();
    }
    if (shownRows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(shownRows - 1, int(m_columns.size()) - 1));
}

void RowSetModel::setColumns(const QList<ColumnSpec> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

QString RowSetModel::displayText(int row, int column) const
{
    const ColumnSpec &spec = m_columns.at(column);
    // Masking is checked before anything else, so a masked value never reaches the screen, the
    // export or print.
    if (spec.masked)
        return msg::Masked;
    const int c = m_rows.columnIndex(spec.field);
    // A spec whose field the row set lacks shows an empty cell.
    if (c < 0)
        return {};
    const SqlValue v = m_rows.value(row, c);
    if (isNull(v))
        return {};
    // Formats apply only to decimal and integer values.
    if (!spec.format.isEmpty() && (std::holds_alternative<Decimal>(v) || std::holds_alternative<qint64>(v)))
        return formatNumber(toDecimal(v), spec.format);
    if (const auto *t = std::get_if<QDateTime>(&v))
        return t->toString(t->time() == QTime(0, 0) ? u"yyyy-MM-dd"_qs : u"yyyy-MM-dd HH:mm:ss"_qs);
    if (const auto *d = std::get_if<Decimal>(&v))
        return d->normalized().toString();
    return toText(v);
}

void RowSetModel::sortBy(const QList<RowSet::SortKey> &keys)
{
    // The layout signals let views keep their selections and persistent indexes across the reorder
    // instead of resetting.
    emit layoutAboutToBeChanged();
    m_rows.sort(keys);
    emit layoutChanged();
}

int RowSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int RowSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RowSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return displayText(index.row(), index.column());
    if (role == Qt::EditRole) {
        // An editor starts from the text the cell shows (199, not 199.000000); dates keep their form.
        const SqlValue v = m_rows.value(index.row(), m_columns.at(index.column()).field);
        if (m_columns.at(index.column()).masked || std::holds_alternative<Decimal>(v)
            || std::holds_alternative<qint64>(v))
            return displayText(index.row(), index.column());
        return toText(v);
    }
    if (role == Qt::TextAlignmentRole) {
        const int c = m_rows.columnIndex(m_columns.at(index.column()).field);
        const SqlValue v = c >= 0 ? m_rows.value(index.row(), c) : SqlValue();
        const bool numeric = std::holds_alternative<Decimal>(v) || std::holds_alternative<qint64>(v);
        // Numbers align right; everything else aligns left, including nulls and absent fields.
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant RowSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers number the visible rows from 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::ToolTipRole)
        return m_columns.at(section).hint;
    return {};
}

Qt::ItemFlags RowSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A cell is editable only when its column is neither read-only nor masked, and the lock
    // callback, if one is set, does not lock that row and field.
    if (index.isValid() && !m_columns.at(index.column()).readOnly && !m_columns.at(index.column()).masked
        && !(m_locked && m_locked(index.row(), m_columns.at(index.column()).field)))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RowSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Checking flags again keeps locked and masked cells unchanged even when setData is called
    // directly.
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int c = m_rows.columnIndex(m_columns.at(index.column()).field);
    if (c < 0)
        return false;
    // A number stays a number, so sums and formats keep working.
    const SqlValue old = m_rows.value(index.row(), c);
    const QString text = value.toString();
    const bool numeric = std::holds_alternative<Decimal>(old) || std::holds_alternative<qint64>(old);
    // In a number column, blank text stores null, parsable text stores a Decimal (even over a
    // qint64), and unparsable text returns false and leaves the cell unchanged. Text columns take
    // the text as typed.
    if (numeric && text.trimmed().isEmpty())
        m_rows.setValue(index.row(), c, SqlValue());
    else if (const auto d = numeric ? Decimal::parse(text) : std::nullopt)
        m_rows.setValue(index.row(), c, *d);
    else if (!numeric)
        m_rows.setValue(index.row(), c, text);
    else
        return false;
    // cellEdited follows dataChanged so that listeners can tell an operator's edit from a refresh.
    emit dataChanged(index, index);
    emit cellEdited(index);
    return true;
}

} // namespace tamsa
