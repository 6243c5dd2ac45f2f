"""MQTT with the real program, the simulated box and a real Mosquitto broker: a call's events reach
the broker in order with one call id, the retained status says online and, after a kill -9, the
broker's last will says offline; a broker that refuses the credentials is said in the log and in
--mqtt status, and the password never appears anywhere."""
import getpass
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import DialerWithBox

PASSWORD = "e2e-Broker-Password-77"
SEAT = "desk-e2e"


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Broker:
    """mosquitto with a config of its own: only the user `seat` with PASSWORD may connect."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        passwords = os.path.join(folder, "passwords")
        open(passwords, "w").close()
        subprocess.run(["mosquitto_passwd", "-b", passwords, "seat", PASSWORD], check=True, capture_output=True)
        conf = os.path.join(folder, "mosquitto.conf")
        with open(conf, "w") as f:
            # Run as root, mosquitto would become the user "mosquitto", who may not write here.
            f.write(f"user {getpass.getuser()}\nlistener {self.port} 127.0.0.1\nallow_anonymous false\npassword_file {passwords}\n"
                    f"log_dest file {folder}/broker.log\n")
        self.proc = subprocess.Popen(["mosquitto", "-c", conf], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.02)
        raise AssertionError("the broker did not start")

    def subscribe(self, topic, *extra):
        """mosquitto_sub as the seat's user, each message a line '<retained> <topic> <payload>'."""
        out = open(os.path.join(self.folder, f"sub{time.monotonic_ns()}.txt"), "w+")
        proc = subprocess.Popen(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(self.port), "-u", "seat", "-P",
                                 PASSWORD, "-q", "1", "-t", topic, "-F", "%r %t %p", *extra],
                                stdout=out, stderr=subprocess.STDOUT)
        return Subscriber(proc, out)

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


class Subscriber:
    def __init__(self, proc, out):
        self.proc, self.out = proc, out

    def lines(self):
        self.out.seek(0)
        return [l.rstrip("\n") for l in self.out.readlines()]

    def wait(self, pred, timeout=15.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            got = self.lines()
            if pred(got):
                return got
            time.sleep(0.05)
        raise AssertionError(f"not seen within {timeout}s: {self.lines()}")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.out.close()


class MqttTest(DialerWithBox):
    password = PASSWORD

    def setUp(self):
        self.broker_dir = tempfile.mkdtemp(prefix="tvk-mqtt-")
        self.broker = Broker(self.broker_dir)
        self.subscriber = self.broker.subscribe(f"tovrilka/{SEAT}/#")
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self.subscriber.close()
        self.broker.close()
        shutil.rmtree(self.broker_dir, ignore_errors=True)

    def prepare(self):
        os.makedirs(os.path.join(self.root, "Data"), exist_ok=True)
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), "w", encoding="utf-8") as f:
            f.write(f"[mqtt]\nurl=mqtt://127.0.0.1:{self.broker.port}\nseat={SEAT}\nuser=seat\n"
                    f"password={self.password}\n")

    def assert_password_never_shown(self, *texts):
        for text in texts:
            self.assertNotIn(self.password, text)


class MqttDeliveryTest(MqttTest):
    def test_a_call_reaches_the_broker_in_order_and_a_kill_leaves_offline(self):
        self.subscriber.wait(lambda l: f"0 tovrilka/{SEAT}/status online" in l)
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.sim.cmd("offhook")
        self.sim.cmd("hangup")
        prefix = f"0 tovrilka/{SEAT}/events/call."
        got = self.subscriber.wait(lambda l: len([x for x in l if x.startswith(prefix)]) >= 3)
        import json
        events = [(x.split(" ")[1].rsplit("/", 1)[1], json.loads(x.split(" ", 2)[2]))
                  for x in got if x.startswith(prefix)]
        self.assertEqual([t for t, _ in events], ["call.ringing", "call.answered", "call.ended"])
        self.assertEqual(len({p["call_id"] for _, p in events}), 1)
        # The payload is the event log's own (the stream's data: line), in the log's order.
        logged = self.query("select type, payload from table_event where type like 'call.%' order by id")
        self.assertEqual([(t, json.loads(p)) for t, p in logged], events)

        status = self.run_dialer("--mqtt", "status")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("online", status.stdout)
        self.assertIn(f"seat {SEAT}", status.stdout)

        # A program that vanished: the broker says so with its last will, retained.
        self.dialer.proc.send_signal(signal.SIGKILL)
        self.dialer.proc.wait(10)
        self.subscriber.wait(lambda l: f"0 tovrilka/{SEAT}/status offline" in l)
        late = self.broker.subscribe(f"tovrilka/{SEAT}/status", "-C", "1")
        late.proc.wait(10)
        self.assertEqual(late.lines(), [f"1 tovrilka/{SEAT}/status offline"])
        late.close()
        self.assert_password_never_shown(self.dialer.log(), status.stdout, status.stderr)


class MqttRefusedTest(MqttTest):
    password = "not-the-password"

    def test_refused_credentials_are_said_and_the_program_goes_on(self):
        self.dialer.wait_for("mqtt: the broker at")
        # The user is told on the screen (the headless program logs its notices).
        self.dialer.wait_for("MQTT: the broker refused the connection")
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.sim.cmd("hangup")
        self.wait_db("select type from table_event where type like 'call.%' order by id",
                     [("call.ringing",), ("call.ended",), ("call.missed",)])
        status = self.run_dialer("--mqtt", "status")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn("refused", status.stdout)
        self.assertIn("not authori", status.stdout)
        # Told once, tried again after growing delays: not once a turn.
        time.sleep(3)
        self.assertEqual(self.dialer.count("mqtt: the broker at"), 1)
        with open(os.path.join(self.broker_dir, "broker.log")) as f:
            attempts = f.read().count("New client connected")
        self.assertLessEqual(attempts, 6)
        self.assertNotIn("events/", "\n".join(self.subscriber.lines()))
        self.assert_password_never_shown(self.dialer.log(), status.stdout, status.stderr)


if __name__ == "__main__":
    unittest.main()
