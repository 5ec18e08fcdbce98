// The assembly model and the assembly bill on screen, without widgets: the finished goods of either with the
// members of its colour and size groups, the assembly models (bills of materials) of a finished goods, an
// assembly's parts filled from one of them, the parts scaled with the finished quantity, and the finished goods'
// cost as the sum of its parts. The window chooses among several models.
#pragma once

#include "billdocument.h"
#include "lookups.h"

#include <QList>
#include <QPair>

namespace tamsa::bills {

// The members of the colour (`which` Color) or size (Size) group of `goodsId`, in the group's order: id and name.
// Goods without colours (sizes) have the group whose one member is -1; none for no goods.
QList<QPair<qint64, QString>> GroupMembers(Connection &connection, LookupKind which, qint64 goodsId);

// The head takes the finished goods its look-up set (GoodsId): the name, Unit 1 with Unit1, Unit2 and UnitRate,
// quantity 1, and the colour and size kept when they are members of the goods' groups, else the first members.
// Without goods the name and Unit1 are cleared and the colour and size are -1.
void TakeGoods(BillDocument &doc);

// The assembly models of `goodsId`, oldest first: BillNo, BillDate, GoodsId, GoodsName, Unit, Unit1, Quantity,
// ColorId, SizeId, EmployName, Memo.
RowSet CombineModels(Connection &connection, qint64 goodsId);

// TakeGoods, the price at the goods' cost, and, when `model` is not empty, its colour, size and quantity (1 for
// 0), and the parts of model `model` replace every line: the model's quantities and colour-size rows, priced at the
// goods' cost. Without a model the lines stay. The colour and size are then members of the goods' groups.
void TakeFinishedGoods(BillDocument &doc, const QString &model);

// The finished quantity changed from `before` to the head's: every part and colour-size row scaled by the ratio
// (kept when `before` is 0); the message refusing a quantity of 0, the head keeping `before`.
QString ScaleParts(BillDocument &doc, const Decimal &before);

// Amount := the sum of the parts, Price := Amount ÷ Quantity; nothing while the quantity is 0.
void RecalcFinishedCost(BillDocument &doc);

} // namespace tamsa::bills
