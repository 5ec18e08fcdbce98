// A small account database for the master-file tests: one category, four colours and five sizes in groups.
#pragma once

#include "accounttemplate.h"

namespace tamsa::test {

inline void seedMasters(Connection &c)
{
    c.execScript(u"insert into B_GoodsType (Code, Name) values ('001', '上装'), ('002', '下装');"
                 "insert into B_Color (ColorId, Code, Name) values (1, '01', '黑色'), (2, '02', '白色'), "
                 "(3, '03', '红色'), (4, '04', '蓝色'), (5, '05', '灰色');"
                 "insert into B_Size (SizeId, Code, Name) values (1, 'S', 'S'), (2, 'M', 'M'), (3, 'L', 'L'), "
                 "(4, 'XL', 'XL'), (5, 'XXL', 'XXL');"
                 "insert into B_CGroup (CGroupId, Name) values (1, '四色'), (2, '两色');"
                 "insert into B_CGroupDetail values (1, 1), (1, 2), (1, 3), (1, 4), (2, 1), (2, 2);"
                 "insert into B_SGroup (SGroupId, Name) values (1, '五码');"
                 "insert into B_SGroupDetail values (1, 1), (1, 2), (1, 3), (1, 4), (1, 5);"_qs);
}

// The goods' bar-code rows as "ColorId/SizeId=BarCode", in order.
inline QStringList barCodeRows(Connection &c, qint64 goodsId)
{
    const Result r
        = c.exec(u"select ColorId, SizeId, BarCode from B_CSBarCode where GoodsId = $1 order by 1, 2"_qs, {goodsId});
    QStringList rows;
    for (int i = 0; i < r.rowCount(); ++i)
        rows << u"%1/%2=%3"_qs.arg(r.text(i, 0), r.text(i, 1), r.text(i, 2));
    return rows;
}

} // namespace tamsa::test
