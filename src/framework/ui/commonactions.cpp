/*
 * Keeps one fixed table of the sixteen common actions, giving each its object name, caption, hint
 * and shortcut, and looks entries up by enum value. It also tells which five actions module rights
 * guard. Lookup indexes the table by the enum's underlying value, so its rows must stay in
 * CommonAction's declaration order.
 */
#include "commonactions.h"

#include <array>

namespace {

// The function-local static is built on the first call; C++ makes that initialization thread-safe.
const std::array<CommonActionInfo, 16> &table()
{
    // Row order must match the enum: adding an enumerator needs a row in its place here and a
    // larger array size in both declarations. Some rows have a null hint.
    static const std::array<CommonActionInfo, 16> actions {{
        {CommonAction::acNew, u"acNew"_qs, u"新增"_qs, u"新增(F2)"_qs, QKeySequence(Qt::Key_F2)},
        {CommonAction::acEdit, u"acEdit"_qs, u"修改"_qs, u"修改(F3)"_qs, QKeySequence(Qt::Key_F3)},
        {CommonAction::acSave, u"acSave"_qs, u"保存"_qs, u"保存(F4)"_qs, QKeySequence(Qt::Key_F4)},
        {CommonAction::acMakeRed, u"acMakeRed"_qs, u"冲红单"_qs, QString(), QKeySequence(Qt::ALT | Qt::Key_R)},
        {CommonAction::acDel, u"acDel"_qs, u"删除单"_qs, u"删除(F5)"_qs, QKeySequence(Qt::Key_F5)},
        {CommonAction::acSearch, u"acSearch"_qs, u"查找"_qs, u"查找(Ctrl+F)"_qs, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {CommonAction::acPrint, u"acPrint"_qs, u"打印"_qs, u"打印(Ctrl+P)"_qs, QKeySequence(Qt::CTRL | Qt::Key_P)},
        {CommonAction::acClose, u"acClose"_qs, u"退出"_qs, u"关闭"_qs, QKeySequence(Qt::Key_Escape)},
        {CommonAction::acCopy, u"acCopy"_qs, u"复制"_qs, QString(), QKeySequence(Qt::Key_F8)},
        {CommonAction::acDelLine, u"acDelLine"_qs, u"删除行"_qs, QString(), QKeySequence(Qt::ALT | Qt::Key_L)},
        {CommonAction::acPrevious, u"acPrevious"_qs, u"上一"_qs, QString(), QKeySequence(Qt::ALT | Qt::Key_N)},
        {CommonAction::acNext, u"acNext"_qs, u"下一"_qs, QString(), QKeySequence(Qt::ALT | Qt::Key_M)},
        {CommonAction::acCancel, u"acCancel"_qs, u"撤消"_qs, QString(), QKeySequence(Qt::ALT | Qt::Key_D)},
        {CommonAction::acSetColumn, u"acSetColumn"_qs, u"设置显示列"_qs, u"设置显示列"_qs,
            QKeySequence(Qt::ALT | Qt::Key_C)},
        {CommonAction::acSaveColumnSet, u"acSaveColumnSet"_qs, u"保存界面"_qs, u"保 存 界面"_qs,
            QKeySequence(Qt::ALT | Qt::Key_S)},
        {CommonAction::acExport, u"acExport"_qs, u"导出"_qs, u"导出"_qs, QKeySequence(Qt::ALT | Qt::Key_E)},
    }};
    return actions;
}

} // namespace

const CommonActionInfo &commonActionInfo(CommonAction id)
{
    // For example, acPrint is the seventh enumerator, value 6, and reads the row captioned 打印 with
    // Ctrl+P.
    return table()[static_cast<size_t>(id)];
}

bool isGuardedAction(CommonAction id)
{
    return id == CommonAction::acNew || id == CommonAction::acEdit || id == CommonAction::acDel
        || id == CommonAction::acMakeRed || id == CommonAction::acPrint;
}
