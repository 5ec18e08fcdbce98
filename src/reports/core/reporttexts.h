// Texts of the report windows, bill lists and the business history.
#pragma once

#include <QString>

namespace tamsa::msg {

// Each text is an inline const QString, so every file that includes this header shares one object
// per text instead of getting its own copy.
inline const QString RptConditionLabel = u"查询条件："_qs;
inline const QString RptConditionAll = u"全部"_qs;
inline const QString RptSpareButton = u"备用"_qs;
inline const QString RptExportTitle = u"导出文件"_qs;
inline const QString BillListCaption = u"单据列表"_qs;
inline const QString BillListFilterLabel = u"过滤条件："_qs;
inline const QString BillListFilter = u"过滤"_qs;
inline const QString BillListOK = u"确定"_qs;
inline const QString BillListCancel = u"取消"_qs;
inline const QString BillListPrint = u"打印"_qs;
inline const QString HistoryOpenBill = u"操作单据"_qs;
// The message says that this bill type cannot be handled.
inline const QString HistoryUnknownType = u"不能处理该单据类型！"_qs;

} // namespace tamsa::msg
