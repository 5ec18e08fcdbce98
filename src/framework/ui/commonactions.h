// The sixteen common actions every window may attach: fixed captions, hints and shortcuts.
#pragma once

#include <QKeySequence>
#include <QString>

enum class CommonAction {
    acNew,
    acEdit,
    acSave,
    acMakeRed,
    acDel,
    acSearch,
    acPrint,
    acClose,
    acCopy,
    acDelLine,
    acPrevious,
    acNext,
    acCancel,
    acSetColumn,
    acSaveColumnSet,
    acExport,
};

struct CommonActionInfo
{
    CommonAction id;
    QString name; // "acNew": the object name, and what S_Right.Active names
    QString caption;
    QString hint;
    QKeySequence shortcut;
};

const CommonActionInfo &commonActionInfo(CommonAction id);
// The five actions module rights guard.
bool isGuardedAction(CommonAction id);
