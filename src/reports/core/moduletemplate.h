// The generated "标准样式" every printable module has before anyone designs: one generator for master lists,
// bill lists, reports, bills and bar-code labels. A grid's visible columns become the template's columns (titles,
// widths, formats), its footer sums the summary's, and the title, the condition and the operator head the page; a
// document's head fields head its lines and its amount in capitals and signatures end them.
#pragma once

#include "columnspec.h"
#include "connection.h"
#include "reporttemplate.h"
#include "standardtemplate.h"

#include <optional>

namespace tamsa::reports {

// `sumFields` as a footer says it: the first names the column showing "合计", the others are summed. Summed columns,
// those with a number format and `numberFields` print right-aligned.
StandardTemplateSpec StandardSpecFromColumns(const QString &title, const QList<ColumnSpec> &columns,
    const QStringList &sumFields = {}, const QStringList &numberFields = {});
ReportTemplate StandardTemplateFromColumns(
    const QString &title, const QList<ColumnSpec> &columns, const QStringList &sumFields = {});

// A document: what prints around its lines, and the dictionary key of its lines (empty: it has none).
struct DocumentLayout
{
    DocumentParts parts;
    QString linesKey;
};

// The module's standard template from its dictionary entry: a declared list or report with its sums, any other
// entry as a plain list; with `document`, the document's head, its lines with their quantity and amount sums
// (numbers right-aligned) and its foot, the amount in capitals only when the lines show it. nullopt, after the
// dictionary's message, when an entry is missing.
std::optional<ReportTemplate> ModuleStandardTemplate(
    Connection &connection, const QString &moduleCode, const DocumentLayout *document = nullptr);

// Stores `tpl` as the module's "标准样式" when the module has no template at all; true when it stored one.
bool EnsureStandardTemplate(Connection &connection, const QString &moduleCode, const ReportTemplate &tpl);

// The module's stored template named `name`: nullopt when it has none of that name, or, with the reason in `why`,
// when the stored one cannot be read.
std::optional<ReportTemplate> StoredTemplate(
    Connection &connection, const QString &moduleCode, const QString &name, QString *why);

} // namespace tamsa::reports
