// The generated "标准样式" every printable module has before anyone designs: one generator for master lists,
// bill lists, reports, bills and bar-code labels. A grid's visible columns become the template's columns (titles,
// widths, formats), its footer sums the summary's, and the title, the condition and the operator head the page.
#pragma once

#include "columnspec.h"
#include "connection.h"
#include "reporttemplate.h"

#include <optional>

namespace tamsa::reports {

// `sumFields` as a footer says it: the first names the column showing "合计", the others are summed.
ReportTemplate StandardTemplateFromColumns(
    const QString &title, const QList<ColumnSpec> &columns, const QStringList &sumFields = {});

// The module's standard template from its dictionary entry: a declared list or report with its sums, a bill
// ("单据" entry) by its lines with their quantity and amount sums, any other entry as a plain list. nullopt, after
// the dictionary's message, when the module has no entry.
std::optional<ReportTemplate> ModuleStandardTemplate(Connection &connection, const QString &moduleCode);

// Stores `tpl` as the module's "标准样式" when the module has no template at all; true when it stored one.
bool EnsureStandardTemplate(Connection &connection, const QString &moduleCode, const ReportTemplate &tpl);

} // namespace tamsa::reports
