// The "标准样式" template generated from a window's visible grid columns, so every printable
// window prints before anyone designs.
#pragma once

#include "reportdata.h"
#include "reporttemplate.h"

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

struct StandardTemplateSpec
{
    QString title;
    QList<GridColumn> columns;
    QString dataSet = Data1;
    QString totalLabelField; // the column whose footer says "合计" (first column when empty)
};

// Grid widths in screen pixels (96 per inch) become millimetres.
inline double pixelsToMm(int pixels)
{
    return pixels * 25.4 / 96.0;
}

ReportTemplate makeStandardTemplate(const StandardTemplateSpec &spec);

} // namespace tamsa::reports
