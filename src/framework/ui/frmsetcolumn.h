// Choosing which columns of a grid are shown. Fixed columns are never listed or touched;
// nothing is stored (saving the layout is "保存界面").
#pragma once

#include "frmbase.h"

class ColumnList;
class QPushButton;

class TfrmSetColumn : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSetColumn(tamsa::AppContext &context, DataGrid *grid, QWidget *owner = nullptr);

    ColumnList *lstALL;
    ColumnList *lstSelect;
    QPushButton *spbAddOne, *spbAddAll, *spbDelOne, *spbDelAll, *spbOK, *spbCancel;

private:
    void fill();
    void updateOk();
    void apply();
    DataGrid *m_grid;
};

// A list that takes drops only from its partner.
class ColumnList : public QWidget
{
    Q_OBJECT
public:
    explicit ColumnList(QWidget *parent = nullptr);
    class QListWidget *list() const { return m_list; }
    void setPartner(ColumnList *partner) { m_partner = partner; }
    // Moves the selected items (or all) of the partner to the end of this list.
    void takeFromPartner(bool all);
    QStringList items() const;

signals:
    void changed();

private:
    class QListWidget *m_list;
    ColumnList *m_partner = nullptr;
    friend class ColumnListWidget;
};
