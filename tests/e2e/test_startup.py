"""Start-up, folders, INI keys, template copy, single instance and clean stop of the real program."""
import configparser
import os
import signal
import sqlite3
import subprocess

from harness import DialerTestCase


class StartupTest(DialerTestCase):
    def read_ini(self):
        ini = configparser.ConfigParser(interpolation=None)
        ini.read(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), encoding="utf-8")
        return ini

    def test_first_start_builds_the_tree_and_stops_cleanly_on_ctrl_c(self):
        p = self.start_dialer()
        for sub in ("", "Rec", "Data", "Log"):
            self.assertTrue(os.path.isdir(os.path.join(self.root, sub)), sub)
        self.assertTrue(os.path.isfile(self.user_db))
        ini = self.read_ini()
        self.assertEqual(list(ini["selection_path"].keys()), ["key_root", "key_data", "key_log", "key_rec"])
        self.assertEqual(ini["selection_path"]["key_root"], self.root + "/")
        self.assertEqual(ini["selection_path"]["key_rec"], self.root + "/Rec/")
        self.assertEqual(self.query("select id, shortcut, remind_switch from table_set"), [(1, 1, 1)])
        self.assertEqual(p.stop(signal.SIGINT), 0)
        self.assertIn("Stopping", p.log())

    def test_sigterm_also_stops_cleanly(self):
        p = self.start_dialer()
        self.assertEqual(p.stop(signal.SIGTERM), 0)

    def test_second_start_asks_the_first_to_show_itself_and_exits(self):
        first = self.start_dialer()
        other_docs = os.path.join(self.tmp, "other-docs")
        second = self.run_dialer("--headless", env=self.env(XDG_DOCUMENTS_DIR=other_docs))
        self.assertEqual(second.returncode, 0, second.stderr)
        first.wait_for("asked this instance to show its window")
        # The second start made only the root folder.
        self.assertEqual(os.listdir(other_docs), ["TovrilkaDialer"])
        self.assertEqual(os.listdir(os.path.join(other_docs, "TovrilkaDialer")), [])
        self.assertEqual(first.stop(), 0)

    def test_existing_database_is_kept_and_old_ones_are_upgraded(self):
        os.makedirs(os.path.join(self.root, "Data"))
        con = sqlite3.connect(self.user_db)
        con.executescript(
            "create table table_sms(id integer primary key, user, name, phone, head, smstime, content, guisudi);"
            "insert into table_sms(phone, content) values('100', 'old text');"
            "create table table_user(acount text, password, passwordlocal, nikename, company, rmdpsd integer,"
            " autologin integer, lastlogin integer);"
            "insert into table_user(acount) values('someone');"
            # The other tables, as old as the rest: an old database has them all.
            "create table table_contact(id integer primary key, user, cid, name, phone, head, email, company,"
            " home, other, updatetime, guisudi, nameindex);"
            "create table table_log(id integer primary key, user, name, phone, head, logtime, type integer,"
            " guisudi, recordid);"
            "create table table_note(id integer primary key, user, name, phone, head, notetime, content,"
            " logid integer);"
            "create table table_template(id integer primary key, title, content);"
            "create table table_set(id integer primary key, remark, fcode, ccode, ip_switch integer, ip_no,"
            " shortcut integer, remind_switch integer, proxy_ip, proxy_port, rec_contrl integer,"
            " rec_auto integer);"
            "insert into table_set(id) values(1);")
        con.close()
        for _ in range(2):
            self.start_dialer().stop()
            self.assertEqual(self.query("select phone, content, status from table_sms"), [("100", "old text", 2)])
            self.assertEqual(self.query("select acount, rmdpsd_local from table_user"), [("someone", 0)])
        schema = self.query("select sql from sqlite_master where name='table_sms'")[0][0]
        self.assertEqual(schema.count("status"), 1)

    def test_a_runtime_folder_that_is_not_the_users_own_is_refused(self):
        # Without XDG_RUNTIME_DIR the lock lives in tovrilka-<uid> in the temporary folder; one that
        # somebody else put there (here: a link) is not used.
        tmpdir = os.path.join(self.tmp, "shared-tmp")
        os.makedirs(os.path.join(tmpdir, "elsewhere"), mode=0o700)
        os.symlink(os.path.join(tmpdir, "elsewhere"), os.path.join(tmpdir, "tovrilka-%d" % os.geteuid()))
        env = self.env(TMPDIR=tmpdir)
        del env["XDG_RUNTIME_DIR"]
        r = self.run_dialer("--headless", "--http-port", "0", "--mgmt-port", "0", env=env)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("tovrilka-%d is not a folder" % os.geteuid(), r.stderr)
        self.assertEqual(os.listdir(os.path.join(tmpdir, "elsewhere")), [])
        # Its own folder is made private and used.
        os.remove(os.path.join(tmpdir, "tovrilka-%d" % os.geteuid()))
        d = self.start_dialer(env=env)
        own = os.path.join(tmpdir, "tovrilka-%d" % os.geteuid())
        self.assertEqual(os.stat(own).st_mode & 0o777, 0o700)
        self.assertTrue(os.path.exists(os.path.join(own, "SinglePro.lock")))
        self.assertEqual(d.stop(), 0)

    def test_version_and_lookup_print_and_exit(self):
        r = self.run_dialer("--version")
        self.assertEqual((r.returncode, r.stdout), (0, "1.3.3\n"))
        for number, location, area in (("13800138000", "移动|北京", "010"),
                                       ("+86 138 0013 8000", "移动|北京", "010"),
                                       ("01062345678", "固话|北京", "010")):
            r = self.run_dialer("--lookup", number)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.split("\n")[:2], [location, area], number)

    def test_lookup_finds_fixed_lines_in_every_written_form(self):
        table = (
            ("010 6552 9988", "固话|北京", "010"),
            ("(010) 6552-9988", "固话|北京", "010"),
            ("1065529988", "固话|北京", "010"),             # without the trunk 0
            ("+86 10 6552 9988", "固话|北京", "010"),
            ("0086-10-65529988", "固话|北京", "010"),
            ("０７５５－１２３４５６７８", "固话|广东深圳", "0755"),  # full-width
            ("0755-12345678", "固话|广东深圳", "0755"),
            ("+86 755 1234 5678", "固话|广东深圳", "0755"),
            ("9 0755 12345678", "固话|广东深圳", "0755"),   # an outside-line prefix
            ("17951 0512 6789 1234", "固话|江苏苏州", "0512"),  # an IP-call prefix
            ("9 17951 021 6433 1234", "固话|上海", "021"),
            ("0512-6789123", "固话|江苏苏州", "0512"),
            ("0710 1234567", "固话|湖北襄阳", "0710"),      # renamed since the data was made
            ("65529988", "未知号码", ""),                   # no area code to go by
            ("0300 1234567", "未知号码", ""),               # no such area code
        )
        for number, location, area in table:
            r = self.run_dialer("--lookup", number)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stdout.split("\n")[:2], [location, area], number)

    def test_lookup_reads_the_users_renamed_places(self):
        data = os.path.join(self.docs, "TovrilkaDialer", "Data")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "renamed_places.txt"), "w", encoding="utf-8") as f:
            f.write("# area code or old name, then what to show\n0755\t深圳特区\n苏州 姑苏\n")
        for number, location in (("0755 12345678", "固话|深圳特区"), ("0512 67891234", "固话|江苏姑苏"),
                                 ("010 65529988", "固话|北京")):
            r = self.run_dialer("--lookup", number)
            self.assertEqual(r.stdout.split("\n")[0], location, number)

    def test_bad_options_are_refused_with_usage(self):
        r = self.run_dialer("--http-port", "99999")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--http-port needs a port number", r.stderr)

    def test_unwritable_documents_folder_still_starts_and_says_why(self):
        if os.geteuid() == 0:
            # root ignores permissions: make the documents path a file instead.
            os.makedirs(self.home, exist_ok=True)
            open(self.docs, "w").close()
        else:
            os.makedirs(self.docs)
            os.chmod(self.docs, 0o500)
        p = self.start_dialer()
        p.wait_for("Cannot create the folder")
        p.wait_for("Cannot open the user database")
        self.assertEqual(p.stop(), 0)


if __name__ == "__main__":
    import unittest
    unittest.main()
