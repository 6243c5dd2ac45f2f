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
