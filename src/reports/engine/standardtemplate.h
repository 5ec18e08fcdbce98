// The "标准样式" template generated from a window's visible grid columns, so every printable
// window prints before anyone designs. A list is headed by its title, condition and operator; a document by the
// company, its title, number, date, operator and head fields, and ends with its amount in capitals and signatures.
#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

#include <optional>

namespace tamsa::reports {

struct GridColumn
{
    QString field;
    QString title; // "上级|下级" titles print on two lines
    double width = 25; // mm
    QString format; // display format of the grid column
    bool sum = false; // footer shows the column's sum
    HAlign align = HAlign::Left;
};

// A caption and the value of a field of the document's Master data set beside it.
struct HeadCell
{
    QString caption; // "供 应 商："
    QString field;
    QString format; // a date's
    bool wide = false; // a row of its own, after the others (a memo); the last such grows with its text
};

// What a document prints around its lines. The company is the variable "公司名称", the number and the date are
// Master's BillNo and BillDate, the maker its Operator.
struct DocumentParts
{
    QString title; // "进 货 单"
    QList<HeadCell> head; // three to a row under the number and the date, then the wide ones
    // The field whose total prints in capitals: summed over the lines, or Master's when `amountInHead` (a document
    // without lines); empty prints no capitals.
    QString amountField;
    bool amountInHead = false;
};

struct StandardTemplateSpec
{
    QString title;
    QList<GridColumn> columns;
    QString dataSet = Data1;
    QString totalLabelField; // the column whose footer says "合计" (first column when empty)
    std::optional<DocumentParts> document; // a document's head and foot instead of a list's
};

// The variable a document's template prints as its company.
inline const QString CompanyVariable = u"公司名称"_qs;

// Grid widths in screen pixels (96 per inch) become millimetres.
inline double pixelsToMm(int pixels)
{
    return pixels * 25.4 / 96.0;
}

ReportTemplate makeStandardTemplate(const StandardTemplateSpec &spec);

} // namespace tamsa::reports
