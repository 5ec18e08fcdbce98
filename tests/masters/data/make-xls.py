# Writes 客户.xls, the Excel 97-2003 fixture of the import tests (run with python3-xlwt; the file is committed
# because no C or C++ library on Debian writes that format).
import xlwt

book = xlwt.Workbook(encoding="utf-8")
book.add_sheet("说明").write(0, 0, "第一张表不是客户表")
sheet = book.add_sheet("客户")
rows = [
    ["客户代码", "客户简称", "期初金额", "电话"],
    ["0001", "甲商行", 80, 6901234567890],
    [None, "没有代码"],
    ["0002", "乙商行", 12.5, "021-1234"],
]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None:
            sheet.write(r, c, value)
book.save("客户.xls")
