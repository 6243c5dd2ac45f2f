"""The reference account service (tools/cloud_service.py) for the end-to-end tests, and a test case
whose dialer is set up to use it."""
import os
import sqlite3
import subprocess
import sys

from harness import DIALER, DialerTestCase, Process

SERVICE = os.path.join(os.path.dirname(__file__), "../../tools/cloud_service.py")
PROXY_VARIABLES = ("http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY")


class CloudService:
    """A running reference service on 127.0.0.1, driven over stdin; its log is collected."""

    def __init__(self, testcase, *args):
        self.data = os.path.join(testcase.tmp, "service.db")
        env = {k: v for k, v in os.environ.items() if k not in PROXY_VARIABLES}
        self.p = Process([sys.executable, SERVICE, "--port", "0", "--data", self.data, *args], env,
                         stdin=subprocess.PIPE)
        testcase.processes.append(self.p)
        line = self.p.out_lines[self.p.wait_for("LISTENING", stream="out")]
        self.port = int(line.split()[1])
        self.url = "http://127.0.0.1:%d/" % self.port

    def cmd(self, line):
        start = len(self.p.out_lines)
        self.p.proc.stdin.write(line + "\n")
        self.p.proc.stdin.flush()
        self.p.wait_for("OK " + line, start=start, stream="out")

    def code_for(self, phone, kind, start=0):
        """The verification code the service wrote to its log for phone."""
        i = self.p.wait_for("verification code for %s (type %s)" % (phone, kind), start=start)
        return self.p.lines[i].rsplit(" ", 1)[1]

    def contacts(self, phone):
        con = sqlite3.connect(self.data)
        try:
            return con.execute("select c.name, c.phone, c.email, c.company, c.address, c.remark from contacts c"
                               " join accounts a on a.id = c.user_id where a.phone=? order by c.id",
                               (phone,)).fetchall()
        finally:
            con.close()

    def stop(self):
        self.p.kill()


class CloudCase(DialerTestCase):
    """A dialer whose INI file points [cloud] url and feedback_url at a fresh reference service."""

    service_args = ()

    def setUp(self):
        super().setUp()
        self.service = CloudService(self, *self.service_args)
        self.write_ini(url=self.service.url, feedback_url=self.service.url)

    def env(self, **extra):
        env = super().env(**extra)
        for v in PROXY_VARIABLES:
            env.pop(v, None)
        return env

    def write_ini(self, **cloud):
        os.makedirs(os.path.join(self.root, "Data"), exist_ok=True)
        with open(os.path.join(self.root, "Data", "TovrilkaDialer.ini"), "w", encoding="utf-8") as f:
            f.write("[cloud]\n" + "".join("%s=%s\n" % kv for kv in cloud.items()))

    def cloud(self, action, account=None, stdin="", *extra, timeout=60):
        """Runs `tovrilka-dialer --cloud ACTION`; returns (exit code, stdout lines, stderr)."""
        args = ["--cloud", action] + (["--account", account] if account else []) + list(extra)
        r = subprocess.run([DIALER, *args], env=self.env(), input=stdin, capture_output=True,
                           text=True, timeout=timeout)
        return r.returncode, [l for l in r.stdout.split("\n") if l], r.stderr

    def cloud_with_code(self, action, account, password, *extra, kind):
        """register / reset: the password first, then the code the service logged once it was sent."""
        start = len(self.service.p.lines)
        p = Process([DIALER, "--cloud", action, "--account", account, *extra], self.env(),
                    stdin=subprocess.PIPE)
        self.processes.append(p)
        p.proc.stdin.write(password + "\n")
        p.proc.stdin.flush()
        code = self.service.code_for(account, kind, start=start)
        p.proc.stdin.write(code + "\n")
        p.proc.stdin.flush()
        rc = p.proc.wait(60)
        p.stop()
        return rc, p.out_lines, p.log()

    def register(self, account, password, nickname):
        rc, out, err = self.cloud_with_code("register", account, password, "--nickname", nickname, kind="0")
        self.assertEqual(rc, 0, err)
        self.assertEqual(out, ["发送验证成功，请注意查看", "注册Tovrilka账号成功"])

