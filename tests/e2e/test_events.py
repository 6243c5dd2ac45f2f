"""The event stream of the local API with the real program and the simulated box: a call's events
in order on the stream, and a client that drops mid-call and comes back with its last id gets
exactly what it missed."""
import json
import socket
import time
import unittest

from harness import DialerWithBox


class SseClient:
    """A Server-Sent-Events client on a plain socket, as a program would write one."""

    def __init__(self, port, target="/api/events", last_id=None, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        headers = f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nAccept: text/event-stream\r\n"
        if last_id is not None:
            headers += f"Last-Event-ID: {last_id}\r\n"
        self.sock.sendall((headers + "\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            self._more(timeout)
        self.head, _, self.buf = self.buf.partition(b"\r\n\r\n")
        self.head = self.head.decode()

    def _more(self, timeout):
        self.sock.settimeout(timeout)
        data = self.sock.recv(65536)
        if not data:
            raise AssertionError("the stream was closed")
        self.buf += data

    def next_event(self, timeout=10.0):
        """The next event as a dict with type, id and data (comments and retry lines skipped)."""
        deadline = time.monotonic() + timeout
        while True:
            while b"\n\n" in self.buf:
                block, _, self.buf = self.buf.partition(b"\n\n")
                event = {}
                for line in block.decode().split("\n"):
                    if line.startswith(":") or not line:
                        continue
                    name, _, value = line.partition(": ")
                    event[name] = value
                if "event" in event:
                    event["data"] = json.loads(event.get("data", "{}"))
                    return event
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no event within %ss" % timeout)
            self._more(left)

    def quiet_for(self, seconds):
        """True when no event comes within `seconds`."""
        try:
            self.next_event(seconds)
            return False
        except (AssertionError, socket.timeout):
            return True

    def close(self):
        self.sock.close()


class EventStreamTest(DialerWithBox):
    def test_a_call_gives_its_events_in_order_on_the_stream(self):
        self.hello()
        stream = SseClient(self.http_port)
        self.assertTrue(stream.head.startswith("HTTP/1.1 200 OK"), stream.head)
        self.assertIn("Content-Type: text/event-stream", stream.head)
        self.sim.cmd("incoming 013912345678")
        self.sim.cmd("offhook")
        self.sim.cmd("hangup")
        self.sim.cmd("missed 013800138000")
        events = [stream.next_event() for _ in range(4)]
        # An answered call is not missed: the only call.missed is the box's queued one.
        self.assertEqual([e["event"] for e in events], ["call.ringing", "call.answered", "call.ended", "call.missed"])
        self.assertTrue(stream.quiet_for(0.5), "more events than the calls made")
        ids = [int(e["id"]) for e in events]
        self.assertEqual(ids, sorted(set(ids)))
        ringing, answered, ended, missed_queue = events
        call_id = ringing["data"]["call_id"]
        for e in (answered, ended):
            self.assertEqual(e["data"]["call_id"], call_id)
        self.assertEqual(ringing["data"]["number"], "13912345678")
        self.assertEqual(ringing["data"]["line"], "fixed")
        self.assertTrue(ended["data"]["answered"])
        self.assertEqual(ended["data"]["direction"], "in")
        self.assertEqual(missed_queue["data"]["source"], "box_queue")
        self.assertEqual(self.query("select answered, talk_seconds is not null from table_log order by id"),
                         [(1, 1), (0, 1)])
        # What the stream sent is what the log holds.
        self.assertEqual(self.query("select id, type from table_event where id >= ? order by id", (ids[0],)),
                         [(int(e["id"]), e["event"]) for e in events])
        stream.close()

    def test_a_client_that_drops_mid_call_gets_exactly_what_it_missed(self):
        self.hello()
        stream = SseClient(self.http_port, target="/api/events?types=call.*")
        self.sim.cmd("incoming 013912345678")
        ringing = stream.next_event()
        self.assertEqual(ringing["event"], "call.ringing")
        stream.close()  # gone mid-call

        self.sim.cmd("offhook")
        self.sim.cmd("hangup")
        self.wait_db("select type from table_event where id > %d and type like 'call.%%' order by id"
                     % int(ringing["id"]), [("call.answered",), ("call.ended",)])
        missed_while_away = self.query("select id, type from table_event where id > ? and type like 'call.%'"
                                       " order by id", (int(ringing["id"]),))

        back = SseClient(self.http_port, target="/api/events?types=call.*", last_id=ringing["id"])
        replayed = [back.next_event() for _ in missed_while_away]
        self.assertEqual([(int(e["id"]), e["event"]) for e in replayed], missed_while_away)
        self.assertTrue(back.quiet_for(0.5), "more than was missed came")
        # Then the live ones.
        self.sim.cmd("missed 013800138000")
        live = back.next_event()
        self.assertEqual(live["event"], "call.missed")
        self.assertGreater(int(live["id"]), int(replayed[-1]["id"]))
        back.close()


if __name__ == "__main__":
    unittest.main()
