"""The blocklist with the real program and the simulated box: a call from a blocked number is
rejected with the box's own frame and shows no window; the one-shot --block forms."""
import sys
import unittest

from harness import DialerTestCase, DialerWithBox, http_get

REJECT = bytes.fromhex("a5110455")


class BlockedCallTest(DialerWithBox):
    def block(self, *args):
        r = self.run_dialer("--block", *args)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def ring(self, number):
        """Plays an incoming call; returns the simulator's time of the ring (ms)."""
        start = len(self.sim.frames("TX"))
        self.sim.cmd("incoming " + number)
        return next(ms for ms, f in self.sim.frames("TX")[start:] if f[:2] == b"\xa5\x30")

    def test_a_blocked_call_is_rejected_at_once_with_the_boxs_frame_and_no_window(self):
        self.hello()
        self.assertEqual(self.block("add", "138 0013 8000", "--remark", "骚扰电话"), "blocked\t138 0013 8000\n")
        self.assertEqual(self.block("add", "400*"), "blocked\t400*\n")
        delays = []
        for number in ("013800138000", "4008123456"):
            after = len(self.sim.frames())
            ring_ms = self.ring(number)
            i = self.sim.wait_frame(REJECT, after=after)
            delays.append(self.sim.frames()[i][0] - ring_ms)
            self.dialer.wait_for("Blocked call from " + number.lstrip("0") + " rejected")
        print(f"\nblocked calls rejected {delays} ms after the ring", file=sys.stderr)
        self.wait_db("select type, phone, blocked, answered from table_log order by id",
                     [(3, "13800138000", 1, 0), (3, "4008123456", 1, 0)])

        # A call that is not blocked rings as ever, after the blocked ones: had they opened a
        # window, its line would be in the log before this one.
        self.ring("62345678")
        self.dialer.wait_for('Call window "固话来电": ')
        windows = [l for l in self.dialer.lines if 'Call window "固话来电": ' in l]
        self.assertEqual(len(windows), 1, windows)
        self.assertIn("62345678", windows[0])

        listed = [l.split("\t") for l in self.block("list").splitlines()]
        self.assertEqual([(l[0], l[1], l[3]) for l in listed], [("138 0013 8000", "骚扰电话", "1"), ("400*", "", "1")])
        self.assertRegex(listed[0][2], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")

        # Unblocked, the number rings again; dialling it needs no question any more either.
        self.assertEqual(self.block("remove", "+86 138-0013-8000"), "unblocked\t1\n")
        self.sim.cmd("hangup")
        self.ring("013800138000")
        self.dialer.wait_for('Call window "固话来电": 未知联系人 13800138000')
        self.assertEqual(self.query("select count(*) from table_dnc where numkey='13800138000'"), [(0,)])

        # A program that polls for incoming calls never hears of a blocked one.
        http_get(self.http_port, "/api/incoming")  # what came so far
        self.block("add", "62345678")
        self.sim.cmd("hangup")
        after = len(self.sim.frames())
        self.ring("62345678")
        self.sim.wait_frame(REJECT, after=after)
        self.dialer.wait_for("Blocked call from 62345678 rejected")
        self.assertIn('"msg" : "无消息"', http_get(self.http_port, "/api/incoming")[1].decode())


class BlockCommandTest(DialerTestCase):
    def cli(self, *args):
        return self.run_dialer(*args)

    def test_blocking_uses_the_one_do_not_call_list(self):
        self.assertEqual(self.cli("--dnc", "add", "13900139000", "--remark", "要求不再来电").returncode, 0)
        # Blocking a number already on the list flags its entry: still one entry, its reason kept.
        r = self.cli("--block", "add", "0086 139 0013 9000", "--remark", "x")
        self.assertEqual((r.returncode, r.stdout), (0, "blocked\t0086 139 0013 9000\n"))
        r = self.cli("--block", "add", "13900139000")
        self.assertEqual((r.returncode, r.stdout), (0, "already blocked\t13900139000\n"))
        dnc = self.cli("--dnc", "list").stdout.splitlines()
        self.assertEqual(len(dnc), 1)
        self.assertTrue(dnc[0].startswith("13900139000\t要求不再来电\t"), dnc)
        self.assertEqual(self.cli("--block", "list").stdout.split("\t")[0], "13900139000")
        # Unblocked, it stays on the do-not-call list it was on before.
        self.assertEqual(self.cli("--block", "remove", "13900139000").stdout, "unblocked\t1\n")
        self.assertEqual(self.cli("--block", "list").stdout, "")
        self.assertEqual(len(self.cli("--dnc", "list").stdout.splitlines()), 1)
        r = self.cli("--block", "remove", "13900139000")
        self.assertEqual(r.returncode, 1)
        self.assertIn("not on the blocklist", r.stderr)
        r = self.cli("--block", "add", "abc")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no number or pattern", r.stderr)
        for bad in (["--block"], ["--block", "drop", "1"], ["--block", "add"], ["--block", "list", "--outcome", "2"]):
            self.assertEqual(self.cli(*bad).returncode, 2, bad)


if __name__ == "__main__":
    unittest.main()
