// The send list: recipients (phone cell, name) and each row's send status, in memory only while the
// messaging window is open. Phone and name are edited in place; the status is the sending's alone.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>

namespace tamsa {

struct SmsRecipient
{
    QString name, phone;
};

class SendListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Phone, Name, Status, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void append(const SmsRecipient &recipient);
    void removeAt(int row);
    void clear();
    void replaceAll(const QList<SmsRecipient> &recipients);
    QString phone(int row) const { return m_rows[row].phone; }
    QString name(int row) const { return m_rows[row].name; }
    QString status(int row) const { return m_rows[row].status; }
    void setStatus(int row, const QString &status);
    // While a send runs, rows are neither added, removed nor edited.
    void setLocked(bool locked) { m_locked = locked; }
    bool locked() const { return m_locked; }

private:
    struct Row
    {
        QString name, phone, status;
    };
    QList<Row> m_rows;
    bool m_locked = false;
};

// "显示全部", "显示成功部分", "显示失败部分": rows whose status contains the word.
class SendListFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum Show { All, Succeeded, Failed };
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setShow(Show show);
    Show show() const { return m_show; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    Show m_show = All;
};

} // namespace tamsa
