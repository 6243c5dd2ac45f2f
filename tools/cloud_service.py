#!/usr/bin/python3
"""Reference account service of Tovrilka Dialer, for tests and for people who run their own.

It speaks the service's protocol: signed POST requests (headers "cmd", "random", "sign") to
api/v1/captcha, api/v1/user, api/v1/common and api/v1/contact, answered with the envelope
{"code": 1 on success, "msg": text, "data": payload}, and a feedback form at api/feedback.

- Form bodies and queries are read as any form reader reads them (urllib.parse.parse_qs: "+" is a
  blank, %XX a byte, the first value of a name counts); every request's signature is recomputed
  from the values so read, and a bad one is refused.
- Accounts, verification codes, password resets, the contacts of each account and a published
  version are kept in SQLite (in memory, or in --data FILE).
- Verification codes are written to the log instead of being sent by SMS:
      verification code for 13800138000 (type 0): 123456
- Log-in sets a session cookie; backup and restore need it.

    tools/cloud_service.py [--port N] [--bind ADDR] [--salt S] [--data FILE]
                           [--version V --download-url URL] [--account PHONE:PASSWORD:NICKNAME]
                           [--verbose] [--detached]

It prints "LISTENING <port>" on stdout once it listens, then takes commands on stdin, one a
line, answering "OK <command>" (the end of stdin stops it, unless --detached):
    normal                 answer normally (the start state)
    slow SECONDS           wait that long before each answer
    garbage                answer with a text that holds no JSON at all
    banner                 put a banner line before the JSON of each answer
    badjson                answer with broken JSON
    close                  close the connection without answering
    drop CMD               close the connection without answering every request of command CMD
                           ("drop" alone ends that)
    reply CMD FILE         answer every request of command CMD with the bytes of FILE, as they
                           are (for tests of replies the service would never send); "reply CMD"
                           alone ends that
    version V URL          publish version V with its download URL
    noversion              publish nothing ("data" null)
    quit                   stop
"""
import argparse
import hashlib
import hmac
import http.server
import json
import secrets
import sqlite3
import sys
import threading
import time
import urllib.parse

DEFAULT_SALT = "#%*7tqa_vxe_hash*%#"
CODE_LIFETIME = 600  # seconds a verification code stays good

FORM_TYPE = "application/x-www-form-urlencoded"
JSON_TYPE = "application/json;charset=utf-8"

# path -> commands it serves, with the header set (form or JSON) each uses.
ROUTES = {
    "/api/v1/captcha": {"get_sms": FORM_TYPE},
    "/api/v1/user": {"reg": FORM_TYPE, "login": FORM_TYPE, "set_new_pwd": FORM_TYPE},
    "/api/v1/common": {"get_new_version": JSON_TYPE},
    "/api/v1/contact": {"sync": FORM_TYPE, "get_all": JSON_TYPE},
    "/api/feedback": {"add": FORM_TYPE},
}

CONTACT_FIELDS = ("name", "phone", "email", "company", "address", "remark")


def log(text):
    print(time.strftime("%H:%M:%S ") + text, file=sys.stderr, flush=True)


def form_values(text):
    """A form body or query as a form reader reads it: name -> the first value given for it."""
    return {name: values[0] for name, values in urllib.parse.parse_qs(text, keep_blank_values=True).items()}


def signature(params, salt):
    text = salt + "".join(k + v for k, v in sorted(params.items(), key=lambda kv: kv[0].encode())) + salt
    return hashlib.md5(text.encode("utf-8")).hexdigest()


class Refusal(Exception):
    def __init__(self, msg, code=0):
        super().__init__(msg)
        self.msg = msg
        self.code = code


class Store:
    """Accounts, codes, sessions, contacts and feedback; one lock around one connection."""

    def __init__(self, path):
        self.lock = threading.Lock()
        self.db = sqlite3.connect(path or ":memory:", check_same_thread=False)
        self.db.executescript("""
            create table if not exists accounts(id integer primary key, phone text unique, nick text,
                email text default '', pwd_salt text, pwd_hash text);
            create table if not exists codes(phone text, type text, code text, created real);
            create table if not exists contacts(id integer primary key, user_id integer, name text,
                phone text, email text, company text, address text, remark text);
            create index if not exists contacts_user on contacts(user_id);
            create table if not exists feedback(id integer primary key, time text, content text, tel text);
        """)
        self.sessions = {}

    @staticmethod
    def _hash(pwd, salt):
        return hashlib.pbkdf2_hmac("sha256", pwd.encode(), salt.encode(), 10000).hex()

    def account(self, phone):
        return self.db.execute("select id, phone, nick, email, pwd_salt, pwd_hash from accounts where phone=?",
                               (phone,)).fetchone()

    def new_code(self, phone, kind):
        code = "%06d" % secrets.randbelow(1000000)
        with self.lock:
            self.db.execute("delete from codes where phone=? and type=?", (phone, kind))
            self.db.execute("insert into codes values(?, ?, ?, ?)", (phone, kind, code, time.time()))
            self.db.commit()
        return code

    def take_code(self, phone, kind, code):
        """True when code is the phone's latest code of that type; a code serves once."""
        with self.lock:
            row = self.db.execute("select code, created from codes where phone=? and type=?", (phone, kind)).fetchone()
            if not row or not hmac.compare_digest(row[0], code) or time.time() - row[1] > CODE_LIFETIME:
                return False
            self.db.execute("delete from codes where phone=? and type=?", (phone, kind))
            self.db.commit()
            return True

    def register(self, phone, nick, pwd):
        salt = secrets.token_hex(8)
        with self.lock:
            cur = self.db.execute("insert into accounts(phone, nick, pwd_salt, pwd_hash) values(?, ?, ?, ?)",
                                  (phone, nick, salt, self._hash(pwd, salt)))
            self.db.commit()
            return cur.lastrowid

    def check_password(self, phone, pwd):
        with self.lock:
            row = self.account(phone)
        if not row or not hmac.compare_digest(row[5], self._hash(pwd, row[4])):
            return None
        return row

    def set_password(self, phone, pwd):
        salt = secrets.token_hex(8)
        with self.lock:
            self.db.execute("update accounts set pwd_salt=?, pwd_hash=? where phone=?",
                            (salt, self._hash(pwd, salt), phone))
            self.db.commit()

    def open_session(self, user_id):
        token = secrets.token_hex(16)
        with self.lock:
            self.sessions[token] = user_id
        return token

    def session_user(self, token):
        with self.lock:
            return self.sessions.get(token)

    def replace_contacts(self, user_id, contacts):
        rows = [(user_id,) + tuple(c.get(f, "") for f in CONTACT_FIELDS) for c in contacts]
        with self.lock:
            self.db.execute("delete from contacts where user_id=?", (user_id,))
            self.db.executemany("insert into contacts(user_id, name, phone, email, company, address, remark)"
                                " values(?, ?, ?, ?, ?, ?, ?)", rows)
            self.db.commit()

    def contacts(self, user_id):
        with self.lock:
            rows = self.db.execute("select id, name, phone, email, company, address, remark from contacts"
                                   " where user_id=? order by id", (user_id,)).fetchall()
        return [dict(zip(("id",) + CONTACT_FIELDS, r)) for r in rows]

    def add_feedback(self, content, tel):
        with self.lock:
            self.db.execute("insert into feedback(time, content, tel) values(?, ?, ?)",
                            (time.strftime("%Y-%m-%d %H:%M:%S"), content, tel))
            self.db.commit()


class Behaviour:
    """How the service answers; changed by commands on stdin."""

    def __init__(self, version, download_url):
        self.lock = threading.Lock()
        self.mode = "normal"
        self.delay = 0.0
        self.version = version
        self.download_url = download_url
        self.replies = {}  # command word -> the bytes every answer to it is
        self.dropped = set()  # command words whose requests get no answer

    def command(self, line):
        words = line.split()
        if not words:
            return False
        with self.lock:
            if words[0] == "reply" and len(words) == 3:
                with open(words[2], "rb") as f:
                    self.replies[words[1]] = f.read()
            elif words[0] == "reply" and len(words) == 2:
                self.replies.pop(words[1], None)
            elif words[0] == "drop" and len(words) == 2:
                self.dropped.add(words[1])
            elif words[0] == "drop" and len(words) == 1:
                self.dropped.clear()
            elif words[0] in ("normal", "garbage", "banner", "badjson", "close"):
                self.mode = words[0]
                self.delay = 0.0
            elif words[0] == "slow" and len(words) == 2:
                self.mode = "normal"
                self.delay = float(words[1])
            elif words[0] == "version" and len(words) == 3:
                self.version, self.download_url = words[1], words[2]
            elif words[0] == "version" and len(words) == 2:
                self.version, self.download_url = words[1], ""
            elif words[0] == "noversion":
                self.version = self.download_url = None
            else:
                return False
        return True

    def snapshot(self):
        with self.lock:
            return self.mode, self.delay, self.version, self.download_url

    def reply_for(self, cmd):
        with self.lock:
            return self.replies.get(cmd)

    def drops(self, cmd):
        with self.lock:
            return cmd in self.dropped


class Service:
    def __init__(self, store, behaviour, salt):
        self.store = store
        self.behaviour = behaviour
        self.salt = salt

    def handle(self, path, query, headers, body, cookie):
        """Returns (envelope, cookie to set or None)."""
        commands = ROUTES.get(path)
        cmd = headers.get("cmd", "")
        if commands is None:
            raise Refusal("没有这个接口")
        if cmd not in commands:
            raise Refusal("命令与接口不符")
        if headers.get("Content-Type", "") != commands[cmd]:
            raise Refusal("请求格式错误")
        params = form_values(body if commands[cmd] == FORM_TYPE else query)
        signed = dict(params)
        signed["cmd"] = cmd
        signed["random"] = headers.get("random", "")
        if not hmac.compare_digest(signature(signed, self.salt), headers.get("sign", "")):
            log("refused %s: bad signature" % cmd)
            raise Refusal("签名校验失败")
        return getattr(self, "cmd_" + cmd)(params, cookie)

    @staticmethod
    def ok(msg, data=None):
        return {"code": 1, "msg": msg, "data": data}

    @staticmethod
    def account_data(row):
        return {"id": row[0], "phone": row[1], "email": row[3], "nick_name": row[2]}

    @staticmethod
    def phone_of(params, name):
        phone = params.get(name, "")
        if len(phone) != 11 or not phone.isdigit():
            raise Refusal("手机号码格式错误")
        return phone

    def cmd_get_sms(self, p, _cookie):
        phone = self.phone_of(p, "phone")
        kind = p.get("type", "")
        known = self.store.account(phone) is not None
        if kind == "0" and known:
            raise Refusal("该手机号已注册")
        if kind == "1" and not known:
            raise Refusal("该手机号尚未注册")
        if kind not in ("0", "1"):
            raise Refusal("验证码类型错误")
        code = self.store.new_code(phone, kind)
        log("verification code for %s (type %s): %s" % (phone, kind, code))
        return self.ok("验证码已发送"), None

    def cmd_reg(self, p, _cookie):
        phone = self.phone_of(p, "phone")
        if not p.get("nick_name"):
            raise Refusal("昵称不能为空")
        if len(p.get("pwd", "")) != 32:
            raise Refusal("密码格式错误")
        if self.store.account(phone) is not None:
            raise Refusal("该手机号已注册")
        if not self.store.take_code(phone, "0", p.get("code", "")):
            raise Refusal("验证码错误或已过期")
        user_id = self.store.register(phone, p["nick_name"], p["pwd"])
        log("registered %s as user %d" % (phone, user_id))
        return self.ok("注册成功", self.account_data(self.store.account(phone))), None

    def cmd_login(self, p, _cookie):
        row = self.store.check_password(p.get("user_name", ""), p.get("pwd", ""))
        if row is None:
            raise Refusal("账号或密码错误")
        token = self.store.open_session(row[0])
        log("user %d logged in (%s, %s)" % (row[0], p.get("terminal_version", ""), p.get("app_version", "")))
        return self.ok("登录成功", self.account_data(row)), token

    def cmd_set_new_pwd(self, p, _cookie):
        phone = self.phone_of(p, "phone")
        if len(p.get("new_pwd", "")) != 32:
            raise Refusal("密码格式错误")
        if self.store.account(phone) is None:
            raise Refusal("该手机号尚未注册")
        if not self.store.take_code(phone, "1", p.get("code", "")):
            raise Refusal("验证码错误或已过期")
        self.store.set_password(phone, p["new_pwd"])
        log("password of %s reset" % phone)
        return self.ok("密码已重置"), None

    def cmd_get_new_version(self, _p, _cookie):
        _, _, version, url = self.behaviour.snapshot()
        if version is None:
            return self.ok("没有发布的版本"), None
        return self.ok("成功", {"version": version, "download_url": url}), None

    def session_for(self, p, cookie):
        user = self.store.session_user(cookie) if cookie else None
        if user is None or str(user) != p.get("user_id"):
            raise Refusal("请先登录")
        return user

    def cmd_sync(self, p, cookie):
        user = self.session_for(p, cookie)
        try:
            contacts = json.loads(p.get("contacts_json", ""))
        except ValueError:
            raise Refusal("联系人数据格式错误")
        if not isinstance(contacts, list) or not all(isinstance(c, dict) for c in contacts):
            raise Refusal("联系人数据格式错误")
        # An empty book comes as one object of empty strings.
        kept = [c for c in contacts if any(c.get(f) for f in CONTACT_FIELDS)]
        self.store.replace_contacts(user, kept)
        log("user %d backed up %d contacts from %d objects" % (user, len(kept), len(contacts)))
        return self.ok("备份成功", {"count": len(kept)}), None

    def cmd_get_all(self, p, cookie):
        user = self.session_for(p, cookie)
        contacts = self.store.contacts(user)
        log("user %d restored %d contacts" % (user, len(contacts)))
        return self.ok("成功", contacts), None

    def cmd_add(self, p, _cookie):
        content = p.get("content", "")
        if not content:
            raise Refusal("反馈内容不能为空")
        tel = p.get("tel", "")
        self.store.add_feedback(content, tel)
        log("feedback from %s: %s" % (tel, content))
        return self.ok("感谢您的反馈"), None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    service = None  # set by main
    verbose = False

    def log_message(self, fmt, *args):
        if self.verbose:
            log("%s %s" % (self.address_string(), fmt % args))

    def do_GET(self):
        self.answer_text(405, "POST only")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", errors="replace")
        path, _, query = self.path.partition("?")
        mode, delay, _, _ = self.service.behaviour.snapshot()
        if self.verbose:
            log("headers: " + " | ".join(k for k in self.headers.keys()))
        if delay:
            time.sleep(delay)
        if mode == "close" or self.service.behaviour.drops(self.headers.get("cmd", "")):
            self.close_connection = True
            return
        fixed = self.service.behaviour.reply_for(self.headers.get("cmd", ""))
        if fixed is not None:
            self.answer_bytes(200, fixed)
            return
        cookie = None
        for part in (self.headers.get("Cookie") or "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "TVKSESSION":
                cookie = value
        try:
            envelope, session = self.service.handle(path, query, self.headers, body, cookie)
        except Refusal as r:
            envelope, session = {"code": r.code, "msg": r.msg, "data": None}, None
        text = json.dumps(envelope, ensure_ascii=False)
        if mode == "garbage":
            text = "<html><body>502 Bad Gateway</body></html>"
        elif mode == "banner":
            text = "Tovrilka account service\r\n" + text
        elif mode == "badjson":
            text = text[: len(text) // 2]
        extra = [("Set-Cookie", "TVKSESSION=%s; Path=/; HttpOnly" % session)] if session else []
        self.answer_text(200, text, extra)

    def answer_text(self, status, text, extra=()):
        self.answer_bytes(status, text.encode("utf-8"), extra)

    def answer_bytes(self, status, data, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/json;charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        try:
            self.wfile.write(data)
        except OSError:
            pass  # the client gave up waiting (a slow answer)


def main():
    parser = argparse.ArgumentParser(description="Reference account service of Tovrilka Dialer")
    parser.add_argument("--port", type=int, default=90)
    parser.add_argument("--bind", default="127.0.0.1")
    parser.add_argument("--salt", default=DEFAULT_SALT)
    parser.add_argument("--data", help="SQLite file that keeps accounts and contacts (default: memory)")
    parser.add_argument("--version", dest="published", help="version to publish")
    parser.add_argument("--download-url", default="")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("--detached", action="store_true", help="serve until killed; no commands on stdin")
    parser.add_argument("--account", action="append", default=[], metavar="PHONE:PASSWORD:NICKNAME",
                        help="an account that exists from the start (repeatable)")
    args = parser.parse_args()

    store = Store(args.data)
    for entry in args.account:
        phone, password, nick = entry.split(":", 2)
        if store.account(phone) is None:
            # As a client sends it: the MD5 of the password.
            store.register(phone, nick, hashlib.md5(password.encode()).hexdigest())
    Handler.service = Service(store, Behaviour(args.published, args.download_url), args.salt)
    Handler.verbose = args.verbose
    server = http.server.ThreadingHTTPServer((args.bind, args.port), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("LISTENING %d" % server.server_address[1], flush=True)
    log("account service on %s:%d" % (args.bind, server.server_address[1]))
    try:
        if args.detached:
            threading.Event().wait()
        # The end of stdin ends the service, so one started by a test never outlives it.
        for line in sys.stdin:
            line = line.strip()
            if line == "quit":
                break
            if Handler.service.behaviour.command(line):
                print("OK " + line, flush=True)
            elif line:
                print("ERROR " + line, flush=True)
    except KeyboardInterrupt:
        pass
    server.shutdown()


if __name__ == "__main__":
    main()
