"""Contacts in and out from the command line: --contacts import FILE [--dry-run] and
--contacts export FILE. The files come from independent producers (python3-vobject, hand-written
Android 2.1 and iOS 3.0 cards, Google's and Outlook's CSVs, GBK and BOM files); each is imported,
exported and read back, by the dialer itself and, for vCards, by vobject."""
import os
import shutil
import unittest

import openpyxl
import vobject

from harness import DIALER, DialerTestCase

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "contacts")

BOOK_COLUMNS = "name, phone, email, company, home, other"


def report(stdout):
    """The key<TAB>value lines: single keys as a dict, item_ lines as a list per key."""
    single, items = {}, {}
    for line in stdout.splitlines():
        key, _, value = line.partition("\t")
        if key.startswith("item_") or key in ("column", "problem"):
            items.setdefault(key, []).append(value)
        else:
            single[key] = value
    return single, items


def vobject_cards():
    """A book written by python3-vobject, another program's vCard 3.0 writer."""
    people = [
        ("张三", ["138-0013-8000", "+86 10 6552 9988"], "zhangsan@example.com", "测试公司", "两行\n备注"),
        ("欧阳娜娜", ["+8613912345678"], "", "", ""),
        ("Tom Lee", ["+1 650 253 0000"], "tom@example.com", "Example, Inc.", "semi; colon"),
        ("王小明", ["0755-1234 5678"], "", "深圳某某科技有限公司的很长很长很长很长很长很长的名字", ""),
    ]
    cards = []
    for name, phones, email, org, note in people:
        card = vobject.vCard()
        card.add("fn").value = name
        card.add("n").value = vobject.vcard.Name(family=name, given="")
        for phone in phones:
            tel = card.add("tel")
            tel.value = phone
            tel.type_param = "CELL"
        if email:
            card.add("email").value = email
        if org:
            card.add("org").value = [org]
        if note:
            card.add("note").value = note
        cards.append(card.serialize())
    return "".join(cards)


class ContactsCommands(DialerTestCase):
    def cli(self, *args, env=None):
        return self.run_dialer(*args, env=env, timeout=60)

    def imported(self, path, *extra, env=None):
        r = self.cli("--contacts", "import", path, *extra, env=env)
        self.assertEqual(r.returncode, 0, r.stderr)
        return report(r.stdout)

    def book(self, home=None):
        rows = self.query("select %s from table_contact order by id" % BOOK_COLUMNS) if home is None else None
        return rows

    def fresh_env(self, name):
        """Another user with an empty book."""
        home = os.path.join(self.tmp, name)
        os.makedirs(home)
        runtime = os.path.join(self.tmp, name + "-run")
        os.makedirs(runtime, mode=0o700)
        return self.env(HOME=home, XDG_RUNTIME_DIR=runtime), os.path.join(
            home, "Documents", "TovrilkaDialer", "Data", "db_dialer.db")

    def book_at(self, db):
        import sqlite3
        con = sqlite3.connect(db)
        try:
            return con.execute("select %s from table_contact order by id" % BOOK_COLUMNS).fetchall()
        finally:
            con.close()

    def test_vobject_book_dry_run_import_again_export_and_read_back(self):
        path = os.path.join(self.tmp, "vobject.vcf")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(vobject_cards())

        single, _ = self.imported(path, "--dry-run")
        self.assertEqual((single["format"], single["records"], single["people"], single["contacts"],
                          single["new"], single["dry_run"]), ("vcard", "4", "4", "5", "5", "yes"))
        self.assertEqual(self.query("select count(*) from table_contact")[0][0], 0)

        single, _ = self.imported(path)
        self.assertEqual((single["added"], single["dry_run"]), ("5", "no"))
        rows = self.query("select name, phone, nameindex, guisudi, other from table_contact order by id")
        self.assertEqual(rows[0], ("张三", "13800138000", "ZS", "移动|北京", "两行\n备注"))
        self.assertEqual(rows[1][:4], ("张三", "01065529988", "ZS", "固话|北京"))
        self.assertEqual(rows[2][:3], ("欧阳娜娜", "13912345678", "OYNN"))
        self.assertEqual(rows[4][:4], ("王小明", "075512345678", "WXM", "固话|广东深圳"))

        # The same file again: every contact is already in the book.
        single, items = self.imported(path)
        self.assertEqual((single["new"], single["same_contact"], single["added"]), ("0", "5", "0"))
        self.assertEqual(len(items["item_same_contact"]), 5)

        book = self.query("select %s from table_contact order by id" % BOOK_COLUMNS)
        for ext in ("vcf", "csv", "xlsx"):
            out = os.path.join(self.tmp, "export." + ext)
            r = self.cli("--contacts", "export", out)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(report(r.stdout)[0]["exported"], "5")
            env, db = self.fresh_env("reader-" + ext)
            single, _ = self.imported(out, env=env)
            self.assertEqual(single["added"], "5", ext)
            self.assertEqual(self.book_at(db), book, ext)

        # vobject reads the export too: the same names and numbers.
        with open(os.path.join(self.tmp, "export.vcf"), encoding="utf-8") as f:
            cards = list(vobject.readComponents(f.read()))
        self.assertEqual([(c.fn.value, [t.value for t in c.tel_list]) for c in cards],
                         [(r[0], [r[1]]) for r in book])
        self.assertEqual(cards[0].note.value, "两行\n备注")
        wb = openpyxl.load_workbook(os.path.join(self.tmp, "export.xlsx"))
        self.assertEqual(wb.active.cell(2, 1).value, "张三")

    def test_files_of_other_programs_are_imported_exported_and_read_back(self):
        expected_added = {"android_21.vcf": 5, "ios_30.vcf": 3, "v40.vcf": 2, "google.csv": 4,
                          "outlook_en.csv": 2, "outlook_zh_gbk.csv": 3, "bom.csv": 1}
        for name, added in expected_added.items():
            env, db = self.fresh_env("in-" + name)
            src = os.path.join(self.tmp, name)
            shutil.copyfile(os.path.join(FIXTURES, name), src)
            single, items = self.imported(src, env=env)
            self.assertEqual(int(single["added"]), added, (name, single, items))
            book = self.book_at(db)
            for ext in ("vcf", "csv", "xlsx"):
                out = os.path.join(self.tmp, name + ".export." + ext)
                r = self.cli("--contacts", "export", out, env=env)
                self.assertEqual(r.returncode, 0, r.stderr)
                env2, db2 = self.fresh_env("back-" + name + "-" + ext)
                self.imported(out, env=env2)
                self.assertEqual(self.book_at(db2), book, (name, ext))
        env, db = self.fresh_env("gbk")
        self.imported(os.path.join(FIXTURES, "outlook_zh_gbk.csv"), env=env)
        self.assertIn(("张三", "13800138000", "zhangsan@example.com", "测试公司", "朝阳路1号", "老同学"),
                      self.book_at(db))

    def test_the_report_names_duplicates_invalid_numbers_and_the_choice(self):
        first = os.path.join(self.tmp, "first.csv")
        with open(first, "w", encoding="utf-8") as f:
            f.write("姓名,电话\n张三,13800138000\n")
        self.imported(first)
        second = os.path.join(self.tmp, "second.csv")
        with open(second, "w", encoding="utf-8") as f:
            f.write("姓名,电话,备注\n"
                    "李四,+86 138-0013-8000,同号异名\n"
                    "坏号,abc,\n"
                    "无号,,只有名字\n"
                    "王五,13900001111 ::: 139-0000-1111,重复\n"
                    ",15000002222,\n")
        r = self.cli("--contacts", "import", second, "--dry-run")
        self.assertEqual(r.returncode, 0, r.stderr)
        single, items = report(r.stdout)
        self.assertEqual([single[k] for k in ("new", "same_contact", "same_number_other_name", "invalid_number",
                                              "no_number", "repeated_in_file", "to_add", "to_update")],
                         ["2", "0", "1", "1", "1", "1", "2", "0"])
        self.assertEqual(items["item_same_number_other_name"], ["2\t李四\t+86 138-0013-8000\t张三"])
        self.assertEqual(items["item_invalid_number"], ["3\t坏号\tabc"])
        self.assertEqual(items["item_no_number"], ["4\t无号\t"])
        self.assertEqual(items["column"], ["姓名\tname", "电话\tphone", "备注\tnote"])

        single, _ = self.imported(second, "--same-number", "update")
        self.assertEqual((single["added"], single["updated"]), ("2", "1"))
        self.assertEqual(self.query("select name, other from table_contact where phone='13800138000'"),
                         [("李四", "同号异名")])
        self.assertEqual(self.query("select name from table_contact where phone='15000002222'"),
                         [("15000002222",)])
        # Again: each number is the book's now, the repeated one too.
        single, _ = self.imported(second, "--same-number", "add")
        self.assertEqual((single["same_contact"], single["added"]), ("4", "0"))
        self.assertEqual(self.query("select count(*) from table_contact")[0][0], 3)

    def test_a_corrected_mapping_and_refusals(self):
        path = os.path.join(self.tmp, "odd.csv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("who,digits\n赵六,13700001234\n")
        single, _ = self.imported(path, "--dry-run")
        self.assertEqual(single["no_number"], "0")  # no column is known: nobody is read
        self.assertEqual(single["people"], "0")
        single, _ = self.imported(path, "--map", "1=name,2=phone")
        self.assertEqual(single["added"], "1")
        self.assertEqual(self.query("select name, phone from table_contact"), [("赵六", "13700001234")])
        for args, message in ((("import", os.path.join(self.tmp, "missing.vcf")), "cannot be read"),
                              (("import", os.path.join(FIXTURES, "ios_30.vcf"), "--map", "1=name"),
                               "--map is for spreadsheets"),
                              (("import", path, "--map", "5=name"), "has 2 columns"),
                              (("export", os.path.join(self.tmp, "out.pdf")), ".vcf, .csv or .xlsx"),
                              (("export", os.path.join(self.tmp, "no", "out.vcf")), "cannot be written")):
            r = self.cli("--contacts", *args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn(message, r.stderr)


if __name__ == "__main__":
    unittest.main()
