// A bill as it prints, for its window and tamsa-cli alike: the data sets a template binds to (the lines that take
// part, their colour-size rows, a purchase's bar-code labels, the head with the texts its check, choice and colour/size
// boxes show, the account's particulars), the columns masked without the rights, the document's variables, and the
// kind's generated "标准样式" (company, title, number, date, head fields with their captions, lines, totals, the amount
// in capitals, the operator and the lines to sign).
#pragma once

#include "billdocument.h"
#include "layout.h"
#include "reportdata.h"

#include <memory>
#include <optional>

namespace tamsa::bills {

// Who prints, and what he may see.
struct BillPrinting
{
    int accountSetId = 0; // its row of S_AccountInfo (the first row when it has none)
    QString accountSetName; // the company when the account parameters name none
    QString operatorName;
    bool costVisible = true; // the right "CPrice"
    bool priceVisible = true; // the right "Price"
};

// The line columns shown and printed as "******" to an operator without the rights.
QStringList MaskedLineColumns(const BillWindowKind &declaration, bool costVisible, bool priceVisible);

// The Master column a head field prints: its own, or the text of a check, choice or colour/size box.
QString HeadPrintColumn(const HeadField &field);

// The bill on `doc` as the data sets Data1 (lines), Data2 (colour-size rows), Master (head) and AccountInfo, and
// for a kind with labels Data3, its bar-code labels (billlabels.h): none, with the reason in `notice`, when there
// are too many.
std::unique_ptr<reports::MemoryReportData> BillReportData(
    const BillDocument &doc, const BillPrinting &printing, QString *notice = nullptr);

// "操作员", and "公司名称": the company of the account parameters, else the account set's name.
void SetBillReportVariables(Connection &connection, reports::ReportVariables &variables, const BillPrinting &printing);

// The kind's generated "标准样式"; nullopt, after the dictionary's message, when an entry is missing.
std::optional<reports::ReportTemplate> BillStandardTemplate(Connection &connection, const BillWindowKind &declaration);

// Stored bill `billNo` laid out with the kind's template `templateName` as its window prints it; "标准样式" is the
// stored one, else the generated one. nullopt with the reason in `why` when the bill or the template is missing or
// the template cannot be read.
std::optional<reports::PreparedReport> PrepareBillReport(Connection &connection, const BillWindowKind &declaration,
    const QString &billNo, const QString &templateName, const BillPrinting &printing, QString *why);

} // namespace tamsa::bills
