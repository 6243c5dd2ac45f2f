"""The cloud account with the real program (--cloud and headless) against the reference service."""
import hashlib
import json
import os
import shutil
import sqlite3

from cloud_harness import CloudCase

PHONE = "13800138000"
PASSWORD = "secret1"
NICK = "张三"


def md5(text):
    return hashlib.md5(text.encode()).hexdigest()


class AccountTest(CloudCase):
    def test_register_with_the_logged_code_then_log_in_and_store_the_account(self):
        self.register(PHONE, PASSWORD, NICK)
        rc, out, err = self.cloud("login", PHONE, PASSWORD + "\n", "--log-level", "debug")
        self.assertEqual((rc, out), (0, [NICK]), err)
        self.assertIn("收到回应：", err)  # the debug lines are there, and hold no secret either
        (acount, password, local, nick, rmdpsd), = self.query(
            "select acount, password, passwordlocal, nikename, rmdpsd from table_user")
        # Not remembered: the hash log-in sends is not kept.
        self.assertEqual((acount, password, nick, rmdpsd), (PHONE, "", NICK, 0))
        self.assertTrue(local.startswith("$argon2id$"), local)
        # Neither the password nor what stands for it reaches the log.
        for secret in (PASSWORD, md5(PASSWORD), local, "sign:", "TVKSESSION"):
            self.assertNotIn(secret, err)
        # The private cookie jar of the run is gone with it.
        self.assertFalse([f for f in os.listdir(self.runtime) if f.startswith("tovrilka-cloud-")])

    def test_wrong_password_and_unknown_account_show_the_service_message(self):
        self.register(PHONE, PASSWORD, NICK)
        self.assertEqual(self.cloud("login", PHONE, "wrong1\n")[:2], (1, ["账号或密码错误"]))
        self.assertEqual(self.cloud("login", "13900139000", "wrong1\n")[:2], (1, ["账号或密码错误"]))
        self.assertEqual(self.cloud("login", PHONE, "\n")[:2], (1, ["密码不能为空"]))
        self.assertEqual(self.query("select count(*) from table_user"), [(0,)])

    def test_registering_twice_and_bad_codes_are_refused_by_the_service(self):
        self.register(PHONE, PASSWORD, NICK)
        rc, out, _ = self.cloud("register", PHONE, PASSWORD + "\n", "--nickname", NICK)
        self.assertEqual((rc, out), (1, ["该手机号已注册"]))
        rc, out, _ = self.cloud("register", "1380013800", PASSWORD + "\n", "--nickname", NICK)
        self.assertEqual((rc, out), (1, ["请填写正确的手机号码"]))

    def test_reset_password_with_the_logged_code(self):
        self.register(PHONE, PASSWORD, NICK)
        rc, out, err = self.cloud_with_code("reset", PHONE, "newpass", kind="1")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, [])  # the reset panel shows no success text; the log-in panel takes over
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[:2], (1, ["账号或密码错误"]))
        self.assertEqual(self.cloud("login", PHONE, "newpass\n")[:2], (0, [NICK]))

    def test_remembered_password_logs_in_with_the_stored_hash(self):
        self.register(PHONE, PASSWORD, NICK)
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[0], 0)
        self.assertEqual(self.query("select password from table_user"), [("",)])
        # The desktop ticked "记住密码": the next log-in with the password keeps its hash.
        con = sqlite3.connect(self.user_db)
        con.execute("update table_user set rmdpsd=1")
        con.commit()
        con.close()
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[0], 0)
        self.assertEqual(self.query("select password from table_user"), [(md5(PASSWORD),)])
        self.assertEqual(self.cloud("login", PHONE, "\n")[:2], (0, [NICK]))
        self.assertEqual(self.query("select rmdpsd from table_user"), [(1,)])

    def test_a_bad_signature_is_refused_by_the_service(self):
        self.register(PHONE, PASSWORD, NICK)
        self.write_ini(url=self.service.url, salt="not-the-service-salt")
        rc, out, _ = self.cloud("login", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (1, ["签名校验失败"]))
        self.service.p.wait_for("refused login: bad signature")


class FormValuesTest(CloudCase):
    def test_a_nickname_with_form_characters_registers_and_comes_back_as_typed(self):
        # The service reads forms as any form reader does: "&" would split the value, "+" would
        # become a blank and "%41" an "A", unless the client encodes what the user typed.
        nick = "A&B+C =%41 张"
        self.register(PHONE, PASSWORD, nick)
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[:2], (0, [nick]))
        con = sqlite3.connect(self.service.data)
        try:
            self.assertEqual(con.execute("select nick from accounts where phone=?", (PHONE,)).fetchall(),
                             [(nick,)])
        finally:
            con.close()


class HostileReplyTest(CloudCase):
    """Replies no service should send, each under the transfer's 64 MiB cap."""

    def answer(self, command, text):
        path = os.path.join(self.tmp, "reply-" + command)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        self.service.cmd("reply %s %s" % (command, path))

    def test_a_version_check_of_sixteen_megabytes_is_refused_unread(self):
        zeros = ",".join(["0"] * (8 * 1024 * 1024))
        self.answer("get_new_version", '{"code":1,"msg":"ok","data":[%s]}' % zeros)
        rc, out, err = self.cloud("check-update", "--log-level", "debug")
        self.assertEqual((rc, out), (1, ["服务器的回复过大，无法读取"]), err)  # asked for: it says why
        self.assertIn("Cloud reply of kind 62 refused", err)

    def test_a_restore_of_more_contacts_than_allowed_is_refused_and_stores_nothing(self):
        self.register(PHONE, PASSWORD, NICK)
        self.answer("get_all", '{"code":1,"msg":"ok","data":[%s]}' % ",".join(["0"] * 200001))
        rc, out, err = self.cloud("restore", PHONE, PASSWORD + "\n", timeout=120)
        self.assertEqual(rc, 1, err)
        self.assertNotIn("同步联系人成功", out)
        self.assertIn("Cloud reply of kind 32 refused", err)
        self.assertEqual(self.query("select count(*) from table_contact"), [(0,)])

    def test_a_long_service_message_is_shown_but_only_its_escaped_start_is_logged(self):
        self.register(PHONE, PASSWORD, NICK)
        msg = "第一行\n\x1b[31m" + "x" * (40 * 1024)
        self.answer("login", json.dumps({"code": 0, "msg": msg, "data": None}))
        rc, out, err = self.cloud("login", PHONE, PASSWORD + "\n")
        self.assertEqual(rc, 1)
        self.assertEqual("\n".join(out), msg.rstrip("\n"))  # the notice shows it all
        self.assertFalse("\x1b" in err, err[:300])
        self.assertLess(max(len(line) for line in err.split("\n")), 1000, err[:2000])
        self.assertIn("第一行\\n\\x1b[31mxxx", err)


class ContactsTest(CloudCase):
    def setUp(self):
        super().setUp()
        self.register(PHONE, PASSWORD, NICK)
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[0], 0)

    def add_contacts(self, rows, user=PHONE):
        con = sqlite3.connect(self.user_db)
        con.executemany("insert into table_contact(user, name, phone, email, company, home, other)"
                        " values(?, ?, ?, ?, ?, ?, ?)", [(user,) + r for r in rows])
        con.commit()
        con.close()

    def contacts(self):
        return self.query("select name, phone, email, company, home, other, nameindex, cid from table_contact"
                          " where user=? order by id", (PHONE,))

    def fresh_documents(self):
        """Another computer: an empty database, the same service."""
        shutil.rmtree(self.root)
        self.write_ini(url=self.service.url)

    def test_backup_and_restore_into_an_empty_database(self):
        self.add_contacts([("A&B+C", "13800000001", "a@b.c", "X&Y", "路+1", "r&r"),
                           ("张三", "+86 139-0000-0002", "", "", "", "")])
        # Somebody else's contact on this computer is not part of the account's book.
        self.add_contacts([("别人", "13700000003", "", "", "", "")], user="13911112222")
        rc, out, err = self.cloud("backup", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (0, [NICK, "正在备份联系人", "备份联系人成功"]), err)
        # On the wire "+" and "&" travel as markers.
        self.assertEqual(self.service.contacts(PHONE),
                         [("A<*0*>B<*_*>C", "13800000001", "a@b.c", "X<*0*>Y", "路<*_*>1", "r<*0*>r"),
                          ("张三", "<*_*>86 139-0000-0002", "", "", "", "")])

        self.fresh_documents()
        rc, out, err = self.cloud("restore", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (0, [NICK, "正在同步联系人", "同步联系人成功"]), err)
        got = self.contacts()
        self.assertEqual([r[:7] for r in got],
                         [("A&B+C", "13800000001", "a@b.c", "X&Y", "路+1", "r&r", "A&B+C"),
                          ("张三", "13900000002", "", "", "", "", "ZS")])
        self.assertTrue(all(r[7].isdigit() for r in got), got)  # the service's ids
        self.assertIn("2 added, 0 already in the book", err)

    def test_restoring_twice_does_not_double_the_book(self):
        self.add_contacts([("李四", "13800000011", "", "", "", ""), ("王五", "13800000012", "", "", "", "")])
        self.assertEqual(self.cloud("backup", PHONE, PASSWORD + "\n")[0], 0)
        for _ in range(2):
            rc, out, err = self.cloud("restore", PHONE, PASSWORD + "\n")
            self.assertEqual((rc, out), (0, [NICK, "正在同步联系人", "同步联系人成功"]), err)
            self.assertIn("0 added, 2 already in the book", err)
        self.assertEqual(len(self.contacts()), 2)

    def test_an_empty_book_backs_up_one_empty_object_and_restores_nothing(self):
        rc, out, err = self.cloud("backup", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (0, [NICK, "正在备份联系人", "备份联系人成功"]), err)
        self.service.p.wait_for("backed up 0 contacts from 1 objects")
        rc, out, err = self.cloud("restore", PHONE, PASSWORD + "\n")
        # An empty "data" array: no notice at all.
        self.assertEqual((rc, out), (0, [NICK, "正在同步联系人"]), err)
        self.assertEqual(self.contacts(), [])


class FailureTest(CloudCase):
    def setUp(self):
        super().setUp()
        self.register(PHONE, PASSWORD, NICK)

    def test_service_down(self):
        self.service.stop()
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[:2], (1, ["无法连接到服务器"]))
        # A version check asked for says why too.
        self.assertEqual(self.cloud("check-update")[:2], (1, ["无法连接到服务器"]))

    def test_unreadable_replies_say_why_and_store_nothing(self):
        for mode, shown, logged in (("badjson", "服务器的回复无法识别", "holds no JSON envelope"),
                                    ("garbage", "服务器的回复无法识别", "holds no JSON envelope"),
                                    ("close", "与服务器的连接中断，请稍后再试", "failed")):
            self.service.cmd(mode)
            rc, out, err = self.cloud("login", PHONE, PASSWORD + "\n")
            self.assertEqual((rc, out), (1, [shown]), mode)
            self.assertIn(logged, err, mode)
            self.assertEqual(self.query("select count(*) from table_user"), [(0,)], mode)

    def test_a_banner_before_the_json_does_no_harm(self):
        self.service.cmd("banner")
        self.assertEqual(self.cloud("login", PHONE, PASSWORD + "\n")[:2], (0, [NICK]))

    def test_a_restore_that_times_out_says_so(self):
        # Log-in waits up to 30 s and gets its answer after 12; the restore gives up after 8.
        self.service.cmd("slow 12")
        rc, out, err = self.cloud("restore", PHONE, PASSWORD + "\n", timeout=120)
        self.assertEqual((rc, out), (1, [NICK, "正在同步联系人", "网络超时，请稍后再试......"]), err)
        self.assertIn("Timeout was reached", err)

    def test_a_backup_whose_connection_drops_says_so(self):
        self.service.cmd("drop sync")
        rc, out, err = self.cloud("backup", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (1, [NICK, "正在备份联系人", "与服务器的连接中断，请稍后再试"]), err)

    def test_a_service_that_lost_the_session_logs_the_account_out(self):
        # As after a restart of the service: the session of the log-in is unknown there.
        path = os.path.join(self.tmp, "not-logged-in")
        with open(path, "w", encoding="utf-8") as f:
            f.write(json.dumps({"code": 0, "msg": "请先登录", "data": None}, ensure_ascii=False))
        self.service.cmd("reply sync %s" % path)
        rc, out, err = self.cloud("backup", PHONE, PASSWORD + "\n")
        self.assertEqual((rc, out), (1, [NICK, "正在备份联系人", "备份联系人失败:请先登录", "登录已失效，请重新登录"]),
                         err)
        self.assertIn("logged out", err)


class VersionTest(CloudCase):
    def test_newer_and_not_newer_versions(self):
        for published, shown in (("1.3.4", "发现新版本,建议更新后使用，版本号：1.3.4"),
                                 ("1.4", "发现新版本,建议更新后使用，版本号：1.4"),
                                 ("1.3.3", "没有发现新版本，谢谢对Tovrilka的支持"),
                                 ("1.3.10", "没有发现新版本，谢谢对Tovrilka的支持")):
            self.service.cmd("version %s http://downloads.example/tovrilka-%s.deb" % (published, published))
            self.assertEqual(self.cloud("check-update")[:2], (0, [shown]), published)
        # Without a download address a newer version is not offered.
        self.service.cmd("version 2.0")
        self.assertEqual(self.cloud("check-update")[:2], (0, ["没有发现新版本，谢谢对Tovrilka的支持"]))

    def test_the_program_checks_once_after_its_servers_start(self):
        self.service.cmd("version 1.3.4 http://downloads.example/new.deb")
        p = self.start_dialer()
        i = p.wait_for("发现新版本,建议更新后使用，版本号：1.3.4")
        self.assertLess(p.wait_for("start run http server"), i)
        self.assertEqual(p.stop(), 0)

    def test_an_automatic_check_without_a_newer_version_shows_nothing(self):
        self.service.cmd("version 1.3.3 http://downloads.example/same.deb")
        p = self.start_dialer()
        p.wait_for("收到回应：")
        self.assertEqual(p.stop(), 0)
        self.assertNotIn("新版本", p.log())
