// The one document engine: saves, replaces, deletes and reverses bills of every kind in the catalogue.
// Each operation is one transaction that first locks the stored bill; execution columns (TakeQty, ReturnQty,
// TakeAmount, ReturnAmount) come from the locked stored rows, never from the caller's copy; a reversal runs the
// kind's postings in the same order with flags flipped on the stored rows. Postings are set-based, so the number
// of statements does not grow with the lines. The bill window and tamsa-cli call exactly these functions.
#pragma once

#include "billkind.h"

#include <optional>
#include <stdexcept>

namespace tamsa::bills {

// A refusal the operator is shown as it is.
class BillRefusal : public std::runtime_error
{
public:
    explicit BillRefusal(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A posting the database refused (negative stock, an over-return); a save shows it after "单据保存失败！失败原因：".
class PostingRefusal : public BillRefusal
{
public:
    using BillRefusal::BillRefusal;
};

// Who saves, and the account's negative-stock setting.
struct BillContext
{
    QString operatorName;
    bool negStock = false;
    // Lines of Unit 2 arrive in the goods' second unit, as the window shows them; the save converts them first.
    bool secondUnitLines = false;
};

struct BillOutcome
{
    bool ok = false;
    QString billNo;
    QString message; // the text the operator is shown when not ok
    QString reason; // the failure text alone, for the system log
    int statements = 0; // statements sent to the server
};

// Saves `bill`. With `replacing` empty it is a new bill (numbered unless it carries a BillNo; a bill whose
// RedBillNo is set is the red reversal of that bill); otherwise it replaces stored bill `replacing`, keeping
// its number. A head column "xmin" loaded with the bill makes the save refuse when someone changed it since.
BillOutcome SaveBill(
    Connection &connection, const BillKind &kind, Bill bill, const BillContext &context, const QString &replacing = {});
// The questions the operator answers before `bill` is saved (credit limit, price below cost), in order; the window
// saves only after a Yes to each. The engine itself never asks.
QStringList BillQuestions(Connection &connection, const BillKind &kind, Bill bill);
// Reverses and removes stored bill `billNo`.
BillOutcome DeleteBill(Connection &connection, const BillKind &kind, const QString &billNo, const BillContext &context);
// Saves the red reversal of stored bill `billNo` (RedCopy of it) and returns the red bill's number.
BillOutcome MakeRedBill(
    Connection &connection, const BillKind &kind, const QString &billNo, const BillContext &context);

// The stored bill (its head carries "xmin", the row version), or nullopt.
std::optional<Bill> LoadBill(Connection &connection, const BillKind &kind, const QString &billNo);
// The red bill of `stored` as the window shows it before saving: no number, quantities and amounts (the head's
// too) negated, RedBillNo naming the original, no operator or checker.
Bill RedCopy(const Bill &stored);

// Units. A line whose Unit is 2 is shown in the goods' second unit: quantities (and colour-size quantities and
// the columns in `alsoQuantities`) divided by UnitRate, Price multiplied; Amount is left as it is. Every line's
// rate is checked before any line changes, so a bill is converted whole or not at all. Returns the refusal
// naming the goods ("货品‘%1’ 的单位换算率设置错误！"), empty when converted.
enum class UnitDirection { ToDisplay, ToBase };
QString ConvertUnits(
    Connection &connection, Bill &bill, UnitDirection direction, const QStringList &alsoQuantities = {});

// The account's NegStock parameter.
bool ReadNegStock(Connection &connection);

} // namespace tamsa::bills
