// Prints the master files' figures on a throw-away cluster (no fsync, like the tests):
//  - goods import of N rows (default 10,000) from a CSV file, each in a 4-colour x 5-size group (20 bar codes
//    per goods), against a bare COPY of the same goods and bar-code rows into the same tables;
//  - the same rows without groups (one bar code per goods);
//  - bar-code look-ups (FindBarCode) with 100,000 goods stored.
// CPU time (this process and its server backend) is printed beside wall time: a busy machine stretches only the
// latter.
// Usage: bench_masters [ROWS]
#include "accountdb.h"
#include "benchmeasure.h"
#include "benchserver.h"
#include "copyin.h"
#include "goodscore.h"
#include "masterimport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace tamsa;
using namespace tamsa::bench;

namespace {

// Builds the whole CSV in memory and writes it once. Row i has code G<i> and bar code 69 followed
// by i padded to 10 digits (i = 7 gives 690000000007). It has group names or empty cells,
// depending on `groups`. It throws if the file cannot be opened.
void writeCsv(const QString &path, int rows, bool groups)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray text
        = "货品代码,货品简称,条形码,货品全称,货品类别,单位,销售价1,成本价,库存上限,库存下限,颜色组,尺码组\n";
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("G%1,货品%1,69%2,锦绣牌货品%1,上装,件,199,88.5,300,10,%3,%4\n")
                    .arg(i)
                    .arg(i, 10, 10, QChar(u'0'))
                    .arg(groups ? u"四色"_qs : QString(), groups ? u"五码"_qs : QString())
                    .toUtf8();
    f.write(text);
}

// Truncating with cascade empties B_Goods and every table that references it, and the analyze
// refreshes statistics. Each timed run therefore starts from the same empty tables.
void reset(Connection &c)
{
    c.exec(u"truncate B_Goods cascade"_qs);
    c.exec(u"vacuum analyze B_Goods"_qs);
    c.exec(u"vacuum analyze B_CSBarCode"_qs);
}

// The server process id of c's session, so that measure can add the backend's CPU time to this
// process's.
long backendOf(Connection &c)
{
    return long(toInt(c.exec(u"select pg_backend_pid()"_qs).value(0, 0)));
}

// Times one ImportMasterFile call and throws its message unless it reports success with exactly
// `rows` goods imported.
Cost import(Connection &c, const QString &path, int rows)
{
    ImportOutcome o;
    const Cost cost = measure(backendOf(c), [&] { o = ImportMasterFile(c, ImportKind::Goods, path); });
    if (!o.ok || o.imported != rows)
        throw std::runtime_error(o.message.toStdString());
    return cost;
}

// The floor: the same goods and bar-code rows COPYed straight into the tables, in one transaction.
Cost bareCopy(Connection &c, int rows, bool groups)
{
    // All rows are built before measure starts, so only the COPY and commit are timed. Grouped
    // goods get CSOptions 3 and group ids 1; the others get 0 and -1.
    std::vector<std::vector<QString>> goods, codes;
    const QStringList colors {u"01"_qs, u"02"_qs, u"03"_qs, u"04"_qs};
    const QStringList sizes {u"S"_qs, u"M"_qs, u"L"_qs, u"XL"_qs, u"XXL"_qs};
    for (int i = 1; i <= rows; ++i) {
        const QString id = QString::number(i), base = u"69%1"_qs.arg(i, 10, 10, QChar(u'0'));
        goods.push_back({id, u"G"_qs + id, u"货品"_qs + id, base, u"锦绣牌货品"_qs + id, u"001"_qs, u"件"_qs, u"199"_qs,
            u"88.5"_qs, u"300"_qs, u"10"_qs, groups ? u"3"_qs : u"0"_qs, groups ? u"1"_qs : u"-1"_qs,
            groups ? u"1"_qs : u"-1"_qs});
        // Without groups, each goods has one bar code row with colour and size -1.
        if (!groups) {
            codes.push_back({id, u"-1"_qs, u"-1"_qs, base});
            continue;
        }
        // With groups, each goods has 4 x 5 = 20 codes: the base code followed by the colour code
        // and the size code. For example, goods 7, colour 3, size L gives "69000000000703L" with
        // ColorId 3 and SizeId 3.
        for (int k = 0; k < 4; ++k)
            for (int s = 0; s < 5; ++s)
                codes.push_back({id, QString::number(k + 1), QString::number(s + 1), base + colors[k] + sizes[s]});
    }
    // Both COPYs run in one transaction, timed together with its commit.
    return measure(backendOf(c), [&] {
        Transaction t(c);
        CopyIn(c, u"B_Goods"_qs,
            {u"GoodsId"_qs, u"Code"_qs, u"Name"_qs, u"BarCode"_qs, u"FullName"_qs, u"TypeCode"_qs, u"Unit1"_qs,
                u"SPrice1"_qs, u"CPrice"_qs, u"TopQty"_qs, u"DownQty"_qs, u"CSOptions"_qs, u"CGroupId"_qs,
                u"SGroupId"_qs},
            goods);
        CopyIn(c, u"B_CSBarCode"_qs, {u"GoodsId"_qs, u"ColorId"_qs, u"SizeId"_qs, u"BarCode"_qs}, codes);
        t.commit();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults to 10,000 rows per CSV.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    try {
        const BenchServer benchServer("masters");
        // Holds the generated sheets; it is removed when main returns.
        const QTemporaryDir files; // the sheets to import
        const ServerAddress &server = benchServer.address();
        Connection admin;
        admin.open(server, u"master"_qs);
        db::createAccountDatabase(admin, u"bench_masters"_qs, QStringLiteral(TAMSA_DB_SOURCE_DIR));
        Connection c;
        c.open(server, u"bench_masters"_qs);
        // Seeds one goods type, colours 1-4, sizes 1-5 and groups 1 that contain all of them.
        // These are the groups that the CSV names and the ids bareCopy writes refer to.
        c.execScript(u"insert into B_GoodsType (Code, Name) values ('001', '上装');"
                     "insert into B_Color (ColorId, Code, Name) values (1, '01', '黑'), (2, '02', '白'), "
                     "(3, '03', '红'), (4, '04', '蓝');"
                     "insert into B_Size (SizeId, Code, Name) values (1, 'S', 'S'), (2, 'M', 'M'), (3, 'L', 'L'), "
                     "(4, 'XL', 'XL'), (5, 'XXL', 'XXL');"
                     "insert into B_CGroup (CGroupId, Name) values (1, '四色');"
                     "insert into B_CGroupDetail select 1, g from generate_series(1, 4) g;"
                     "insert into B_SGroup (SGroupId, Name) values (1, '五码');"
                     "insert into B_SGroupDetail select 1, g from generate_series(1, 5) g;"_qs);

        // Grouped first, then plain. The tables are emptied before the COPY and again before the
        // import, so both start alike. The bare COPY writes rows x 20 bar codes with groups
        // (200,000 at the default) and rows bar codes without.
        for (const bool groups : {true, false}) {
            const QString path = files.filePath(groups ? u"groups.csv"_qs : u"plain.csv"_qs);
            writeCsv(path, rows, groups);
            reset(c);
            const Cost copy = bareCopy(c, rows, groups);
            reset(c);
            const Cost imported = import(c, path, rows);
            const QString codes = toText(c.exec(u"select count(*) from B_CSBarCode"_qs).value(0, 0));
            // The ratio is import wall time over bare-COPY wall time; CPU time is printed beside
            // it.
            std::printf("import %d goods %s: %6.2f s, CPU %5.2f s (%s bar-code rows); bare COPY %5.2f s, CPU %5.2f s; "
                        "ratio %.1f (target %s)\n",
                rows, groups ? "4 colours x 5 sizes" : "without groups     ", imported.wall, imported.cpu,
                qPrintable(codes), copy.wall, copy.cpu, imported.wall / copy.wall, groups ? "<= 5 s" : "<= 2 s");
        }

        // 100,000 goods, a quarter of them in colours and sizes.
        reset(c);
        // 100,000 records, of which every fourth (i % 4 == 0, 25,000 goods) gets colours and sizes
        // from groups 1. Codes are L<i>, and bar codes are 68 followed by i padded to 10 digits.
        std::vector<GoodsRecord> goods(100000);
        for (int i = 0; i < 100000; ++i) {
            GoodsRecord &g = goods[static_cast<size_t>(i)];
            g.code = u"L%1"_qs.arg(i);
            g.name = g.code;
            g.barCode = u"68%1"_qs.arg(i, 10, 10, QChar(u'0'));
            if (i % 4 == 0) {
                g.csOptions = CSColorsAndSizes;
                g.cGroupId = g.sGroupId = 1;
            }
        }
        {
            const auto start = Clock::now();
            // All inserts run in one transaction; the bar-code table is analyzed before the
            // look-ups so that they use current statistics.
            Transaction t(c);
            InsertGoods(c, goods);
            t.commit();
            c.exec(u"vacuum analyze B_CSBarCode"_qs);
            std::printf("InsertGoods 100000 goods: %6.2f s (%s bar-code rows)\n", seconds(start),
                qPrintable(toText(c.exec(u"select count(*) from B_CSBarCode"_qs).value(0, 0))));
        }
        // The fixed seed 7 makes every run look up the same 2000 goods.
        std::mt19937 random(7);
        std::vector<double> times;
        const long backend = backendOf(c);
        const double cpuStart = cpuSeconds() + cpuSeconds(backend);
        for (int n = 0; n < 2000; ++n) {
            const int i = static_cast<int>(random() % 100000);
            QString code = goods[static_cast<size_t>(i)].barCode;
            // For grouped goods the look-up adds colour code 03 and size L, both in the seeded
            // groups. Each look-up must return exactly one hit, or the run throws.
            if (i % 4 == 0)
                code += u"03L"_qs;
            const auto start = Clock::now();
            const auto hits = FindBarCode(c, code);
            times.push_back(seconds(start) * 1000);
            if (hits.size() != 1)
                throw std::runtime_error("look-up missed " + code.toStdString());
        }
        // Process plus backend CPU over the loop, in ms per look-up: delta * 1000 / 2000.
        const double cpuPerLookUp = (cpuSeconds() + cpuSeconds(backend) - cpuStart) * 1000 / double(times.size());
        std::sort(times.begin(), times.end());
        // Read from the sorted times: the median is index 1000 and the 99th percentile is index
        // 1980 of 2000.
        std::printf("bar-code look-up at 100000 goods: median %.3f ms, 99th %.3f ms, max %.3f ms, CPU %.3f ms each "
                    "(target <= 2 ms)\n",
            times[times.size() / 2], times[times.size() * 99 / 100], times.back(), cpuPerLookUp);
        c.close();
        admin.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
