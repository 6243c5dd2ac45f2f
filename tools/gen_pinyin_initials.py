#!/usr/bin/python3
"""Generate src/name_index/pinyin_initials_table.cpp from the Unihan database.

The table holds one lower-case letter per code point U+4E00..U+9FA5: the first
letter of the character's Mandarin (pinyin) reading.  The contacts code uses
it to build the "name index" of a contact (张三 -> "ZS").

Where the letter comes from, in order:
  1. kMandarin (its first reading), tone marks stripped.
  2. kHanyuPinyin, kXHC1983, kTGHZ2013 from the same file (first reading).
  3. The same sources for a variant of the character (Unihan_Variants.txt),
     closest variants first.
  4. NO_READING_IN_UNIHAN below, for the few characters that have no Mandarin
     reading anywhere in Unihan.
Then the binding overrides (PINNED_* below) are applied on top.

A reading only counts if its first letter is one a Mandarin syllable can start
with (a-z without i, u, v); otherwise the next source is tried.

The generated file is committed; the build does not run this script.  Re-run
it after changing the overrides:

    /usr/bin/python3 tools/gen_pinyin_initials.py

Unihan is read from /usr/share/unicode (Debian's unicode-data package), either
Unihan.zip or the separate Unihan_*.txt files, plain or compressed with bz2/gz.
"""

import argparse
import bz2
import collections
import gzip
import io
import os
import re
import sys
import unicodedata
import zipfile

FIRST = 0x4E00
LAST = 0x9FA5
TABLE_SIZE = LAST - FIRST + 1  # 20902

# No Mandarin syllable starts with i, u or v (ü is written yu/lü/nü).
ALLOWED_LETTERS = frozenset("abcdefghjklmnopqrstwxyz")

READING_FIELDS = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013")
VARIANT_FIELDS = ("kSimplifiedVariant", "kTraditionalVariant", "kZVariant",
                  "kSemanticVariant", "kSpecializedSemanticVariant")
# How far to walk the variant graph looking for a character with a reading.
MAX_VARIANT_DEPTH = 2

# ---------------------------------------------------------------------------
# Binding overrides, applied after everything taken from Unihan.
#
# These are the letters the dialer must produce for characters that are
# common in contact names (mostly surnames) and for polyphonic characters
# where we settle on one reading, so that a contact's name index does not
# change when the Unihan data is updated.  Some deliberately follow the
# everyday reading rather than the surname one: 曾 céng (not Zēng),
# 单 dān (not Shàn), 仇 chóu (not Qiú), 长 zhǎng, 重 zhòng.
#
# The first twenty entries of the table (U+4E00..U+4E13) are pinned as a whole
# as well.  Note U+4E06 丆: Unihan gives hǎn, the agreed table has "n".
PINNED_BLOCK_START = "ydkqsxnwzssxjbymgccz"  # U+4E00..U+4E13, in order

PINNED_NAME_CHARACTERS = {
    "长": "z", "行": "x", "曾": "c", "单": "d", "区": "q", "仇": "c",
    "张": "z", "王": "w", "李": "l", "刘": "l", "陈": "c", "杨": "y",
    "黄": "h", "赵": "z", "吴": "w", "周": "z", "沈": "s", "查": "c",
    "朴": "p", "解": "j", "乐": "l", "重": "z",
}
# ---------------------------------------------------------------------------

# Characters in the range with no Mandarin reading in any Unihan field nor in
# any of their variants (Unihan 15.0).  Most are Japanese-made abbreviations
# of measuring units; they are given the reading of the unit they stand for
# (first syllable decides).  For the others the reading of the sound-bearing
# part / the regular Cantonese correspondence is used.  None of them is
# likely to turn up in a contact's name; the letters just have to be valid.
NO_READING_IN_UNIHAN = {
    0x5159: "shíkè",   # 兙 decagram (十克)
    0x5161: "bǎikè",   # 兡 hectogram (百克)
    0x55E7: "jiālún",  # 嗧 gallon (加仑)
    0x685B: "kǎ",      # 桛 reel; Japanese kasei, right-hand part read kǎ
    0x70EA: "guān",    # 烪 Cantonese gwaan1
    0x74E7: "shíwǎ",   # 瓧 decagram (十瓦)
    0x74F0: "fēnwǎ",   # 瓰 decigram (分瓦)
    0x74F1: "máowǎ",   # 瓱 milligram (毛瓦)
    0x74FC: "lǐ",      # 瓼 Cantonese lei5, phonetic part 里
    0x7505: "líwǎ",    # 甅 centigram (厘瓦)
}

DEFAULT_UNIHAN_DIR = "/usr/share/unicode"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              "..", "src", "contacts",
                              "pinyin_initials_table.cpp")
LETTERS_PER_LINE = 64


def open_unihan_file(unihan_dir, name):
    """Return the text of Unihan file `name` (e.g. "Unihan_Readings.txt")."""
    zip_path = os.path.join(unihan_dir, "Unihan.zip")
    if os.path.exists(zip_path):
        with zipfile.ZipFile(zip_path) as archive:
            for member in archive.namelist():
                if os.path.basename(member) == name:
                    return archive.read(member).decode("utf-8")
    for suffix, opener in (("", open), (".bz2", bz2.open), (".gz", gzip.open)):
        path = os.path.join(unihan_dir, name + suffix)
        if os.path.exists(path):
            with opener(path, "rt", encoding="utf-8") as f:
                return f.read()
    sys.exit(f"gen_pinyin_initials: {name} not found in {unihan_dir} "
             "(is the unicode-data package installed?)")


def parse_unihan(text, wanted_fields):
    """Map code point -> {field: value} for the wanted fields."""
    data = collections.defaultdict(dict)
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        code, field, value = line.split("\t", 2)
        if field in wanted_fields:
            data[int(code[2:], 16)][field] = value
    return data


def unicode_version(text):
    match = re.search(r"^# Unicode version: (\S+)", text, re.MULTILINE)
    return match.group(1) if match else "unknown"


def first_reading(field, value):
    """The first reading listed in a Unihan reading field."""
    if field == "kMandarin":
        return value.split()[0]
    # kHanyuPinyin / kXHC1983 / kTGHZ2013: "location[,location]:reading[,reading] ..."
    entry = value.split()[0]
    return entry.split(":", 1)[1].split(",")[0]


def initial_of(reading):
    """First letter of a pinyin reading with tone marks removed, or None."""
    decomposed = unicodedata.normalize("NFD", reading)
    letters = [c for c in decomposed if not unicodedata.combining(c)]
    if not letters:
        return None
    letter = letters[0].lower()
    return letter if letter in ALLOWED_LETTERS else None


def initial_from_readings(fields):
    """(letter, field) from the first usable reading field, else (None, None)."""
    for field in READING_FIELDS:
        if field in fields:
            letter = initial_of(first_reading(field, fields[field]))
            if letter:
                return letter, field
    return None, None


def variants_of(fields):
    for field in VARIANT_FIELDS:
        for item in fields.get(field, "").split():
            yield int(item.split("<")[0][2:], 16)


def initial_from_variants(code, readings, variants):
    """Breadth-first over the variant graph; (letter, variant code) or (None, None)."""
    seen = {code}
    frontier = [code]
    for _ in range(MAX_VARIANT_DEPTH):
        next_frontier = []
        for current in frontier:
            for variant in variants_of(variants.get(current, {})):
                if variant in seen:
                    continue
                seen.add(variant)
                letter, _ = initial_from_readings(readings.get(variant, {}))
                if letter:
                    return letter, variant
                next_frontier.append(variant)
        frontier = next_frontier
    return None, None


def build_table(readings, variants):
    table = []
    stats = collections.Counter()
    fallbacks = []  # (code, source description, letter)
    for code in range(FIRST, LAST + 1):
        letter, field = initial_from_readings(readings.get(code, {}))
        if letter:
            stats[field] += 1
            if field != "kMandarin":
                fallbacks.append((code, field, letter))
            table.append(letter)
            continue
        letter, variant = initial_from_variants(code, readings, variants)
        if letter:
            stats["variant"] += 1
            fallbacks.append((code, f"variant U+{variant:04X} {chr(variant)}",
                              letter))
            table.append(letter)
            continue
        if code in NO_READING_IN_UNIHAN:
            letter = initial_of(NO_READING_IN_UNIHAN[code])
            assert letter, f"bad reading for U+{code:04X} in NO_READING_IN_UNIHAN"
            stats["NO_READING_IN_UNIHAN"] += 1
            fallbacks.append((code, "NO_READING_IN_UNIHAN "
                              f"({NO_READING_IN_UNIHAN[code]})", letter))
            table.append(letter)
            continue
        sys.exit(f"gen_pinyin_initials: no usable reading for U+{code:04X} "
                 f"{chr(code)}; add it to NO_READING_IN_UNIHAN")
    return table, stats, fallbacks


def apply_overrides(table):
    """Apply the PINNED_* overrides; return the list of entries they changed."""
    overrides = [(FIRST + i, letter) for i, letter in enumerate(PINNED_BLOCK_START)]
    overrides += [(ord(ch), letter) for ch, letter in PINNED_NAME_CHARACTERS.items()]
    changed = []
    for code, letter in overrides:
        assert FIRST <= code <= LAST and letter in ALLOWED_LETTERS
        index = code - FIRST
        if table[index] != letter:
            changed.append((code, table[index], letter))
            table[index] = letter
    return changed


def render_cpp(table, version):
    lines = [
        "// Generated by tools/gen_pinyin_initials.py from Unihan "
        f"(Unicode {version}).",
        "// Do not edit by hand: change the generator and run it again.",
        "//",
        "// One lower-case pinyin initial per code point U+4E00..U+9FA5.",
        "",
        '#include "name_index/name_index.h"',
        "",
        "namespace tvk {",
        "namespace detail {",
        "",
        "// clang-format off",
        "const char kPinyinInitials[] =",
    ]
    for start in range(0, len(table), LETTERS_PER_LINE):
        chunk = "".join(table[start:start + LETTERS_PER_LINE])
        lines.append(f'    "{chunk}"  // U+{FIRST + start:04X}')
    lines[-1] = lines[-1].replace('"  //', '";  //', 1)
    lines += [
        "// clang-format on",
        "",
        "static_assert(sizeof(kPinyinInitials) == kPinyinTableSize + 1, "
        '"one letter per code point U+4E00..U+9FA5");',
        "",
        "}  // namespace detail",
        "",
        "std::string_view PinyinInitialsTable() noexcept {",
        "    return {detail::kPinyinInitials, sizeof(detail::kPinyinInitials) - 1};",
        "}",
        "",
        "}  // namespace tvk",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan-dir", default=DEFAULT_UNIHAN_DIR)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    readings_text = open_unihan_file(args.unihan_dir, "Unihan_Readings.txt")
    variants_text = open_unihan_file(args.unihan_dir, "Unihan_Variants.txt")
    readings = parse_unihan(readings_text, set(READING_FIELDS))
    variants = parse_unihan(variants_text, set(VARIANT_FIELDS))

    table, stats, fallbacks = build_table(readings, variants)
    changed = apply_overrides(table)

    assert len(table) == TABLE_SIZE
    assert all(letter in ALLOWED_LETTERS for letter in table)

    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(render_cpp(table, unicode_version(readings_text)))

    report = sys.stderr
    print(f"wrote {os.path.normpath(args.output)}: {len(table)} entries", file=report)
    print(f"  from kMandarin: {stats['kMandarin']}", file=report)
    print(f"  fallbacks: {len(fallbacks)}", file=report)
    for source in READING_FIELDS[1:] + ("variant", "NO_READING_IN_UNIHAN"):
        if stats[source]:
            print(f"    {source}: {stats[source]}", file=report)
    for code, source, letter in fallbacks:
        print(f"    U+{code:04X} {chr(code)} -> {letter}  [{source}]", file=report)
    print(f"  overrides that changed an entry: {len(changed)}", file=report)
    for code, before, after in changed:
        print(f"    U+{code:04X} {chr(code)}: {before} -> {after}", file=report)


if __name__ == "__main__":
    main()
