"""The local API in a real browser, as a web CRM uses it: headless Chromium loads a page from
another origin, which opens the event stream with EventSource, receives the events of a call
made over the simulated box, and dials through /api/call with the credentials (after the CORS
preflight). A page from an origin that "[localapi] origins" does not list gets nothing and dials
nothing."""
import json
import os
import subprocess
import unittest
import urllib.request
import base64

from browser import Browser, PageServer
from harness import DIALER, DialerWithBox

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
USER, PASSWORD = "crm", "s3cret pass"


class BrowserCrmTest(DialerWithBox):
    def prepare(self):
        self.allowed = PageServer(PAGES)
        self.other = PageServer(PAGES)
        self.addCleanup(self.allowed.close)
        self.addCleanup(self.other.close)
        r = subprocess.run([DIALER, "--set-api-credentials", USER], input=PASSWORD + "\n", env=self.env(),
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        ini = os.path.join(self.root, "Data", "TovrilkaDialer.ini")
        with open(ini, encoding="utf-8") as f:
            text = f.read()
        with open(ini, "w", encoding="utf-8") as f:
            f.write(text.replace("[localapi]\n", f"[localapi]\norigins={self.allowed.origin}\n", 1))

    def setUp(self):
        super().setUp()
        self.api = f"http://127.0.0.1:{self.http_port}"
        self.browser = Browser()
        self.addCleanup(self.browser.close)

    def page_events(self):
        return self.browser.eval("crm.events")

    def test_a_page_from_a_listed_origin_follows_a_call_and_dials(self):
        b = self.browser
        b.send("Network.enable")
        b.open(self.allowed.origin + "/crm.html")
        self.assertEqual(b.eval(f"startStream({json.dumps(self.api)}, {json.dumps(USER)}, {json.dumps(PASSWORD)})"),
                         "asked")
        b.wait_for("crm.opened")
        self.hello()
        self.set_area_code("010")
        self.sim.cmd("incoming 013912345678")
        self.sim.cmd("offhook")
        self.sim.cmd("hangup")
        b.wait_for("crm.events.length >= 3")
        events = self.page_events()
        self.assertEqual([e["type"] for e in events], ["call.ringing", "call.answered", "call.ended"])
        self.assertEqual({e["data"]["call_id"] for e in events}, {events[0]["data"]["call_id"]})
        self.assertEqual(events[0]["data"]["number"], "13912345678")
        self.assertEqual([int(e["id"]) for e in events],
                         [r[0] for r in self.query("select id from table_event where type like 'call.%' order by id")])

        start = len(self.sim.frames())
        result = b.eval(f"dial({json.dumps(self.api)}, {json.dumps(USER)}, {json.dumps(PASSWORD)}, '10086')")
        self.assertEqual(result, {"status": 200, "answer": {"code": 0, "msg": "固话拨号成功。"}})
        # The box was asked to dial (the dial frame).
        self.sim.wait_frames(lambda fs: any(f[1].startswith(bytes.fromhex("a5ff")) for f in fs[start:]))
        b.wait_for("crm.events.some(e => e.type === 'call.dialing')")
        dialing = [e for e in self.page_events() if e["type"] == "call.dialing"]
        self.assertEqual(dialing[0]["data"]["number"], "10086")
        # The dial's POST with credentials went with the browser's preflight, which the server
        # answered without asking for them (DevTools reports the two in either order).
        sent = [e["params"] for e in b.events if e["method"] == "Network.requestWillBeSent"]
        status = {e["params"]["requestId"]: e["params"]["response"]["status"] for e in b.events
                  if e["method"] == "Network.responseReceived"}
        to_call = [(r["request"]["method"], status.get(r["requestId"])) for r in sent
                   if r["request"]["url"] == self.api + "/api/call"]
        self.assertEqual(sorted(to_call), [("OPTIONS", 200), ("POST", 200)])
        self.assertEqual(b.eval("crm.errors"), [])

    def test_a_page_from_an_origin_not_listed_gets_nothing_and_dials_nothing(self):
        b = self.browser
        b.open(self.other.origin + "/crm.html")
        # It cannot even ask for a token (its preflight is refused) ...
        self.assertEqual(b.eval(f"startStream({json.dumps(self.api)}, {json.dumps(USER)}, {json.dumps(PASSWORD)})"),
                         "refused")
        # ... and a valid token got elsewhere does not open the stream for it either.
        auth = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        request = urllib.request.Request(self.api + "/api/events/token", method="POST", headers={"Authorization": auth})
        token = json.loads(urllib.request.urlopen(request, timeout=10).read())["token"]
        b.eval(f"openStream({json.dumps(self.api)}, {json.dumps(token)})")
        b.wait_for("crm.errors.some(e => e.startsWith('stream'))")
        self.assertFalse(b.eval("crm.opened"))
        self.hello()
        start = len(self.sim.frames())
        self.sim.cmd("incoming 013912345678")
        result = b.eval(f"dial({json.dumps(self.api)}, {json.dumps(USER)}, {json.dumps(PASSWORD)}, '10086')")
        self.assertIn("failed", result)
        self.assertEqual(self.page_events(), [])
        self.assertEqual(self.query("select count(*) from table_event where type='call.dialing'"), [(0,)])
        self.assertFalse(any(f[1].startswith(bytes.fromhex("a5ff")) for f in self.sim.frames()[start:]),
                         "the box was asked to dial")


if __name__ == "__main__":
    unittest.main()
