// The query-condition dialog every list and report opens to narrow what it shows. The operator adds rows
// (field, comparison, value); OK gives the SQL fragment and the display text of all rows. The rows belong to
// the calling window and outlive the dialog, so the next opening starts from them; cancelling keeps the
// caller's current condition but not the rows it added or deleted.
#pragma once

#include "conditions.h"
#include "frmbase.h"

class LookupComboBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

class TfrmCondition : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmCondition(tamsa::AppContext &context, QList<tamsa::QueryField> fields, QList<tamsa::ConditionRow> &rows,
        QWidget *owner = nullptr);

    void fieldChosen();
    void addRow();
    void deleteRow();
    void resetRows();
    void accept() override;
    void pick();

    QList<tamsa::QueryField> FieldList;
    QString PickedId;
    QString ResultSql, ResultText;
    bool Accepted = false;

    LookupComboBox *cmbFieldName;
    QComboBox *cmbOperator, *cmbValue;
    QLineEdit *edtValue;
    QToolButton *edtValueButton;
    QWidget *pnlValue;
    QDateEdit *dteStart, *dteEnd;
    QTableWidget *grdCondition;
    QPushButton *spbAdd, *spbReset, *spbAdd1, *spbDel, *spbOK, *spbCancel;

private:
    const tamsa::QueryField *chosenField() const;
    void refuse(const QString &text, QWidget *focus);
    void showRows();
    QList<tamsa::ConditionRow> &m_rows;
};

// Opens the dialog over the window module's query fields and the window's rows. True when the operator pressed
// OK, with `sql` (without the leading " and") and `text` set; false, with both untouched, when cancelled or
// when the fields could not be read.
bool ShowConditionDialog(TfrmCommonBase &window, QList<tamsa::ConditionRow> &rows, QString &sql, QString &text);
