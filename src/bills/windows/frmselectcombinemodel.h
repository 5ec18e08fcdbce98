// "选择组装模型": the assembly models of a finished goods, read-only. A double click and both buttons only close
// it: the model the grid stands on when it closes is the one used, so "取消" takes the highlighted model too.
#pragma once

#include "rowset.h"

#include <QDialog>

class DataGrid;
class QPushButton;

class TfrmSelectCombineModel : public QDialog
{
    Q_OBJECT
public:
    TfrmSelectCombineModel(tamsa::RowSet models, QWidget *owner = nullptr);

    // The row the grid stands on (the first when none is current).
    int chosenRow() const;

    DataGrid *DBGridEh1;
    QPushButton *btnOK, *btnCancel;
};
