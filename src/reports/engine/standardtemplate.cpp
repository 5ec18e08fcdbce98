#include "standardtemplate.h"

namespace tamsa::reports {

namespace {

ReportObject cell(const QString &name, double x, double width, double height, const QString &text)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.name = name;
    o.x = x;
    o.y = 0;
    o.width = width;
    o.height = height;
    o.text = text;
    o.frameSides = FrameAll;
    o.frameWidth = 0.2;
    return o;
}

} // namespace

ReportTemplate makeStandardTemplate(const StandardTemplateSpec &spec)
{
    ReportTemplate t;
    t.title = spec.title;
    t.page.marginLeft = t.page.marginRight = 10;
    t.page.marginTop = t.page.marginBottom = 10;
    t.setVariable(u"查询条件"_qs, u"''"_qs);
    t.setVariable(u"操作员"_qs, u"''"_qs);

    double total = 0;
    for (const GridColumn &c : spec.columns)
        total += std::max(5.0, c.width);
    // Wide grids turn the paper; still wider ones are scaled down to fit.
    if (total > t.page.printableWidth() * 1.05)
        t.page.landscape = true;
    const double scale = total > t.page.printableWidth() ? t.page.printableWidth() / total : 1.0;
    const double width = t.page.printableWidth();

    Band title;
    title.type = BandType::ReportTitle;
    title.name = u"ReportTitle1"_qs;
    title.height = 16;
    ReportObject caption = cell(u"Title"_qs, 0, width, 9, spec.title);
    caption.frameSides = 0;
    caption.align = HAlign::Center;
    caption.font.size = 16;
    caption.font.bold = true;
    caption.text.replace(u'[', u"[["_qs);
    title.objects << caption;
    ReportObject condition = cell(u"Condition"_qs, 0, width * 0.7, 6, u"查询条件：[查询条件]"_qs);
    condition.y = 10;
    condition.frameSides = 0;
    title.objects << condition;
    ReportObject oper = cell(u"Operator"_qs, width * 0.7, width * 0.3, 6, u"操作员：[操作员]"_qs);
    oper.y = 10;
    oper.frameSides = 0;
    oper.align = HAlign::Right;
    title.objects << oper;
    t.bands << title;

    Band header;
    header.type = BandType::ColumnHeader;
    header.name = u"ColumnHeader1"_qs;
    header.repeatOnEveryPage = true;
    const bool twoLevel = std::any_of(
        spec.columns.begin(), spec.columns.end(), [](const GridColumn &c) { return c.title.contains(u'|'); });
    header.height = twoLevel ? 10 : 6;
    Band data;
    data.type = BandType::MasterData;
    data.name = u"MasterData1"_qs;
    data.dataSet = spec.dataSet;
    data.height = 6;
    Band summary;
    summary.type = BandType::Summary;
    summary.name = u"Summary1"_qs;
    summary.height = 6;
    const bool anySum
        = std::any_of(spec.columns.begin(), spec.columns.end(), [](const GridColumn &c) { return c.sum; });

    double x = 0;
    for (qsizetype i = 0; i < spec.columns.size(); ++i) {
        const GridColumn &c = spec.columns[i];
        const double w = std::max(5.0, c.width) * scale;
        const QString n = QString::number(i + 1);
        QString titleText = c.title;
        titleText.replace(u'[', u"[["_qs).replace(u'|', u'\n');
        ReportObject h = cell(u"Header"_qs + n, x, w, header.height, titleText);
        h.align = HAlign::Center;
        h.font.bold = true;
        h.fill = QColor(0xf0, 0xf0, 0xf0);
        header.objects << h;

        ReportObject d = cell(u"Cell"_qs + n, x, w, data.height, u"[%1.[%2]]"_qs.arg(spec.dataSet, c.field));
        d.format = c.format;
        d.align = c.align;
        d.stretch = c.align == HAlign::Left;
        d.growToBottom = true;
        data.objects << d;

        const bool label
            = spec.totalLabelField.isEmpty() ? i == 0 : c.field.compare(spec.totalLabelField, Qt::CaseInsensitive) == 0;
        QString sumText;
        if (c.sum)
            sumText = u"[SUM([%1.[%2]])]"_qs.arg(spec.dataSet, c.field);
        else if (label)
            sumText = u"合计"_qs;
        ReportObject s = cell(u"Total"_qs + n, x, w, summary.height, sumText);
        s.format = c.format;
        s.align = label && !c.sum ? HAlign::Center : c.align;
        s.font.bold = true;
        summary.objects << s;
        x += w;
    }
    t.bands << header << data;
    if (anySum)
        t.bands << summary;

    Band footer;
    footer.type = BandType::PageFooter;
    footer.name = u"PageFooter1"_qs;
    footer.height = 8;
    ReportObject page = cell(u"PageNo"_qs, 0, width, 6, u"第 [Page] 页 / 共 [TotalPages] 页"_qs);
    page.y = 2;
    page.frameSides = 0;
    page.align = HAlign::Center;
    footer.objects << page;
    t.bands << footer;
    return t;
}

} // namespace tamsa::reports
