/*
 * Lets a bill priced by its total take a typed amount: buildTotalPricing wires the head's Amount
 * field to totalEntered, openTotal unlocks that field while the bill is edited, and totalEntered
 * passes the amount to PriceToTotal, then shows the document's own amount and hands focus back to
 * the lines grid.
 */
#include "datagrid.h"
#include "errorguard.h"
#include "frmbill.h"
#include "messages.h"
#include "showmsg.h"
#include "totalpricing.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

using namespace tamsa;
using namespace tamsa::bills;

void TfrmBill::buildTotalPricing()
{
    // Only bill kinds declared as priced by total get the field wired; the others leave Label11
    // and dbeAmount untouched.
    if (!m_decl.pricedByTotal)
        return;
    Label11 = headLabels.value(u"Amount"_qs);
    dbeAmount = qobject_cast<QLineEdit *>(headControls.value(u"Amount"_qs));
    Label11->setObjectName(u"Label11"_qs);
    // Money to the cent, negative for a bill that takes goods back.
    dbeAmount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"-?[0-9]*\\.?[0-9]{0,2}"_qs), dbeAmount));
    // The label's events go to this window's own event filter.
    Label11->installEventFilter(this);
    connect(dbeAmount, &QLineEdit::editingFinished, this, [this] { guarded([this] { totalEntered(); }); });
}

void TfrmBill::openTotal()
{
    if (m_state != Editing)
        return;
    m_totalOpen = true;
    dbeAmount->setEnabled(true);
    dbeAmount->setReadOnly(false);
    dbeAmount->setFocus();
    dbeAmount->selectAll();
}

void TfrmBill::totalEntered()
{
    // Enter and leaving the field both end the entry; only the first counts.
    if (!m_totalOpen)
        return;
    m_totalOpen = false;
    const std::optional<Decimal> total = Decimal::parse(dbeAmount->text().trimmed());
    dbeAmount->setEnabled(false);
    // Text that does not parse is priced as a default Decimal; outside editing nothing is priced
    // and no notice is shown.
    const QString notice = m_state == Editing ? PriceToTotal(*m_doc, total.value_or(Decimal())) : QString();
    // The field then shows the amount the document holds, not what was typed.
    dbeAmount->setText(m_doc->head().text(u"Amount"_qs));
    refreshGrid();
    QTableView *grid = gdDetail->view();
    grid->setFocus();
    // Focus goes to the first line, keeping the current column, or column 0 when the grid has none
    // current (-1).
    grid->setCurrentIndex(gdDetail->model()->index(0, std::max(0, grid->currentIndex().column())));
    if (!notice.isEmpty())
        ShowMsg(notice, MsgNotice);
}
