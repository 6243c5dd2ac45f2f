"""Calls with the real program and the simulated box: incoming calls into the log and the pop-up,
recordings of the box's audio into MP3 files, hang-ups."""
import glob
import json
import os
import re
import subprocess
import time
import unittest
import wave

from harness import DialerWithBox, digits_frame, http_get


class IncomingCallTest(DialerWithBox):
    def prepare(self):
        self.prepare_db("insert into table_contact(user, name, phone) values('', '王小明', '13912345678');")

    def test_fixed_line_call_is_logged_named_located_and_pops_up(self):
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.dialer.wait_for('Call window "固话来电": 王小明 13912345678')
        rows = self.query("select type, phone, name, guisudi from table_log")
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][:3], (3, "13912345678", "王小明"))
        location = subprocess.run([os.path.join(os.environ.get("TVK_BIN_DIR", ""), "tovrilka-dialer"),
                                   "--lookup", "13912345678"], capture_output=True, text=True,
                                  env=self.env()).stdout.split("\n")[0]
        self.assertEqual(rows[0][3], location)
        self.sim.cmd("hangup")
        self.dialer.wait_for('Call window "固话来电" closed')

    def test_recording_of_the_box_audio_becomes_a_complete_mp3_filed_into_the_row(self):
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音，盒子版本：双串口")
        self.sim.cmd("audio tone 2.0 440")
        self.sim.p.wait_for("AUDIO DONE", stream="out", timeout=15)
        done = [l for l in self.sim.p.out_lines if l.startswith("AUDIO DONE")][0]
        sent = int(done.split()[-1])
        time.sleep(0.3)  # the last chunks travel through the port
        self.sim.cmd("recstop")
        self.dialer.wait_for("Recording filed")
        files = glob.glob(os.path.join(self.root, "Rec", "*.mp3"))
        self.assertEqual(len(files), 1)
        base = os.path.basename(files[0])[:-4]
        self.assertRegex(base, r"^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d 13912345678$")
        self.assertEqual(self.query("select recordid from table_log"), [(base,)])
        wav = os.path.join(self.tmp, "out.wav")
        subprocess.run(["mpg123", "-q", "-w", wav, files[0]], check=True)
        with wave.open(wav) as w:
            self.assertEqual(w.getframerate(), 16000)
            self.assertEqual(w.getnchannels(), 1)
            seconds = w.getnframes() / w.getframerate()
        self.assertAlmostEqual(seconds, sent / 16000, delta=0.1)

    def test_closing_a_recording_call_window_files_the_recording(self):
        self.hello()
        self.sim.cmd("incoming 62345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音")
        self.sim.cmd("hangup")
        self.dialer.wait_for("Recording filed")
        recordid = self.query("select recordid from table_log")[0][0]
        self.assertTrue(recordid.endswith(" 62345678"))
        self.assertTrue(os.path.exists(os.path.join(self.root, "Rec", recordid + ".mp3")))

    def test_a_box_unplugged_during_a_recording_files_it_and_ends_the_call(self):
        self.hello()
        self.sim.cmd("incoming 62345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音")
        self.sim.cmd("audio tone 0.5 440")
        self.sim.p.wait_for("AUDIO DONE", stream="out", timeout=15)
        time.sleep(0.3)
        self.sim.cmd("unplug")
        self.dialer.wait_for("Recording filed")
        self.dialer.wait_for('Call window "固话来电" closed')
        recordid = self.query("select recordid from table_log")[0][0]
        self.assertTrue(recordid.endswith(" 62345678"), recordid)
        path = os.path.join(self.root, "Rec", recordid + ".mp3")
        subprocess.run(["mpg123", "-q", "-w", os.path.join(self.tmp, "out.wav"), path], check=True)

    def test_missed_call_is_logged(self):
        self.sim.cmd("missed 013800138000")
        self.wait_db("select type, phone from table_log", [(5, "13800138000")])


class KilledDuringARecordingTest(DialerWithBox):
    def test_recording_cut_off_by_a_kill_stays_playable_and_is_linked_at_the_next_start(self):
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.dialer.wait_for("Call window")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音，盒子版本：双串口")
        self.sim.cmd("audio tone 10.0 440")
        self.sim.p.wait_for("AUDIO DONE", stream="out", timeout=30)
        time.sleep(0.3)  # the last chunks travel through the port
        self.dialer.proc.kill()  # SIGKILL: no chance to close anything
        self.dialer.proc.wait()

        files = glob.glob(os.path.join(self.root, "Rec", "*.mp3"))
        self.assertEqual(len(files), 1)
        base = os.path.basename(files[0])[:-4]
        self.assertEqual(self.query("select recordid from table_log"), [("",)])
        wav = os.path.join(self.tmp, "out.wav")
        subprocess.run(["mpg123", "-q", "-w", wav, files[0]], check=True)
        with wave.open(wav) as w:
            seconds = w.getnframes() / w.getframerate()
        self.assertGreater(seconds, 9.5)
        self.assertLess(seconds, 10.1)

        # The next start links the recording to its call and says so.
        again = self.start_dialer()
        again.wait_for("Linked the recording " + base)
        self.assertEqual(self.query("select recordid from table_log"), [(base,)])
        self.assertEqual(again.stop(), 0)


class RecordedWithoutPopUp:
    """A call that pops up no window is still bound to the box: the box's recording becomes an MP3
    that decodes, filed into the call's row and reported to programs polling "/api/status"."""

    def record_call(self, number, on_ring=lambda: None):
        self.hello()
        self.sim.cmd("incoming " + number)
        self.dialer.wait_for("Incoming call from " + number)
        on_ring()
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音，盒子版本：双串口")
        self.sim.cmd("audio tone 1.0 440")
        self.sim.p.wait_for("AUDIO DONE", stream="out", timeout=15)
        time.sleep(0.3)  # the last chunks travel through the port
        self.sim.cmd("recstop")
        self.dialer.wait_for("Recording filed")

    def assert_filed_and_reported(self, number):
        rows = self.query("select type, phone, recordid from table_log")
        self.assertEqual(len(rows), 1)
        self.assertEqual(rows[0][:2], (3, number))
        path = os.path.join(self.root, "Rec", rows[0][2] + ".mp3")
        self.assertTrue(rows[0][2].endswith(" " + number), rows[0][2])
        wav = os.path.join(self.tmp, "out.wav")
        subprocess.run(["mpg123", "-q", "-w", wav, path], check=True)
        with wave.open(wav) as w:
            self.assertAlmostEqual(w.getnframes() / w.getframerate(), 1.0, delta=0.15)
        _, body = http_get(self.http_port, "/api/status")
        status = json.loads(body)
        self.assertEqual((status["type"], status["msg"], status["rpath"]), (3, "录音文件", path))
        self.assertNotIn("Call window", self.dialer.log())


class NoPopUpTest(RecordedWithoutPopUp, DialerWithBox):
    def prepare(self):
        self.prepare_db("update table_set set remind_switch=0;")

    def test_the_call_is_recorded_filed_and_reported(self):
        self.record_call("62345678")
        self.assert_filed_and_reported("62345678")
        self.sim.cmd("hangup")
        self.dialer.wait_for('Call without a window "固话来电" closed')


class PollingClientTest(RecordedWithoutPopUp, DialerWithBox):
    def test_a_call_left_to_the_polling_program_is_recorded_filed_and_reported(self):
        _, body = http_get(self.http_port, "/api/incoming")  # a CRM client watches the calls
        self.assertEqual(json.loads(body)["msg"], "无消息")
        def take_the_call():
            _, body = http_get(self.http_port, "/api/incoming")
            self.assertEqual(json.loads(body)["data"], [{"number": "62345678", "type": 1}])

        self.record_call("62345678", on_ring=take_the_call)
        self.assert_filed_and_reported("62345678")


if __name__ == "__main__":
    unittest.main()
