"""The call report: calls made over the simulated box each count once with their direction and
result, and the exports open in openpyxl, LibreOffice and Python's csv module."""
import csv
import glob
import os
import shutil
import sqlite3
import subprocess
import time
import unittest
import zipfile

from harness import BIN_DIR, DialerTestCase, DialerWithBox, http_get


def figures(text):
    out = {}
    for line in text.splitlines():
        key, value = line.split("\t", 1)
        out[key] = value
    return out


class ReportOfCallsOverTheBoxTest(DialerWithBox):
    def ended_calls(self, n):
        self.wait_db("select count(*) from table_log where answered is not null", [(n,)])

    def test_each_call_counts_once_with_its_direction_and_result(self):
        self.hello()
        self.set_area_code("010")
        # Answered, recorded in two parts (the recording was stopped and started again).
        self.sim.cmd("incoming 013912345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("offhook")
        for part in range(2):
            if part:
                time.sleep(1.1)  # a recording's file is named by the second it began
            start = self.dialer.count("Recording filed")
            self.sim.cmd("recstart")
            self.sim.cmd("audio tone 0.3 440")
            self.sim.p.wait_for("AUDIO DONE", stream="out", timeout=15)
            self.sim.cmd("recstop")
            while self.dialer.count("Recording filed") == start:
                self.dialer.wait_for("Recording filed", start=len(self.dialer.lines) - 1)
        self.sim.cmd("hangup")
        self.ended_calls(1)
        # Rang, nobody answered, and the box reported it again from its missed-call queue.
        self.sim.cmd("incoming 62345678")
        self.wait_db("select count(*) from table_log", [(2,)])
        self.sim.cmd("hangup")
        self.ended_calls(2)
        self.sim.cmd("missed 62345678")
        # A missed call the program never heard ring.
        self.sim.cmd("missed 13700137000")
        self.ended_calls(4)
        # Dialled and answered; dialled and not answered.
        for n, (number, answer) in enumerate((("123", True), ("456", False))):
            _, body = http_get(self.http_port, "/api/call?type=tel&number=" + number)
            self.assertIn("固话拨号成功", body.decode())
            self.wait_db("select count(*) from table_log", [(5 + n,)])
            if answer:
                self.sim.cmd("offhook")
            self.sim.cmd("hangup")
            self.ended_calls(5 + n)
        # Six rows, two of them the same call; the answered call's recordings are two files.
        self.assertEqual(self.query("select type from table_log order by id"), [(3,), (3,), (5,), (5,), (4,), (4,)])
        self.assertEqual(len(glob.glob(os.path.join(self.root, "Rec", "*13912345678.mp3"))), 2)

        day = self.query("select substr(logtime, 1, 10) from table_log order by id limit 1")[0][0].replace("/", "-")
        r = self.run_dialer("--report", "--from", day, "--to", day)
        self.assertEqual(r.returncode, 0, r.stderr)
        f = figures(r.stdout)
        expected = {"calls": "5", "calls_in": "3", "calls_out": "2", "answered": "1", "missed": "2",
                    "reached": "1", "not_reached": "1", "answer_rate_percent": "33.3",
                    f"day.{day}.in_answered": "1", f"day.{day}.in_missed": "2",
                    f"day.{day}.out_reached": "1", f"day.{day}.out_not_reached": "1"}
        self.assertEqual({k: f.get(k) for k in expected}, expected)
        self.assertEqual(sum(int(v) for k, v in f.items() if k.startswith("incoming.")), 3)
        counts = {f[k]: f[k.replace(".number", ".calls")] for k in f if k.startswith("top_count.") and k.endswith(".number")}
        self.assertEqual(counts, {"13912345678": "1", "62345678": "1", "13700137000": "1", "123": "1", "456": "1"})
        # All of them were on the fixed line.
        for line, calls in (("fixed", "5"), ("mobile", "0"), ("all", "5")):
            r = self.run_dialer("--report", "--from", day, "--to", day, "--line", line)
            self.assertEqual(figures(r.stdout)["calls"], calls, line)


class ReportCommandTest(DialerTestCase):
    """The command line and the exports, on a seeded call log."""

    def setUp(self):
        super().setUp()
        os.makedirs(os.path.join(self.root, "Data"), exist_ok=True)
        shutil.copy(os.path.join(BIN_DIR, "Data", "db_dialer.db"), self.user_db)
        con = sqlite3.connect(self.user_db)
        con.execute("insert into table_contact(user, name, phone) values('', '=HYPERLINK(\"x\")', '13800138000')")
        con.execute("insert into table_contact(user, name, phone) values('', '王, \"经理\"', '13900139000')")
        rows = []
        for day in range(1, 31):
            for hour in (9, 14):
                rows.append(("2026/11/%02d %02d:10:00" % (day, hour), 3, "13800138000", 1, 60))
                rows.append(("2026/11/%02d %02d:30:00" % (day, hour), 4, "13900139000", day % 2, 30 * (day % 2)))
            rows.append(("2026/11/%02d 18:00:00" % day, 1, "-5", 0, 0))
        con.executemany("insert into table_log(user, logtime, type, phone, answered, talk_seconds, recordid)"
                        " values('', ?, ?, ?, ?, ?, 'rec')", rows)
        con.commit()
        con.close()

    def report(self, *args):
        return self.run_dialer("--report", "--from", "2026-11-01", "--to", "2026-11-30", *args, timeout=60)

    def test_refusals_are_clear_and_exit_non_zero(self):
        for args, message in ((["--report", "--from", "2026-02-30", "--to", "2026-03-01"], "day of the calendar"),
                              (["--report", "--from", "2026-03-02", "--to", "2026-03-01"], "is after"),
                              (["--report", "--from", "2026-03-01", "--to", "2026-03-01", "--line", "isdn"], "fixed, mobile or all"),
                              (["--report", "--from", "2026-03-01", "--to", "2026-03-01", "--format", "xlsx"], "--out"),
                              (["--from", "2026-03-01"], "go with --report")):
            r = self.run_dialer(*args)
            self.assertNotEqual(r.returncode, 0, args)
            self.assertIn(message, r.stderr, args)
        r = self.report("--format", "csv", "--out", os.path.join(self.tmp, "no-such-folder", "r.csv"))
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write", r.stderr)

    def test_text_and_csv_give_the_same_figures(self):
        text = self.report()
        self.assertEqual(text.returncode, 0, text.stderr)
        f = figures(text.stdout)
        self.assertEqual((f["calls_in"], f["answered"], f["missed"], f["reached"], f["not_reached"]),
                         ("90", "60", "30", "30", "30"))
        self.assertEqual(f["talk_seconds"], str(60 * 60 + 30 * 30))
        out = os.path.join(self.tmp, "report.csv")
        r = self.report("--format", "csv", "--out", out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as fh:
            raw = fh.read()
        self.assertTrue(raw.startswith(b"\xef\xbb\xbf"))
        self.assertIn(b"\r\n", raw)
        with open(out, encoding="utf-8-sig", newline="") as fh:
            rows = list(csv.reader(fh))
        self.assertEqual(rows[0], ["key", "value"])
        self.assertTrue(all(len(r) == 2 for r in rows))
        by_key = dict(rows[1:])
        # The guard: a name or number a spreadsheet would run is written as text.
        names = {by_key[k.replace(".number", ".name")]: by_key[k] for k in by_key if k.startswith("top_count.") and k.endswith(".number")}
        self.assertEqual(names, {"'=HYPERLINK(\"x\")": "13800138000", "王, \"经理\"": "13900139000", "": "'-5"})
        self.assertEqual({k: v for k, v in by_key.items() if k in f and not k.startswith("top_")},
                         {k: v for k, v in f.items() if not k.startswith("top_")})

    def test_workbook_opens_in_openpyxl_and_libreoffice_with_its_charts(self):
        out = os.path.join(self.tmp, "report.xlsx")
        r = self.report("--format", "xlsx", "--out", out, "--line", "fixed")
        self.assertEqual(r.returncode, 0, r.stderr)
        import openpyxl
        wb = openpyxl.load_workbook(out)
        self.assertEqual(wb.sheetnames, ["通话", "统计", "每日", "时段"])
        calls = list(wb["通话"].iter_rows(values_only=True))
        self.assertEqual(calls[0], ("时间", "方向", "结果", "号码", "姓名", "归属地", "通话秒数", "录音文件"))
        self.assertEqual(len(calls) - 1, 120)  # the mobile line's calls are not on the fixed line's sheet
        newest = calls[1]
        self.assertEqual(newest[0].strftime("%Y-%m-%d %H:%M:%S"), "2026-11-30 14:30:00")
        self.assertEqual(newest[1:4], ("呼出", "未接通", "13900139000"))  # day 30: not reached
        self.assertEqual(newest[6], 0)
        figures_sheet = {k: v for k, v in wb["统计"].iter_rows(values_only=True)}
        self.assertEqual(figures_sheet["calls_in"], 60)
        self.assertEqual(figures_sheet["line"], "fixed")
        days = list(wb["每日"].iter_rows(values_only=True))
        self.assertEqual(len(days), 31)
        self.assertEqual(days[1], ("2026-11-01", 2, 0, 2, 0))
        hours = list(wb["时段"].iter_rows(values_only=True))
        self.assertEqual(hours[10][8], 30)  # 09:00, every day of the month
        # Native charts: one drawing with a chart on the days' and on the hours' sheet.
        with zipfile.ZipFile(out) as z:
            charts = sorted(n for n in z.namelist() if n.startswith("xl/charts/chart"))
            self.assertEqual(len(charts), 2)
            day_chart = z.read(charts[0]).decode()
            self.assertIn("<c:barChart>", day_chart)
            self.assertIn('<c:grouping val="stacked"/>', day_chart)
            self.assertEqual(day_chart.count("<c:ser>"), 4)
        # LibreOffice converts it without complaint.
        profile = os.path.join(self.tmp, "lo-profile")
        conv = subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to",
                               "ods", "--outdir", self.tmp, out], capture_output=True, text=True, timeout=180)
        self.assertEqual(conv.returncode, 0, conv.stderr)
        self.assertNotIn("Error", conv.stderr + conv.stdout)
        self.assertTrue(os.path.getsize(os.path.join(self.tmp, "report.ods")) > 0)


if __name__ == "__main__":
    unittest.main()
