/*
 * Holds the send list as a QList of name, phone and status rows, shown as three columns: phone,
 * name, status. Phone and name are editable in place unless the model is locked. The status column
 * changes only through setStatus. SendListFilter sits over the model and hides rows by searching
 * the status text for the success or failure word.
 */
#include "sendlist.h"

#include "messages.h"

namespace tamsa {

int SendListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SendListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SendListModel::data(const QModelIndex &index, int role) const
{
    // Display and edit roles return the same text, so an editor opens with the current value.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Row &r = m_rows[index.row()];
    switch (index.column()) {
    case Phone:
        return r.phone;
    case Name:
        return r.name;
    // The default branch covers the Status column.
    default:
        return r.status;
    }
}

bool SendListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Refuses edits while locked and edits to the status column; flags() applies the same rules,
    // so views offer no editor in those cases.
    if (!index.isValid() || role != Qt::EditRole || m_locked || index.column() == Status)
        return false;
    Row &r = m_rows[index.row()];
    (index.column() == Phone ? r.phone : r.name) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags SendListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != Status && !m_locked)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant SendListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const QString titles[] = {msg::SmsPhoneColumn, msg::SmsNameColumn, msg::SmsStatusColumn};
    // A section outside the three columns gets an invalid QVariant.
    return section >= 0 && section < ColumnCount ? titles[section] : QVariant();
}

void SendListModel::append(const SmsRecipient &recipient)
{
    const int at = static_cast<int>(m_rows.size());
    beginInsertRows({}, at, at);
    // Row fields are ordered name, phone, status, unlike the column order; the status starts
    // empty.
    m_rows.append({recipient.name, recipient.phone, {}});
    endInsertRows();
}

void SendListModel::removeAt(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void SendListModel::clear()
{
    // Clearing is a model reset with an empty list, so views get one reset rather than a removal
    // per row.
    replaceAll({});
}

void SendListModel::replaceAll(const QList<SmsRecipient> &recipients)
{
    beginResetModel();
    m_rows.clear();
    for (const SmsRecipient &r : recipients)
        m_rows.append({r.name, r.phone, {}});
    // A reset also blanks every status, so a replaced list starts unsent.
    endResetModel();
}

void SendListModel::setStatus(int row, const QString &status)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].status = status;
    // Only the status cell is reported as changed.
    emit dataChanged(index(row, Status), index(row, Status));
}

void SendListFilter::setShow(Show show)
{
    m_show = show;
    // invalidateFilter runs filterAcceptsRow again for every source row.
    invalidateFilter();
}

bool SendListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_show == All)
        return true;
    const QString status = sourceModel()->index(sourceRow, SendListModel::Status, sourceParent).data().toString();
    // A substring test: an empty status, for a row not yet sent, appears only under All. A status
    // containing both words appears under both filters.
    return status.contains(m_show == Succeeded ? msg::SmsSucceeded : msg::SmsFailed);
}

} // namespace tamsa
