// What a bill window is, as data: a kind of the document catalogue plus its head fields, its own line columns,
// its spare buttons and the few hooks where it differs. Every bill window is a declaration of this shape
// (billwindows.cpp); the window class it names runs every one of them the same way.
#pragma once

#include "billkind.h"
#include "lookups.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tamsa {
class RowSet;
}

namespace tamsa::bills {

class BillDocument;

// The row of `rows` the operator picks in the window's chooser of them (the assembly models of a finished goods).
using ChooseRow = std::function<int(const RowSet &rows)>;

// One control of the head panel.
struct HeadField
{
    // Member: a box of the members of the colour (lookup Color) or size (Size) group of the goods in `idColumn`,
    // writing the member's id into `column` (an assembly's finished goods); disabled while the value is -1.
    enum Type { Lookup, Text, Date, Check, Choice, TextChoice, Member };
    QString label; // "供 应 商："
    QString column; // the master column it shows: the name column of a look-up
    Type type = Text;
    // Look-ups: the id column written, the master and its key read back for the name. A read-only text field
    // with a master shows its `masterColumn` for the id (a finished goods' unit).
    QString idColumn {};
    LookupKind lookup = LookupKind::Supplier;
    QString table {}, tableKey {};
    QString masterColumn = QStringLiteral("Name");
    QString matchColumn = QStringLiteral("Code"); // the master column the typed text is matched against
    QString caption {}; // check box text
    QStringList choices {}; // Choice: "text=value" items; TextChoice: the texts stored as shown
    bool readOnly = false; // shown, never typed (a sum the save computes)
    // Runs when the look-up chose another record (a draw's department from its employee); empty when none.
    std::function<void(BillDocument &doc)> chosen {};
};

// A name a line shows for an id it stores (a category, a department, a colour): read when a bill is opened, and
// chosen with the master's chooser by a double click on the name while the bill is edited.
struct LineName
{
    QString idColumn, nameColumn; // line columns
    QString table, tableKey; // the master and the column the id matches
    std::optional<LookupKind> chooser {};
    // The space bar and a button in the name's cell open the chooser too (a category of a money bill's line).
    bool button = false;
    // The module code of the category tree that chooses the name instead of a list (income/expense categories).
    QString tree {};

    bool choosable() const { return chooser || !tree.isEmpty(); }
};

// What a spare tool button does, and in which states it is enabled.
struct SpareButton
{
    // None: the window class wires the button itself (the settlement window's picker and allocation). Settle: a
    // payment or receipt for the bill on show. Distribution: a transfer takes the open lines of a distribution to
    // its two stores.
    enum Action { None, OrderEntry, TakeOver, Settle, Distribution };
    enum When { Always, Editing, Browsing };
    QString caption;
    Action action = None;
    When when = Always;
};

// How a line's default price is found.
// Cost: the goods' cost price, into the kind's price column.
enum class PriceRule { None, Purchase, Sale, Cost };

struct BillWindowKind
{
    // The window class that runs the kind: goods or category lines (TfrmBill), the bills a payment settles
    // (TfrmSettleBill), a stock count with its start, audit and cancel (TfrmCheckStock), a distribution with its
    // per-shop columns (TfrmMoveShop).
    enum Window { Bill, Settlement, StockCount, Distribution };
    QString numberingKey; // the kind of the catalogue (billkind.h)
    QString title; // the head's title label
    QString detailKey, csKey; // dictionary keys of the lines and colour-size rows
    std::vector<HeadField> head;
    QString storeColumn; // the store the chooser and the matrix's stock use; empty when none
    PriceRule priceRule = PriceRule::None;
    QStringList lineColumns; // the kind's own line columns (OrderBillNo, ReturnQty…)
    // Line columns shown and printed as "******" without the right "CPrice" (a sale line's cost price; the prices and
    // amounts of a kind priced at cost), and without the right "Price" (an assembly's prices and amounts).
    QStringList costColumns = {QStringLiteral("CPrice")};
    QStringList priceColumns;
    QStringList csColumns; // the kind's own colour-size columns
    QStringList executedQuantities; // TakeQty/ReturnQty: converted with the units, never typed
    QString sourceLink; // OrderBillNo/BuyBillNo: a line taken from a source document keeps its colour-size cells
    std::vector<SpareButton> spareButtons; // tbAA, tbBB, tbCC in order; the others are hidden
    QString finishedColumn; // a head flag shown as the mark "已完成" when 1 (an order fully delivered)
    bool redHidden = false;
    bool searchHidden = false; // a kind without a bill list
    Window window = Bill;
    // The quantity the operator types when it is not Quantity (a count's RealQty): Quantity is then it minus
    // AccountQty, in the line and in its colour-size rows.
    QString countedColumn;
    // Colour-size columns the matrix shows read-only on a double click or Enter (a count's book quantity and
    // difference); the matrix edits only the quantity typed (countedColumn, else Quantity).
    QStringList matrixViews;
    QList<LineName> lineNames;
    // Values a line takes when its goods are filled (a distribution line's colour and size).
    QList<QPair<QString, qint64>> newLine;
    // The grid's menu offers the stock and cost price of a line's goods, and the latest prices paid for them.
    bool showsStock = false;
    // Its colour-size rows make bar-code labels, one per piece: printed as Data3 and exported (the purchase).
    bool barcodeLabels = false;
    // The head's total, its label double-clicked while editing, takes the total wanted and reprices the lines to it
    // (the sales); the label is then Label11 and the total dbeAmount.
    bool pricedByTotal = false;
    bool receivesPayment = false; // the head shows what the client owes (its receipt is a Settle spare button)
    QList<QPair<QString, qint64>> newHead; // head values a new bill starts with
    QList<QPair<QString, QString>> newHeadTexts; // text head values a new bill starts with
    // Line columns copied from the goods when a line is filled: (line column, B_Goods column).
    QList<QPair<QString, QString>> goodsColumns;
    // A warning after a line's quantity changed (the value stays); empty when none.
    std::function<QString(BillDocument &doc, int row)> quantityWarning {};
    // A refusal before a line is deleted; empty when it may go.
    std::function<QString(BillDocument &doc, int row)> refuseDeleteLine {};
    // Fills what a line takes besides its goods once they are chosen (a count's book quantity); empty when none.
    std::function<void(BillDocument &doc, int row)> lineFilled {};
    // Derives head values shown but not typed (an in/out bill's direction) whenever the head is shown or a
    // look-up of it changed; empty when none.
    std::function<void(BillDocument &doc)> headShown {};
    // A warning after a line's price changed (the value stays); empty when none.
    std::function<QString(BillDocument &doc, int row)> priceWarning {};
    // A line taken from its source keeps the source's price: its price is not typed (returns).
    bool sourcePriceKept = false;

    // After a head look-up chose a value (an assembly's finished goods): fills what follows from it, `chooseModel`
    // asked where there is a choice; empty when none.
    std::function<void(BillDocument &doc, const HeadField &field, const ChooseRow &chooseModel)> headLookedUp {};
    // A typed head value changed from `before` (an assembly's finished quantity scales its parts): the message
    // refusing it, the head then keeping `before`; empty when none.
    std::function<QString(BillDocument &doc, const QString &column, const SqlValue &before)> headEdited {};
    // Head texts that follow the head's values (an assembly's or a dismantling's title and labels, an in/out bill's
    // party by its direction), keyed by the column whose label it is, the empty key for the title; empty when none.
    std::function<QHash<QString, QString>(const Row &head)> headTexts {};

    const BillKind &kind() const;
    QString moduleCode() const { return kind().moduleCode; }
};

const std::vector<BillWindowKind> &billWindowKinds();
// The declaration of the window with that module code, or null.
const BillWindowKind *findBillWindowKind(const QString &moduleCode);

} // namespace tamsa::bills
