// The window base of every bill: head panel, detail grid, tool bar and menus, the three states (browsing,
// editing, reversing) and what each enables, moving between stored bills, new/edit/cancel, and printing through
// the report engine (a generated standard template when the kind has none). It neither saves nor deletes: TfrmBill
// and the kinds fill those in. The bill on show lives in a BillDocument; the widgets only show and edit it.
#pragma once

#include "billdocument.h"
#include "conditions.h"
#include "frmbase.h"

#include <memory>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tamsa::bills {
class BillReportHost;
}
namespace tamsa::reports {
class ReportPrompts;
}

class TfrmBillBase : public TfrmStyleBase
{
    Q_OBJECT
public:
    enum State { Browsing = 0, Editing = 1, Reversing = 2 };

    TfrmBillBase(tamsa::AppContext &context, const tamsa::bills::BillWindowKind &declaration, QWidget *owner = nullptr);
    ~TfrmBillBase() override;

    bool InitForm() override;
    virtual void SetFooters();
    virtual void SetBillState(int state);

    // Shows stored bill `billNo` (browsing); the empty bill when it is not stored.
    void openBill(const QString &billNo);
    void newBill();
    void editBill();
    void cancelEdit();
    void deleteLine();
    void previousBill();
    void nextBill();
    // "查找": the kind's bill list, starting from the condition it was left with; shows the chosen bill.
    void searchBill();
    // Prints with the report template `item` names (the print menu's actions).
    void printBill(QAction *item);

    tamsa::bills::BillDocument &document() { return *m_doc; }
    const tamsa::bills::BillWindowKind &declaration() const { return m_decl; }
    int state() const { return m_state; }

    QString BillID; // numbering key
    QString MasterKeyField = QStringLiteral("BillNo");
    QString CurrentBillNo;
    bool IsNewBill = false;
    // The bill list's last condition, kept between searches of this window.
    QString ListCondition, ListConditionText;
    QList<tamsa::ConditionRow> ListRows;
    // A payment or receipt window opened for one bill (a purchase's "付款", a sale's "收款") starts settling it.
    QString SourceBillNo;

    QFrame *pnlHead;
    QLabel *Label1, *Label2, *Label3;
    QLineEdit *dbeBillNo;
    QDateEdit *dbeBillDate;
    DataGrid *gdDetail;
    DataGrid *gdShow; // the colour/size display modes, read-only
    QFrame *pnlFooter;
    QMenu *ppmBill, *ppmFunction, *ppmPrint;
    QToolButton *tbAA, *tbBB, *tbCC, *tbShowStyle;
    QLabel *imgIsFinish; // "已完成" on an order fully delivered
    // Head controls by master column ("SupplierName", "Memo", "IsEnd"…).
    QHash<QString, QWidget *> headControls;
    QHash<QString, QLabel *> headLabels; // their labels ("lbl" + column)
    // Where previews and printing go (tests answer instead); null: the desktop's.
    tamsa::reports::ReportPrompts *printPrompts = nullptr;

protected:
    // The widgets show the document again.
    virtual void showDocument();
    // Head widgets into the document's head.
    void headFromWidgets();
    void headToWidgets();
    // A member box is chosen from only while its value is neither empty nor -1; other fields always.
    bool memberChoosable(const tamsa::bills::HeadField &field) const;
    // The member box lists the members of its goods' group and stands on the head's value.
    void showMembers(const tamsa::bills::HeadField &field, QComboBox *box);
    // Sets the title and the head labels that follow the head's values.
    void applyHeadTexts();
    // The grid read its rows again (rows added or removed), keeping the current cell.
    void refreshGrid();
    // Runs a head look-up: the typed text matched on the field's column, else the chooser; writes id and name.
    virtual void lookupHead(const tamsa::bills::HeadField &field);
    // A choice of the head was clicked (the purchase return's refund choice shows or hides its account).
    virtual void headChoiceChanged(const tamsa::bills::HeadField &) { }
    void buildPrintMenu();

    std::unique_ptr<tamsa::bills::BillDocument> m_doc;
    const tamsa::bills::BillWindowKind &m_decl;
    int m_state = Browsing;

private:
    void buildHead();
    void buildToolBar();
    void orderFocus();
    std::unique_ptr<tamsa::bills::BillReportHost> m_printHost;
};
