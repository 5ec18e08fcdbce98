// The bill both bill benchmarks save: one goods per line, 5 colours x 2 sizes of 2 each per line.
#pragma once

#include "bill.h"

#include <QDate>

namespace tamsa::bench {

// `partner` is the head's partner column: SupplierId for a purchase, ClientId for a sale.
inline bills::Bill purchase(int lines, const QString &partner = u"SupplierId"_qs)
{
    bills::Bill b;
    b.head.set(u"BillDate"_qs, QDate::currentDate());
    b.head.set(partner, qint64(1));
    b.head.set(u"StoreId"_qs, qint64(1));
    for (int i = 0; i < lines; ++i) {
        bills::BillLine line;
        line.row.set(u"GoodsId"_qs, qint64(i + 1));
        line.row.set(u"Price"_qs, Decimal(10 + i % 7));
        for (qint64 color = 1; color <= 5; ++color)
            for (qint64 size = 1; size <= 2; ++size) {
                bills::Row cs;
                cs.set(u"ColorId"_qs, color);
                cs.set(u"SizeId"_qs, size);
                cs.set(u"Quantity"_qs, Decimal(2));
                line.cs.push_back(cs);
            }
        line.row.set(u"Quantity"_qs, Decimal(20));
        b.lines.push_back(line);
    }
    return b;
}

} // namespace tamsa::bench
