// What a bill window is, as data: a kind of the document catalogue plus its head fields, its own line columns,
// its spare buttons and the few hooks where it differs. The purchase order, purchase and purchase return windows
// are declarations of this shape (billwindows.cpp); TfrmBill runs every one of them the same way.
#pragma once

#include "billkind.h"
#include "lookups.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tamsa::bills {

class BillDocument;

// One control of the head panel.
struct HeadField
{
    enum Type { Lookup, Text, Date, Check, Choice, TextChoice };
    QString label; // "供 应 商："
    QString column; // the master column it shows: the name column of a look-up
    Type type = Text;
    // Look-ups: the id column written, the master and its key read back for the name.
    QString idColumn {};
    LookupKind lookup = LookupKind::Supplier;
    QString table {}, tableKey {};
    QString caption {}; // check box text
    QStringList choices {}; // Choice: "text=value" items; TextChoice: the texts stored as shown
};

// What a spare tool button does, and in which states it is enabled.
struct SpareButton
{
    // None: the window class wires the button itself (the settlement window's picker and allocation). Settle: a
    // payment or receipt for the bill on show.
    enum Action { None, OrderEntry, TakeOver, Settle };
    enum When { Always, Editing, Browsing };
    QString caption;
    Action action = None;
    When when = Always;
};

// How a line's default price is found.
enum class PriceRule { None, Purchase, Sale };

struct BillWindowKind
{
    QString numberingKey; // the kind of the catalogue (billkind.h)
    QString title; // the head's title label
    QString detailKey, csKey; // dictionary keys of the lines and colour-size rows
    std::vector<HeadField> head;
    QString storeColumn; // the store the chooser and the matrix's stock use; empty when none
    PriceRule priceRule = PriceRule::None;
    QStringList lineColumns; // the kind's own line columns (OrderBillNo, ReturnQty…)
    QStringList csColumns; // the kind's own colour-size columns
    QStringList executedQuantities; // TakeQty/ReturnQty: converted with the units, never typed
    QString sourceLink; // OrderBillNo/BuyBillNo: a line taken from a source document keeps its colour-size cells
    std::vector<SpareButton> spareButtons; // tbAA, tbBB, tbCC in order; the others are hidden
    QString finishedColumn; // a head flag shown as the mark "已完成" when 1 (an order fully delivered)
    bool redHidden = false;
    // The grid's menu offers the stock and cost price of a line's goods, and the latest prices paid for them.
    bool showsStock = false;
    bool receivesPayment = false; // the head shows what the client owes
    QList<QPair<QString, qint64>> newHead; // head values a new bill starts with
    QList<QPair<QString, QString>> newHeadTexts; // text head values a new bill starts with
    // Line columns copied from the goods when a line is filled: (line column, B_Goods column).
    QList<QPair<QString, QString>> goodsColumns;
    // A warning after a line's quantity changed (the value stays); empty when none.
    std::function<QString(BillDocument &doc, int row)> quantityWarning {};
    // A refusal before a line is deleted; empty when it may go.
    std::function<QString(BillDocument &doc, int row)> refuseDeleteLine {};
    // A warning after a line's price changed (the value stays); empty when none.
    std::function<QString(BillDocument &doc, int row)> priceWarning {};

    const BillKind &kind() const;
    QString moduleCode() const { return kind().moduleCode; }
};

const std::vector<BillWindowKind> &billWindowKinds();
// The declaration of the window with that module code, or null.
const BillWindowKind *findBillWindowKind(const QString &moduleCode);

} // namespace tamsa::bills
