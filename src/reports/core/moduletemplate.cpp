/*
 * Builds the generated standard template for a module, and stores or reads templates in M_Report.
 * StandardSpecFromColumns turns the visible dictionary columns into grid columns with widths, sums
 * and alignment. ModuleStandardTemplate takes the columns, title and sums from one of three
 * sources: a report declaration, a plain dictionary entry, or a document's lines. For a document
 * it also asks the server which line columns are numeric. EnsureStandardTemplate inserts that
 * template only when the module has none, and StoredTemplate finds a stored template by exact name
 * and parses it.
 */
#include "moduletemplate.h"

#include "dictionary.h"
#include "messages.h"
#include "reportdecl.h"
#include "reportstore.h"

#include <algorithm>

namespace tamsa::reports {

namespace {

bool isNumberFormat(const QString &format)
{
    // A format counts as numeric only when its first character is '0', so an empty format aligns
    // left unless another rule applies.
    return !format.isEmpty() && format.front() == u'0';
}

// The columns of the statement's result whose type the server counts as a number.
QStringList numberColumns(Connection &connection, const QString &sql)
{
    // Appending limit 0 runs the statement only for its column names and type oids, and returns no
    // rows.
    const Result probe = connection.exec(sql + u" limit 0"_qs);
    QStringList types;
    for (int c = 0; c < probe.columnCount(); ++c)
        types << QString::number(probe.columnType(c));
    // The oids go in as one array literal such as {23,1700}, and pg_type keeps those whose
    // category is numeric. Each probe column whose oid is among them is then kept, in the
    // statement's column order.
    const Result numeric
        = connection.exec(u"select oid::bigint from pg_type where oid = any($1::oid[]) and typcategory = 'N'"_qs,
            {u"{"_qs + types.join(u',') + u'}'});
    QStringList columns;
    for (int c = 0; c < probe.columnCount(); ++c)
        for (int r = 0; r < numeric.rowCount(); ++r)
            if (toInt(numeric.value(r, 0)) == qint64(probe.columnType(c)))
                columns << probe.columnName(c);
    return columns;
}

} // namespace

StandardTemplateSpec StandardSpecFromColumns(const QString &title, const QList<ColumnSpec> &columns,
    const QStringList &sumFields, const QStringList &numberFields)
{
    StandardTemplateSpec spec;
    spec.title = title;
    // value(0) gives an empty label when sumFields is empty, so no column gets the total label.
    // For example, {BillNo, Amount} puts the label on BillNo and sums only Amount.
    spec.totalLabelField = sumFields.value(0);
    const QStringList summed = sumFields.mid(1);
    for (const ColumnSpec &c : columns) {
        if (!c.visible)
            continue;
        GridColumn g;
        g.field = c.field;
        g.title = c.title;
        // A width of zero or less falls back to 80 pixels before the conversion.
        g.width = pixelsToMm(c.width > 0 ? c.width : 80);
        g.format = c.format;
        g.sum = summed.contains(c.field, Qt::CaseInsensitive);
        g.align = g.sum || isNumberFormat(c.format) || numberFields.contains(c.field, Qt::CaseInsensitive)
            ? HAlign::Right
            : HAlign::Left;
        spec.columns << g;
    }
    // A label column that is not shown gives the label to the first column.
    if (std::none_of(spec.columns.begin(), spec.columns.end(),
            [&](const GridColumn &g) { return g.field.compare(spec.totalLabelField, Qt::CaseInsensitive) == 0; }))
        spec.totalLabelField.clear();
    return spec;
}

ReportTemplate StandardTemplateFromColumns(
    const QString &title, const QList<ColumnSpec> &columns, const QStringList &sumFields)
{
    return makeStandardTemplate(StandardSpecFromColumns(title, columns, sumFields));
}

std::optional<ReportTemplate> ModuleStandardTemplate(
    Connection &connection, const QString &moduleCode, const DocumentLayout *document)
{
    const ReportDeclaration *declaration = findReportDeclaration(moduleCode);
    // A declared module reads the dictionary under its vTableId, so a bill list shares its bill's
    // entry; every other module uses its own code.
    const QString key = declaration ? declaration->vTableId : moduleCode;
    const auto entry = LoadDictionary(connection, key);
    if (!entry)
        return std::nullopt;
    // The module's stored name wins; the declaration's caption, or else the dictionary entry's
    // name, fills in only when that name is empty.
    QString title = GetModuleName(connection, moduleCode);
    if (declaration) {
        if (title.isEmpty())
            title = declaration->caption;
        return StandardTemplateFromColumns(title, ColumnSpec::fromDictionary(*entry), declaration->sumFields);
    }
    if (title.isEmpty())
        title = entry->name;
    if (!document)
        return StandardTemplateFromColumns(title, ColumnSpec::fromDictionary(*entry));

    // With an empty linesKey the document prints no grid columns, only what DocumentParts puts
    // around them.
    QList<ColumnSpec> columns;
    QStringList numbers;
    if (!document->linesKey.isEmpty()) {
        const auto lines = LoadDictionary(connection, document->linesKey);
        if (!lines)
            return std::nullopt;
        columns = ColumnSpec::fromDictionary(*lines);
        numbers = numberColumns(connection, lines->sql);
    }
    StandardTemplateSpec spec
        = StandardSpecFromColumns(title, columns, {u"Code"_qs, u"Quantity"_qs, u"Amount"_qs}, numbers);
    spec.document = document->parts;
    DocumentParts &parts = *spec.document;
    const bool shown = std::any_of(spec.columns.begin(), spec.columns.end(),
        [&](const GridColumn &g) { return g.field.compare(parts.amountField, Qt::CaseInsensitive) == 0; });
    // The amount in capitals is dropped only when it is neither in the head nor among the visible
    // line columns.
    if (!parts.amountInHead && !shown)
        parts.amountField.clear();
    return makeStandardTemplate(spec);
}

bool EnsureStandardTemplate(Connection &connection, const QString &moduleCode, const ReportTemplate &tpl)
{
    // One statement, so two windows opening together store one template.
    const Result r = connection.exec(u"insert into M_Report (ModuleId, RptName, RptData) select $1, $2, $3 "
                                     "where not exists (select 1 from M_Report where ModuleId = $1) "
                                     "on conflict do nothing returning RptId"_qs,
        {moduleCode, msg::RptStandardName, serializeTemplate(tpl)});
    // A row comes back only when the insert happened, so false means the module already had a
    // template of any name, or another session stored one first.
    return r.rowCount() > 0;
}

std::optional<ReportTemplate> StoredTemplate(
    Connection &connection, const QString &moduleCode, const QString &name, QString *why)
{
    ReportStore store(connection);
    // The first entry whose name matches exactly, case included, decides the result; later entries
    // with that name are never looked at.
    for (const ReportEntry &e : store.list(moduleCode)) {
        if (e.rptName != name)
            continue;
        const auto stored = store.load(e.rptId);
        if (!stored)
            return std::nullopt; // deleted meanwhile
        TemplateError error;
        auto tpl = parseTemplate(stored->rptData, &error);
        // Only a parse failure writes to `why`; a missing name or a row deleted meanwhile leaves
        // it untouched.
        if (!tpl)
            *why = error.message;
        return tpl;
    }
    return std::nullopt;
}

} // namespace tamsa::reports
