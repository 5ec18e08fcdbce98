// The list window of a master file: the whole table in a read-only grid, from its dictionary entry (SQL
// with one "%s" for the condition, the key column, the grid's columns). New (F2), edit (F3) and view (a
// double-click) open the declaration's edit dialog; delete (F5) asks, logs "删除" + module name, and is
// refused with "该资料已发生了业务关系,不能删除。" while the row is used. The search box narrows the list to
// codes or names containing the text; where the declaration offers a choice of columns (the goods) the search is
// a quick one in that column, which leaves the list's stored `Condition` as it was. The list is read again after every
// save; a long list shows its first rows at once and the rest as soon as they have been drawn.
#pragma once

#include "frmbase.h"
#include "masterdeclaration.h"

#include <memory>

class DataGrid;
class QComboBox;
class QLineEdit;
class TfrmAddEditBase;
namespace tamsa::reports {
class GridPrinting;
}

class TfrmBaseDataBase : public TfrmStyleBase
{
    Q_OBJECT
public:
    TfrmBaseDataBase(tamsa::AppContext &context, MasterDeclaration declaration, QWidget *owner = nullptr);
    ~TfrmBaseDataBase() override;
    bool InitForm() override;

    virtual void refresh();
    void newRecord();
    // Mode 1 edits the current row, 2 shows it.
    void editRecord(int mode);
    virtual void deleteRecord();
    // "保存界面": the grid's layout, saved for the operator.
    virtual void saveLayout();
    void search();
    void exportRows();
    // "导入": a spreadsheet of the declared kind, with a progress bar and a cancel that keeps nothing.
    void importRows();
    // The dialog for a new, edited or shown record (owned by the caller).
    virtual TfrmAddEditBase *createDetail();
    // The current row's key; false when the list is empty.
    bool currentKey(qint64 *key) const;
    const MasterDeclaration &declaration() const { return m_decl; }
    // "打印": the module's templates over the list's rows.
    tamsa::reports::GridPrinting &printing() { return *m_printing; }

    QString ListSQL;
    QString Condition = QStringLiteral("1=1");
    QString KeyField;
    DataGrid *gdBaseData;
    QWidget *Panel1; // a strip above the grid for a list's own controls
    QLineEdit *edtSearch;
    QComboBox *cmbFieldList; // the column searched, when the declaration offers a choice
    QAction *acImport; // nullptr when the list imports nothing

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Called before the list is read again; false keeps the rows on screen (an edited row that cannot be written).
    virtual bool beforeRefresh() { return true; }
    void selectKey(qint64 key);

    // Every column of the whole list is read at once, not the grid's columns a page at a time (grid entry).
    bool readWholeRows = false;

private:
    // Shows the rows of `sql` (false after an error, shown); selects the row `select` when given.
    bool load(const QString &sql, std::optional<qint64> select);
    int openDetail(TfrmAddEditBase *detail);

    MasterDeclaration m_decl;
    std::unique_ptr<tamsa::reports::GridPrinting> m_printing;
    QString m_pendingSql; // the whole list, read once its first rows have been drawn
    QString m_quickCondition; // the goods' quick search: read instead of Condition, which it leaves alone
    int m_loads = 0; // reads of the list so far; a deferred read that is no longer the newest is dropped
};
