#!/usr/bin/python3
"""Check a built MoblieAreacode.db: known prefixes and table-wide invariants.

Usage: /usr/bin/python3 tools/check_areacode.py DB

Exits 0 when every check passes, 1 when any fails (each failure is printed),
2 on bad usage or when DB cannot be opened.
"""

import os
import re
import sqlite3
import sys

# prefix -> (province, city, corp, areacode)
KNOWN = {
    "1380013": ("北京", "北京", "中国移动", "010"),
    "1860000": ("北京", "北京", "中国联通", "010"),
    "1300540": ("广东", "深圳", "中国联通", "0755"),
    "1391600": ("上海", "上海", "中国移动", "021"),
    "1300210": ("上海", "上海", "中国联通", "021"),
    "1532000": ("天津", "天津", "中国电信", "022"),
    "1300096": ("新疆", "乌鲁木齐", "中国联通", "0991"),
    "1300950": ("内蒙古", "呼和浩特", "中国联通", "0471"),
}
MIN_ROWS = 300_000
PROVINCES = {
    "北京", "天津", "上海", "重庆", "河北", "山西", "辽宁", "吉林", "黑龙江",
    "江苏", "浙江", "安徽", "福建", "江西", "山东", "河南", "湖北", "湖南",
    "广东", "海南", "四川", "贵州", "云南", "陕西", "甘肃", "青海", "台湾",
    "内蒙古", "广西", "西藏", "宁夏", "新疆", "香港", "澳门",
}
MUNICIPALITIES = {"北京", "天津", "上海", "重庆"}


class Checker:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAIL: {what}", file=sys.stderr)


def run(conn, c):
    columns = [row[1] for row in conn.execute("PRAGMA table_info(area_code)")]
    c.check(
        columns == ["phone", "province", "city", "corp", "areacode"],
        f"area_code columns are {columns}",
    )
    if c.failed:
        return

    for phone, want in sorted(KNOWN.items()):
        got = conn.execute(
            "SELECT province, city, corp, areacode FROM area_code WHERE phone=?",
            (phone,),
        ).fetchone()
        c.check(got == want, f"{phone}: want {want}, got {got}")

    (count,) = conn.execute("SELECT count(*) FROM area_code").fetchone()
    c.check(count > MIN_ROWS, f"row count {count} not above {MIN_ROWS}")

    empty = conn.execute(
        "SELECT phone FROM area_code WHERE coalesce(province,'')='' "
        "OR coalesce(city,'')='' OR coalesce(corp,'')='' LIMIT 5"
    ).fetchall()
    c.check(not empty, f"rows with empty province/city/corp, e.g. {empty}")

    bad_code = conn.execute(
        "SELECT phone, areacode FROM area_code WHERE areacode IS NULL "
        "OR areacode NOT GLOB '0[0-9]*' OR areacode GLOB '*[^0-9]*' LIMIT 5"
    ).fetchall()
    c.check(not bad_code, f"area codes not starting with 0, e.g. {bad_code}")

    bad_phone = conn.execute(
        "SELECT phone FROM area_code WHERE length(phone)<>7 "
        "OR phone NOT GLOB '1[3-9][0-9][0-9][0-9][0-9][0-9]' LIMIT 5"
    ).fetchall()
    c.check(not bad_phone, f"prefixes that are not 7 digits, e.g. {bad_phone}")

    provinces = {p for (p,) in conn.execute("SELECT DISTINCT province FROM area_code")}
    c.check(
        provinces <= PROVINCES,
        f"unexpected province names {sorted(provinces - PROVINCES)}",
    )
    suffixed = conn.execute(
        "SELECT DISTINCT city FROM area_code WHERE city GLOB '*市' "
        "OR city GLOB '*省' OR city GLOB '*自治州' OR city GLOB '*地区' LIMIT 5"
    ).fetchall()
    c.check(not suffixed, f"city names with administrative suffix {suffixed}")
    muni = conn.execute(
        "SELECT DISTINCT province, city FROM area_code "
        "WHERE province IN ('北京','天津','上海','重庆') AND city<>province"
    ).fetchall()
    c.check(not muni, f"municipalities whose city differs {muni}")

    # One area code per city.
    split = conn.execute(
        "SELECT province, city FROM area_code GROUP BY province, city "
        "HAVING count(DISTINCT areacode) > 1 LIMIT 5"
    ).fetchall()
    c.check(not split, f"cities with several area codes {split}")

    bad_corp = conn.execute(
        "SELECT DISTINCT corp FROM area_code WHERE corp IN "
        "('移动','联通','电信','广电','虚拟','未知')"
    ).fetchall()
    c.check(not bad_corp, f"carrier names not normalised {bad_corp}")
    for carrier in ("中国移动", "中国联通", "中国电信"):
        (n,) = conn.execute(
            "SELECT count(*) FROM area_code WHERE corp=?", (carrier,)
        ).fetchone()
        c.check(n > 10_000, f"only {n} prefixes for {carrier}")

    c.check(
        all(re.fullmatch(r"[\u4e00-\u9fff]+", p) for p in provinces),
        "province names must be plain Chinese text",
    )


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    path = argv[1]
    if not os.path.isfile(path):
        print(f"check_areacode: {path}: no such file", file=sys.stderr)
        return 2
    try:
        conn = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    except sqlite3.Error as err:
        print(f"check_areacode: {path}: {err}", file=sys.stderr)
        return 2
    c = Checker()
    try:
        run(conn, c)
    except sqlite3.Error as err:
        c.check(False, f"query failed: {err}")
    finally:
        conn.close()
    total = c.passed + c.failed
    if c.failed:
        print(f"check_areacode: {c.failed} of {total} checks failed", file=sys.stderr)
        return 1
    print(f"check_areacode: all {total} checks passed on {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
