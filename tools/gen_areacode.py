#!/usr/bin/python3
"""Generate resources/areacode/area_code.tsv.xz, the mobile-prefix location table.

Sources (see resources/areacode/README.md):
  * Debian's python3-phonenumbers (libphonenumber data, Apache-2.0):
      - geodata, locale "zh": mobile prefixes (86 + 5..7 digits) -> province+city,
        and fixed-line prefixes -> city, from which each city's area code is taken;
      - carrierdata, locale "zh": carrier of each mobile number block.
  * Optionally the data file of the npm package query-mobile-phone-area
    (MIT), which maps seven-digit prefixes to province, city and carrier.
    It only adds prefixes that phonenumbers does not know, and names virtual
    operators that phonenumbers cannot express.

Usage:
  /usr/bin/python3 tools/gen_areacode.py [NPM_DATA] [-o OUTPUT] [--stats]

NPM_DATA is either the package tarball made by `npm pack query-mobile-phone-area`
or the extracted package/data/mobilephones.data.  Without it only phonenumbers
is used.  The output is a UTF-8 TSV (header line, then one row per seven-digit
prefix, sorted by prefix) compressed with xz; the same inputs always give the
same bytes.
"""

import argparse
import collections
import gzip
import io
import lzma
import os
import re
import sys
import tarfile

import phonenumbers
from phonenumbers import geocoder
from phonenumbers.carrierdata import CARRIER_DATA
from phonenumbers.geodata import GEOCODE_DATA

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_OUTPUT = os.path.join(REPO, "resources", "areacode", "area_code.tsv.xz")

COLUMNS = ("phone", "province", "city", "corp", "areacode")

# Short province names, longest first so that e.g. 黑龙江 is tried before 黑...
PROVINCES = sorted(
    [
        "北京", "天津", "上海", "重庆", "河北", "山西", "辽宁", "吉林", "黑龙江",
        "江苏", "浙江", "安徽", "福建", "江西", "山东", "河南", "湖北", "湖南",
        "广东", "海南", "四川", "贵州", "云南", "陕西", "甘肃", "青海", "台湾",
        "内蒙古", "广西", "西藏", "宁夏", "新疆", "香港", "澳门",
    ],
    key=len,
    reverse=True,
)
PROVINCE_SUFFIX = re.compile(
    r"^(省|市|维吾尔自治区|壮族自治区|回族自治区|自治区|特别行政区)"
)

# Ethnic-group parts of autonomous prefecture names; dropped together with
# 自治州 so that e.g. 凉山彝族自治州 becomes 凉山 (the short form the npm data
# and everyday usage have).
ETHNIC = re.compile(
    r"(?:(?:彝|藏|羌|土家|苗|侗|布依|哈尼|白|傣|景颇|傈僳|壮|朝鲜|回|蒙古)族"
    r"|蒙古|哈萨克|柯尔克孜)+$"
)
CITY_SUFFIX = re.compile(r"(市|地区|盟|林区)$")

# Old, alternative or misspelt names -> the current short name.  Applied after
# suffix stripping.
CITY_ALIASES = {
    "襄樊": "襄阳",          # renamed 2010
    "株州": "株洲",          # misspelling in the fixed-line data
    "海拉尔": "呼伦贝尔",    # seat of Hulunbuir
    "临河": "巴彦淖尔",      # seat of Bayannur
    "集宁": "乌兰察布",      # seat of Ulanqab
    "吉首": "湘西",          # seat of Xiangxi prefecture
    "都匀": "黔南",          # seat of Qiannan prefecture
    "江汉（天门/仙桃/潜江）区": "江汉",
    "克孜勒苏柯尔克孜": "克孜勒苏",
}

# Area codes for cities that the fixed-line geodata does not name (they share
# a neighbour's code), and a few where it lists several codes for one city.
AREA_CODE_EXTRA = {
    ("湖北", "江汉"): "0728",      # 天门/仙桃/潜江 share 0728
    ("湖北", "潜江"): "0728",
    ("湖北", "天门"): "0728",
    ("湖北", "神农架"): "0719",
    ("河南", "济源"): "0391",
    ("安徽", "亳州"): "0558",      # shares 0558 with 阜阳
    ("甘肃", "嘉峪关"): "0937",
    ("甘肃", "金昌"): "0935",
    ("广西", "崇左"): "0771",
    ("广西", "来宾"): "0772",
    ("广西", "贺州"): "0774",
    ("广西", "贵港"): "0775",
    ("新疆", "伊犁"): "0999",      # 0992 is Kuitun, 0999 the prefecture seat Yining
    ("新疆", "石河子"): "0993",
    ("香港", "香港"): "00852",     # dialled from the mainland via 00852
}


def split_province(text):
    """'广东省深圳市' -> ('广东', '深圳市'); '北京市' -> ('北京', '')."""
    text = text.strip()
    for prov in PROVINCES:
        if text.startswith(prov):
            rest = PROVINCE_SUFFIX.sub("", text[len(prov):], count=1)
            return prov, rest
    return None, text


def norm_city(city):
    city = city.strip()
    if city.endswith("自治州"):
        city = ETHNIC.sub("", city[: -len("自治州")])
    else:
        city = CITY_SUFFIX.sub("", city)
    return CITY_ALIASES.get(city, city)


def norm_location(province, city):
    """Returns (province, city) with short names, or None when unusable."""
    if not province:
        return None
    city = norm_city(city) if city else ""
    if not city:
        city = province
    return province, city


def norm_corp(name):
    name = (name or "").strip()
    if name in ("", "虚拟", "未知"):
        return ""
    if name in ("移动", "联通", "电信", "广电"):
        return "中国" + name
    if name == "CBN":
        return "中国广电"
    return name


# ---------------------------------------------------------------- phonenumbers


def pn_mobile_locations():
    """prefix7 -> (province, city); shorter keys expanded, longer ones win."""
    keys = [k for k in GEOCODE_DATA if k.startswith("861") and len(k) >= 5]
    keys.sort(key=lambda k: (len(k), k))
    out = {}
    for key in keys:
        name = GEOCODE_DATA[key].get("zh")
        if not name:
            continue
        prov, city = split_province(name)
        loc = norm_location(prov, city)
        digits = key[2:]
        if len(digits) > 7:
            continue
        n = 7 - len(digits)
        for i in range(10 ** n):
            prefix = digits + (str(i).zfill(n) if n else "")
            if loc is None:
                out.pop(prefix, None)
            else:
                out[prefix] = loc
    return out


def pn_carrier(prefix7):
    key = "86" + prefix7
    for n in range(len(key), 2, -1):
        entry = CARRIER_DATA.get(key[:n])
        if entry:
            return norm_corp(entry.get("zh") or entry.get("en"))
    return ""


def pn_area_codes():
    """(province, city) -> area code with leading 0, from the fixed-line data.

    Several cities sometimes share one code ("辽宁省沈阳市、铁岭市、抚顺市");
    such merged codes are newer than a city's own old code, so a code listed
    for several cities wins over a single-city one, then the shorter code, then
    the smaller.
    """
    candidates = collections.defaultdict(set)
    codes = ["10"] + [str(c) for c in range(20, 30)]
    codes += [str(c) for c in range(300, 1000)]
    tails = ("2345678", "23456789", "6543210", "65432109", "8888888", "88888888")
    for code in codes:
        for tail in tails:
            num = phonenumbers.parse("+86" + code + tail)
            if not phonenumbers.is_valid_number(num):
                continue
            nsn = phonenumbers.national_significant_number(num)
            length = phonenumbers.length_of_geographical_area_code(num)
            if length == 0 or nsn[:length] != code:
                break
            desc = geocoder.description_for_number(num, "zh")
            parts = [p for p in desc.split("、") if p]
            if not parts:
                break
            prov, first = split_province(parts[0])
            if prov is None:
                break
            cities = [first] + parts[1:]
            merged = len(set(norm_city(c) for c in cities if c)) > 1
            for c in cities:
                loc = norm_location(prov, c)
                if loc:
                    candidates[loc].add((0 if merged else 1, len(code), code))
            break
    return {loc: "0" + sorted(c)[0][2] for loc, c in candidates.items()}


# ------------------------------------------------------------------------ npm


def read_npm_data(path):
    raw = None
    if tarfile.is_tarfile(path):
        with tarfile.open(path) as tar:
            for member in tar.getmembers():
                if member.name.endswith("data/mobilephones.data"):
                    raw = tar.extractfile(member).read()
                    break
        if raw is None:
            raise SystemExit(f"{path}: no data/mobilephones.data inside")
    else:
        with open(path, "rb") as f:
            raw = f.read()
    if raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    return raw.decode("utf-8")


def npm_locations(path):
    """prefix7 -> (province, city, corp) from query-mobile-phone-area's data.

    The file holds blocks separated by '----------' lines: 'type' (id,carrier),
    'area' (id,'province city') and 'number-NNN' whose n-th line (from 0) is
    'areaId,typeId' for prefix NNN followed by n as four digits.
    """
    text = read_npm_data(path)
    types, areas, out = {}, {}, {}
    for block in text.split("----------\n"):
        lines = block.split("\n")
        head, body = lines[0].strip(), lines[1:]
        if head in ("type", "area"):
            table = types if head == "type" else areas
            for line in body:
                fields = line.strip().split(",")
                if len(fields) == 2:
                    table[fields[0]] = fields[1]
        elif head.startswith("number-"):
            block3 = head[len("number-"):]
            for i, line in enumerate(body):
                fields = line.strip().split(",")
                if len(fields) != 2 or i > 9999:
                    continue
                area = areas.get(fields[0], "").split()
                if len(area) != 2:
                    continue
                prov, _ = split_province(area[0])
                loc = norm_location(prov, area[1])
                if loc is None:
                    continue
                corp = norm_corp(types.get(fields[1]))
                out[f"{block3}{i:04d}"] = (loc[0], loc[1], corp)
    return out


# ---------------------------------------------------------------------- merge

BIG_CARRIERS = ("中国移动", "中国联通", "中国电信", "中国广电")


def build(npm_path, stats):
    pn_geo = pn_mobile_locations()
    npm = npm_locations(npm_path) if npm_path else {}
    codes = pn_area_codes()
    codes.update(AREA_CODE_EXTRA)

    rows = []
    count = collections.Counter()
    for prefix in sorted(set(pn_geo) | set(npm)):
        n = npm.get(prefix)
        if prefix in pn_geo:
            prov, city = pn_geo[prefix]
            geo_src = "phonenumbers"
            if n and (n[0], n[1]) != (prov, city):
                count["geo conflict (phonenumbers kept)"] += 1
                if n[0] != prov:
                    count["geo conflict, other province"] += 1
        else:
            prov, city = n[0], n[1]
            geo_src = "npm"
        count["geo from " + geo_src] += 1

        corp_pn = pn_carrier(prefix)
        corp_npm = n[2] if n else ""
        if corp_npm and corp_npm not in BIG_CARRIERS:
            corp = corp_npm  # a virtual operator that phonenumbers cannot name
            count["corp from npm (virtual operator)"] += 1
        elif corp_pn:
            corp = corp_pn
            count["corp from phonenumbers"] += 1
            if corp_npm and corp_npm != corp_pn:
                count["corp conflict (phonenumbers kept)"] += 1
                count[f"corp conflict {prefix[:4]} pn={corp_pn} npm={corp_npm}"] += 1
        elif corp_npm:
            corp = corp_npm
            count["corp from npm"] += 1
        else:
            count["dropped: no carrier"] += 1
            continue

        code = codes.get((prov, city))
        if not code:
            count[f"dropped: no area code for {prov}/{city}"] += 1
            continue
        rows.append((prefix, prov, city, corp, code))

    if stats:
        for key, value in sorted(count.items()):
            print(f"{key}: {value}", file=sys.stderr)
        print(f"rows: {len(rows)}", file=sys.stderr)
    return rows


def write(rows, output):
    buf = io.StringIO()
    buf.write("\t".join(COLUMNS) + "\n")
    for row in rows:
        for field in row:
            if "\t" in field or "\n" in field:
                raise SystemExit(f"bad field in {row}")
        buf.write("\t".join(row) + "\n")
    data = lzma.compress(
        buf.getvalue().encode("utf-8"),
        format=lzma.FORMAT_XZ,
        check=lzma.CHECK_CRC64,
        preset=9,
    )
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    tmp = output + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, output)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument(
        "npm_data",
        nargs="?",
        help="query-mobile-phone-area tarball or its data/mobilephones.data",
    )
    ap.add_argument("-o", "--output", default=DEFAULT_OUTPUT)
    ap.add_argument("--stats", action="store_true", help="print counts to stderr")
    args = ap.parse_args()
    rows = build(args.npm_data, args.stats)
    write(rows, args.output)
    print(f"wrote {len(rows)} rows to {args.output}", file=sys.stderr)


if __name__ == "__main__":
    main()
