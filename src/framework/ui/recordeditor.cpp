/*
 * Opens a RecordEditor for a new record and tests whether an object's meta-object declares a named
 * property.
 */
#include "recordeditor.h"

#include "dictionary.h"

#include <QMetaObject>
#include <QObject>

int ShowNewRecordDialog(RecordEditor *dialog, const QString &sqlFormat, const QString &keyField)
{
    if (!dialog)
        return 0;
    // "1<>1" is never true, so the statement returns no rows and the editor starts empty.
    dialog->RecordSQL = tamsa::FillCondition(sqlFormat, QStringLiteral("1<>1"));
    dialog->KeyField = keyField;
    dialog->KeyValue.clear();
    dialog->EditMode = 0;
    return dialog->execEditor();
}

bool HasProperty(const QObject *object, const char *name)
{
    // Only declared properties are found; dynamic properties added with setProperty are not listed
    // in the meta-object.
    return object && object->metaObject()->indexOfProperty(name) >= 0;
}
