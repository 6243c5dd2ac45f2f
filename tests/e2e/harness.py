"""Helpers for the end-to-end tests: a private HOME per test, the real programs, their logs."""
import os
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

BIN_DIR = os.environ.get("TVK_BIN_DIR") or os.path.join(os.path.dirname(__file__), "../../build/release/bin")
DIALER = os.path.join(BIN_DIR, "tovrilka-dialer")
BOXSIM = os.path.join(BIN_DIR, "tovrilka-boxsim")


class Process:
    """A running program whose stderr (the log) is collected line by line."""

    def __init__(self, args, env, stdin=None):
        self.proc = subprocess.Popen(args, env=env, stdin=stdin, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, encoding="utf-8",
                                     errors="replace")
        self.lines = []
        self.out_lines = []
        self._cv = threading.Condition()
        self._readers = [threading.Thread(target=self._read, args=(self.proc.stderr, self.lines), daemon=True),
                         threading.Thread(target=self._read, args=(self.proc.stdout, self.out_lines), daemon=True)]
        for r in self._readers:
            r.start()

    def _read(self, stream, into):
        for line in stream:
            with self._cv:
                into.append(line.rstrip("\n"))
                self._cv.notify_all()
        with self._cv:
            self._cv.notify_all()

    def wait_for(self, text, timeout=10.0, start=0, stream="err"):
        """Waits for a log line containing text; returns its index."""
        lines = self.lines if stream == "err" else self.out_lines
        deadline = time.monotonic() + timeout
        with self._cv:
            while True:
                for i in range(start, len(lines)):
                    if text in lines[i]:
                        return i
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and all(not r.is_alive() for r in self._readers)):
                    raise AssertionError(f"no line with {text!r} within {timeout}s; log:\n" + "\n".join(lines[-60:]))
                self._cv.wait(min(left, 0.2))

    def count(self, text):
        with self._cv:
            return sum(1 for l in self.lines if text in l)

    def log(self):
        with self._cv:
            return "\n".join(self.lines)

    def stop(self, sig=signal.SIGINT, timeout=10.0):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(timeout)
        finally:
            for r in self._readers:
                r.join(2)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class DialerTestCase(unittest.TestCase):
    """Each test gets its own HOME, documents folder and runtime folder."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tvk-e2e-")
        self.home = os.path.join(self.tmp, "home")
        self.docs = os.path.join(self.home, "Documents")
        self.runtime = os.path.join(self.tmp, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self.processes = []

    def tearDown(self):
        for p in self.processes:
            p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_DOCUMENTS_DIR",
                                                                "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR")}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime, TZ="Asia/Shanghai", LANG="C.UTF-8")
        env.update(extra)
        return env

    @property
    def root(self):
        return os.path.join(self.docs, "TovrilkaDialer")

    @property
    def user_db(self):
        return os.path.join(self.root, "Data", "db_dialer.db")

    def start_dialer(self, *args, env=None, wait_ready=True, http_port=0, mgmt_port=0):
        argv = [DIALER, "--headless", "--log-level", "debug", "--http-port", str(http_port),
                "--mgmt-port", str(mgmt_port), *args]
        p = Process(argv, env or self.env())
        self.processes.append(p)
        if wait_ready:
            p.wait_for("running headless")
        return p

    def run_dialer(self, *args, env=None, timeout=20):
        return subprocess.run([DIALER, *args], env=env or self.env(), capture_output=True, text=True,
                              timeout=timeout)

    def query(self, sql, params=()):
        con = sqlite3.connect(self.user_db)
        try:
            return con.execute(sql, params).fetchall()
        finally:
            con.close()


class BoxSim:
    """tovrilka-boxsim driven over stdin; its stdout lines are collected."""

    def __init__(self, testcase, ports=2, link_dir=None):
        args = [BOXSIM, "--ports", str(ports)]
        if link_dir:
            args += ["--link", link_dir]
        self.p = Process(args, dict(os.environ), stdin=subprocess.PIPE)
        testcase.processes.append(self.p)
        self.p.wait_for("READY", stream="out")
        self.ports = self._ports()

    def _ports(self, start=0):
        ports = {}
        for line in self.p.out_lines[start:]:
            if line.startswith("PORT "):
                _, name, path = line.split(" ", 2)
                ports[name] = path
        return ports

    def serial_arg(self):
        return ",".join(self.ports[k] for k in ("A", "B") if k in self.ports)

    def cmd(self, line, timeout=10.0):
        start = len(self.p.out_lines)
        self.p.proc.stdin.write(line + "\n")
        self.p.proc.stdin.flush()
        i = self.p.wait_for(f"OK {line}", timeout=timeout, start=start, stream="out")
        return i

    def frames(self, kind="RX"):
        """Frames the program sent: list of (ms, bytes)."""
        out = []
        for line in list(self.p.out_lines):
            parts = line.split(" ")
            if parts[0] == kind and len(parts) >= 3:
                out.append((int(parts[1]), bytes.fromhex("".join(parts[2:]))))
        return out

    def wait_frames(self, pred, timeout=10.0, kind="RX"):
        """Waits until pred(frames) holds; returns the frames."""
        deadline = time.monotonic() + timeout
        while True:
            frames = self.frames(kind)
            if pred(frames):
                return frames
            if time.monotonic() > deadline:
                raise AssertionError("frames not as expected within %ss: %s" %
                                     (timeout, [f[1].hex() for f in frames][-40:]))
            time.sleep(0.02)

    def wait_frame(self, data, timeout=10.0, after=0):
        """Waits for a frame equal to data among the frames after index `after`; returns its index."""
        frames = self.wait_frames(lambda fs: any(f[1] == data for f in fs[after:]), timeout)
        return next(i for i in range(after, len(frames)) if frames[i][1] == data)


def digits_frame(code, number, filler=True):
    """A caller-ID style frame: A5 code LEN [8 filler] digits 55."""
    body = bytes([0] * 8 if filler else []) + bytes(int(c) for c in number)
    return bytes([0xA5, code, len(body) + 4]) + body + bytes([0x55])


def http_request(port, raw, timeout=10.0):
    """Sends raw bytes to 127.0.0.1:port and returns everything the server answers."""
    import socket
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    try:
        if isinstance(raw, (list, tuple)):
            for piece in raw:
                s.sendall(piece)
                time.sleep(0.2)
        else:
            s.sendall(raw)
        chunks = []
        while True:
            data = s.recv(65536)
            if not data:
                break
            chunks.append(data)
        return b"".join(chunks)
    finally:
        s.close()


def http_get(port, target):
    reply = http_request(port, f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    head, _, body = reply.partition(b"\n\n")
    return head.decode(), body


class DialerWithBox(DialerTestCase):
    """A headless dialer connected to a simulated two-port box."""

    ports = 2

    def setUp(self):
        super().setUp()
        self.link = os.path.join(self.tmp, "box")
        os.makedirs(self.link)
        self.sim = BoxSim(self, ports=self.ports, link_dir=self.link)
        self.prepare()
        serial = os.path.join(self.link, "portA") + ("," + os.path.join(self.link, "portB") if self.ports == 2 else "")
        self.dialer = self.start_dialer("--serial", serial)
        self.dialer.wait_for("Box connected")
        line = self.dialer.lines[self.dialer.wait_for("running headless")]
        import re
        m = re.search(r"HTTP API on port (\d+), management link on port (\d+)", line)
        self.http_port, self.mgmt_port = int(m.group(1)), int(m.group(2))

    def prepare(self):
        """Runs before the dialer starts (e.g. to prepare its database)."""

    def hello(self, status=0):
        start = len(self.sim.frames())
        self.sim.cmd(f"hello {status}")
        self.sim.wait_frame(bytes.fromhex("a5830455"), after=start)
        # The start-up burst follows while fewer than four hellos have had one.
        return start

    def set_area_code(self, digits):
        self.sim.cmd("raw " + digits_frame(0x64, digits, filler=False).hex())
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            if os.path.exists(self.user_db) and self.query("select ccode from table_set")[0][0] == digits:
                return
            time.sleep(0.02)
        raise AssertionError("area code not stored")

    def prepare_db(self, sql):
        """Creates the user database from the template with `sql` applied, before the dialer starts."""
        os.makedirs(os.path.join(self.root, "Data"), exist_ok=True)
        shutil.copy(os.path.join(BIN_DIR, "Data", "db_dialer.db"), self.user_db)
        con = sqlite3.connect(self.user_db)
        con.executescript(sql)
        con.commit()
        con.close()

    def wait_db(self, sql, expected, timeout=10.0):
        deadline = time.monotonic() + timeout
        got = None
        while time.monotonic() < deadline:
            got = self.query(sql)
            if got == expected:
                return
            time.sleep(0.05)
        self.assertEqual(got, expected, sql)
