// The assembly bill on screen, without widgets: the assembly models (bills of materials) of a finished goods, its
// parts filled from one of them, the parts scaled with the finished quantity, and the finished goods' cost as the
// sum of its parts. The window chooses among several models (TfrmSelectCombineModel).
#pragma once

#include "billdocument.h"

namespace tamsa::bills {

// The assembly models of `goodsId`, oldest first: BillNo, BillDate, GoodsId, GoodsName, Unit, Unit1, Quantity,
// ColorId, SizeId, EmployName, Memo.
RowSet CombineModels(Connection &connection, qint64 goodsId);

// The head takes the finished goods `goodsId` (already set by its look-up) and, when `model` is not empty, its
// colour, size and quantity (1 for 0), and the parts of model `model` replace every line: the model's quantities
// and colour-size rows, priced at the goods' cost. Without a model the quantity is 1 and the lines stay. The
// colour and size are then members of the goods' groups (-1 when it has none).
void TakeFinishedGoods(BillDocument &doc, const QString &model);

// The finished quantity changed from `before` to the head's: every part and colour-size row scaled by the ratio
// (kept when `before` is 0); the message refusing a quantity of 0, the head keeping `before`.
QString ScaleParts(BillDocument &doc, const Decimal &before);

// Amount := the sum of the parts, Price := Amount ÷ Quantity; nothing while the quantity is 0.
void RecalcFinishedCost(BillDocument &doc);

} // namespace tamsa::bills
