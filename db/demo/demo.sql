-- The demo account set: a clothing trade with categories, colours and sizes in groups, goods with bar codes per
-- colour and size, a gift set assembled from them, stores, clients, suppliers, staff, accounts, tills and members,
-- and opening stock entered as one initial-stock bill per store (so stock equals a replay of the stored bills). Run
-- on a fresh account database; the season of documents (billdemo.h) follows. Deterministic: the same scale always
-- gives the same rows. The scale comes from the setting tamsa.demo_scale (default 1): goods, clients and suppliers
-- grow with it, the small lists do not.

create function pg_temp.demo_scale() returns integer
    language sql stable as $$ select greatest(coalesce(nullif(current_setting('tamsa.demo_scale', true), '')::integer, 1), 1) $$;
GO

update S_AccountInfo
set CorpName = '锦绣服饰有限公司', Address = '上海市黄浦区南京东路100号', LawPerson = '王建国', Bank = '中国工商银行上海分行',
    BankID = '1001200309004567890', Tel = '021-63210000', TaxNo = '310101123456789', Fax = '021-63210001',
    Email = 'service@jinxiu.example', Url = 'www.jinxiu.example'
where AccountId = 1;

insert into B_GoodsType (Code, Name) values
    ('001', '上装'), ('001001', 'T恤'), ('001002', '衬衫'), ('001003', '夹克'), ('001004', '卫衣'),
    ('002', '下装'), ('002001', '牛仔裤'), ('002002', '休闲裤'), ('002003', '半身裙'),
    ('003', '配饰'), ('003001', '帽子'), ('003002', '围巾'), ('003003', '腰带'), ('004', '礼盒');
insert into B_ClientType (Code, Name) values ('001', '批发客户'), ('002', '加盟店'), ('003', '团购客户');
insert into B_Area (Code, Name) values
    ('001', '华东'), ('001001', '上海'), ('001002', '江苏'), ('001003', '浙江'), ('002', '华南'), ('002001', '广东'),
    ('003', '华北'), ('003001', '北京');
insert into B_StoreType (Code, Name) values ('001', '仓库'), ('002', '门店');
insert into B_IEType (Code, Name, Flag) values
    ('001001', '租金收入', 1), ('001002', '其他收入', 1), ('002001', '房租', 0), ('002002', '水电费', 0),
    ('002003', '工资', 0), ('002004', '运费', 0);

insert into B_Color (ColorId, Code, Name) values
    (1, '01', '黑色'), (2, '02', '白色'), (3, '03', '红色'), (4, '04', '蓝色'), (5, '05', '灰色'), (6, '06', '卡其'),
    (7, '07', '藏青'), (8, '08', '粉色');
insert into B_Size (SizeId, Code, Name) values
    (1, '01', 'S'), (2, '02', 'M'), (3, '03', 'L'), (4, '04', 'XL'), (5, '05', 'XXL'),
    (6, '26', '26'), (7, '27', '27'), (8, '28', '28'), (9, '29', '29'), (10, '30', '30'), (11, '31', '31'),
    (12, '32', '32'), (13, '33', '33'), (14, '34', '34'), (15, 'FF', '均码');
insert into B_CGroup (CGroupId, Name, Memo) values
    (1, '基本色', '黑白灰'), (2, '四季色', '常用五色'), (3, '牛仔色', '牛仔系列'), (4, '休闲色', '休闲系列'),
    (5, '女装色', '女装系列');
insert into B_CGroupDetail (CGroupId, ColorId) values
    (1, 1), (1, 2), (1, 5), (2, 1), (2, 2), (2, 3), (2, 4), (2, 5), (3, 4), (3, 7), (3, 1),
    (4, 6), (4, 5), (4, 7), (4, 1), (5, 3), (5, 8), (5, 2), (5, 1);
insert into B_SGroup (SGroupId, Name, Memo) values (1, '上装码', 'S-XXL'), (2, '裤装码', '26-34'), (3, '均码', '均码');
insert into B_SGroupDetail (SGroupId, SizeId) select 1, s from generate_series(1, 5) s;
insert into B_SGroupDetail (SGroupId, SizeId) select 2, s from generate_series(6, 14) s;
insert into B_SGroupDetail (SGroupId, SizeId) values (3, 15);

insert into B_Department (DptId, Code, Name) values (1, '01', '采购部'), (2, '02', '销售部'), (3, '03', '仓储部'), (4, '04', '财务部');
insert into B_Employ (EmployId, Code, Name, DptId, Sex, MobilePhone, Duty, EnterDate, IsExeMan) values
    (1, '001', '张伟', 1, '男', '13800000001', '采购经理', '2018-03-01', 1),
    (2, '002', '李娜', 2, '女', '13800000002', '销售经理', '2018-05-12', 1),
    (3, '003', '王芳', 2, '女', '13800000003', '销售代表', '2019-07-01', 1),
    (4, '004', '刘洋', 2, '男', '13800000004', '销售代表', '2020-02-17', 1),
    (5, '005', '陈静', 3, '女', '13800000005', '仓库主管', '2017-09-09', 0),
    (6, '006', '杨帆', 3, '男', '13800000006', '理货员', '2021-04-06', 0),
    (7, '007', '赵敏', 4, '女', '13800000007', '会计', '2016-11-20', 0),
    (8, '008', '黄磊', 2, '男', '13800000008', '店长', '2019-01-15', 1);

insert into B_Bank (BankId, Code, Name, BankCode) values
    (3, '03', '招商银行', '6214830000001234'), (4, '04', '建设银行', '6227000000005678');

insert into B_Store (StoreId, Code, Name, TypeCode, Location, IsPos, PriceLevel) values
    (1, '01', '总仓', '001', '嘉定区物流园3号库', 0, null),
    (2, '02', '南京路店', '002', '南京东路100号', 1, 2),
    (3, '03', '淮海路店', '002', '淮海中路500号', 0, 2),
    (4, '04', '徐家汇店', '002', '肇嘉浜路1000号', 0, 2),
    (5, '05', '次品仓', '001', '嘉定区物流园3号库', 0, null);
GO

-- Goods: 250 per scale unit over the leaf categories, each with its colour and size groups.
insert into B_Goods (GoodsId, Code, Name, FullName, BarCode, MemCode, Model, Brand, Material, TypeCode, Unit1, Unit2,
                     UnitRate, CPrice, SPrice1, SPrice2, SPrice3, SPrice4, GoodsDiscount, LastBuyPrice, TopQty,
                     DownQty, PArea, CSOptions, CGroupId, SGroupId, BarFormat, InsiderPrice, LowPrice)
select g.id,
       lpad(g.id::text, 5, '0'),
       b.brand || t.prefix[1 + (g.id / 10) % 6] || t.noun || case when g.id > 300 then ' ' || g.id else '' end,
       b.brand || '牌' || t.material || t.prefix[1 + (g.id / 10) % 6] || t.noun,
       '69' || lpad((1000000000 + g.id)::text, 10, '0'),
       t.mem || g.id,
       'K' || (2024 + g.id % 2) || lpad((g.id % 1000)::text, 3, '0'),
       b.brand,
       t.material,
       t.code,
       t.unit, '箱', t.box,
       c.cost, c.retail, round(c.retail * 0.9, 0), round(c.retail * 0.8, 0), round(c.cost * 1.3, 0),
       100, c.cost,
       300, 10, b.origin,
       t.cs, t.cgroup, t.sgroup, 1,
       round(c.retail * 0.88, 0), round(c.retail * 0.7, 0)
from generate_series(1, 250 * pg_temp.demo_scale()) as g(id)
cross join lateral (
    select (array['001001', '001002', '001003', '001004', '002001', '002002', '002003', '003001', '003002',
                  '003003'])[1 + g.id % 10] as leaf
) l
join (values
    ('001001', 'T恤', array['纯棉圆领', '印花', '条纹', '修身V领', '宽松', '基础款'], 'TX', '棉', '件', 20, 3, 2, 1),
    ('001002', '衬衫', array['牛津纺', '商务', '格子', '亚麻', '法式', '免烫'], 'CS', '棉', '件', 20, 3, 1, 1),
    ('001003', '夹克', array['工装', '飞行员', '棒球', '防风', '立领', '休闲'], 'JK', '涤纶', '件', 10, 3, 4, 1),
    ('001004', '卫衣', array['连帽', '加绒', '圆领', '拉链', '宽松', '印花'], 'WY', '棉', '件', 10, 3, 2, 1),
    ('002001', '牛仔裤', array['直筒', '修身', '破洞', '九分', '小脚', '阔腿'], 'NZK', '牛仔布', '条', 20, 3, 3, 2),
    ('002002', '休闲裤', array['束脚', '直筒', '工装', '九分', '西装', '弹力'], 'XXK', '棉', '条', 20, 3, 4, 2),
    ('002003', '半身裙', array['百褶', 'A字', '包臀', '碎花', '针织', '纱'], 'BSQ', '涤纶', '条', 20, 3, 5, 1),
    ('003001', '帽子', array['棒球', '渔夫', '针织', '贝雷', '遮阳', '鸭舌'], 'MZ', '棉', '顶', 50, 1, 1, -1),
    ('003002', '围巾', array['羊毛', '格纹', '纯色', '针织', '丝巾', '长款'], 'WJ', '羊毛', '条', 50, 1, 5, -1),
    ('003003', '腰带', array['真皮', '帆布', '编织', '自动扣', '针扣', '休闲'], 'YD', '牛皮', '条', 50, 0, -1, -1)
) as t(code, noun, prefix, mem, material, unit, box, cs, cgroup, sgroup) on t.code = l.leaf
cross join lateral (
    select (array['锦绣', '海澜', '森马', '雅戈尔', '太平鸟'])[1 + (g.id / 60) % 5] as brand,
           (array['浙江宁波', '江苏常熟', '广东东莞', '福建石狮', '上海'])[1 + (g.id / 60) % 5] as origin
) b
cross join lateral (
    select (20 + (g.id * 37) % 180)::numeric as cost,
           (ceil((20 + (g.id * 37) % 180) * 2.2 / 10) * 10 - 1)::numeric as retail
) c;
GO

-- Bar codes per colour and size: base + colour code + size code.
insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode)
select g.GoodsId, cd.ColorId, sd.SizeId,
       case when g.CSOptions = 0 then g.BarCode
            when g.CSOptions = 1 then g.BarCode || c.Code
            when g.CSOptions = 2 then g.BarCode || s.Code
            else g.BarCode || c.Code || s.Code end
from B_Goods g
join B_CGroupDetail cd on cd.CGroupId = g.CGroupId
join B_SGroupDetail sd on sd.SGroupId = g.SGroupId
join B_Color c on c.ColorId = cd.ColorId
join B_Size s on s.SizeId = sd.SizeId;
GO

-- Clients (the walk-in client of the tills first) and suppliers.
insert into B_Client (ClientId, Code, Name, FullName, TypeCode, AreaCode, Contactor, Phone, MobilePhone, Address,
                      Credit, PriceLevel, Memo)
values (1, 'SK9898', '散客', '零售散客', null, null, null, null, null, null, 0, 2, '前台零售');
insert into B_Client (ClientId, Code, Name, FullName, TypeCode, AreaCode, Contactor, Phone, MobilePhone, Address,
                      Credit, PriceLevel)
select 1 + n, lpad(n::text, 4, '0'),
       a.city || w.word || '服饰' || case when n > 30 then n::text else '' end,
       a.city || w.word || '服饰有限公司' || case when n > 30 then n::text else '' end,
       (array['001', '002', '003'])[1 + n % 3], a.code,
       (array['周', '吴', '郑', '孙', '钱', '冯'])[1 + n % 6] || (array['先生', '女士'])[1 + n % 2],
       a.tel || '-' || lpad((5550000 + n)::text, 8, '0'),
       '139' || lpad(n::text, 8, '0'),
       a.city || '市' || w.word || '路' || (n % 300 + 1) || '号',
       (array[0, 20000, 50000, 100000])[1 + n % 4], (array[2, 3, 4, 1])[1 + n % 4]
from generate_series(1, 30 * pg_temp.demo_scale()) as n
cross join lateral (
    select (array['上海', '苏州', '杭州', '南京', '宁波', '广州', '深圳', '北京'])[1 + n % 8] as city,
           (array['001001', '001002', '001003', '001002', '001003', '002001', '002001', '003001'])[1 + n % 8] as code,
           (array['021', '0512', '0571', '025', '0574', '020', '0755', '010'])[1 + n % 8] as tel
) a
cross join lateral (
    select (array['锦华', '新潮', '衣尚', '美衣', '丽人', '都市', '时代', '华美', '名品', '雅致', '鸿运', '天成',
                  '嘉禾', '恒通', '永盛', '佳人', '衣恋', '朝阳', '金鼎', '瑞丰', '宏达', '盛世', '君悦', '东方',
                  '星光', '如意', '福満', '万家', '兴隆', '千禧'])[1 + (n - 1) % 30] as word
) w;

insert into B_Supplier (SupplierId, Code, Name, FullName, AreaCode, Contactor, Phone, MobilePhone, Address)
select n, lpad(n::text, 4, '0'),
       a.city || w.word || case when n > 12 then n::text else '' end,
       a.city || w.word || '有限公司' || case when n > 12 then n::text else '' end,
       a.code,
       (array['马', '胡', '林', '何', '高', '罗'])[1 + n % 6] || '经理',
       a.tel || '-' || lpad((6660000 + n)::text, 8, '0'),
       '137' || lpad(n::text, 8, '0'),
       a.city || '工业园区' || (n % 50 + 1) || '号'
from generate_series(1, 12 * pg_temp.demo_scale()) as n
cross join lateral (
    select (array['宁波', '常熟', '东莞', '石狮', '杭州', '广州'])[1 + n % 6] as city,
           (array['001003', '001002', '002001', '002001', '001003', '002001'])[1 + n % 6] as code,
           (array['0574', '0512', '0769', '0595', '0571', '020'])[1 + n % 6] as tel
) a
cross join lateral (
    select (array['制衣厂', '纺织服装', '针织厂', '牛仔服饰', '时装', '服饰', '皮具', '帽业', '织造', '丝绸',
                  '成衣', '毛纺'])[1 + (n - 1) % 12] as word
) w;
GO

-- Tills, shifts, cashiers with rights, options, member cards, discount bands and vouchers.
insert into PosMachine (MachineCode, MachineName, Memo) values ('01', '南京路1号机', '收银台左'), ('02', '南京路2号机', '收银台右');
insert into PosClassNo (ClassCode, ClassName) values ('01', '早班'), ('02', '晚班');
insert into PosOperator (OperatorId, Code, Name, Password, SysManager) values
    (1, '01', '店长黄磊', '8888', 1), (2, '02', '收银员小周', '1234', 0), (3, '03', '收银员小吴', '1234', 0);
insert into PosOperatorRight (OperatorId, RightId) select 1, r from generate_series(1, 12) r;
insert into PosOperatorRight (OperatorId, RightId) select o, r from generate_series(2, 3) o, unnest(array[2, 3, 8, 9]) r;
insert into PosOptions (OptionName, OptionValue) values
    ('Header1', '锦绣服饰南京路店'), ('Header2', '欢迎光临'), ('Footer1', '凭小票七日内可退换'), ('Footer2', '谢谢惠顾'),
    ('Digit', '2'), ('PointRate', '10'), ('DiscountCol', '是'), ('OPrice', '是'), ('PrintVIPCard', '是'),
    ('PrintExeMan', '否'), ('PrintBillNo', '是'), ('PrintPoint', '是'), ('PrintDisAmount', '是'),
    ('GoodsOneLine', '否'), ('NotPointSP', '是'), ('NotPointLP', '是'), ('NotPointIP', '否'), ('LowDiscount', '80'),
    ('VIPInput', '否'), ('SPDiscount', '否');
insert into B_VIPCards (CardId, CardNo, CardType, DiscountType, Discount, PriceLevel, HandOutDate, ValidDate, CardState,
                        HolderName, HolderTel, Birthday, Amount, TotalAmount, UsedCount)
select n, '8800' || lpad(n::text, 6, '0'),
       case when n % 3 = 0 then '储值卡' else '普通卡' end,
       (array['会员价消费', '累计消费折扣', '自定义折扣'])[1 + n % 3],
       case when n % 3 = 2 then 90 end,
       case when n % 3 = 0 then 0 else 1 end,
       '2023-01-01'::timestamp + (n * 7) * interval '1 day', '2026-12-31', '有效',
       (array['王', '李', '张', '刘', '陈', '杨', '赵', '黄'])[1 + n % 8] || (array['小红', '丽丽', '明', '静', '婷', '伟'])[1 + n % 6],
       '136' || lpad(n::text, 8, '0'),
       '1985-01-01'::date + (n * 53) % 10000,
       case when n % 3 = 0 then 500 else 0 end, n * 137 % 5000, n * 13 % 500
from generate_series(1, 20 * pg_temp.demo_scale()) n;
insert into PosAutoDiscount (DownAmount, UpAmount, Discount) values (0, 1000, 98), (1000, 5000, 95), (5000, 99999999, 90);
insert into PosGoodsTicket (TicketNo, Amount, OutDate, IsEnd) values
    ('Q0001', 50, '2024-05-01', 0), ('Q0002', 50, '2024-05-01', 0), ('Q0003', 100, '2024-05-01', 1);
GO

-- Opening stock: one initial-stock bill per store. The warehouse holds every colour and size; the shops hold
-- every other goods; the seconds store stays empty.
create temporary table demo_stock as
select st.StoreId, g.GoodsId, b.ColorId, b.SizeId,
       case when st.StoreId = 1 then 20 + (g.GoodsId * 7 + b.ColorId * 3 + b.SizeId) % 41
            else 2 + (g.GoodsId + b.ColorId + b.SizeId) % 9 end::numeric as Quantity,
       g.CPrice
from B_Store st
join B_Goods g on st.StoreId = 1 or (st.StoreId between 2 and 4 and g.GoodsId % 2 = st.StoreId % 2)
join B_CSBarCode b on b.GoodsId = g.GoodsId;

insert into D_InitStock (BillNo, BillDate, StoreId, Amount, Operator, Memo)
select 'QC00120240101' || lpad(s.StoreId::text, 4, '0'), '2024-01-01', s.StoreId,
       sum(s.Quantity * s.CPrice), '系统管理员', '期初库存'
from demo_stock s group by s.StoreId;

insert into D_InitStockDetail (BillNo, ItemNo, GoodsId, Unit, Quantity, Price, Amount)
select 'QC00120240101' || lpad(s.StoreId::text, 4, '0'),
       row_number() over (partition by s.StoreId order by s.GoodsId), s.GoodsId, 1, sum(s.Quantity), s.CPrice,
       sum(s.Quantity) * s.CPrice
from demo_stock s group by s.StoreId, s.GoodsId, s.CPrice;

insert into D_InitStockDetailCS (BillNo, ItemNo, ColorId, SizeId, Quantity)
select d.BillNo, d.ItemNo, s.ColorId, s.SizeId, s.Quantity
from demo_stock s
join D_InitStockDetail d on d.BillNo = 'QC00120240101' || lpad(s.StoreId::text, 4, '0') and d.GoodsId = s.GoodsId;

insert into D_StockDetail (GoodsId, StoreId, ColorId, SizeId, Quantity)
select GoodsId, StoreId, ColorId, SizeId, Quantity from demo_stock;
insert into D_Stock (GoodsId, StoreId, Quantity)
select GoodsId, StoreId, sum(Quantity) from demo_stock group by GoodsId, StoreId;

drop table demo_stock;

-- The gift set the warehouse assembles from a T-shirt and a cap (its model and assemblies are documents of the
-- season): no colours or sizes, no opening stock. Its code is the season's DemoGiftSetCode.
insert into B_Goods (GoodsId, Code, Name, FullName, BarCode, MemCode, Brand, TypeCode, Unit1, UnitRate, CPrice,
                     SPrice1, SPrice2, SPrice3, SPrice4, IsCombine, CSOptions, CGroupId, SGroupId, InsiderPrice,
                     LowPrice)
values (250 * pg_temp.demo_scale() + 1, 'LH001', '锦绣夏日礼盒', '锦绣牌T恤棒球帽夏日礼盒', '6900000000019', 'LH',
        '锦绣', '004', '盒', 1, 0, 299, 269, 239, 199, 1, 0, -1, -1, 259, 199);
insert into B_CSBarCode (GoodsId, ColorId, SizeId, BarCode)
select GoodsId, -1, -1, BarCode from B_Goods where Code = 'LH001';
