"""The local API's described document (docs/api/openapi.json) against the real program with the
simulated box: every described target is called with every described method until every reply
the document describes has been seen, each reply's status, headers and body are checked against
the document's schemas (JSON Schema 2020-12), and the events of real calls on the stream are
checked against each event type's schema. The server's own list of targets is held against the
document by the route-table unit test; here the document is held against what the server does."""
import base64
import json
import os
import socket
import subprocess
import time
import unittest
from urllib.parse import quote

import jsonschema

from harness import DIALER, DialerWithBox, http_request

DOCUMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../docs/api/openapi.json")
USER, PASSWORD = "crm", "s3cret pass"
ALLOWED_ORIGIN = "http://crm.example"
AUTH = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()


def load_document():
    with open(DOCUMENT, encoding="utf-8") as f:
        return json.load(f)


class Reply:
    def __init__(self, raw):
        head, sep, rest = raw.partition(b"\n\n")
        if not sep:
            raise AssertionError("no header block in %r" % raw[:200])
        lines = head.decode().replace("\r", "").split("\n")
        self.status = int(lines[0].split(" ")[1])
        self.headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            self.headers[name.strip().lower()] = value.strip()
        length = int(self.headers.get("content-length", len(rest)))
        self.body = rest[:length]
        self.rest = rest[length:]


class DocumentChecker:
    """Checks replies against the document and remembers which described replies were seen."""

    def __init__(self, testcase, doc):
        self.tc = testcase
        self.doc = doc
        self.seen = set()

    def item(self, target):
        return self.doc["paths"].get(target) or self.doc["x-request-targets"][target]

    def resolve(self, obj):
        while "$ref" in obj:
            node = self.doc
            for part in obj["$ref"][2:].split("/"):
                node = node[part]
            obj = node
        return obj

    def validate(self, value, schema, what):
        # Rooted in the whole document, so "#/components/..." references resolve.
        rooted = dict(schema, components=self.doc["components"])
        rooted["$schema"] = "https://json-schema.org/draft/2020-12/schema"
        try:
            jsonschema.Draft202012Validator(rooted).validate(value)
        except jsonschema.ValidationError as e:
            raise AssertionError(f"{what}: {value!r} does not match the document: {e.message}") from None

    def described(self):
        out = set()
        for targets in (self.doc["paths"], self.doc["x-request-targets"]):
            for target, item in targets.items():
                for method, op in item.items():
                    for status in op["responses"]:
                        out.add((target, method.upper(), int(status)))
        return out

    def check_head(self, target, method, reply):
        what = f"{method} {target} -> {reply.status}"
        op = self.item(target)[method.lower()]
        self.tc.assertIn(str(reply.status), op["responses"], what + ": a reply the document does not describe")
        response = self.resolve(op["responses"][str(reply.status)])
        for name, header in response.get("headers", {}).items():
            header = self.resolve(header)
            value = reply.headers.get(name.lower())
            if value is None:
                self.tc.assertFalse(header.get("required"), f"{what}: no {name} header")
                continue
            schema = header["schema"]
            self.validate(int(value) if schema.get("type") == "integer" else value, schema, f"{what} header {name}")
        self.seen.add((target, method, reply.status))
        return response, what

    def check(self, target, method, reply):
        response, what = self.check_head(target, method, reply)
        content = response.get("content")
        if not content:
            self.tc.assertEqual(reply.body, b"", what + ": a body where the document describes none")
            return None
        (media_type, media), = content.items()
        self.tc.assertEqual(reply.headers.get("content-type"), media_type, what)
        text = reply.body.decode("utf-8")
        value = json.loads(text) if text.strip() else text
        self.validate(value, media["schema"], what)
        return value

    def event_schemas(self):
        return self.doc["paths"]["/api/events"]["get"]["responses"]["200"]["content"]["text/event-stream"]["x-events"]


class Stream:
    """An event-stream client on a plain socket."""

    def __init__(self, port, target="/api/events", headers=None, timeout=10.0, auth=True):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        lines = [f"GET {target} HTTP/1.1", f"Host: 127.0.0.1:{port}"] + ([f"Authorization: {AUTH}"] if auth else [])
        lines += [f"{k}: {v}" for k, v in (headers or {}).items()]
        self.sock.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        self.buf = b""
        while b"\r\n\r\n" not in self.buf:
            self._more(timeout)
        head, _, self.buf = self.buf.partition(b"\r\n\r\n")
        self.head = Reply(head.replace(b"\r\n", b"\n") + b"\n\n")

    def _more(self, timeout):
        self.sock.settimeout(timeout)
        data = self.sock.recv(65536)
        if not data:
            raise AssertionError("the stream was closed")
        self.buf += data

    def events(self, quiet=1.5, limit=30.0):
        """Every event until none came for `quiet` seconds."""
        out = []
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            while b"\n\n" in self.buf:
                block, _, self.buf = self.buf.partition(b"\n\n")
                fields = {}
                for line in block.decode().split("\n"):
                    if line and not line.startswith(":"):
                        name, _, value = line.partition(": ")
                        fields[name] = value
                if "event" in fields:
                    out.append(fields)
            try:
                self._more(quiet)
            except socket.timeout:
                return out
        return out

    def close(self):
        self.sock.close()


class ApiDocumentTest(DialerWithBox):
    def prepare(self):
        r = subprocess.run([DIALER, "--set-api-credentials", USER], input=PASSWORD + "\n", env=self.env(),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        ini = os.path.join(self.root, "Data", "TovrilkaDialer.ini")
        with open(ini, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("[localapi]\n", text)
        with open(ini, "w", encoding="utf-8") as f:
            f.write(text.replace("[localapi]\n", f"[localapi]\norigins={ALLOWED_ORIGIN}\n", 1))

    def send(self, method, target, headers=None, body=b"", auth=True):
        lines = [f"{method} {target} HTTP/1.1", f"Host: 127.0.0.1:{self.http_port}"]
        if auth:
            lines.append(f"Authorization: {AUTH}")
        lines += [f"{k}: {v}" for k, v in (headers or {}).items()]
        if body and "Content-Length" not in (headers or {}):
            lines.append(f"Content-Length: {len(body)}")
        raw = ("\r\n".join(lines) + "\r\n\r\n").encode() + body
        return Reply(http_request(self.http_port, raw))

    def call_route(self, checker, method, target, params=""):
        """A request the route answers 200, its parameters in the query (GET) or the body (POST)."""
        if method == "GET" or not params:
            reply = self.send(method, target + ("?" + params if params else ""))
        else:
            reply = self.send(method, target, {"Content-Type": "application/x-www-form-urlencoded"},
                              params.encode())
        self.assertEqual(reply.status, 200, f"{method} {target}?{params}")
        self.assertEqual(reply.rest, b"\n")  # the newline Content-Length does not count
        return checker.check(target, method, reply)

    def refusals(self, checker, target, methods):
        """The replies every route shares: credentials, Host/Origin, and the request limits."""
        cases = [
            (401, {}, b"", False, ""),
            (403, {"Origin": "http://elsewhere.example"}, b"", True, ""),
            (400, {"Content-Length": "twelve"}, b"", True, ""),
            (413, {"Content-Length": "70000"}, b"", True, ""),
            (414, {}, b"", True, "?pad=" + "a" * 9000),
            (431, {"X-Pad": "b" * 9000}, b"", True, ""),
        ]
        for method in methods:
            for status, headers, body, auth, query in cases:
                reply = self.send(method, target + query, headers, body, auth=auth)
                self.assertEqual(reply.status, status, f"{method} {target} {headers.keys()}")
                checker.check(target, method, reply)
        for origin, status in ((ALLOWED_ORIGIN, 200), ("http://elsewhere.example", 403)):
            reply = self.send("OPTIONS", target, {"Origin": origin, "Access-Control-Request-Method": "GET",
                                                  "Access-Control-Request-Headers": "authorization"}, auth=False)
            self.assertEqual(reply.status, status, f"OPTIONS {target} from {origin}")
            checker.check(target, "OPTIONS", reply)

    def sms_params(self, count=1, content="你好"):
        data = json.dumps({"list": [{"number": "1380013%04d" % i} for i in range(count)], "content": content})
        return "data=" + quote(quote(data, safe=""), safe="")

    def test_every_route_and_every_event_replies_as_the_document_says(self):
        doc = load_document()
        checker = DocumentChecker(self, doc)
        self.hello(status=1)  # a phone is linked for messages
        # From the first event on, so box.connected is among them.
        stream = Stream(self.http_port, "/api/events?after=0", {"Origin": ALLOWED_ORIGIN})
        self.addCleanup(stream.close)
        self.assertEqual(stream.head.status, 200)
        checker.check_head("/api/events", "GET", stream.head)
        self.assertEqual(stream.head.headers["access-control-allow-origin"], ALLOWED_ORIGIN)

        # A call on the fixed line: rings, is polled for, answered, recorded, hung up.
        self.assertEqual(self.call_route(checker, "GET", "/api/incoming")["data"], None)
        self.sim.cmd("incoming 013912345678")
        self.dialer.wait_for("Incoming call from 13912345678")
        ringing = self.call_route(checker, "GET", "/api/incoming")
        self.assertEqual(ringing["msg"], "固话来电")
        self.assertEqual(self.call_route(checker, "POST", "/api/incoming")["data"], None)
        self.sim.cmd("offhook")
        self.dialer.wait_for("Off-hook reported")
        self.sim.cmd("recstart")
        self.dialer.wait_for("开始录音")
        self.sim.cmd("recstop")
        self.dialer.wait_for("Recording filed")
        self.sim.cmd("hangup")
        self.dialer.wait_for("Hang-up reported")
        status_types = set()
        for method in ("GET", "POST", "GET", "POST"):
            status_types.add(self.call_route(checker, method, "/api/status")["type"])
        self.assertTrue({1, 2, 3} <= status_types, status_types)
        # A call nobody answers, and one the box kept in its missed-call queue.
        self.sim.cmd("incoming 062345678")
        self.dialer.wait_for("Incoming call from 062345678")
        self.sim.cmd("hangup")
        self.sim.cmd("missed 013800138000")
        self.wait_db("select count(*) from table_log where type=5", [(1,)])
        self.assertEqual(self.call_route(checker, "POST", "/api/incoming")["msg"], "固话来电")
        missed = self.call_route(checker, "GET", "/api/incoming")
        self.assertEqual(missed["msg"], "未接来电")
        self.assertEqual([m["type"] for m in missed["data"]], [0])

        # Each route's answers with the box there (and the dial's own events on the stream).
        answers = {
            "/api/call": ["type=tel&number=10086", "type=mobile&number=10086", "type=tel&number=", "type=fax&number=1"],
            "/api/sms": [self.sms_params(), self.sms_params(21), ""],
            "/api/hangup": [""], "/api/recording": [""], "/api/setting": [""], "comet": [""],
        }
        codes = {}
        for target, variants in answers.items():
            for method in ("GET", "POST"):
                for params in variants:
                    value = self.call_route(checker, method, target, params)
                    if isinstance(value, dict) and "code" in value:
                        codes.setdefault(target, set()).add(value["code"])
        self.assertTrue({0, 3} <= codes["/api/call"], codes)
        self.assertEqual(codes["/api/sms"], {0, 4})
        for method in ("GET", "POST"):
            served = self.call_route(checker, method, "/api/openapi.json")
            self.assertEqual(served, doc)
        # A page's token opens the stream without the API's credentials; a made-up one does not.
        for method in ("GET", "POST"):
            token = self.call_route(checker, method, "/api/events/token")["token"]
            by_token = Stream(self.http_port, "/api/events?access_token=" + token, auth=False)
            self.assertEqual(by_token.head.status, 200)
            checker.check_head("/api/events", "GET", by_token.head)
            by_token.close()
        refused = self.send("GET", "/api/events?access_token=" + "A" * 43, auth=False)
        self.assertEqual(refused.status, 401)
        checker.check("/api/events", "GET", refused)
        self.assertEqual(self.send("GET", "/api/hangup?access_token=" + token, auth=False).status, 401,
                         "a stream token opens nothing but the stream")
        # An unknown target is no route: the document's answer for it.
        unknown = self.send("GET", "/api/nothing")
        checker.validate(json.loads(unknown.body), doc["x-unknown-target"], "unknown target")
        # Only GET opens the stream.
        checker.validate(json.loads(self.send("POST", "/api/events").body), doc["x-unknown-target"], "POST stream")

        # The events of all that, each against its type's schema.
        schemas = checker.event_schemas()
        events = stream.events()
        types = [e["event"] for e in events]
        for e in events:
            self.assertIn(e["event"], schemas, "an event type the document does not describe")
            checker.validate(json.loads(e["data"]), schemas[e["event"]], "event " + e["event"])
        for expected in ("box.connected", "call.ringing", "call.answered", "recording.filed", "call.ended",
                         "call.missed", "call.dialing", "sms.sent"):
            self.assertIn(expected, types)
        self.assertEqual(types.count("call.missed"), 2, types)  # the unanswered call and the queued one
        ids = [int(e["id"]) for e in events]
        self.assertEqual(ids, sorted(set(ids)))

        # The box goes away: box.disconnected, and the routes say there is no box.
        self.sim.cmd("unplug")
        self.dialer.wait_for("Box disconnected")
        gone = stream.events()
        self.assertIn("box.disconnected", [e["event"] for e in gone])
        for e in gone:
            checker.validate(json.loads(e["data"]), schemas[e["event"]], "event " + e["event"])
        for target, params in (("/api/call", "type=tel&number=10086"), ("/api/hangup", ""),
                               ("/api/sms", self.sms_params())):
            for method in ("GET", "POST"):
                self.assertEqual(self.call_route(checker, method, target, params)["code"], 1)
        stream.close()

        # A client whose last id the log never gave is told to start over.
        again = Stream(self.http_port, "/api/events", {"Last-Event-ID": "999999"})
        first = again.events(quiet=0.5)[0]
        self.assertEqual(first["event"], "reset")
        checker.validate(json.loads(first["data"]), schemas["reset"], "event reset")
        again.close()

        # The replies every route shares.
        for target in list(doc["paths"]) + list(doc["x-request-targets"]):
            methods = [m.upper() for m in checker.item(target) if m != "options"]
            self.refusals(checker, target, methods)
        # The stream's own bound: 256 open, the next is told to come back.
        held = [Stream(self.http_port) for _ in range(256)]
        try:
            for s in held:
                self.assertEqual(s.head.status, 200)
            extra = self.send("GET", "/api/events")
            self.assertEqual(extra.status, 503)
            checker.check("/api/events", "GET", extra)
        finally:
            for s in held:
                s.close()

        # Every reply the document describes was seen, and nothing it does not describe.
        self.assertEqual(checker.described() - checker.seen, set(), "described replies never seen")


if __name__ == "__main__":
    unittest.main()
