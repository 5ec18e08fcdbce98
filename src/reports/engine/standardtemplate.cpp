/*
 * Builds a ready-made ReportTemplate from a StandardTemplateSpec that describes a grid of columns,
 * laid out either as a plain list or as a document with a head and a foot. makeStandardTemplate
 * sizes the page from the column widths and then adds the bands in order. First comes a title band
 * from listTitle or documentTitle, then a column header repeated on every page and one master data
 * band with a cell per column. After those comes a summary band for column totals, which
 * addDocumentFoot extends for documents, and a page-number footer. The cell and label helpers
 * create the text objects, while literal and fieldText produce the text that the bracket
 * expressions read.
 */
#include "standardtemplate.h"

#include "messages.h"

namespace tamsa::reports {

namespace {

// Height in mm of each body row, single header row and label line.
constexpr double RowHeight = 6;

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
    // Framed on all four sides, so cells placed side by side form a grid.
    o.frameSides = FrameAll;
    o.frameWidth = 0.2;
    return o;
}

// An unframed text at (x, y).
ReportObject label(const QString &name, double x, double y, double width, double height, const QString &text)
{
    ReportObject o = cell(name, x, width, height, text);
    o.y = y;
    o.frameSides = 0;
    return o;
}

// Literal text as a template text holds it.
QString literal(const QString &text)
{
    // Doubling each '[' keeps a caption such as "Qty[kg]" from being read as an expression.
    return QString(text).replace(u'[', u"[["_qs);
}

QString fieldText(const QString &dataSet, const QString &field)
{
    // Produces "[Set.[Field]]", an expression reading that field of the given data set.
    return u"[%1.[%2]]"_qs.arg(dataSet, field);
}

ReportObject titleCaption(const QString &title, double y, double width)
{
    ReportObject caption = label(u"Title"_qs, 0, y, width, 9, literal(title));
    caption.align = HAlign::Center;
    caption.font.size = 16;
    caption.font.bold = true;
    return caption;
}

// A list: its title, the condition and the operator.
Band listTitle(const StandardTemplateSpec &spec, double width)
{
    Band title;
    title.type = BandType::ReportTitle;
    title.name = u"ReportTitle1"_qs;
    title.height = 16;
    title.objects << titleCaption(spec.title, 0, width);
    // The condition takes the left 70% of the width and the operator the right 30%, both on the
    // line under the 9 mm caption.
    title.objects << label(u"Condition"_qs, 0, 10, width * 0.7, RowHeight, u"查询条件：[查询条件]"_qs);
    ReportObject oper = label(u"Operator"_qs, width * 0.7, 10, width * 0.3, RowHeight, u"操作员：[操作员]"_qs);
    oper.align = HAlign::Right;
    title.objects << oper;
    return title;
}

// A document: the company, its title, number, date and operator, then its head fields.
Band documentTitle(const DocumentParts &document, double width)
{
    Band title;
    title.type = BandType::ReportTitle;
    title.name = u"ReportTitle1"_qs;
    ReportObject company = label(u"Company"_qs, 0, 0, width, 7, u"[%1]"_qs.arg(CompanyVariable));
    company.align = HAlign::Center;
    company.font.size = 12;
    company.font.bold = true;
    title.objects << company << titleCaption(document.title, 7, width);

    // The number, date and operator share the line at 18 mm, each in a third of the width; head
    // fields go below them.
    const double third = width / 3;
    double y = 18;
    title.objects << label(u"BillNo"_qs, 0, y, third, RowHeight, msg::BillNoLabel + fieldText(MasterSet, u"BillNo"_qs));
    ReportObject date
        = label(u"BillDate"_qs, third, y, third, RowHeight, msg::BillDateLabel + fieldText(MasterSet, u"BillDate"_qs));
    date.format = u"yyyy-mm-dd"_qs;
    ReportObject oper = label(u"Operator"_qs, 2 * third, y, third, RowHeight, msg::RptOperatorLabel + u"[操作员]"_qs);
    oper.align = HAlign::Right;
    title.objects << date << oper;

    QList<HeadCell> narrow, wide;
    for (const HeadCell &c : document.head)
        (c.wide ? wide : narrow) << c;
    int n = 0;
    // The returned pointer is used at once and never kept, since a later append may move the
    // list's storage.
    const auto place = [&](const HeadCell &c, double x, double w) {
        ReportObject o = label(
            u"Head"_qs + QString::number(++n), x, y, w, RowHeight, literal(c.caption) + fieldText(MasterSet, c.field));
        o.format = c.format;
        title.objects << o;
        return &title.objects.last();
    };
    // Narrow head cells fill three per line, moving down before each group of three; wide ones
    // take a full line each, and only the last stretches. Example with 4 narrow and 1 wide: y goes
    // to 24, then 30, then 36 for the wide one, and the band is 36 + 6 + 2 = 44 mm tall.
    for (qsizetype i = 0; i < narrow.size(); ++i) {
        if (i % 3 == 0)
            y += RowHeight;
        place(narrow[i], double(i % 3) * third, third);
    }
    for (const HeadCell &c : wide) {
        y += RowHeight;
        place(c, 0, width)->stretch = &c == &wide.last();
    }
    title.height = y + RowHeight + 2;
    return title;
}

// Under a document's lines (`linesWidth` wide, 0 without lines): its amount in capitals, then who made it and the
// lines to sign.
void addDocumentFoot(
    Band &summary, const DocumentParts &document, const QString &dataSet, double width, double linesWidth)
{
    // The foot starts below the totals row when there is one, otherwise at the top of the band.
    double y = summary.objects.isEmpty() ? 0 : summary.height;
    if (!document.amountField.isEmpty()) {
        // The amount comes from the head field, or else is the sum of the line field over the data
        // set.
        const QString amount = document.amountInHead ? fieldText(MasterSet, document.amountField)
                                                     : u"SUM(%1)"_qs.arg(fieldText(dataSet, document.amountField));
        // The capitals line spans exactly the columns, or the full width when there are no lines.
        ReportObject capitals = cell(u"Capitals"_qs, 0, linesWidth > 0 ? linesWidth : width, RowHeight,
            msg::RptCapitalsLabel + u"[DToCC(%1)]"_qs.arg(amount));
        capitals.y = y;
        summary.objects << capitals;
        y += RowHeight;
    }
    // Leaves a 4 mm gap before the signature lines.
    y += 4;
    const double third = width / 3;
    const std::pair<const char16_t *, QString> signatures[]
        = {{u"MadeBy", msg::RptMadeByLabel + fieldText(MasterSet, u"Operator"_qs)},
            {u"CheckedBy", msg::RptCheckedByLabel}, {u"ReceivedBy", msg::RptReceivedByLabel}};
    double x = 0;
    for (const auto &[name, text] : signatures) {
        // Each signature takes a third of the width less 6 mm, leaving a gap before the next one.
        ReportObject o = label(QString::fromUtf16(name), x, y, third - 6, RowHeight, text);
        o.frameSides = FrameBottom; // the line to sign on
        summary.objects << o;
        x += third;
    }
    summary.height = y + RowHeight;
}

} // namespace

ReportTemplate makeStandardTemplate(const StandardTemplateSpec &spec)
{
    ReportTemplate t;
    t.title = spec.title;
    t.page.marginLeft = t.page.marginRight = 10;
    t.page.marginTop = t.page.marginBottom = 10;
    // Declares the variables that the title band refers to; the operator variable is used by both
    // kinds of title.
    if (spec.document)
        t.setVariable(CompanyVariable, u"''"_qs);
    else
        t.setVariable(u"查询条件"_qs, u"''"_qs);
    t.setVariable(u"操作员"_qs, u"''"_qs);

    double total = 0;
    for (const GridColumn &c : spec.columns)
        total += std::max(5.0, c.width);
    // Wide grids turn the paper; still wider ones are scaled down to fit.
    if (total > t.page.printableWidth() * 1.05)
        t.page.landscape = true;
    // Landscape is set first, so printableWidth already reflects the turned page. Example on A4
    // with 10 mm margins: 195 mm of columns stays within 190 × 1.05, so the page stays portrait
    // and is scaled by 190/195. 250 mm turns the page to landscape with 277 mm printable, so the
    // scale is 1.
    const double scale = total > t.page.printableWidth() ? t.page.printableWidth() / total : 1.0;
    const double width = t.page.printableWidth();

    t.bands << (spec.document ? documentTitle(*spec.document, width) : listTitle(spec, width));

    Band header;
    header.type = BandType::ColumnHeader;
    header.name = u"ColumnHeader1"_qs;
    header.repeatOnEveryPage = true;
    // A '|' in any column title makes the whole header two lines tall (10 mm), and the '|' becomes
    // a line break in the caption.
    const bool twoLevel = std::any_of(
        spec.columns.begin(), spec.columns.end(), [](const GridColumn &c) { return c.title.contains(u'|'); });
    header.height = twoLevel ? 10 : RowHeight;
    Band data;
    data.type = BandType::MasterData;
    data.name = u"MasterData1"_qs;
    data.dataSet = spec.dataSet;
    data.height = RowHeight;
    Band summary;
    summary.type = BandType::Summary;
    summary.name = u"Summary1"_qs;
    summary.height = RowHeight;
    const bool anySum
        = std::any_of(spec.columns.begin(), spec.columns.end(), [](const GridColumn &c) { return c.sum; });

    double x = 0;
    for (qsizetype i = 0; i < spec.columns.size(); ++i) {
        const GridColumn &c = spec.columns[i];
        const double w = std::max(5.0, c.width) * scale;
        const QString n = QString::number(i + 1);
        ReportObject h = cell(u"Header"_qs + n, x, w, header.height, literal(c.title).replace(u'|', u'\n'));
        h.align = HAlign::Center;
        h.font.bold = true;
        h.fill = QColor(0xf0, 0xf0, 0xf0);
        header.objects << h;

        ReportObject d = cell(u"Cell"_qs + n, x, w, data.height, fieldText(spec.dataSet, c.field));
        d.format = c.format;
        d.align = c.align;
        // Left-aligned text cells grow to show all their lines, and every cell follows the row's
        // height, so the frames of a row stay aligned.
        d.stretch = c.align == HAlign::Left;
        d.growToBottom = true;
        data.objects << d;

        // A totals row exists only if some column sums. The total caption goes in the column named
        // by totalLabelField (compared case-insensitively), or in the first column, unless that
        // column shows a sum itself.
        if (anySum) {
            const bool labelled = spec.totalLabelField.isEmpty()
                ? i == 0
                : c.field.compare(spec.totalLabelField, Qt::CaseInsensitive) == 0;
            QString sumText;
            if (c.sum)
                sumText = u"[SUM(%1)]"_qs.arg(fieldText(spec.dataSet, c.field));
            else if (labelled)
                sumText = msg::FooterTotal;
            ReportObject s = cell(u"Total"_qs + n, x, w, summary.height, sumText);
            s.format = c.format;
            s.align = labelled && !c.sum ? HAlign::Center : c.align;
            s.font.bold = true;
            summary.objects << s;
        }
        x += w;
    }
    // A document without lines (a bank transfer) is its head and foot alone.
    if (!spec.columns.isEmpty())
        t.bands << header << data;
    // x now equals the total scaled column width, which sets the width of the capitals line.
    if (spec.document)
        addDocumentFoot(summary, *spec.document, spec.dataSet, width, x);
    // The summary band is kept only for totals or a document foot.
    if (anySum || spec.document)
        t.bands << summary;

    Band footer;
    footer.type = BandType::PageFooter;
    footer.name = u"PageFooter1"_qs;
    footer.height = 8;
    // Page number and page count are centered 2 mm below the top of the footer.
    ReportObject page = label(u"PageNo"_qs, 0, 2, width, RowHeight, u"第 [Page] 页 / 共 [TotalPages] 页"_qs);
    page.align = HAlign::Center;
    footer.objects << page;
    t.bands << footer;
    return t;
}

} // namespace tamsa::reports
