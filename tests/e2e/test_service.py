"""The headless program started as the systemd user unit starts it: it tells systemd (a test
socket in NOTIFY_SOCKET) that it is ready only once box discovery, the HTTP API and the management
link are up, and that it is stopping when SIGTERM ends it cleanly."""
import json
import os
import re
import shlex
import signal
import socket

from harness import DIALER, BoxSim, DialerTestCase, Process, http_get

UNIT = os.path.join(os.path.dirname(__file__), "../../resources/systemd/tovrilka-dialer.service.in")
STATUS_RE = re.compile(r"^HTTP API on port (\d+), management link on port (\d+)$")


def service_command():
    """ExecStart of the unit, with the program just built in place of the installed one."""
    with open(UNIT, encoding="utf-8") as f:
        exec_start = [l for l in f.read().splitlines() if l.startswith("ExecStart=")]
    assert len(exec_start) == 1, exec_start
    argv = shlex.split(exec_start[0][len("ExecStart="):])
    assert argv[0] == "@TVK_PROGRAM@", argv
    return [DIALER] + argv[1:]


class ServiceTest(DialerTestCase):
    def setUp(self):
        super().setUp()
        self.notify_path = os.path.join(self.runtime, "notify")
        self.notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.notify.bind(self.notify_path)
        self.addCleanup(self.notify.close)

    def start_service(self, *args):
        # Free ports instead of 8080 and 9090: other tests run at the same time.
        argv = service_command() + ["--http-port", "0", "--mgmt-port", "0", *args]
        p = Process(argv, self.env(NOTIFY_SOCKET=self.notify_path))
        self.processes.append(p)
        return p

    def next_notice(self, timeout=20.0):
        """The next message to systemd, as a dict of its KEY=VALUE lines."""
        self.notify.settimeout(timeout)
        data = self.notify.recv(4096).decode()
        return dict(line.split("=", 1) for line in data.splitlines() if line)

    def test_ready_only_once_discovery_and_both_servers_are_up(self):
        self.assertIn("--headless", service_command())
        sim = BoxSim(self, ports=2)
        p = self.start_service("--serial", sim.serial_arg())
        ready = self.next_notice()
        self.assertEqual(ready.get("READY"), "1", ready)
        # The ports come from the READY message itself: both servers listened when it was sent.
        m = STATUS_RE.match(ready.get("STATUS", ""))
        self.assertIsNotNone(m, ready)
        http_port, mgmt_port = int(m.group(1)), int(m.group(2))
        # The box was found: the API hangs up through it instead of saying no box is connected.
        _, body = http_get(http_port, "/api/hangup")
        self.assertEqual(json.loads(body), {"code": 0, "msg": "挂机成功。"})
        socket.create_connection(("127.0.0.1", mgmt_port), timeout=5).close()
        self.assertEqual(p.count("Box connected"), 1)

    def test_sigterm_stops_cleanly_and_says_so(self):
        p = self.start_service()
        self.assertEqual(self.next_notice().get("READY"), "1")
        self.assertEqual(p.stop(signal.SIGTERM), 0, p.log())
        self.assertEqual(self.next_notice(), {"STOPPING": "1"})
        # Stopped means stopped: the user database is closed and a new start takes the lock.
        q = self.start_service()
        self.assertEqual(self.next_notice().get("READY"), "1", q.log())
        self.assertEqual(q.stop(signal.SIGTERM), 0, q.log())

    def test_a_port_that_cannot_be_opened_is_named_in_the_status(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        self.addCleanup(busy.close)
        port = busy.getsockname()[1]
        argv = service_command() + ["--http-port", str(port), "--mgmt-port", "0"]
        p = Process(argv, self.env(NOTIFY_SOCKET=self.notify_path))
        self.processes.append(p)
        ready = self.next_notice()
        self.assertEqual(ready.get("READY"), "1", ready)
        self.assertRegex(ready.get("STATUS", ""),
                         r"^HTTP API not listening \(see the log\), management link on port \d+$")
        self.assertEqual(p.stop(signal.SIGTERM), 0, p.log())


if __name__ == "__main__":
    import unittest
    unittest.main()
