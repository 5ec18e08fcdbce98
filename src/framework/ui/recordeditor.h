// What the framework needs of a master-record edit dialog to open it for a new record; the
// edit-dialog base of the master files implements it.
#pragma once

#include <QString>

class QObject;

class RecordEditor
{
public:
    virtual ~RecordEditor() = default;
    QString RecordSQL; // the dialog's statement, its condition already filled in
    QString KeyField;
    QString KeyValue;
    int EditMode = 0; // 0 new, 1 edit, 2 view
    virtual int execEditor() = 0;
};

// Opens `dialog` for a new record: its statement with "1<>1" as condition (an empty row set), the key
// field, no key value, mode 0. Does nothing without a dialog; returns the dialog's result.
int ShowNewRecordDialog(RecordEditor *dialog, const QString &sqlFormat, const QString &keyField);

// Whether the object's class publishes a property of that name.
bool HasProperty(const QObject *object, const char *name);
