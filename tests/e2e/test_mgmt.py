"""The management link of the real program (port given by --mgmt-port), with the simulated box."""
import json
import os
import re
import socket
import struct
import time
import unittest

from harness import DialerTestCase, DialerWithBox, http_get


def command(kind, text=b""):
    return struct.pack("<i", kind) + text


def answer(kind, result, message):
    return struct.pack("<ii", kind, result) + ('"%s"' % message).encode("gbk")


class Link:
    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=10)

    def send(self, data):
        self.s.sendall(data)

    def recv_exactly(self, n, timeout=10):
        self.s.settimeout(timeout)
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                break
            data += chunk
        return data

    def recv_nothing(self, timeout=0.5):
        self.s.settimeout(timeout)
        try:
            return self.s.recv(4096)
        except socket.timeout:
            return b""

    def ask(self, data, expected):
        self.send(data)
        return self.recv_exactly(len(expected))

    def close(self):
        self.s.close()


class MgmtTest(DialerWithBox):
    def connect_link(self):
        l = Link(self.mgmt_port)
        self.addCleanup(l.close)
        return l

    def test_dial_answers_and_the_dial_reaches_the_box(self):
        self.set_area_code("010")
        l = self.connect_link()
        expected = answer(4096, 0, "操作失败，号码不能为空。")
        self.assertEqual(l.ask(command(4096, b"12"), expected), expected)
        start = len(self.sim.frames())
        expected = answer(4096, 1, "固话拨号成功。")
        self.assertEqual(l.ask(command(4096, b"123\x00junk"), expected), expected)
        self.sim.wait_frame(bytes([0xA5, 0xFF, 8, 0x30]) + b"123\x55", after=start)
        # The management system's calls run with the window hidden, but are logged.
        self.wait_db("select type, phone from table_log", [(4, "123")])
        expected = answer(4097, 0, "操作失败，拨号盒未连接手机。")
        self.assertEqual(l.ask(command(4097, b"123"), expected), expected)
        expected = answer(4099, 1, "挂机成功。")
        self.assertEqual(l.ask(command(4099), expected), expected)

    def test_a_do_not_call_number_is_refused_with_a_clear_answer(self):
        self.set_area_code("010")
        r = self.run_dialer("--dnc", "add", "400*")
        self.assertEqual(r.returncode, 0, r.stderr)
        l = self.connect_link()
        start = len(self.sim.frames())
        expected = answer(4096, 0, "拨号失败，该号码在禁止呼叫名单中。")
        self.assertEqual(l.ask(command(4096, b"4008123456"), expected), expected)
        self.assertEqual(self.query("select count(*) from table_log"), [(0,)])
        expected = answer(4096, 1, "固话拨号成功。")
        self.assertEqual(l.ask(command(4096, b"123"), expected), expected)
        self.sim.wait_frame(bytes([0xA5, 0xFF, 8, 0x30]) + b"123\x55", after=start)

    def test_refused_dial_is_not_reported_as_done(self):
        l = self.connect_link()
        expected = answer(4096, 0, "请现在右上角设置区号后再拨打电话。")
        self.assertEqual(l.ask(command(4096, b"123"), expected), expected)

    def sms(self, count, content="你好"):
        return command(4098, json.dumps({"list": [{"phone": "1380013%04d" % i} for i in range(count)],
                                         "content": content}).encode())

    def test_sms_commands(self):
        l = self.connect_link()
        expected = answer(4098, 0, "操作失败，拨号盒未连接手机。")
        self.assertEqual(l.ask(self.sms(1), expected), expected)
        self.hello(status=1)
        for count, result, message in ((21, 0, "操作失败，一次发送人数不能超过20人。"),
                                       (0, 0, "操作失败，一次发送人数不能超过20人。"),
                                       (20, 1, "发送短信成功。")):
            expected = answer(4098, result, message)
            self.assertEqual(l.ask(self.sms(count), expected), expected, count)
        expected = answer(4098, 0, "操作失败，发送内容不能为空。")
        self.assertEqual(l.ask(self.sms(1, ""), expected), expected)
        expected = answer(4098, 0, "操作失败，数据不能为空。")
        self.assertEqual(l.ask(command(4098), expected), expected)
        l.send(command(4098, b"{not json"))
        self.assertEqual(l.recv_nothing(), b"")
        self.wait_db("select count(*) from table_sms", [(20,)])

    def test_connect_replays_missed_calls_without_emptying_and_events_are_pushed(self):
        self.sim.cmd("missed 62345678")
        self.sim.cmd("missed 013800138000")
        self.wait_db("select count(*) from table_log", [(2,)])
        l = self.connect_link()
        expected = command(1, b"62345678") + command(1, b"013800138000")
        self.assertEqual(l.recv_exactly(len(expected)), expected)
        feed = http_get(self.http_port, "/api/incoming")[1]
        self.assertIn("未接来电".encode(), feed)  # still queued for the local API
        self.hello()
        self.sim.cmd("incoming 01087654321")
        expected = struct.pack("<iB", 256, 0) + b"01087654321"
        self.assertEqual(l.recv_exactly(len(expected)), expected)
        self.sim.cmd("hangup")
        self.assertEqual(l.recv_exactly(4), struct.pack("<i", 2))
        self.sim.cmd("offhook")
        self.assertEqual(l.recv_exactly(4), struct.pack("<i", 3))

    def test_a_second_client_waits_for_the_first(self):
        first = self.connect_link()
        expected = answer(4099, 1, "挂机成功。")
        self.assertEqual(first.ask(command(4099), expected), expected)  # the first is being served
        second = self.connect_link()
        second.send(command(4099))
        self.assertEqual(second.recv_nothing(0.5), b"")
        first.close()
        self.assertEqual(second.recv_exactly(len(expected)), expected)


class MgmtWithoutBoxTest(DialerTestCase):
    def test_every_command_says_no_box(self):
        d = self.start_dialer()
        port = int(re.search(r"management link on port (\d+)", d.lines[d.wait_for("running headless")]).group(1))
        l = Link(port)
        for kind, body in ((4096, b"123"), (4097, b"123"), (4098, b"{}"), (4099, b"")):
            expected = answer(kind, 0, "操作失败，没有连接Tovrilka拨号盒。")
            self.assertEqual(l.ask(command(kind, body), expected), expected, kind)
        l.close()


class MgmtPeerTest(DialerTestCase):
    def test_only_the_configured_management_system_is_accepted(self):
        os.makedirs(os.path.join(self.root, "Data"))
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), "w") as f:
            f.write("[mgmt]\nip=192.0.2.7\n")
        d = self.start_dialer()
        port = int(re.search(r"management link on port (\d+)", d.lines[d.wait_for("running headless")]).group(1))
        l = Link(port)
        try:
            l.send(command(4099))
            self.assertEqual(l.recv_nothing(2.0), b"")  # closed without an answer
        except ConnectionResetError:
            pass
        d.wait_for("192.0.2.7")
        l.close()


if __name__ == "__main__":
    unittest.main()
