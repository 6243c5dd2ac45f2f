"""The local HTTP API of the real program, with the simulated box: byte-exact replies, the
notice feeds, dialling and SMS through the box, and the server's limits."""
import base64
import json
import os
import subprocess
import re
import socket
import time
import unittest

from harness import DIALER, DialerTestCase, DialerWithBox, http_get, http_request, digits_frame

HEADER_RE = re.compile(
    r"^HTTP/1\.1 200 OK\nDate: \w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4} GMT\nServer: QuellixWebserver \(Windows\)\n"
    r"Connection: close\nContent-Type: text/html; charset=utf-8\nAccess-Control-Allow-Origin: \*\n"
    r"Content-Length: (\d+)$")


def action(code, msg):
    return ('{"code":%d, "msg":"%s"}' % (code, msg)).encode()


class ApiTest(DialerWithBox):
    def get(self, target):
        head, body = http_get(self.http_port, target)
        m = HEADER_RE.match(head)
        self.assertIsNotNone(m, head)
        self.assertEqual(body[-1:], b"\n")  # the body is followed by a newline not counted
        body = body[:-1]
        self.assertEqual(int(m.group(1)), len(body))
        return body

    def status(self):
        return json.loads(self.get("/api/status"))

    # ---- feeds ----

    def test_status_feed_reports_each_notice_once_in_order(self):
        self.assertEqual(self.get("/api/status"),
                         '{\n   "code" : 0,\n   "msg" : "无消息",\n   "type" : 0\n}\n'.encode())
        self.sim.cmd("hangup")
        self.dialer.wait_for("Hang-up reported")
        self.assertEqual(self.get("/api/status"),
                         '{\n   "code" : 0,\n   "msg" : "挂机通知",\n   "type" : 1\n}\n'.encode())
        self.assertEqual(self.status()["type"], 0)
        self.sim.cmd("hangup")
        self.sim.cmd("offhook")
        self.dialer.wait_for("Off-hook reported")
        self.assertEqual([self.status()["type"] for _ in range(3)], [1, 2, 0])

    def test_status_feed_reports_a_recording_with_its_path(self):
        self.hello()
        self.sim.cmd("incoming 62345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音")
        self.sim.cmd("recstop")
        self.dialer.wait_for("Recording filed")
        body = self.get("/api/status")
        path = self.query("select recordid from table_log")[0][0]
        expected = ('{\n   "code" : 0,\n   "msg" : "录音文件",\n   "rpath" : "%s",\n   "type" : 3\n}\n' %
                    os.path.join(self.root, "Rec", path + ".mp3")).encode()
        self.assertEqual(body, expected)

    def test_incoming_feed_after_a_poll_and_the_missed_call_queue(self):
        self.assertEqual(self.get("/api/incoming"),
                         '{\n   "code" : 0,\n   "data" : null,\n   "msg" : "无消息"\n}\n'.encode())
        self.hello()
        self.sim.cmd("incoming 01087654321")
        self.dialer.wait_for("Incoming call from 01087654321")
        # A program polls for calls: it handles them, so no pop-up opened.
        self.assertNotIn("Call window", self.dialer.log())
        self.assertEqual(self.get("/api/incoming"), (
            '{\n   "code" : 0,\n   "data" : [\n      {\n         "number" : "01087654321",\n'
            '         "type" : 1\n      }\n   ],\n   "msg" : "固话来电"\n}\n').encode())
        self.sim.cmd("missed 013800138000")
        self.sim.cmd("missed 62345678")
        self.wait_db("select count(*) from table_log where type=5", [(2,)])
        feed = json.loads(self.get("/api/incoming"))
        self.assertEqual(feed["msg"], "未接来电")
        self.assertEqual([d["number"] for d in feed["data"]], ["013800138000", "62345678"])
        self.assertEqual([d["type"] for d in feed["data"]], [0, 0])
        self.assertEqual(json.loads(self.get("/api/incoming"))["msg"], "无消息")

    def test_fixed_answers(self):
        self.assertEqual(self.get("/api/recording"), b"")
        self.assertEqual(self.get("/api/setting"), b"")
        self.assertEqual(self.get("/API/CALL"), action(-1, "操作失败，未知的请求方式。"))
        self.assertEqual(self.get("comet"), b'{"msg":123, "timestamp":8080}')
        reply = http_request(self.http_port, b"PUT /api/call?type=tel&number=123 HTTP/1.1\r\n\r\n")
        self.assertTrue(reply.endswith(action(-1, "操作失败，未知的请求方式。") + b"\n"), reply)

    # ---- actions ----

    def test_call_dials_through_the_box(self):
        self.set_area_code("010")
        start = len(self.sim.frames())
        self.assertEqual(self.get("/api/call?type=tel&number=123"), action(0, "固话拨号成功。"))
        self.sim.wait_frame(bytes.fromhex("a5ff0830313233") + b"\x55", after=start)
        self.wait_db("select type, phone from table_log", [(4, "123")])
        # "+" is a blank in a parameter: the dial string goes out as typed.
        self.assertEqual(self.get("/api/call?type=tel&number=123+456"), action(0, "固话拨号成功。"))
        self.sim.wait_frame(bytes([0xA5, 0xFF, 12, 0x30]) + b"123 456" + b"\x55", after=start)

    def test_call_refusals(self):
        self.assertEqual(self.get("/api/call?type=fax&number=123"), action(3, "拨号失败，未知的拨号方式。"))
        self.assertEqual(self.get("/api/call?type=tel"), action(3, "拨号失败，号码不能为空。"))
        self.assertEqual(self.get("/api/call?type=mobile&number=123"),
                         action(2, "手机拨号失败，主叫手机未连接到Tovrilka拨号盒。"))
        # The dial flow refuses (no area code set): reported, not claimed as done.
        self.assertEqual(self.get("/api/call?type=tel&number=123"), action(3, "请现在右上角设置区号后再拨打电话。"))
        self.assertEqual(self.get("/api/call?type=tel&number=12"),
                         action(3, "您拨打的号码低于3位，请输入正确的号码。"))
        self.assertEqual(self.query("select count(*) from table_log"), [(0,)])

    def test_a_do_not_call_number_is_refused_and_others_dial_as_before(self):
        self.set_area_code("010")
        r = self.run_dialer("--dnc", "add", "138 0013 8000", "--remark", "投诉过")
        self.assertEqual(r.returncode, 0, r.stderr)
        start = len(self.sim.frames())
        for number in ("13800138000", "%2B86-138-0013-8000", "013800138000"):
            self.assertEqual(self.get("/api/call?type=tel&number=" + number),
                             action(3, "拨号失败，该号码在禁止呼叫名单中。"), number)
        self.assertEqual(self.query("select count(*) from table_log"), [(0,)])
        self.assertEqual(self.get("/api/call?type=tel&number=123"), action(0, "固话拨号成功。"))
        self.sim.wait_frame(bytes.fromhex("a5ff0830313233") + b"\x55", after=start)
        # Only the user takes it off; then it dials.
        r = self.run_dialer("--dnc", "remove", "+8613800138000")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.get("/api/call?type=tel&number=13800138000"), action(0, "固话拨号成功。"))

    def test_hangup(self):
        start = len(self.sim.frames())
        self.assertEqual(self.get("/api/hangup"), action(0, "挂机成功。"))
        self.sim.wait_frame(bytes.fromhex("a5110455"), after=start)

    def sms_body(self, count, content="你好"):
        data = json.dumps({"list": [{"number": "1380013%04d" % i} for i in range(count)], "content": content})
        from urllib.parse import quote
        return "data=" + quote(quote(data, safe=""), safe="")

    def sms_post(self, body, split=False):
        raw = ("POST /api/sms HTTP/1.1\r\nContent-Length: %d\r\n\r\n" % len(body)).encode() + body.encode()
        pieces = [raw[:40], raw[40:len(raw) // 2], raw[len(raw) // 2:]] if split else raw
        reply = http_request(self.http_port, pieces)
        return reply.partition(b"\n\n")[2][:-1]

    def test_sms_to_20_recipients_is_forwarded_whole(self):
        self.hello(status=1)
        start = len(self.sim.frames())
        body = self.sms_body(20)
        self.assertGreater(len(body), 1024)  # more than one read of the old server
        self.assertEqual(self.sms_post(body, split=True), action(0, "转发短信成功。"))
        # Every number goes to the phone, then the body once, in that order.
        self.sim.p.wait_for("SMS BODY 你好", stream="out", timeout=30)
        sms = [l for l in self.sim.p.out_lines if l.startswith("SMS ")]
        self.assertEqual(sms, ["SMS NUMBER 1380013%04d" % i for i in range(20)] + ["SMS BODY 你好"])
        self.assertEqual(self.query("select count(*) from table_sms"), [(20,)])

    def test_sms_numbers_and_content_are_read_as_the_answer_counted_them(self):
        self.hello(status=1)
        from urllib.parse import quote
        def post(doc):
            return self.sms_post("data=" + quote(quote(json.dumps(doc), safe=""), safe=""))
        # A number or content given as a JSON number is sent as its digits; an element without a
        # number is nobody to send to.
        self.assertEqual(post({"list": [{"number": 13800138000}, {"name": "x"}, {"number": ""}],
                               "content": 12345}), action(0, "转发短信成功。"))
        self.sim.p.wait_for("SMS BODY 12345", stream="out", timeout=30)
        sms = [l for l in self.sim.p.out_lines if l.startswith("SMS ")]
        self.assertEqual(sms, ["SMS NUMBER 13800138000", "SMS BODY 12345"])
        self.assertEqual(self.query("select phone, content from table_sms"), [("13800138000", "12345")])
        # Nobody left: refused, nothing sent or stored.
        self.assertEqual(post({"list": [{"name": "x"}], "content": "hi"}),
                         action(4, "发送短信失败，没有发送的目标人群。"))
        time.sleep(0.3)
        self.assertEqual(len([l for l in self.sim.p.out_lines if l.startswith("SMS ")]), 2)
        self.assertEqual(self.query("select count(*) from table_sms"), [(1,)])

    def test_sms_refusals_send_nothing(self):
        self.assertEqual(self.sms_post(self.sms_body(1)), action(2, "发送短信失败，手机未连接到Tovrilka拨号盒。"))
        self.hello(status=1)
        start = len(self.sim.frames())
        self.assertEqual(self.sms_post(self.sms_body(21)), action(4, "发送短信失败，发送的目标人群不能超过20人。"))
        self.assertEqual(self.sms_post(self.sms_body(0)), action(4, "发送短信失败，没有发送的目标人群。"))
        self.assertEqual(self.sms_post(self.sms_body(1, content="")), action(4, "发送短信失败，短信内容不能为空。"))
        self.assertEqual(self.sms_post("data=%7B"), action(4, "发送短信失败，参数不能为空。"))
        # GET works the same.
        self.assertEqual(self.get("/api/sms?" + self.sms_body(0)), action(4, "发送短信失败，没有发送的目标人群。"))
        time.sleep(0.3)
        self.assertEqual([f for f in self.sim.frames()[start:] if f[1][0] == 0xA6], [])
        self.assertEqual(self.query("select count(*) from table_sms"), [(0,)])

    def test_parameters_and_bodies(self):
        # Content-Length 0 is not read; a bare "\n" blank line dispatches without reading a body.
        reply = http_request(self.http_port, b"POST /api/hangup HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
        self.assertTrue(reply.endswith(action(0, "挂机成功。") + b"\n"))
        s = socket.create_connection(("127.0.0.1", self.http_port), timeout=10)
        s.sendall(b"POST /api/call?type=fax&number=1 HTTP/1.1\nContent-Length: 20\n\n")
        reply = s.recv(65536)
        s.close()
        self.assertIn(action(3, "拨号失败，未知的拨号方式。"), reply)
        # The first value of a name wins; query parameters win over the body.
        self.assertEqual(self.get("/api/call?type=fax&type=tel&number=1"), action(3, "拨号失败，未知的拨号方式。"))


class NoBoxApiTest(DialerTestCase):
    def test_without_a_box_every_action_says_so(self):
        d = self.start_dialer()
        port = int(re.search(r"HTTP API on port (\d+)", d.lines[d.wait_for("running headless")]).group(1))
        for target, expected in (("/api/call?type=mobile&number=123", action(1, "固话拨号失败，盒子未连接。")),
                                 ("/api/hangup", action(1, "挂机失败，盒子未连接。")),
                                 ("/api/sms?data=x", action(1, "发送短信失败，盒子未连接。"))):
            self.assertEqual(http_get(port, target)[1][:-1], expected)


def sanitized(program):
    """True for a build with AddressSanitizer (it links libasan)."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return "libasan" in out


class RobustnessTest(DialerTestCase):
    def rss_kb(self, pid):
        with open(f"/proc/{pid}/status") as f:
            return int(next(l for l in f if l.startswith("VmRSS:")).split()[1])

    def test_idle_connections_and_huge_request_lines_cannot_exhaust_the_server(self):
        d = self.start_dialer()
        port = int(re.search(r"HTTP API on port (\d+)", d.lines[d.wait_for("running headless")]).group(1))
        idle = []
        for _ in range(500):
            idle.append(socket.create_connection(("127.0.0.1", port)))
        head, body = http_get(port, "/api/status")
        self.assertIn("200 OK", head)
        for s in idle:
            s.close()
        before = self.rss_kb(d.proc.pid)
        s = socket.create_connection(("127.0.0.1", port), timeout=20)
        try:
            s.sendall(b"GET /" + b"a" * (20 * 1024 * 1024))
        except (BrokenPipeError, ConnectionResetError):
            pass  # the server stopped reading: what we want
        s.close()
        # Holding the line would take 20 MiB; the server keeps at most its 8 KiB cap per line.
        # AddressSanitizer keeps freed memory in quarantine, so its builds cannot show this.
        if not sanitized(DIALER):
            self.assertLess(self.rss_kb(d.proc.pid) - before, 4 * 1024)
        head, _ = http_get(port, "/api/status")
        self.assertIn("200 OK", head)


if __name__ == "__main__":
    unittest.main()


class CredentialsTest(DialerTestCase):
    def test_api_credentials_are_checked_once_set_and_only_their_hash_is_kept(self):
        r = subprocess.run([DIALER, "--set-api-credentials", "crm"], input="s3cret pass\n", env=self.env(),
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), encoding="utf-8") as f:
            ini = f.read()
        self.assertIn("user=crm", ini)
        self.assertIn("password_hash=$argon2", ini)
        self.assertNotIn("s3cret", ini)

        d = self.start_dialer()
        port = int(re.search(r"HTTP API on port (\d+)", d.lines[d.wait_for("running headless")]).group(1))
        reply = http_request(port, b"GET /api/hangup HTTP/1.1\r\n\r\n").decode()
        self.assertTrue(reply.startswith("HTTP/1.1 401 Unauthorized\n"), reply)
        self.assertIn('\nWWW-Authenticate: Basic realm="Tovrilka Dialer"\n', reply)
        wrong = base64.b64encode(b"crm:wrong").decode()
        reply = http_request(port, f"GET /api/hangup HTTP/1.1\r\nAuthorization: Basic {wrong}\r\n\r\n".encode())
        self.assertTrue(reply.startswith(b"HTTP/1.1 401"))
        good = base64.b64encode(b"crm:s3cret pass").decode()
        reply = http_request(port, f"GET /api/hangup HTTP/1.1\r\nAuthorization: Basic {good}\r\n\r\n".encode())
        self.assertTrue(reply.startswith(b"HTTP/1.1 200 OK"), reply)
        self.assertTrue(reply.endswith(action(1, "挂机失败，盒子未连接。") + b"\n"))
        self.assertNotIn("s3cret", d.log())

    def test_empty_password_is_refused(self):
        r = subprocess.run([DIALER, "--set-api-credentials", "crm"], input="\n", env=self.env(),
                           capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 1)
        self.assertIn("credentials not set", r.stderr)
