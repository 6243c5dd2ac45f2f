"""Webhooks with the real program and the simulated box: a call's events reach a receiver that
checks every signature on its own (Python's hmac), in order; a receiver that is down gets every
event afterwards, in order, after the program was killed (kill -9) and started again; the
delivery log and a redelivery by hand; the secret never appears in a log."""
import base64
import hashlib
import hmac
import http.server
import json
import os
import signal
import socket
import threading
import time
import unittest

from harness import DialerWithBox, http_get
from test_events import SseClient

SECRET = "whsec_" + base64.b64encode(b"a secret key for the e2e receiver").decode()


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Receiver:
    """A webhook receiver that checks each delivery the Standard Webhooks way, with its own HMAC."""

    def __init__(self, port, status=200):
        self.deliveries = []  # (webhook-id, body dict)
        self.bad = []
        self.status = status
        self.cv = threading.Condition()
        receiver = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers["Content-Length"]))
                msg_id = self.headers["webhook-id"]
                timestamp = self.headers["webhook-timestamp"]
                key = base64.b64decode(SECRET[len("whsec_"):])
                expected = base64.b64encode(hmac.new(key, f"{msg_id}.{timestamp}.".encode() + body,
                                                     hashlib.sha256).digest()).decode()
                signatures = [s.split(",", 1)[1] for s in self.headers["webhook-signature"].split(" ")
                              if s.startswith("v1,")]
                fresh = abs(time.time() - int(timestamp)) < 300
                with receiver.cv:
                    if any(hmac.compare_digest(expected, s) for s in signatures) and fresh:
                        receiver.deliveries.append((msg_id, json.loads(body)))
                    else:
                        receiver.bad.append(msg_id)
                    receiver.cv.notify_all()
                self.send_response(receiver.status)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def wait(self, count, timeout=20.0):
        with self.cv:
            if not self.cv.wait_for(lambda: len(self.deliveries) >= count, timeout):
                raise AssertionError(f"{len(self.deliveries)} of {count} deliveries: {self.deliveries}")
            return list(self.deliveries)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class SilentReceiver:
    """Takes connections and reads what comes, and never answers."""

    def __init__(self, port):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(8)
        self.held = []
        self.cv = threading.Condition()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with self.cv:
                self.held.append(conn)
                self.cv.notify_all()

    def connections(self):
        with self.cv:
            return len(self.held)

    def wait_connections(self, count, timeout):
        with self.cv:
            if not self.cv.wait_for(lambda: len(self.held) >= count, timeout):
                raise AssertionError(f"{len(self.held)} of {count} connections")

    def close(self):
        self.sock.close()
        with self.cv:
            for c in self.held:
                c.close()


class WebhookTest(DialerWithBox):
    def prepare(self):
        self.hook_port = free_port()
        os.makedirs(os.path.join(self.root, "Data"), exist_ok=True)
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), "w", encoding="utf-8") as f:
            f.write(f"[webhooks]\nurl=http://127.0.0.1:{self.hook_port}/hook\nsecret={SECRET}\nevents=call.*\n")

    def call_ids(self):
        return self.query("select id, type from table_event where type like 'call.%' order by id")

    def assert_secret_never_logged(self, *texts):
        for text in texts:
            self.assertNotIn(SECRET, text)
            self.assertNotIn(SECRET[len("whsec_"):], text)

    def test_a_call_reaches_a_receiver_that_checks_the_signature(self):
        receiver = Receiver(self.hook_port)
        try:
            self.hello()
            self.sim.cmd("incoming 013912345678")
            self.sim.cmd("offhook")
            self.sim.cmd("hangup")
            got = receiver.wait(3)
            self.assertEqual(receiver.bad, [])
            self.assertEqual([b["type"] for _, b in got], ["call.ringing", "call.answered", "call.ended"])
            self.assertEqual([i for i, _ in got], ["evt_%d" % b["id"] for _, b in got])
            self.assertEqual(len({b["data"]["call_id"] for _, b in got}), 1)
            self.assertEqual([(b["id"], b["type"]) for _, b in got], self.call_ids())
            log = self.run_dialer("--webhooks", "log")
            self.assertEqual(log.returncode, 0, log.stderr)
            self.assertIn(f"http://127.0.0.1:{self.hook_port}/hook", log.stdout)
            self.assertIn("HTTP 200", log.stdout)

            # A redelivery by hand: the same webhook-id again.
            first = got[0][1]["id"]
            again = self.run_dialer("--webhooks", "redeliver", str(first))
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(receiver.wait(4)[-1][0], f"evt_{first}")
            missing = self.run_dialer("--webhooks", "redeliver", "999999")
            self.assertEqual(missing.returncode, 1)
            self.assert_secret_never_logged(self.dialer.log(), log.stdout, log.stderr, again.stdout, again.stderr)
        finally:
            receiver.close()

    def test_a_receiver_that_never_answers_times_out_and_is_retried_while_nothing_else_waits(self):
        silent = SilentReceiver(self.hook_port)
        try:
            self.hello()
            stream = SseClient(self.http_port, target="/api/events?types=call.*")
            self.sim.cmd("incoming 013912345678")
            silent.wait_connections(1, 10)  # the first delivery is held open
            self.sim.cmd("hangup")
            # The stream, the API and the calls go on while the receiver holds the delivery.
            events = [stream.next_event()["event"] for _ in range(3)]
            self.assertEqual(events, ["call.ringing", "call.ended", "call.missed"])
            head, _ = http_get(self.http_port, "/api/status")
            self.assertTrue(head.startswith("HTTP/1.1 200"), head)
            self.assertEqual(self.dialer.count("Timeout was reached"), 0, "the stream waited for the webhook")
            self.assertEqual(silent.connections(), 1)
            # The attempt ends after its 10 s as a failure, and the same event is tried again later.
            self.dialer.wait_for("failed (Timeout was reached), attempt 1", timeout=20)
            silent.wait_connections(2, 20)
            log = self.run_dialer("--webhooks", "log").stdout
            first = self.call_ids()[0][0]
            self.assertIn(f"event {first} call.ringing\tattempt 1\t-\tTimeout was reached", log)
            stream.close()
        finally:
            silent.close()

    def test_a_receiver_that_was_down_gets_every_event_in_order_after_a_kill_and_restart(self):
        self.hello()
        self.sim.cmd("incoming 013912345678")
        self.sim.cmd("offhook")
        self.sim.cmd("hangup")
        self.sim.cmd("missed 013800138000")
        self.dialer.wait_for("webhooks: event")  # the first attempt failed: nobody listens
        self.wait_db("select count(*) from table_event where type like 'call.%'", [(4,)])
        self.dialer.proc.send_signal(signal.SIGKILL)
        self.dialer.proc.wait(10)

        receiver = Receiver(self.hook_port)
        try:
            serial = os.path.join(self.link, "portA") + "," + os.path.join(self.link, "portB")
            again = self.start_dialer("--serial", serial)
            got = receiver.wait(4)
            self.assertEqual(receiver.bad, [])
            expected = self.call_ids()
            self.assertEqual([t for _, t in expected], ["call.ringing", "call.answered", "call.ended", "call.missed"])
            # Every event, in order, each once (at least once: a second copy would carry the same id).
            ids = [b["id"] for _, b in got]
            self.assertEqual(sorted(set(ids)), [i for i, _ in expected])
            self.assertEqual(ids, sorted(ids))
            self.assert_secret_never_logged(self.dialer.log(), again.log())
            log = self.run_dialer("--webhooks", "log").stdout
            self.assertIn("HTTP 200", log)
            self.assertIn("Couldn't connect", log)
        finally:
            receiver.close()


if __name__ == "__main__":
    unittest.main()
