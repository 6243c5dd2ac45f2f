#!/usr/bin/python3
"""Call lists for the workbook benchmarks: ROWS rows of name, number, remark and a status in CV
(four columns), as .xlsx (openpyxl) and .xls (xlwt, which stops at 65,536 rows).

    /usr/bin/python3 make_call_lists.py FOLDER ROWS
"""
import os
import sys

import openpyxl
import xlwt


def rows(count):
    for i in range(count):
        yield ("客户%06d" % i, 13800000000 + i, ("老客户", "新客户", "回访")[i % 3], i % 5)


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("名单")
    for name, number, remark, status in rows(count):
        ws.append([name, number, remark] + [None] * 96 + [status])
    wb.save(os.path.join(folder, "list_%d.xlsx" % count))
    if count <= 65536:
        book = xlwt.Workbook(encoding="utf-8")
        sheet = book.add_sheet("名单")
        for r, (name, number, remark, status) in enumerate(rows(count)):
            sheet.write(r, 0, name)
            sheet.write(r, 1, number)
            sheet.write(r, 2, remark)
            sheet.write(r, 99, status)
        book.save(os.path.join(folder, "list_%d.xls" % count))


if __name__ == "__main__":
    main()
