"""The box over serial ports: hello and start-up burst, settings echoes, frame cutting, unplug and
replug, with the real program and the simulated box."""
import time
import unittest

from harness import DialerWithBox, digits_frame

ACK = bytes.fromhex("a5830455")
BURST = [bytes.fromhex(h) for h in ("a5630455", "a5900455", "a5aa0455", "a5530455", "a5310455")]


class HelloTest(DialerWithBox):
    def test_hello_gets_the_acknowledgement_then_the_burst_50_ms_apart(self):
        start = self.hello(status=1)
        frames = self.sim.wait_frames(lambda fs: len(fs) >= start + 6)[start:start + 6]
        self.assertEqual([f[1] for f in frames], [ACK] + BURST)
        gaps = [frames[i][0] - frames[i - 1][0] for i in range(2, 6)]
        self.assertTrue(all(g >= 45 for g in gaps), gaps)

    def test_fifth_hello_gets_only_the_acknowledgement(self):
        for _ in range(4):
            start = self.hello()
            self.sim.wait_frames(lambda fs, s=start: len(fs) >= s + 6)
        start = self.hello()
        time.sleep(0.5)
        self.assertEqual([f[1] for f in self.sim.frames()[start:]], [ACK])


class EchoTest(DialerWithBox):
    def test_settings_echoes_are_stored(self):
        self.sim.cmd("raw " + digits_frame(0x54, "9", filler=False).hex())
        self.wait_db("select fcode from table_set", [("9",)])
        self.set_area_code("010")
        self.sim.cmd("raw a5640507" + "55")  # one byte: no area code
        self.wait_db("select ccode from table_set", [("",)])
        self.sim.cmd("raw a554050055")  # a single 0: no prefix
        self.wait_db("select fcode from table_set", [("",)])


class CuttingTest(DialerWithBox):
    def acked_after(self, start, timeout=2.0):
        try:
            self.sim.wait_frame(ACK, timeout=timeout, after=start)
            return True
        except AssertionError:
            return False

    def test_bytes_before_a_frame_are_dropped(self):
        start = len(self.sim.frames())
        self.sim.cmd("raw 00a582050355")
        self.assertTrue(self.acked_after(start))

    def test_a_0x55_at_the_third_byte_is_data(self):
        start = len(self.sim.frames())
        # A5 30 55 opens a frame that the hello then completes as its data: no hello is seen.
        self.sim.cmd("raw a53055")
        self.sim.cmd("raw a582050355")
        self.assertFalse(self.acked_after(start, timeout=1.0))
        self.sim.cmd("raw a582050355")
        self.assertTrue(self.acked_after(start))

    def test_an_overlong_frame_is_dropped_and_the_next_start_byte_begins_afresh(self):
        start = len(self.sim.frames())
        self.sim.cmd("raw a5" + "11" * 62)  # 63 bytes without the end byte
        self.sim.cmd("raw a582050355")
        self.assertTrue(self.acked_after(start))


class ReplugTest(DialerWithBox):
    def test_unplug_removes_the_box_and_replug_brings_a_new_one(self):
        self.hello()
        self.sim.cmd("unplug")
        self.dialer.wait_for("left")
        self.dialer.wait_for("Box disconnected")
        mark = len(self.dialer.lines)
        self.sim.cmd("replug")
        self.dialer.wait_for("Box connected", start=mark)
        start = len(self.sim.frames())
        self.sim.cmd("hello 0")
        # A new box: the hello counter started again, so the burst follows too.
        frames = self.sim.wait_frames(lambda fs: len(fs) >= start + 6)
        self.assertEqual([f[1] for f in frames[start:start + 6]], [ACK] + BURST)


if __name__ == "__main__":
    unittest.main()
