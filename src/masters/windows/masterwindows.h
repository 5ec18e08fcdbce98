// The master-file windows, each a declaration: stores, employees, departments, cash and bank accounts,
// pay types, other in/out types, colours and sizes (lists with edit dialogs), and the five category trees.
#pragma once

#include "appcontext.h"
#include "masterdeclaration.h"

#include <QString>

class QDialog;
class QWidget;
struct TreeDeclaration;

// The declaration of a master list; nullptr when `moduleCode` has none.
const MasterDeclaration *masterDeclaration(const QString &moduleCode);
// The list or tree window of `moduleCode`; nullptr when there is none.
QDialog *CreateMasterWindow(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner);
// The master's edit dialog for a new record, shown modally (nothing without a declaration or dictionary entry).
void OpenNewRecord(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner);
// The category tree of `moduleCode` ("frmGoodsType"…); nullptr when there is none.
const TreeDeclaration *treeDeclaration(const QString &moduleCode);
// A category tree as a chooser: the chosen code and name, empty when nothing was chosen.
QPair<QString, QString> ChooseCategory(tamsa::AppContext &context, const QString &moduleCode, QWidget *owner);
