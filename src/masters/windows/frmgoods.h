// The goods list: the master list plus grid entry ("表格录入"), where goods are typed straight into the grid.
// In grid entry each row is written when the operator leaves it (or the entry, or the window): a new row goes
// through InsertGoods (numbered, in use, kept in stock, no colours or sizes, its bar-code row), an edited one has
// its changed columns saved and its bar codes rebuilt. A row without name or code is refused with the dialog's
// message and stays; a taken code or bar code gives "已存在相同的代码！" and the row is dropped or put back.
// A new row proposes the last inserted row's values, its code stepped on by one when it is a number. The
// category column is chosen from the category tree (space, a double-click or its cell's button); a double-click
// elsewhere shows the goods as usual. New rows need the right to add, changed rows the right to edit.
#pragma once

#include "frmbasedatabase.h"

#include <optional>

class QCheckBox;

class TfrmGoods : public TfrmBaseDataBase
{
    Q_OBJECT
public:
    TfrmGoods(tamsa::AppContext &context, const MasterDeclaration &declaration, QWidget *owner = nullptr);
    bool InitForm() override;

    void chkGridEditClick();
    // Writes the row when it was changed; false (the row stays as typed) when it was refused.
    bool postRow(int row);
    // A new row at the end, with the values the last inserted row proposes.
    void appendGridRow();
    // The category of grid row `row`, from the category tree.
    void chooseCategory(int row);
    bool gridEntry() const { return readWholeRows; }
    // A new row never written is only dropped; otherwise the list's delete.
    void deleteRecord() override;
    // Refused during grid entry.
    void saveLayout() override;

    QCheckBox *chkGridEdit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool beforeRefresh() override;
    void reject() override;

private:
    void setColumnsWritable(bool writable);
    // A cell still open for typing hands its text to the row.
    void commitEditor();
    // Puts an edited row back as stored, or drops a new one.
    void cancelRow(int row);
    bool insertRow(int row);
    bool updateRow(int row);

    // The last inserted row's values, proposed for the next new one.
    std::optional<tamsa::FieldValues> m_remembered;
    bool m_posting = false; // a row is being written: moving off it meanwhile writes nothing more
};
