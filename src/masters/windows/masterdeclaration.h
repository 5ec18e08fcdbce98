// What a master-file list and its edit dialog are made of: the module (also the dictionary key), the
// edit dialog's fields, the automatic code width, the dialog's messages and the few switches where one
// list differs. A master list is this declaration plus its dictionary entry.
#pragma once

#include "masterrecord.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tamsa {
struct AppContext;
}
class QWidget;
class TfrmAddEditBase;
struct MasterDeclaration;
// A dialog class of its own, where a master's dialog has behaviour beyond its fields.
using DetailFactory = std::function<TfrmAddEditBase *(tamsa::AppContext &, const MasterDeclaration &, QWidget *owner)>;

enum class FieldKind {
    Text,
    Number, // an exact decimal
    Date, // yyyy-MM-dd
    DateTime, // a date and a time of day, each in an edit of its own
    Check, // 1 checked, 0 not (or the reverse when `inverted`)
    Memo,
    Lookup, // a box over `lookupSql` (key, name); the key is stored
    Choice, // an editable box offering `choices`; the text is stored
    Radio, // one of `choices`, storing the matching entry of `values`
    Category, // a code chosen in the category tree `tree`, shown by its name (CategoryEdit)
};

struct FieldDecl
{
    QString column;
    QString caption;
    FieldKind kind = FieldKind::Text;
    QStringList choices {};
    QList<qint64> values {}; // Radio
    QString lookupSql {}; // Lookup: fixed SQL built by code
    QString tree {}; // Category: the tree's module ("frmGoodsType"…)
    bool inverted = false; // Check: "暂停使用" over IsUsed
    QString newValue {}; // what a new record starts with
    QString tab {}; // the page of the dialog it sits on; "" above the pages
    bool managerOnly = false; // only a system manager may change it (opening balances)
    bool readOnly = false; // shown, never written (kept by other windows)
    bool posOnly = false; // shown only when the account set runs the front desk
    bool cost = false; // "******" and not written without the "CPrice" right
};

// A value only the system may use: the dialog refuses it (compared without regard to case).
struct ReservedValue
{
    QString column;
    QString value;
    QString message;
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
    bool hidePrint = false;
    QStringList hiddenColumns {}; // never shown in the list
    QStringList costFields {}; // "******" without the "CPrice" right, on screen, in exports and prints
    QList<ReservedValue> reserved {};
    int importKind = -1; // a tamsa::ImportKind: the list offers "导入" for it
    QStringList searchFields {}; // the search box's choice of columns (caption|column); "" searches code or name
    QStringList deleteFirst {}; // detail tables keyed like the master: emptied in the delete's transaction
    DetailFactory detail {}; // empty: the plain dialog of the fields
};
