#!/usr/bin/python3
"""Build the read-only SQLite database MoblieAreacode.db from area_code.tsv.xz.

Usage: /usr/bin/python3 tools/build_areacode_db.py INPUT OUTPUT

INPUT is the compressed TSV made by tools/gen_areacode.py (xz or gzip; a
plain TSV also works) with the header phone, province, city, corp, areacode.
OUTPUT is written atomically: the database is built in a temporary file next
to it and renamed into place only when complete.  Rows are inserted in
sorted order in one transaction, so the same input gives the same file.
Standard library only.
"""

import gzip
import lzma
import os
import sqlite3
import sys
import tempfile

SCHEMA = (
    "CREATE TABLE area_code(phone TEXT PRIMARY KEY, province TEXT, city TEXT, "
    "corp TEXT, areacode TEXT)"
)
COLUMNS = ["phone", "province", "city", "corp", "areacode"]


def read_rows(path):
    with open(path, "rb") as f:
        raw = f.read()
    if raw[:6] == b"\xfd7zXZ\x00":
        raw = lzma.decompress(raw)
    elif raw[:2] == b"\x1f\x8b":
        raw = gzip.decompress(raw)
    lines = raw.decode("utf-8").splitlines()
    if not lines or lines[0].split("\t") != COLUMNS:
        raise ValueError(f"{path}: header must be {' '.join(COLUMNS)}")
    rows = []
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        fields = line.split("\t")
        if len(fields) != len(COLUMNS):
            raise ValueError(f"{path}:{number}: expected {len(COLUMNS)} fields")
        phone = fields[0]
        if len(phone) != 7 or not phone.isdigit() or phone[0] != "1":
            raise ValueError(f"{path}:{number}: bad prefix {phone!r}")
        rows.append(tuple(fields))
    rows.sort()
    for a, b in zip(rows, rows[1:]):
        if a[0] == b[0]:
            raise ValueError(f"{path}: prefix {a[0]} appears twice")
    return rows


def build(rows, output):
    out_dir = os.path.dirname(os.path.abspath(output))
    os.makedirs(out_dir, exist_ok=True)
    fd, tmp = tempfile.mkstemp(
        prefix="." + os.path.basename(output) + ".", suffix=".tmp", dir=out_dir
    )
    os.close(fd)
    try:
        os.unlink(tmp)  # let SQLite create a fresh file
        conn = sqlite3.connect(tmp, isolation_level=None)
        try:
            conn.execute("PRAGMA journal_mode=OFF")
            conn.execute("PRAGMA synchronous=OFF")
            conn.execute("PRAGMA page_size=4096")
            conn.execute("BEGIN")
            conn.execute(SCHEMA)
            conn.executemany("INSERT INTO area_code VALUES (?,?,?,?,?)", rows)
            conn.execute("COMMIT")
            conn.execute("PRAGMA journal_mode=DELETE")
        finally:
            conn.close()
        os.chmod(tmp, 0o644)
        os.replace(tmp, output)
    except BaseException:
        for path in (tmp, tmp + "-journal"):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass
        raise


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    try:
        rows = read_rows(argv[1])
        build(rows, argv[2])
    except (OSError, ValueError, lzma.LZMAError, sqlite3.Error) as err:
        print(f"build_areacode_db: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
