// Fuzz target: what operators bring in from files. An input that starts with '{' is a report template:
// read, written back and read again (a template the designer saves must load unchanged), then laid out
// over a small fixed data set with text measured as fixed-width characters: shaping is Qt's work and would
// cost most of each run. Nothing is painted. Any other input is the expression language: each of its first
// lines is compiled as a text with [expression] parts and as one expression, and evaluated against the same
// data without a layout.
#include "expression.h"
#include "layout.h"
#include "reportdata.h"
#include "reporttemplate.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace tamsa;
using namespace tamsa::reports;

namespace {

struct Fixture
{
    MemoryReportData data;
    ReportVariables variables;
};

Decimal dec(const char16_t *text)
{
    return *Decimal::parse(QString::fromUtf16(text));
}

// A bill over two goods with a detail line each, the account's particulars, and a cost field the operator
// may not see: enough for groups, links, aggregates and masking. Every row costs text layout in every
// band of every input, so there are as few as that needs.
Fixture makeFixture()
{
    Fixture f;
    MemoryDataSet &lines = f.data.add(
        Data1, {u"BillNo"_qs, u"GoodsCode"_qs, u"GoodsName"_qs, u"Quantity"_qs, u"Amount"_qs, u"CPrice"_qs, u"Day"_qs});
    lines.addRow({u"XS0001"_qs, u"G1"_qs, u"货品1"_qs, qint64(0), dec(u"10.25"), dec(u"1.5"), QDate(2026, 3, 1)});
    lines.addRow({u"XS0001"_qs, u"G2"_qs, u"货品2"_qs, qint64(-3), dec(u"-0.5"), dec(u"2"), QDate(2026, 3, 2)});
    MemoryDataSet &details = f.data.add(Data2, {u"GoodsCode"_qs, u"Color"_qs, u"Size"_qs, u"Qty"_qs});
    details.addRow({u"G1"_qs, u"红"_qs, u"L"_qs, qint64(2)});
    details.addRow({u"G2"_qs, u"黑"_qs, u"M"_qs, qint64(1)});
    MemoryDataSet &master = f.data.add(MasterSet, {u"BillNo"_qs, u"Amount"_qs, u"Name"_qs, u"Day"_qs, u"Memo"_qs});
    master.addRow(
        {u"XS0001"_qs, dec(u"123.45"), u"O'Brien"_qs, QDateTime(QDate(2026, 3, 5), QTime(9, 30)), SqlValue()});
    f.data.add(AccountInfoSet, {u"CompanyName"_qs}).addRow({u"服装店"_qs});
    f.data.setRight(u"CPrice"_qs, false);
    f.variables.setText(u"查询条件"_qs, u"[ 时间段: 2026-03-01至2026-03-31 ]"_qs);
    return f;
}

const Fixture &fixture()
{
    static const Fixture f = makeFixture();
    return f;
}

// Unqualified names are fields of Data1's current row, qualified ones the first row of their set; aggregates run
// over Data1. Cost fields are masked, as for an operator without the right.
class Rows final : public EvalContext
{
public:
    explicit Rows(const ReportData &data)
        : m_data(data)
        , m_lines(*data.dataSet(Data1))
    { }

    Value name(const QString &qualifier, const QString &name) override
    {
        const ReportDataSet *set = qualifier.isEmpty() ? &m_lines : m_data.dataSet(qualifier);
        const int field = set ? set->fieldIndex(name) : -1;
        if (field < 0 || set->rowCount() == 0)
            return {};
        if (set->fieldRight(field) == FieldRight::CostPrice && !m_data.hasModuleRight(u"CPrice"_qs))
            return Masked {};
        return fromSql(set->value(set == &m_lines ? m_row : 0, field));
    }

    Value aggregate(Aggregate kind, const ExprNode *argument) override
    {
        const int saved = m_row;
        Decimal sum;
        int count = 0;
        Value best;
        for (m_row = 0; m_row < m_lines.rowCount(); ++m_row) {
            Value v = argument ? evaluate(*argument, *this) : Value(true);
            if (isMasked(v)) {
                m_row = saved;
                return v;
            }
            if (isNullValue(v))
                continue;
            ++count;
            sum = sum + toNumber(v).value_or(Decimal());
            if (isNullValue(best) || compareValues(v, best) == (kind == Aggregate::Min ? -1 : 1))
                best = v;
        }
        m_row = saved;
        switch (kind) {
        case Aggregate::Count:
            return Decimal(count);
        case Aggregate::Sum:
            return sum;
        case Aggregate::Avg:
            return count ? Value(divide(sum, Decimal(count)).value_or(Decimal())) : Value();
        default:
            return best;
        }
    }

private:
    const ReportData &m_data;
    const ReportDataSet &m_lines;
    int m_row = 0;
};

// Every character half a font size wide, lines 1.2 sizes apart; wraps anywhere. Sizes as tiny as a template
// may hold still give a line some height, as real fonts do.
class FixedWidthMeasure final : public TextMeasure
{
public:
    double lineHeight(const FontSpec &font) override { return std::max(0.1, font.size * PointMm * 1.2); }

    QStringList lines(const QString &text, const FontSpec &font, double widthMm, bool wrap) override
    {
        const double advance = std::max(0.05, font.size * PointMm / 2);
        const qsizetype perLine = std::max<qsizetype>(1, qsizetype(std::max(0.0, widthMm) / advance));
        QStringList out;
        for (const QString &para : text.split(u'\n')) {
            if (!wrap || para.size() <= perLine) {
                out << para;
                continue;
            }
            for (qsizetype at = 0; at < para.size(); at += perLine)
                out << para.mid(at, perLine);
        }
        return out;
    }

private:
    static constexpr double PointMm = 25.4 / 72;
};

void evaluateLine(const QString &line, const Fixture &f)
{
    Rows rows(f.data);
    QString error;
    if (const auto parts = compileText(line, &error)) {
        for (const TextPart &part : *parts)
            if (part.expression)
                toText(evaluate(*part.expression, rows));
    }
    if (const ExprPtr e = compileExpression(line, &error)) {
        const Value v = evaluate(*e, rows);
        formatNumber(line, toNumber(v).value_or(Decimal()));
        formatDateTime(line, QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15)));
        mentionsName(e, u"TotalPages"_qs);
    }
}

constexpr qsizetype MaxLines = 4;
// The parser is linear and a line's parts are independent, so a longer line only repeats what a shorter one
// reaches; the length limit itself has its own test. Long lines were most of the characters in the corpus.
constexpr qsizetype MaxLineLength = 512;

// Font fallback warnings and the like would be printed for many inputs; they say nothing about faults.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

// Qt allocates a great deal while parsing and laying out text. A small quarantine keeps the memory a run touches
// warm: with the default 256 MB, or even 16 MB, most allocations land on memory freed long ago and the cache
// misses were a fifth of each run. Allocation stacks are not recorded (a third of each run at full depth); a
// finding is replayed with ASAN_OPTIONS=malloc_context_size=30 for the whole stack. Use-after-free within one
// input is still caught.
extern "C" const char *__asan_default_options() // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
{
    return "quarantine_size_mb=1:thread_local_quarantine_size_kb=64:malloc_context_size=0";
}

// fontconfig keeps what it read until the process ends, and the application object lives as long.
extern "C" const char *__lsan_default_suppressions() // NOLINT(bugprone-reserved-identifier): the sanitizer's hook
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    // Fonts need a GUI application; one for the whole run.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "reports_fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Fixture &f = fixture();
    if (bytes.startsWith('{')) {
        TemplateError error;
        const auto tpl = parseTemplate(bytes, &error);
        if (!tpl)
            return 0;
        const QByteArray saved = serializeTemplate(*tpl);
        const auto again = parseTemplate(saved, &error);
        if (!again || serializeTemplate(*again) != saved)
            std::abort();
        FixedWidthMeasure measure;
        layoutReport(*tpl, f.data, f.variables, measure);
    } else {
        // Lines are independent, so a long input would only repeat work on every mutation of one of them.
        const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
        for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), MaxLines); ++i)
            evaluateLine(lines.at(i).left(MaxLineLength), f);
    }
    return 0;
}
