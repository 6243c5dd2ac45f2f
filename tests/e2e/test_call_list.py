"""Call lists from the command line: --call-list prints the entries a workbook holds, and
--mark-called writes status 1 into column CV of one entry. Independent readers check every
write: openpyxl (.xlsx), xlrd (.xls) and LibreOffice (both, converted to CSV) see the mark and
every other cell, sheet, style and formula as before."""
import csv
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import openpyxl
import xlrd

from harness import DIALER, DialerTestCase

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "workbook")
CV = 100  # 1-based column of the status

# Row, name, number, remark, status, its text, attempts, and where the entry stands.
ENTRIES = [
    "1\t姓名\t电话\t备注\t0\t未联系\t0\tinvalid",
    "2\t张三\t13800138000\t老客户\t0\t未联系\t0\tdue",
    "4\t王五\t13900139000\t\t0\t未联系\t0\tdue",
    "5\t欧阳娜娜娜娜娜娜\t010-62345678\t长名字\t2\t未接通\t0\tdue",
    "7\t孙七\t13700137000\t最后一行\t4\t黑名单\t0\tdo-not-call",
]


def xlsx_snapshot(path):
    """Every cell of every sheet with its value (formulas as written) and style, and the merges."""
    book = openpyxl.load_workbook(path)
    out = {}
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None and not c.has_style:
                    continue
                out[(ws.title, c.coordinate)] = (c.value, c.font.b, c.fill.fgColor.rgb, c.number_format)
        out[(ws.title, "merged")] = sorted(str(r) for r in ws.merged_cells.ranges)
        out[(ws.title, "width A")] = ws.column_dimensions["A"].width
    out["sheets"] = book.sheetnames
    return out


def xls_snapshot(path):
    """Every cell of every sheet with its type, value and format record, and the merges."""
    book = xlrd.open_workbook(path, formatting_info=True)
    out = {"sheets": book.sheet_names()}
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                out[(sheet.name, r, c)] = (cell.ctype, cell.value, sheet.cell_xf_index(r, c))
        out[(sheet.name, "merged")] = sorted(sheet.merged_cells)
    return out


class CallListCommands(DialerTestCase):
    def copy(self, name, as_name=None):
        path = os.path.join(self.tmp, as_name or name)
        shutil.copyfile(os.path.join(FIXTURES, name), path)
        return path

    def cli(self, *args, preexec_fn=None):
        return subprocess.run([DIALER, *args], env=self.env(), capture_output=True, text=True, timeout=60,
                              preexec_fn=preexec_fn)

    def mark(self, path, row):
        r = self.cli("--mark-called", path, str(row))
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def test_call_list_prints_the_entries(self):
        # A workbook opens by what it holds, whatever its name says.
        for name, as_name in [("list.xlsx", None), ("list.xls", None), ("list.xlsx", "LIST.XLSX"),
                              ("xls_named.xlsx", None), ("xlsx_named.xls", None)]:
            path = self.copy(name, as_name)
            r = self.cli("--call-list", path, "--columns", "a,B,C")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.splitlines(), ENTRIES, name)
        # Without a remark column; the name column may be any letter.
        r = self.cli("--call-list", self.copy("lo_list.xls"), "--columns", "C,B")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("6\t公式\t13800138001\t\t0\t未联系\t0\tdue", r.stdout.splitlines())  # a formula's last result

    def test_bad_files_and_options(self):
        for name, reason in [("not_a_workbook.xls", "该文件不是Excel表格"), ("encrypted.xls", "表格设有密码"),
                             ("big_row.xlsx", "表格太大"), ("zip_bomb.xlsx", "表格太大"),
                             ("cyclic_chain.xls", "表格已损坏")]:
            r = self.cli("--call-list", self.copy(name), "--columns", "A,B")
            self.assertEqual(r.returncode, 1, name)
            self.assertEqual(r.stdout, "", name)
            self.assertIn("无法读取表格 %s：%s" % (name, reason), r.stderr, name)
        r = self.cli("--call-list", os.path.join(self.tmp, "missing.xlsx"), "--columns", "A,B")
        self.assertEqual(r.returncode, 1)
        self.assertIn("文件不存在", r.stderr)
        for bad in (["--call-list", "x.xls"], ["--call-list", "x.xls", "--columns", "1,2"],
                    ["--mark-called", "x.xls"], ["--mark-called", "x.xls", "0"]):
            r = self.cli(*bad)
            self.assertEqual(r.returncode, 2, bad)

    def test_mark_called_in_xlsx_as_openpyxl_sees_it(self):
        path = self.copy("list.xlsx")
        before = xlsx_snapshot(path)
        for row in (4, 7, 2, 2):  # -3 becomes 1, the last row, a row twice
            self.mark(path, row)
        after = xlsx_snapshot(path)
        for row in (2, 4, 7):
            key = ("名单", "CV%d" % row)
            self.assertEqual(after[key][0], 1)
            # A new cell has the default look; a cell that was there keeps its own.
            self.assertEqual(after.pop(key)[1:], before.pop(key, (None, False, "00000000", "General"))[1:])
        self.assertEqual(after, before)
        r = self.cli("--call-list", path, "--columns", "A,B,C")
        self.assertIn("4\t王五\t13900139000\t\t1\t已联系\t0\tclosed", r.stdout.splitlines())

    def test_mark_called_in_xls_as_xlrd_sees_it(self):
        for name in ("list.xls", "lo_list.xls"):
            path = self.copy(name)
            before = xls_snapshot(path)
            for row in (4, 7, 2, 2):
                self.mark(path, row)
            after = xls_snapshot(path)
            for row in (2, 4, 7):
                key = ("名单", row - 1, CV - 1)
                self.assertEqual(after[key][:2], (xlrd.XL_CELL_NUMBER, 1.0), name)
                old = before.pop(key, None)
                new = after.pop(key)
                if old is not None:
                    self.assertEqual(new[2], old[2], "%s keeps the cell's format" % name)
            self.assertEqual(after, before, name)

    def test_libreoffice_sees_the_marks_and_nothing_else(self):
        profile = tempfile.mkdtemp(prefix="tvk-lo-", dir=self.tmp)
        def to_csv(path):
            out = os.path.join(self.tmp, "csv")
            subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + profile, "--convert-to",
                            "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", out, path],
                           check=True, capture_output=True, timeout=120, start_new_session=True)
            name = os.path.splitext(os.path.basename(path))[0] + ".csv"
            with open(os.path.join(out, name), encoding="utf-8") as f:
                return [row + [""] * (CV + 1 - len(row)) for row in csv.reader(f)]
        for name in ("list.xlsx", "list.xls", "lo_list.xlsx", "special.xlsx"):
            original = self.copy(name, "original_" + name)
            path = self.copy(name)
            self.mark(path, 2)
            self.mark(path, 7)
            before, after = to_csv(original), to_csv(path)
            for row in (2, 7):
                self.assertEqual(after[row - 1][CV - 1], "1", name)
                after[row - 1][CV - 1] = before[row - 1][CV - 1]
            self.assertEqual(after, before, name)

    def test_a_failed_save_leaves_the_file_as_it_was(self):
        # Two ways to make saving fail that do not depend on who runs the test (root ignores file
        # modes): a file size limit, which stops the new .xlsx half-way (an .xls is read through
        # a memory file that the limit would stop first); and a name so long that the temporary
        # file beside it cannot be created.
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (1024, resource.RLIM_INFINITY))
        cases = [(self.copy("list.xlsx"), limit_file_size), (self.copy("list.xls", "x" * 246 + ".xls"), None)]
        for path, preexec in cases:
            with open(path, "rb") as f:
                original = f.read()
            r = self.cli("--mark-called", path, "2", preexec_fn=preexec)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn("备注失败，请在使用期间关闭打开的EXCEL文件", r.stderr)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), original, path)
            self.assertEqual([n for n in os.listdir(self.tmp) if n.startswith(".")], [], "no temporary file left")
        r = self.cli("--mark-called", os.path.join(self.tmp, "gone.xls"), "2")
        self.assertEqual(r.returncode, 1)
        self.assertIn("写入表格失败，请关闭文件再重新保存", r.stderr)
        r = self.cli("--mark-called", self.copy("list.xls"), "8")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no row 8", r.stderr)

    def test_a_fifo_fails_at_once(self):
        # Its open() would wait for a writer that never comes, as a stuck mount would.
        fifo = os.path.join(self.tmp, "list.xlsx")
        os.mkfifo(fifo)
        for args in (["--call-list", fifo, "--columns", "A,B"], ["--mark-called", fifo, "2"]):
            r = subprocess.run([DIALER, *args], env=self.env(), capture_output=True, text=True, timeout=10)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("not a regular file", r.stderr, args)

    def test_mark_called_needs_a_number_in_the_row(self):
        # Row 3 has no number in B, the number column unless --columns names another; its remark
        # (C) says "空号".
        path = self.copy("list.xlsx")
        with open(path, "rb") as f:
            original = f.read()
        for args in ([], ["--columns", "A,B,C"]):
            r = self.cli("--mark-called", path, "3", *args)
            self.assertEqual(r.returncode, 1, args)
            self.assertIn("row 3 has no number in column B", r.stderr)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), original)
        self.mark(path, 4)
        r = self.cli("--mark-called", path, "3", "--columns", "A,C")
        self.assertEqual(r.returncode, 0, r.stderr)
        snapshot = xlsx_snapshot(path)
        self.assertEqual(snapshot[("名单", "CV4")][0], 1)
        self.assertEqual(snapshot[("名单", "CV3")][0], 1)

    def test_runs_beside_a_running_instance(self):
        dialer = self.start_dialer()
        r = self.cli("--call-list", self.copy("list.xls"), "--columns", "A,B,C")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout.splitlines(), ENTRIES)
        self.assertEqual(dialer.count("show its window"), 0)
        self.assertIsNone(dialer.proc.poll())



def summary(stdout):
    """The key<TAB>value lines after the entries."""
    out = {}
    for line in stdout.splitlines():
        parts = line.split("\t")
        if len(parts) == 2:
            out[parts[0]] = parts[1]
    return out


def work_list(path, rows):
    """A list as a user's office program writes it: a heading, then name and number."""
    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "名单"
    ws.append(["姓名", "电话"])
    for r in rows:
        ws.append(list(r))
    book.save(path)


class WorkingAList(DialerTestCase):
    def cli(self, *args):
        return subprocess.run([DIALER, *args], env=self.env(), capture_output=True, text=True, timeout=60)

    def ok(self, *args):
        r = self.cli(*args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r

    def test_outcomes_go_into_the_row_and_the_list_resumes_from_them(self):
        for name in ("list.xlsx", "list.xls", "lo_list.xls"):
            path = os.path.join(self.tmp, "w_" + name)
            shutil.copyfile(os.path.join(FIXTURES, name), path)
            self.ok("--mark-called", path, "2", "--outcome", "5", "--remark", "下午再打")
            self.ok("--mark-called", path, "4", "--outcome", "7")
            self.ok("--mark-called", path, "2", "--outcome", "2")
            if name.endswith(".xlsx"):
                ws = openpyxl.load_workbook(path).worksheets[0]
                row2 = [ws.cell(2, c).value for c in range(CV, CV + 4)]
                row4 = [ws.cell(4, c).value for c in range(CV, CV + 4)]
            else:
                sheet = xlrd.open_workbook(path).sheet_by_index(0)
                row2 = [sheet.cell_value(1, c) for c in range(CV - 1, CV + 3)]
                row4 = [sheet.cell_value(3, c) for c in range(CV - 1, CV + 3)]
            # Code, remark (the first stays: an empty remark writes nothing), attempts, time.
            self.assertEqual(row2[:3], [2, "下午再打", 2], name)
            self.assertEqual(row4[:3], [7, None if name.endswith(".xlsx") else "", 1], name)
            self.assertRegex(row2[3], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$", name)
            # Read again (a restart, another computer): row 2 waits for its retry, row 4 is closed,
            # so the next due row is 5.
            r = self.ok("--call-list", path, "--columns", "A,B,C", "--summary")
            lines = r.stdout.splitlines()
            self.assertIn("2\t张三\t13800138000\t老客户\t2\t未接通\t2\tlater", lines, name)
            self.assertIn("4\t王五\t13900139000\t\t7\t有意向\t1\tclosed", lines, name)
            s = summary(r.stdout)
            self.assertEqual(s["next_due_row"], "5", name)
            self.assertEqual((s["dialled"], s["reached"], s["interested"]), ("3", "1", "1"), name)
            # Row 5 is due, and so is row 6 where a program calculated its formula.
            due = [l.split("\t")[0] for l in lines if l.endswith("\tdue")]
            self.assertEqual(due, ["5", "6"] if name.startswith("lo_") else ["5"], name)
            self.assertEqual(s["due"], str(len(due)), name)

    def test_duplicates_across_forms_and_the_do_not_call_list(self):
        path = os.path.join(self.tmp, "dups.xlsx")
        work_list(path, [("甲", "0788 123 456"), ("乙", "+86 138-0013-8000"), ("丙", "8613800138000"),
                         ("丁", "013800138000"), (None, "13900139000"), ("戊", "4008123456"), ("己", "abc")])
        self.ok("--dnc", "add", "400*", "--remark", "客服热线")
        r = self.ok("--call-list", path, "--columns", "A,B", "--summary")
        lines = r.stdout.splitlines()
        self.assertEqual([l.split("\t")[-1] for l in lines[:8]],
                         ["invalid", "due", "due", "duplicate", "duplicate", "due", "do-not-call", "invalid"])
        # A row with only a number is an entry.
        self.assertTrue(lines[5].startswith("6\t\t13900139000\t"), lines[5])
        s = summary(r.stdout)
        self.assertEqual((s["rows"], s["entries"], s["numbers"], s["duplicates"], s["invalid"], s["do_not_call"]),
                         ("8", "8", "4", "2", "2", "1"))
        # The "do not call" outcome puts the number on the list, and a later outcome keeps the 4.
        self.ok("--mark-called", path, "3", "--outcome", "4", "--remark", "要求不再来电")
        self.ok("--mark-called", path, "3", "--outcome", "7")
        self.assertEqual(openpyxl.load_workbook(path).worksheets[0].cell(3, CV).value, 4)
        listed = self.ok("--dnc", "list").stdout.splitlines()
        self.assertEqual([l.split("\t")[0::3] for l in listed], [["400*", "by-hand"], ["+86 138-0013-8000", "outcome"]])
        self.assertEqual(listed[1].split("\t")[1], "要求不再来电")
        # The number and its two copies are do-not-call now, beside the 400 number.
        self.assertEqual(summary(self.ok("--call-list", path, "--columns", "A,B", "--summary").stdout)["do_not_call"], "4")

    def test_the_report_carries_the_progress_of_the_list_the_program_works(self):
        path = os.path.join(self.tmp, "funnel.xlsx")
        work_list(path, [("甲", "13800138000"), ("乙", "13900139000"), ("丙", "+86 139 0013 9000"),
                         ("丁", "13700137000"), ("戊", "4008123456")])
        self.ok("--mark-called", path, "2", "--outcome", "7")
        self.ok("--mark-called", path, "3", "--outcome", "5")
        self.ok("--dnc", "add", "400*")
        day = time.strftime("%Y-%m-%d")
        # No list remembered: the report has no progress of one.
        r = self.ok("--report", "--from", day, "--to", day)
        self.assertEqual([l for l in r.stdout.splitlines() if l.startswith("funnel.")], [])
        # The list the program loads at start is the one whose progress the report shows.
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), "a", encoding="utf-8") as f:
            f.write(f"\n[selection_tempcontacts]\nkey_file={path}\nkey_name=A\nkey_phone=B\nkey_remark=C\n")
        listed = summary(self.ok("--call-list", path, "--columns", "A,B,C", "--summary").stdout)
        stages = ("total", "due", "dialled", "reached", "interested", "done", "do_not_call", "duplicates")
        self.assertEqual([listed[k] for k in stages], ["6", "1", "2", "1", "1", "1", "1", "1"])
        text = summary(self.ok("--report", "--from", day, "--to", day).stdout)
        self.assertEqual([text.get("funnel." + k) for k in stages], [listed[k] for k in stages])
        out = os.path.join(self.tmp, "report.csv")
        self.ok("--report", "--from", day, "--to", day, "--format", "csv", "--out", out)
        with open(out, encoding="utf-8-sig", newline="") as f:
            rows = dict(csv.reader(f))
        self.assertEqual([rows.get("funnel." + k) for k in stages], [listed[k] for k in stages])

    def test_do_not_call_list_from_the_command_line(self):
        text = os.path.join(self.tmp, "dnc.txt")
        with open(text, "w", encoding="utf-8") as f:
            f.write("\ufeff13800138000,投诉\n# a comment\n\n+86 139 0013 9000\t要求\n95*\n电话\n138-0013-8000\n")
        r = self.ok("--dnc", "import", text)
        self.assertEqual(summary(r.stdout), {"added": "3", "already": "1", "invalid": "1"})
        book = os.path.join(self.tmp, "dnc.xlsx")
        work_list(book, [("13700137000", "重复投诉"), ("13800138000", "")])
        r = self.ok("--dnc", "import", book)
        # Column A of a workbook, the reason from B; its heading "姓名" is no number.
        self.assertEqual(summary(r.stdout), {"added": "1", "already": "1", "invalid": "1"})
        listed = [l.split("\t") for l in self.ok("--dnc", "list").stdout.splitlines()]
        self.assertEqual([(l[0], l[1], l[3]) for l in listed],
                         [("13800138000", "投诉", "import"), ("+86 139 0013 9000", "要求", "import"),
                          ("95*", "", "import"), ("13700137000", "重复投诉", "import")])
        self.assertEqual(self.ok("--dnc", "add", "0086 13700137000").stdout, "already on the list\t0086 13700137000\n")
        self.assertEqual(self.ok("--dnc", "remove", "137 0013 7000").stdout, "removed\t1\n")
        r = self.cli("--dnc", "remove", "13700137000")
        self.assertEqual(r.returncode, 1)
        self.assertIn("not on the do-not-call list", r.stderr)
        r = self.cli("--dnc", "add", "abc")
        self.assertEqual(r.returncode, 1)
        r = self.cli("--dnc", "import", os.path.join(self.tmp, "missing.txt"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot be read", r.stderr)
        for bad in (["--dnc"], ["--dnc", "drop"], ["--dnc", "add"], ["--mark-called", "x.xls", "2", "--outcome", "11"],
                    ["--outcome", "2"], ["--summary"]):
            self.assertEqual(self.cli(*bad).returncode, 2, bad)


if __name__ == "__main__":
    unittest.main()
