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

class QPushButton;
class QLabel;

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
    QString TableName;
    QPushButton *spAddNew;
    QPushButton *spSave;
    QPushButton *spExit;

signals:
    void saved(qint64 key);

protected:
    void reject() override;

private:
    void buildFields();
    void loadRecord();
    void showValues(const std::function<QString(const FieldDecl &)> &valueOf);
    QStringList snapshot() const;
    bool collect(tamsa::FieldValues &values);
    void setButtons();
    QString textOf(const QString &column) const;
    void setTextOf(const QString &column, const QString &text);

    MasterDeclaration m_decl;
    QHash<QString, QWidget *> m_editors;
    QStringList m_loaded;
};
