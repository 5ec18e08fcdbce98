// The edit dialog of a master file: its fields built from the declaration, new (F2), save (F4), and a
// question before unsaved changes are dropped. Mode 0 adds, 1 edits, 2 only shows. Saving follows one
// pattern: an empty code is numbered, an empty name is refused with the dialog's message, the row is saved
// (a duplicate code gives the dialog's failure message and keeps every value), then "保存数据成功！ " and a
// fresh new record. Each successful save emits saved() after it is committed.
#pragma once

#include "frmbase.h"
#include "masterdeclaration.h"
#include "recordeditor.h"

#include <QHash>

class QHBoxLayout;
class QPushButton;
class QLabel;
class QTabWidget;

class TfrmAddEditBase
    : public TfrmDialogBase
    , public RecordEditor
{
    Q_OBJECT
public:
    TfrmAddEditBase(tamsa::AppContext &context, MasterDeclaration declaration, QWidget *owner = nullptr);

    int execEditor() override { return exec(); }
    bool InitForm() override;
    // F2: an empty new record (nothing happens while one is already new and untouched).
    void newRecord();
    // F4; true when saved.
    bool saveRecord();

    // The editor of a column (QLineEdit, QCheckBox, QComboBox, QPlainTextEdit or a QWidget holding radio buttons).
    QWidget *editor(const QString &column) const;
    // Shows `text` in the column's editor as a loaded value would be.
    void setTextOf(const QString &column, const QString &text);
    QString textOf(const QString &column) const;
    const MasterDeclaration &declaration() const { return m_decl; }

    QString TableName;
    QTabWidget *pages; // the declaration's tabs; a dialog may add its own
    QHBoxLayout *buttonRow;
    QPushButton *spAddNew;
    QPushButton *spSave;
    QPushButton *spExit;

signals:
    void saved(qint64 key);

protected:
    void reject() override;
    // Hooks where a dialog differs. After the record (or a new one) is shown: `row` holds the stored
    // record, no rows for a new one.
    virtual void recordLoaded(const tamsa::Result &row);
    // The dialog's own checks after the name; false refuses the save (the hook has said why).
    virtual bool checkRecord() { return true; }
    // Writes the record; the default saves the row through SaveMasterRecord.
    virtual tamsa::SaveResult writeRecord(std::optional<qint64> key, const tamsa::FieldValues &values);
    // After a save: "保存数据成功！ " and a new record (or the dialog closes as declared).
    virtual void afterSaved(qint64 key, bool added);
    // Shows the record `key` for editing (mode 1).
    void showRecord(qint64 key);

private:
    void buildFields();
    void loadRecord();
    void showValues(const std::function<QString(const FieldDecl &)> &valueOf);
    QStringList snapshot() const;
    bool collect(tamsa::FieldValues &values);
    // A date-time field's value (null when both its edits are empty); false, having said why, when malformed.
    bool dateTimeOf(const FieldDecl &f, tamsa::SqlValue &value);
    void setButtons();

    MasterDeclaration m_decl;
    QHash<QString, QWidget *> m_editors;
    QStringList m_loaded;
    bool m_manager = false;
    bool m_costVisible = true;
};
