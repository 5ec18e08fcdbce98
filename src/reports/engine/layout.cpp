/*
 * Lays out a report template over its data sets as prepared pages of positioned items. An Engine,
 * which is also the evaluation context for expressions, walks the template's bands. It opens each
 * page with title, page header, column header and repeated group headers, runs each master data
 * band row by row with its groups, details and data footers, then places the summary bands, and
 * closes each page with page footers. Bands are measured before placing, so stretching text and
 * cross tables can grow them, and a band that does not fit starts a new page. layoutReport runs
 * the engine once, then either redraws only the page footers or runs a second pass once the page
 * count is known.
 */
#include "layout.h"

#include "expression.h"
#include "layoutobjects.h"
#include "messages.h"

#include <QHash>

#include <cmath>

#include <algorithm>
#include <map>
#include <numeric>

namespace tamsa::reports {

// Texts of the page's non-empty text items in reading order: top to bottom, then left to right
// among items whose tops differ by at most 0.01; an out-of-range page gives an empty list.
QStringList PreparedReport::pageTexts(int page) const
{
    if (page < 0 || page >= pages.size())
        return {};
    // Pointers into the page itself: iterating over a copy from value() left them dangling.
    QList<const PreparedItem *> items;
    for (const PreparedItem &i : pages.at(page).items)
        if (i.kind == PreparedItem::Text && !i.lines.isEmpty())
            items << &i;
    // The stable sort keeps template order for items at the same place; tops of 10.000 and 10.005
    // count as one row, so left decides between them.
    std::stable_sort(items.begin(), items.end(), [](const PreparedItem *a, const PreparedItem *b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const PreparedItem *i : items)
        out << i->text();
    return out;
}

namespace {

// Taken off both sides when wrapping, so a 20 mm wide object wraps its text at 19 mm.
constexpr double Padding = 0.5; // mm inside text objects, left and right

// Iteration state of one data set: `order` starts as 0..rowCount-1 and may be reordered by a group
// sort; `current` is the row every field name of this set reads.
struct SetState
{
    QString name;
    const ReportDataSet *set = nullptr;
    QVector<int> order; // row numbers in print order
    int current = 0; // row number
};

// The rows an aggregate runs over; with no set, aggregates give an empty value and COUNT gives
// zero.
struct Scope
{
    SetState *set = nullptr;
    QVector<int> rows;
};

// Holds the whole layout state (position on the page, current rows, open groups, caches) and
// answers names and aggregates for the expressions it evaluates, so every evaluation reads the
// state of the band being placed.
class Engine : public EvalContext
{
public:
    Engine(const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables, TextMeasure &measure,
        int totalPages)
        : m_tpl(tpl)
        , m_data(data)
        , m_totalPages(totalPages)
        , m_measure(measure)
    {
        // Without these rights, fields marked as cost price or price read as Masked, both as names
        // and inside aggregates and cross tables.
        m_costVisible = data.hasModuleRight(u"CPrice"_qs);
        m_priceVisible = data.hasModuleRight(u"Price"_qs);
        for (const QString &name : data.dataSetNames()) {
            const ReportDataSet *set = data.dataSet(name);
            if (!set)
                continue;
            auto state = std::make_unique<SetState>();
            state->name = name;
            state->set = set;
            state->order.resize(set->rowCount());
            std::iota(state->order.begin(), state->order.end(), 0);
            m_sets.push_back(std::move(state));
        }
        // Keys are lowercased for case-insensitive lookup; the variables passed in are inserted
        // last and replace template variables of the same name.
        for (const TemplateVariable &v : tpl.variables)
            m_variableText.insert(v.name.toLower(), v.expression);
        for (auto it = variables.expressions().begin(); it != variables.expressions().end(); ++it)
            m_variableText.insert(it.key().toLower(), it.value());
        // Group sorts run before any band, so every later walk over `order` already sees the
        // sorted rows.
        applyGroupSort(u"GroupByStr1"_qs, Data1);
        applyGroupSort(u"GroupByStr2"_qs, Data2);
        // The summed height of all page footer bands is kept free at the bottom of every page.
        m_pageFooterHeight = 0;
        for (const Band &b : tpl.bands)
            if (b.type == BandType::PageFooter)
                m_pageFooterHeight += b.height;
    }

    PreparedReport run()
    {
        m_report.title = m_tpl.title;
        // The first page starts before the primary set is known, so its report title falls back to
        // primarySetGuess.
        startPage();
        const Band *primary = nullptr;
        for (const Band &b : m_tpl.bands) {
            if (b.type == BandType::MasterData && !primary)
                primary = &b;
        }
        // The primary set is that of the first master data band (Data1 when the band names none);
        // summary and page footer aggregates run over it.
        m_primarySet = primary ? setFor(primary->dataSet.isEmpty() ? Data1 : primary->dataSet) : nullptr;
        // Master bands run one after another in template order on the same flow of pages.
        for (const Band &b : m_tpl.bands)
            if (b.type == BandType::MasterData)
                runMaster(b);
        for (const Band &b : m_tpl.bands) {
            if (b.type == BandType::Summary) {
                // Ends a partly filled row of columns so the summary starts below it.
                flushColumns();
                placeBand(b, allRowsScope(m_primarySet), BreakAllowed);
            }
        }
        // Closes the last page; every page opened by startPage is closed by finishPage, which
        // records where its footers start.
        finishPage();
        m_report.warnings = m_warnings;
        return m_report;
    }

    bool usesTotalPages() const { return m_usesTotalPages; }

    // Whether the page count reaches only page footers that read nothing else of the layout's state (the page
    // number and the clock aside): then only those footers need drawing again once the count is known.
    bool onlyFootersNeedPageCount() const { return !m_totalPagesOutsideFooter && !m_footerReadsState; }

    // The report of run() with its page footers drawn again for `totalPages` pages.
    PreparedReport redrawPageFooters(PreparedReport report, int totalPages)
    {
        // Each page's items are cut back to the count finishPage recorded before its footers, then
        // the footers are emitted again into that page, with Page reporting that page's number
        // through m_pageOverride.
        m_report = std::move(report);
        m_totalPages = totalPages;
        for (int i = 0; i < int(m_footers.size()) && i < m_report.pages.size(); ++i) {
            m_report.pages[i].items.resize(m_footers[size_t(i)].itemsBefore);
            m_pageOverride = i + 1;
            m_targetPage = i;
            emitPageFooters(m_footers[size_t(i)].rows);
        }
        m_pageOverride = 0;
        m_targetPage = -1;
        m_report.warnings = m_warnings;
        return std::move(m_report);
    }

    // EvalContext
    Value name(const QString &qualifier, const QString &name) override
    {
        // A qualified name reads the field of the named set at its current row; an unknown set or
        // field adds a warning and gives an empty value.
        if (!qualifier.isEmpty()) {
            // A page footer that reads data marks the footers as depending on layout state, which
            // rules out redrawing only the footers.
            m_footerReadsState = m_footerReadsState || m_inPageFooter;
            SetState *s = setFor(qualifier);
            if (!s) {
                warn(qualifier + u'.' + name);
                return {};
            }
            return fieldValue(*s, name, true).value_or(Value());
        }
        // A trailing '#' is dropped, so "Page#" and "Page" read the same.
        const QString n = name.endsWith(u'#') ? name.chopped(1) : name;
        if (n.compare(u"Page"_qs, Qt::CaseInsensitive) == 0)
            return Decimal(m_pageOverride > 0 ? m_pageOverride : m_report.pages.size());
        if (n.compare(u"TotalPages"_qs, Qt::CaseInsensitive) == 0) {
            m_usesTotalPages = true;
            m_totalPagesOutsideFooter = m_totalPagesOutsideFooter || !m_inPageFooter;
            // On a first pass m_totalPages is 0, so this is only the count of pages so far.
            return Decimal(m_totalPages > 0 ? m_totalPages : m_report.pages.size());
        }
        // Date, Now and Time are checked before the state flag is set, so a footer reading the
        // clock can still be redrawn alone.
        if (n.compare(u"Date"_qs, Qt::CaseInsensitive) == 0)
            return QDate::currentDate();
        if (n.compare(u"Now"_qs, Qt::CaseInsensitive) == 0)
            return QDateTime::currentDateTime();
        if (n.compare(u"Time"_qs, Qt::CaseInsensitive) == 0)
            return QTime::currentTime().toString(u"hh:mm:ss"_qs);
        m_footerReadsState = m_footerReadsState || m_inPageFooter;
        // Line is the 1-based position of the row within the master or detail run being placed.
        if (n.compare(u"Line"_qs, Qt::CaseInsensitive) == 0)
            return Decimal(m_line);
        // Variables are looked up before fields, so a variable hides a field of the same name.
        if (const auto it = m_variableText.constFind(n.toLower()); it != m_variableText.constEnd())
            return variable(n.toLower(), *it);
        // Innermost band first.
        for (auto it = m_bandSets.rbegin(); it != m_bandSets.rend(); ++it) // NOLINT(modernize-loop-convert)
            if (auto v = fieldValue(**it, n, false))
                return *v;
        for (const auto &s : m_sets)
            if (auto v = fieldValue(*s, n, false))
                return *v;
        // The warning keeps the name as written, '#' included.
        warn(name);
        return {};
    }

    // Sets the scope set's current row to each scope row in turn so the argument's names read that
    // row, pushes the set so unqualified names find it first, and restores the row afterwards.
    Value aggregate(Aggregate kind, const ExprNode *argument) override
    {
        m_footerReadsState = m_footerReadsState || m_inPageFooter;
        if (!m_scope.set)
            return kind == Aggregate::Count ? Value(Decimal()) : Value();
        SetState &s = *m_scope.set;
        const int saved = s.current;
        m_bandSets.push_back(&s);
        Decimal sum;
        int count = 0;
        Value best;
        bool masked = false;
        // One masked value makes the whole aggregate Masked, so a total cannot show what its rows
        // hide.
        for (const int r : std::as_const(m_scope.rows)) {
            s.current = r;
            if (!argument) {
                ++count;
                continue;
            }
            const Value v = evaluate(*argument, *this);
            if (isMasked(v)) {
                masked = true;
                break;
            }
            // Empty values are skipped and not counted; without an argument every scope row is
            // counted.
            if (isNullValue(v))
                continue;
            ++count;
            if (kind == Aggregate::Sum || kind == Aggregate::Avg) {
                // A value that is not a number adds zero but still counts: 4, "x" and 8 give a sum
                // of 12, a count of 3 and an average of 4.
                sum = sum + toNumber(v).value_or(Decimal());
            } else if (kind == Aggregate::Min || kind == Aggregate::Max) {
                const int c = compareValues(v, best);
                // The first non-empty value always becomes `best`; later ones replace it only when
                // compareValues puts them lower (Min) or higher (Max).
                if (isNullValue(best) || (kind == Aggregate::Min ? c < 0 : c > 0))
                    best = v;
            }
        }
        m_bandSets.pop_back();
        s.current = saved;
        if (masked)
            return Masked {};
        switch (kind) {
        case Aggregate::Sum:
            return sum;
        case Aggregate::Count:
            return Decimal(count);
        case Aggregate::Avg:
            // An average over no counted values is empty, not zero.
            return count ? Value(divide(sum, Decimal(count)).value_or(Decimal())) : Value();
        default:
            return best;
        }
    }

private:
    enum BreakMode { BreakAllowed, NoBreak };

    // Warnings are collected once per message text.
    void warn(const QString &what)
    {
        const QString w = msg::ExprUnknownName.arg(what);
        if (!m_warnings.contains(w))
            m_warnings << w;
    }

    // Data set names match case-insensitively; the first match wins.
    SetState *setFor(const QString &name)
    {
        for (const auto &s : m_sets)
            if (s->name.compare(name, Qt::CaseInsensitive) == 0)
                return s.get();
        return nullptr;
    }

    // No value (nullopt) when the set lacks the field, so unqualified lookups can try the next
    // set; an empty value when the current row is outside the set, e.g. any row of an empty set.
    std::optional<Value> fieldValue(const SetState &s, const QString &field, bool required)
    {
        const int f = s.set->fieldIndex(field);
        if (f < 0) {
            if (required)
                warn(s.name + u'.' + field);
            return std::nullopt;
        }
        const FieldRight right = s.set->fieldRight(f);
        if ((right == FieldRight::CostPrice && !m_costVisible) || (right == FieldRight::Price && !m_priceVisible))
            return Value(Masked {});
        if (s.current < 0 || s.current >= s.set->rowCount())
            return Value();
        return fromSql(s.set->value(s.current, f));
    }

    // Each variable is compiled once and cached by lowercased name, failures included, so a bad
    // expression is reported only once; past 16 nested variable evaluations the result is an empty
    // string, which ends a variable that names itself.
    Value variable(const QString &key, const QString &expression)
    {
        if (m_variableDepth > 16 || expression.trimmed().isEmpty())
            return QString();
        auto it = m_variableExpr.find(key);
        if (it == m_variableExpr.end()) {
            QString why;
            it = m_variableExpr.insert(key, compileExpression(expression, &why));
            if (!*it)
                m_warnings << msg::TplBadExpression.arg(key, why);
        }
        if (!*it)
            return QString();
        ++m_variableDepth;
        Value v = evaluate(**it, *this);
        --m_variableDepth;
        return v;
    }

    // The variable's text is a list like "Name, Total DESC": fields separated by commas, each
    // optionally followed by DESC; unknown fields are warned about and skipped, and rows equal on
    // all keys keep their order.
    void applyGroupSort(const QString &variableName, const QString &setName)
    {
        const QString expr = m_variableText.value(variableName.toLower());
        SetState *s = setFor(setName);
        if (expr.isEmpty() || !s)
            return;
        const QString spec = toText(variable(variableName.toLower(), expr)).trimmed();
        if (spec.isEmpty())
            return;
        QList<std::pair<int, bool>> keys; // field, descending
        for (const QString &part : spec.split(u',', Qt::SkipEmptyParts)) {
            // simplified() collapses runs of spaces, so "Total   DESC" still gives two words; any
            // second word other than DESC sorts ascending.
            const QStringList words = part.simplified().split(u' ');
            const int f = s->set->fieldIndex(words.value(0));
            if (f < 0) {
                warn(s->name + u'.' + words.value(0));
                continue;
            }
            keys.append({f, words.value(1).compare(u"DESC"_qs, Qt::CaseInsensitive) == 0});
        }
        const ReportDataSet *set = s->set;
        std::stable_sort(s->order.begin(), s->order.end(), [&](int a, int b) {
            for (const auto &[f, desc] : keys) {
                const int c = compareValues(fromSql(set->value(a, f)), fromSql(set->value(b, f)));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
    }

    static Scope allRowsScope(SetState *s) { return s ? Scope {s, s->order} : Scope {}; }

    // ---- pages -------------------------------------------------------------------------------

    double bottomLimit() const { return m_tpl.page.pageHeight() - m_tpl.page.marginBottom - m_pageFooterHeight; }

    // Resets the flow to the top margin and places, in this order, the report title (first page
    // only), page headers, column headers (first page or when marked to repeat) and the open group
    // headers marked to repeat, each with the scope it had when opened.
    void startPage()
    {
        PreparedPage page;
        page.size = QSizeF(m_tpl.page.pageWidth(), m_tpl.page.pageHeight());
        m_report.pages.append(page);
        m_y = m_tpl.page.marginTop;
        m_pageRows.clear();
        m_column = 0;
        m_columnRowHeight = 0;
        const bool first = m_report.pages.size() == 1;
        // These bands are placed with NoBreak, so placing them never starts another page from
        // inside startPage.
        if (first) {
            for (const Band &b : m_tpl.bands)
                if (b.type == BandType::ReportTitle)
                    placeBand(b, allRowsScope(primarySetGuess()), NoBreak);
        }
        for (const Band &b : m_tpl.bands)
            if (b.type == BandType::PageHeader)
                placeBand(b, Scope {}, NoBreak);
        for (const Band &b : m_tpl.bands)
            if (b.type == BandType::ColumnHeader && (first || b.repeatOnEveryPage))
                placeBand(b, Scope {}, NoBreak);
        for (const OpenGroup &g : m_openGroups)
            if (g.header->repeatOnEveryPage)
                placeBand(*g.header, g.scope, NoBreak);
        // A band that starts at m_pageTop counts as being at the top of the page, which stops a
        // band taller than a page from breaking forever.
        m_pageTop = m_y;
    }

    SetState *primarySetGuess()
    {
        if (m_primarySet)
            return m_primarySet;
        for (const Band &b : m_tpl.bands)
            if (b.type == BandType::MasterData)
                return setFor(b.dataSet.isEmpty() ? Data1 : b.dataSet);
        return nullptr;
    }

    // Records the item count before the footers and the master rows on this page, in the same
    // order as the pages, for redrawPageFooters.
    void finishPage()
    {
        flushColumns();
        m_footers.push_back({m_report.pages.last().items.size(), m_pageRows});
        emitPageFooters(m_pageRows);
    }

    // Page footer aggregates run over the primary set's rows placed on this page, so a page footer
    // total covers only that page; footers go through emitBand directly and never break a page.
    void emitPageFooters(const QVector<int> &pageRows)
    {
        m_inPageFooter = true;
        double y = bottomLimit();
        for (const Band &b : m_tpl.bands) {
            if (b.type != BandType::PageFooter)
                continue;
            Scope scope {m_primarySet, pageRows};
            emitBand(b, scope, y, 0);
            y += b.height;
        }
        m_inPageFooter = false;
    }

    void newPage()
    {
        finishPage();
        startPage();
    }

    // Closes a partly filled row of columns by moving down by the tallest band in that row.
    void flushColumns()
    {
        if (m_column > 0) {
            m_y += m_columnRowHeight;
            m_column = 0;
            m_columnRowHeight = 0;
        }
    }

    // ---- bands -------------------------------------------------------------------------------

    struct OpenGroup
    {
        const Band *header;
        Scope scope;
    };

    bool isColumnBand(const Band &b) const
    {
        return m_tpl.page.columns > 1 && (b.type == BandType::MasterData || b.type == BandType::DetailData);
    }

    // Places a band at the current position, breaking the page first when it does not fit.
    void placeBand(const Band &band, const Scope &scope, BreakMode mode, double reserveBelow = 0)
    {
        const bool columns = isColumnBand(band);
        if (!columns)
            flushColumns();
        // The scope is saved and restored because placing nests: a page break here places headers
        // and footers with scopes of their own.
        const Scope savedScope = m_scope;
        m_scope = scope;
        // A new page is forced only when something already lies below the page top, so a band
        // already at the top does not leave an empty page.
        if (band.startNewPage && mode == BreakAllowed && m_y > m_pageTop + 0.01) {
            newPage();
        }
        Measured measured = measureBand(band);
        // Breaks when the band plus the reserve passes the limit, except at the top of a page and
        // inside a row of columns: at y 250 with height 20, reserve 8 and limit 270, 278 exceeds
        // 270 and a new page starts.
        if (mode == BreakAllowed && m_y + measured.height + reserveBelow > bottomLimit() + 0.001
            && m_y > m_pageTop + 0.01 && !(columns && m_column > 0)) {
            newPage();
            // Measured again because the new page's number may change texts and so the band's
            // height.
            measured = measureBand(band); // the page number may have changed its texts
        }
        // Column 2 with columns 60 mm wide and a 5 mm gap starts 130 mm from the left margin.
        const double x = columns ? m_column * (m_tpl.page.columnWidth() + m_tpl.page.columnGap) : 0;
        const double placed = emitBand(band, m_scope, m_y, x, &measured);
        if (columns) {
            m_columnRowHeight = std::max(m_columnRowHeight, placed);
            if (++m_column >= m_tpl.page.columns)
                flushColumns();
        } else {
            m_y += placed;
        }
        m_scope = savedScope;
    }

    // A band's height once its stretching objects have grown, with the lines of those objects, so placing the band
    // does not evaluate and measure them again.
    struct Measured
    {
        double height = 0;
        std::vector<std::optional<QStringList>> lines; // per object
    };

    // Stretching text objects are wrapped and measured; an object at y 2 and 5 mm high with 3
    // lines of 4 mm needs 2 + max(5, 12.4) = 14.4 mm, which becomes the height when larger. Other
    // texts are wrapped later in emitBand.
    Measured measureBand(const Band &band)
    {
        Measured m;
        m.height = band.height;
        m.lines.resize(size_t(band.objects.size()));
        for (qsizetype i = 0; i < band.objects.size(); ++i) {
            const ReportObject &o = band.objects[i];
            if (o.type == ObjectType::Text && o.stretch) {
                const double lineHeight = m_measure.lineHeight(o.font);
                QStringList lines = m_measure.lines(textOf(o), o.font, o.width - 2 * Padding, o.wordWrap);
                m.height = std::max(m.height, o.y + std::max(o.height, lines.size() * lineHeight + 0.4));
                m.lines[size_t(i)] = std::move(lines);
            } else if (o.type == ObjectType::CrossTab) {
                m.height = std::max(m.height, o.y + crossTableHeight(o, crossData(o)));
            }
        }
        return m;
    }

    // `measured`: the band as measured at this place under `scope`; null measures it here.
    double emitBand(
        const Band &band, const Scope &scope, double top, double xOffset, const Measured *measured = nullptr)
    {
        const Scope savedScope = m_scope;
        m_scope = scope;
        Measured own;
        if (!measured) {
            own = measureBand(band);
            measured = &own;
        }
        const double height = measured->height;
        const double left = m_tpl.page.marginLeft + xOffset;
        // While footers are redrawn the items go to the recorded page; otherwise to the last page.
        PreparedPage &page = m_targetPage >= 0 ? m_report.pages[m_targetPage] : m_report.pages.last();
        for (qsizetype index = 0; index < band.objects.size(); ++index) {
            const ReportObject &o = band.objects[index];
            PreparedItem item;
            item.bandName = band.name;
            item.objectName = o.name;
            double h = o.height;
            // Only objects whose bottom touches the band's bottom grow with a stretched band.
            if (o.growToBottom && std::abs(o.y + o.height - band.height) < 0.01)
                h = height - o.y;
            item.rect = QRectF(left + o.x, top + o.y, o.width, h);
            switch (o.type) {
            case ObjectType::Text: {
                const double lineHeight = m_measure.lineHeight(o.font);
                item.kind = PreparedItem::Text;
                if (const auto &lines = measured->lines[size_t(index)])
                    item.lines = *lines;
                else
                    item.lines = m_measure.lines(textOf(o), o.font, o.width - 2 * Padding, o.wordWrap);
                if (o.stretch)
                    item.rect.setHeight(std::max(h, item.lines.size() * lineHeight + 0.4));
                // Lines beyond what the height holds are dropped, keeping at least one: 9 mm at a
                // 4 mm line height keeps 2 lines.
                const int fit = std::max(1, int((item.rect.height() + 0.01) / lineHeight));
                if (item.lines.size() > fit)
                    item.lines = item.lines.mid(0, fit);
                item.font = o.font;
                item.align = o.align;
                item.valign = o.valign;
                item.color = o.color;
                item.lineHeight = lineHeight;
                setFrame(item, o);
                break;
            }
            case ObjectType::Line:
                item.kind = PreparedItem::Line;
                item.lineWidth = o.lineWidth;
                item.color = o.color;
                break;
            case ObjectType::Rect:
                item.kind = PreparedItem::Rect;
                setFrame(item, o);
                break;
            case ObjectType::Picture:
                item.kind = PreparedItem::Image;
                item.image = picture(o);
                item.keepAspect = o.keepAspect;
                break;
            case ObjectType::Barcode:
                // Barcodes and cross tables append their own items, so `continue` skips appending
                // `item`.
                emitBarcode(page, item, o);
                continue;
            case ObjectType::CrossTab:
                appendCrossTable(page.items, item, o, crossData(o), m_measure.lineHeight(o.font));
                continue;
            }
            page.items.append(item);
        }
        m_scope = savedScope;
        return height;
    }

    // Each picture is decoded once per object and cached by the object's address.
    QImage picture(const ReportObject &o)
    {
        auto it = m_pictures.find(&o);
        if (it == m_pictures.end())
            it = m_pictures.insert(&o, QImage::fromData(o.picture));
        return *it;
    }

    // A text that fails to compile is kept whole as a literal and warned about once, since the
    // result is cached.
    const QList<TextPart> &compiled(const ReportObject &o)
    {
        auto it = m_texts.find(&o);
        if (it == m_texts.end()) {
            QString why;
            auto parts = compileText(o.text, &why);
            if (!parts) {
                m_warnings << msg::TplBadExpression.arg(o.name, why);
                parts = QList<TextPart> {{o.text, nullptr}};
            }
            it = m_texts.insert(&o, *parts);
        }
        return *it;
    }

    // hideZero applies only when the text is a single expression: a zero decimal then gives an
    // empty text instead of its formatted value.
    QString textOf(const ReportObject &o)
    {
        const QList<TextPart> &parts = compiled(o);
        QString out;
        for (const TextPart &p : parts) {
            if (!p.expression) {
                out += p.literal;
                continue;
            }
            const Value v = evaluate(*p.expression, *this);
            if (o.hideZero && parts.size() == 1) {
                const auto *d = std::get_if<Decimal>(&v);
                if (d && d->isZero())
                    return {};
            }
            out += formatValue(v, o.format);
        }
        return out;
    }

    // Compiled once per expression text and cached, failures included; a failed expression gives
    // an empty value.
    Value evalExpression(const QString &text)
    {
        auto it = m_expressions.find(text);
        if (it == m_expressions.end()) {
            QString why;
            it = m_expressions.insert(text, compileExpression(text, &why));
            if (!*it)
                m_warnings << msg::TplBadExpression.arg(text, why);
        }
        return *it ? evaluate(**it, *this) : Value();
    }

    void emitBarcode(PreparedPage &page, const PreparedItem &item, const ReportObject &o)
    {
        QString warning;
        page.items.append(barcodeItems(item, o, evalExpression(o.expression), m_measure.lineHeight(o.font), &warning));
        if (!warning.isEmpty() && !m_warnings.contains(warning))
            m_warnings << warning;
    }

    // Row, column and value fields are required, and the first missing one is warned about; with a
    // link field and a master field, only rows matching the master field's current value go in; a
    // hidden value field masks the table.
    CrossTable crossData(const ReportObject &o)
    {
        SetState *s = setFor(o.dataSet);
        if (!s)
            return {};
        const int rf = s->set->fieldIndex(o.rowField), cf = s->set->fieldIndex(o.columnField),
                  vf = s->set->fieldIndex(o.valueField), lf = s->set->fieldIndex(o.linkField);
        if (rf < 0 || cf < 0 || vf < 0) {
            warn(o.dataSet + u'.' + (rf < 0 ? o.rowField : cf < 0 ? o.columnField : o.valueField));
            return {};
        }
        const bool linked = lf >= 0 && !o.masterField.isEmpty();
        const QString link = linked ? toText(name(QString(), o.masterField)) : QString();
        const FieldRight right = s->set->fieldRight(vf);
        const bool masked
            = (right == FieldRight::CostPrice && !m_costVisible) || (right == FieldRight::Price && !m_priceVisible);
        return buildCrossTable(*s->set, s->order, rf, cf, vf, linked ? lf : -1, link, masked);
    }

    // ---- data bands and groups -----------------------------------------------------------

    QList<const Band *> bandsFor(BandType type, const Band &owner, BandType ownerType)
    {
        // A band names its owner; without a name it belongs to the nearest owner before it
        // (group headers: the next data band after them).
        QList<const Band *> out;
        const Band *lastOwner = nullptr;
        QList<const Band *> pendingHeaders;
        const auto ownsFooters = [&](const Band &b) {
            return b.type == ownerType
                || (type == BandType::DataFooter && (b.type == BandType::MasterData || b.type == BandType::DetailData));
        };
        for (const Band &b : m_tpl.bands) {
            if (ownsFooters(b)) {
                if (type == BandType::GroupHeader && &b == &owner)
                    out << pendingHeaders;
                pendingHeaders.clear();
                lastOwner = &b;
            }
            if (b.type != type)
                continue;
            // A band naming its owner belongs to that owner wherever it stands in the template.
            if (!b.masterBand.isEmpty()) {
                if (b.masterBand.compare(owner.name, Qt::CaseInsensitive) == 0)
                    out << &b;
            } else if (type == BandType::GroupHeader) {
                pendingHeaders << &b;
            } else if (lastOwner == &owner) {
                out << &b;
            }
        }
        return out;
    }

    QList<const Band *> footersFor(const QList<const Band *> &headers)
    {
        // Innermost group first; a footer without a group name pairs with the innermost unpaired header.
        QList<const Band *> out(headers.size(), nullptr);
        QList<const Band *> unnamed;
        for (const Band &b : m_tpl.bands) {
            if (b.type != BandType::GroupFooter)
                continue;
            if (b.group.isEmpty()) {
                unnamed << &b;
                continue;
            }
            for (qsizetype i = 0; i < headers.size(); ++i)
                if (headers[i]->name.compare(b.group, Qt::CaseInsensitive) == 0)
                    out[i] = &b;
        }
        for (qsizetype i = headers.size() - 1; i >= 0 && !unnamed.isEmpty(); --i)
            if (!out[i] && headers[i]->masterBand.isEmpty())
                out[i] = unnamed.takeFirst();
        return out;
    }

    // Groups are found by evaluating each header's condition on every row beforehand; walking the
    // rows then closes the groups whose key changed, opens new ones, and places the row with its
    // details.
    void runMaster(const Band &master)
    {
        SetState *s = setFor(master.dataSet.isEmpty() ? Data1 : master.dataSet);
        if (!s) {
            warn(master.dataSet.isEmpty() ? Data1 : master.dataSet);
            return;
        }
        const QList<const Band *> headers = bandsFor(BandType::GroupHeader, master, BandType::MasterData);
        const QList<const Band *> footers = footersFor(headers);
        const QList<const Band *> details = bandsFor(BandType::DetailData, master, BandType::MasterData);
        const QList<const Band *> dataFooters = bandsFor(BandType::DataFooter, master, BandType::MasterData);
        const QVector<int> rows = s->order;
        const int n = int(rows.size());
        const int levels = int(headers.size());

        // Group keys per level and row.
        QVector<QStringList> keys(levels);
        // The set is pushed before the keys are computed so the conditions' unqualified names read
        // this set first.
        m_bandSets.push_back(s);
        for (int g = 0; g < levels; ++g) {
            for (int i = 0; i < n; ++i) {
                s->current = rows[i];
                keys[g] << toText(evalExpression(headers[g]->condition));
            }
        }
        // The outermost level whose key differs from the previous row; `levels` when no key
        // changed.
        const auto changedLevel = [&](int i) {
            for (int g = 0; g < levels; ++g)
                if (keys[g][i] != keys[g][i - 1])
                    return g;
            return levels;
        };
        // One past the group's last row, where a row stays in the group while all keys up to level
        // g match: keys A, A, B at level 0 give groupEnd(0, 0) = 2.
        const auto groupEnd = [&](int g, int start) {
            int e = start + 1;
            while (e < n) {
                bool same = true;
                for (int k = 0; k <= g && same; ++k)
                    same = keys[k][e] == keys[k][start];
                if (!same)
                    break;
                ++e;
            }
            return e;
        };
        const auto rowsOf = [&](int from, int to) { return QVector<int>(rows.begin() + from, rows.begin() + to); };
        QVector<int> starts(levels, 0);
        // Closes groups from the innermost level down to `downTo`, placing each footer with the
        // group's last row current and the group's rows as its scope.
        const auto closeGroups = [&](int downTo, int lastIndex) {
            for (int g = levels - 1; g >= downTo; --g) {
                m_openGroups.removeLast();
                if (!footers[g])
                    continue;
                s->current = rows[lastIndex];
                placeBand(*footers[g], Scope {s, rowsOf(starts[g], lastIndex + 1)}, BreakAllowed);
            }
        };
        for (int i = 0; i < n; ++i) {
            // The first row opens every level.
            const int from = i == 0 ? 0 : changedLevel(i);
            if (i > 0 && from < levels)
                closeGroups(from, i - 1);
            s->current = rows[i];
            for (int g = from; g < levels; ++g) {
                starts[g] = i;
                const Scope scope {s, rowsOf(i, groupEnd(g, i))};
                // Keep a header with the first row under it.
                placeBand(*headers[g], scope, BreakAllowed, master.height);
                // Open groups are what startPage repeats on following pages.
                m_openGroups.append({headers[g], scope});
            }
            s->current = rows[i];
            m_line = i + 1;
            placeBand(master, Scope {s, {rows[i]}}, BreakAllowed);
            // Recorded after placing, so a row that broke the page is counted on the new page,
            // whose list startPage cleared.
            m_pageRows << rows[i];
            for (const Band *d : details)
                runDetail(*d, *s);
            // Sets this row again in case a detail ran over this same set.
            s->current = rows[i];
        }
        if (n > 0)
            closeGroups(0, n - 1);
        // Data footers get all rows of the master in sorted order.
        for (const Band *f : dataFooters)
            placeBand(*f, Scope {s, rows}, BreakAllowed);
        m_bandSets.pop_back();
    }

    // Linked details take the rows whose link field, as text, equals the master field's text at
    // the master's current row; otherwise all rows. Line numbering restarts at 1 for the detail
    // and is restored afterwards.
    void runDetail(const Band &detail, SetState &master)
    {
        SetState *s = setFor(detail.dataSet);
        if (!s) {
            warn(detail.dataSet);
            return;
        }
        QVector<int> rows;
        const int lf = s->set->fieldIndex(detail.linkField);
        if (lf >= 0 && !detail.masterField.isEmpty()) {
            const QString key = toText(fieldValue(master, detail.masterField, true).value_or(Value()));
            for (const int r : std::as_const(s->order))
                if (toText(fromSql(s->set->value(r, lf))) == key)
                    rows << r;
        } else {
            rows = s->order;
        }
        m_bandSets.push_back(s);
        const int savedLine = m_line;
        for (int i = 0; i < rows.size(); ++i) {
            s->current = rows[i];
            m_line = i + 1;
            placeBand(detail, Scope {s, {rows[i]}}, BreakAllowed);
        }
        m_line = savedLine;
        for (const Band *f : bandsFor(BandType::DataFooter, detail, BandType::DetailData))
            placeBand(*f, Scope {s, rows}, BreakAllowed);
        m_bandSets.pop_back();
    }

    const ReportTemplate &m_tpl;
    const ReportData &m_data;
    int m_totalPages = 0;
    bool m_usesTotalPages = false;
    // Where a page's footers start among its items, and the rows the page shows.
    struct FooterPlace
    {
        qsizetype itemsBefore;
        QVector<int> rows;
    };
    // One entry per finished page, in page order.
    std::vector<FooterPlace> m_footers;
    // Set while evaluating; they decide whether a footer-only redraw is enough.
    bool m_inPageFooter = false, m_footerReadsState = false, m_totalPagesOutsideFooter = false;
    int m_pageOverride = 0; // the page number while footers are drawn again
    int m_targetPage = -1; // the page bands go to; -1: the last
    bool m_costVisible = true, m_priceVisible = true;
    std::vector<std::unique_ptr<SetState>> m_sets;
    SetState *m_primarySet = nullptr;
    QHash<QString, QString> m_variableText;
    QHash<QString, ExprPtr> m_variableExpr;
    QHash<QString, ExprPtr> m_expressions;
    QHash<const ReportObject *, QList<TextPart>> m_texts;
    QHash<const ReportObject *, QImage> m_pictures;
    int m_variableDepth = 0;
    TextMeasure &m_measure;
    PreparedReport m_report;
    QStringList m_warnings;
    // Sets of the bands being evaluated, innermost last, searched from the end for unqualified
    // names.
    std::vector<SetState *> m_bandSets;
    Scope m_scope;
    QList<OpenGroup> m_openGroups;
    // Master rows placed on the current page, the scope of its page footers.
    QVector<int> m_pageRows;
    double m_y = 0, m_pageTop = 0, m_pageFooterHeight = 0;
    int m_column = 0;
    double m_columnRowHeight = 0;
    int m_line = 0;
};

} // namespace

// The first pass runs without a page count. If TotalPages was never read it is final; if only page
// footers read it and read nothing else of the layout state, just those footers are redrawn;
// otherwise a second full pass runs with the first pass's page count.
PreparedReport layoutReport(
    const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables, TextMeasure &measure)
{
    Engine first(tpl, data, variables, measure, 0);
    PreparedReport report = first.run();
    if (!first.usesTotalPages())
        return report;
    if (first.onlyFootersNeedPageCount()) {
        const int pages = int(report.pages.size());
        return first.redrawPageFooters(std::move(report), pages);
    }
    // The page count is known only now; a second pass prints it.
    Engine second(tpl, data, variables, measure, int(report.pages.size()));
    return second.run();
}

// Measures text with FontMeasure.
PreparedReport layoutReport(const ReportTemplate &tpl, const ReportData &data, const ReportVariables &variables)
{
    FontMeasure fonts;
    return layoutReport(tpl, data, variables, fonts);
}

} // namespace tamsa::reports
