"""Calls with the real program and the simulated box: incoming calls into the log and the pop-up,
recordings of the box's audio into MP3 files, hang-ups."""
import glob
import os
import re
import subprocess
import time
import unittest
import wave

from harness import DialerWithBox, digits_frame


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

    def test_missed_call_is_logged(self):
        self.sim.cmd("missed 013800138000")
        self.wait_db("select type, phone from table_log", [(5, "13800138000")])


class NoPopUpTest(DialerWithBox):
    def prepare(self):
        self.prepare_db("update table_set set remind_switch=0;")

    def test_only_the_row_is_written(self):
        self.hello()
        self.sim.cmd("incoming 62345678")
        self.wait_db("select type, phone from table_log", [(3, "62345678")])
        time.sleep(0.3)
        self.assertNotIn("Call window", self.dialer.log())


if __name__ == "__main__":
    unittest.main()
