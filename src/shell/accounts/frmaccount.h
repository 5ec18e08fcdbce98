// "选择帐套": the account-set chooser, with new, delete, change connection and the hidden-set keys.
// A double click or Enter on a row chooses it.
#pragma once

#include "accountsets.h"
#include "frmbase.h"

class DataGrid;
class QLabel;
class QPushButton;

class TfrmAccount : public TfrmCommonBase
{
    Q_OBJECT
public:
    explicit TfrmAccount(tamsa::AppContext &context, QWidget *owner = nullptr);

    bool chosen() const { return m_chosen; }
    bool InitForm() override;

    void btbOKClick();
    void btbAddClick();
    void btbDelClick();
    void btnChangeLinkClick();
    void btbExitClick();

    DataGrid *grdAccount;
    QLabel *lblWelcome;
    QPushButton *btbOK, *btbAdd, *btbDel, *btnChangeLink, *btbExit;
    // Ctrl+Alt+Shift chords: H hides the current set, S shows it, A lists hidden sets too, V only visible ones.
    QAction *acHideSet, *acShowSet, *acListAll, *acListVisible;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requery();
    void setListAll(bool all);
    const tamsa::AccountSetRow *currentRow() const;
    void setPreview(bool visible);

    std::vector<tamsa::AccountSetRow> m_rows;
    bool m_listAll = false;
    bool m_chosen = false;
};
