#include "moduletemplate.h"

#include "dictionary.h"
#include "messages.h"
#include "reportdecl.h"
#include "standardtemplate.h"

#include <algorithm>

namespace tamsa::reports {

namespace {

bool isNumberFormat(const QString &format)
{
    return !format.isEmpty() && format.front() == u'0';
}

} // namespace

ReportTemplate StandardTemplateFromColumns(
    const QString &title, const QList<ColumnSpec> &columns, const QStringList &sumFields)
{
    StandardTemplateSpec spec;
    spec.title = title;
    spec.totalLabelField = sumFields.value(0);
    const QStringList summed = sumFields.mid(1);
    for (const ColumnSpec &c : columns) {
        if (!c.visible)
            continue;
        GridColumn g;
        g.field = c.field;
        g.title = c.title;
        g.width = pixelsToMm(c.width > 0 ? c.width : 80);
        g.format = c.format;
        g.sum = summed.contains(c.field, Qt::CaseInsensitive);
        g.align = g.sum || isNumberFormat(c.format) ? HAlign::Right : HAlign::Left;
        spec.columns << g;
    }
    // A label column that is not shown gives the label to the first column.
    if (std::none_of(spec.columns.begin(), spec.columns.end(),
            [&](const GridColumn &g) { return g.field.compare(spec.totalLabelField, Qt::CaseInsensitive) == 0; }))
        spec.totalLabelField.clear();
    return makeStandardTemplate(spec);
}

std::optional<ReportTemplate> ModuleStandardTemplate(Connection &connection, const QString &moduleCode)
{
    const ReportDeclaration *declaration = findReportDeclaration(moduleCode);
    const QString key = declaration ? declaration->vTableId : moduleCode;
    const auto entry = LoadDictionary(connection, key);
    if (!entry)
        return std::nullopt;
    QString title = GetModuleName(connection, moduleCode);
    if (declaration) {
        if (title.isEmpty())
            title = declaration->caption;
        return StandardTemplateFromColumns(title, ColumnSpec::fromDictionary(*entry), declaration->sumFields);
    }
    if (title.isEmpty())
        title = entry->name;
    if (entry->type == u"单据") {
        const auto lines = LoadDictionary(connection, key + u"Detail"_qs);
        if (!lines)
            return std::nullopt;
        return StandardTemplateFromColumns(
            title, ColumnSpec::fromDictionary(*lines), {u"Code"_qs, u"Quantity"_qs, u"Amount"_qs});
    }
    return StandardTemplateFromColumns(title, ColumnSpec::fromDictionary(*entry));
}

bool EnsureStandardTemplate(Connection &connection, const QString &moduleCode, const ReportTemplate &tpl)
{
    // One statement, so two windows opening together store one template.
    const Result r = connection.exec(u"insert into M_Report (ModuleId, RptName, RptData) select $1, $2, $3 "
                                     "where not exists (select 1 from M_Report where ModuleId = $1) "
                                     "on conflict do nothing returning RptId"_qs,
        {moduleCode, msg::RptStandardName, serializeTemplate(tpl)});
    return r.rowCount() > 0;
}

} // namespace tamsa::reports
