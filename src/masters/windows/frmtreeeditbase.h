// A category tree with graded codes, maintained in one window that also serves as a chooser. New (F2)
// adds a child of the selected node under the next child code; edit (F3) renames; delete (F5) is refused
// while the category has sub-categories or is used. As a chooser, a double-click, Enter or "确定" returns
// the selected category in ChosenCode and ChosenName (both empty for the root: no choice). "打印" prints the
// categories in tree order, indented by level, through the module's templates.
#pragma once

#include "frmbase.h"
#include "gradedcode.h"

#include <memory>

class DataGrid;
namespace tamsa::reports {
class GridPrinting;
}

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

struct TreeDeclaration
{
    QString moduleCode;
    tamsa::CategoryTable tree;
    QString rootCaption;
    QString editCaption; // its code/name dialog
    QString codeLabel {};
    QString nameLabel {};
};

// The code/name dialog of a category: the code is shown, the name typed (and the income/expense flag).
class TfrmTypeEdit : public TfrmDialogBase
{
    Q_OBJECT
public:
    TfrmTypeEdit(tamsa::AppContext &context, const TreeDeclaration &declaration, QWidget *owner = nullptr);
    QLineEdit *edtCode;
    QLineEdit *edtName;
    QRadioButton *rbIn = nullptr; // "收入"
    QRadioButton *rbOut = nullptr; // "支出"
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QString EditCode, EditName;
    qint64 Flag = 0;
};

class TfrmTreeEditBase : public TfrmDialogBase
{
    Q_OBJECT
public:
    // `chooser`: opened by a dialog to pick a category.
    TfrmTreeEditBase(
        tamsa::AppContext &context, TreeDeclaration declaration, bool chooser = false, QWidget *owner = nullptr);
    ~TfrmTreeEditBase() override;
    bool InitForm() override;

    void LoadTree();
    void newCategory();
    void editCategory();
    void deleteCategory();
    void choose();
    // The selected node's code ("" for the root or none).
    QString SelectedCode() const;

    QTreeWidget *tvType;
    QPushButton *btnAddNew, *btnEdit, *btnDel, *btnPrint, *btnOK, *btnClose;
    tamsa::reports::GridPrinting &printing() { return *m_printing; }
    QString ChosenCode, ChosenName;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the code/name dialog; false when cancelled.
    bool askName(const QString &code, const QString &name, qint64 *flag, QString *typed);

    // The categories as rows for printing.
    void fillPrintRows();

    TreeDeclaration m_decl;
    bool m_chooser;
    DataGrid *m_printGrid;
    std::unique_ptr<tamsa::reports::GridPrinting> m_printing;
};
