// The code/name chooser and the look-up-or-pick operations. A look-up first tries an exact match of the
// typed value on one column; failing that the chooser opens filtered by what was typed (code or name).
// The chooser filters again as the operator types, always from the whole list; Enter, a double-click or
// "选中(&S)" chooses the current row, which is then read back by its code.
#pragma once

#include "frmbase.h"
#include "lookups.h"

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmSelect : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmSelect(tamsa::AppContext &context, tamsa::LookupSpec spec, QWidget *owner = nullptr);
    bool InitForm() override;

    // Runs the filter of the box and edit.
    void search();
    void choose();
    void addNew();

    QString CodeFilter, NameFilter; // the first filter: both given matches either
    QString SelectedValue; // the chosen code
    QString SelectedName;
    qint64 SelectedId = 0; // the id column of colours and sizes; 0 for none
    bool Selected = false;

    QComboBox *cmbFilterField;
    QLineEdit *edtFieldValue;
    DataGrid *grdSelect;
    QLabel *lblHint;
    QPushButton *spSearch, *spSelected, *spAddNew, *spClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRows(const tamsa::Result &rows);
    tamsa::LookupSpec m_spec;
};

// Exact match of `value` on `column`, else the chooser; true when a record was found or chosen, its
// columns (all of them; with several exact matches, all of those) left in `found`.
bool LookupOrPick(tamsa::AppContext &context, const tamsa::LookupSpec &spec, const QString &column,
    const QString &value, tamsa::Result &found, QWidget *owner = nullptr);

bool LookupClient(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupSupplier(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupStore(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupDepartment(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupExeMan(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupEmploy(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupPayType(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupBank(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupSIOType(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
bool LookupGoods(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);
// Valid stored-value cards only ("CardNo" is the column callers match).
bool LookupVIPCard(tamsa::AppContext &context, const QString &column, const QString &value, tamsa::Result &found);

// The colour (size) chooser of one colour (size) group: the chosen id and name, 0 when none was chosen.
struct ChosenItem
{
    qint64 id = 0;
    QString name;
};
ChosenItem SelectColor(tamsa::AppContext &context, qint64 colorGroupId, QWidget *owner = nullptr);
ChosenItem SelectSize(tamsa::AppContext &context, qint64 sizeGroupId, QWidget *owner = nullptr);
