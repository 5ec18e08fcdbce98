// What a master-file list and its edit dialog are made of: the module (also the dictionary key), the
// edit dialog's fields, the automatic code width, the dialog's messages and the few switches where one
// list differs. A master list is this declaration plus its dictionary entry.
#pragma once

#include "masterrecord.h"

#include <QString>
#include <QStringList>

enum class FieldKind {
    Text,
    Number, // an exact decimal
    Date, // yyyy-MM-dd
    Check, // 1 checked, 0 not (or the reverse when `inverted`)
    Memo,
    Lookup, // a box over `lookupSql` (key, name); the key is stored
    Choice, // an editable box offering `choices`; the text is stored
    Radio, // one of `choices`, storing the matching entry of `values`
};

struct FieldDecl
{
    QString column;
    QString caption;
    FieldKind kind = FieldKind::Text;
    QStringList choices {};
    QList<qint64> values {}; // Radio
    QString lookupSql {}; // Lookup: fixed SQL built by code
    bool inverted = false; // Check: "暂停使用" over IsUsed
    QString newValue {}; // what a new record starts with
};

struct MasterDeclaration
{
    QString moduleCode;
    QString detailCaption;
    QList<FieldDecl> fields; // the edit dialog's, in order; "Code" and "Name" among them
    int codeWidth = 0; // width of the automatic code; 0: the operator must type one
    QString nameEmptyMessage;
    QString saveFailedMessage;
    QString radioMissingMessage {}; // a Radio field without a choice
    bool closeAfterEdit = false; // an edited record closes the dialog once saved
    QList<QPair<QString, QString>> runningBalances {}; // (opening, balance)
    QList<tamsa::UsageCheck> usage {}; // refused deletes beyond the database's own references
    bool systemRows = false; // the row with key -1 is the system's own and cannot be deleted
    bool hideSearch = false;
    bool hideExport = false;
    QStringList hiddenColumns {}; // never shown in the list
};
