-- The template user database. Every new user starts with a copy of it; the program never creates
-- tables. The program names every column it reads; other software that reads the file may take
-- rows apart by position, so the columns keep their order.
PRAGMA user_version = 1;

CREATE TABLE table_contact(
  id integer PRIMARY KEY,
  user text DEFAULT '',
  cid text DEFAULT '',
  name text DEFAULT '',
  phone text DEFAULT '',
  head text DEFAULT '',
  email text DEFAULT '',
  company text DEFAULT '',
  home text DEFAULT '',
  other text DEFAULT '',
  updatetime text DEFAULT '',
  guisudi text DEFAULT '',
  nameindex text DEFAULT '');

CREATE TABLE table_log(
  id integer PRIMARY KEY,
  user text DEFAULT '',
  name text DEFAULT '',
  phone text DEFAULT '',
  head text DEFAULT '',
  logtime text DEFAULT '',
  type integer DEFAULT 0,
  guisudi text DEFAULT '',
  recordid text DEFAULT '',
  answered integer,
  talk_seconds integer,
  blocked integer);

CREATE TABLE table_sms(
  id integer PRIMARY KEY,
  user text DEFAULT '',
  name text DEFAULT '',
  phone text DEFAULT '',
  head text DEFAULT '',
  smstime text DEFAULT '',
  content text DEFAULT '',
  guisudi text DEFAULT '',
  status integer DEFAULT 2);

CREATE TABLE table_note(
  id integer PRIMARY KEY,
  user text DEFAULT '',
  name text DEFAULT '',
  phone text DEFAULT '',
  head text DEFAULT '',
  notetime text DEFAULT '',
  content text DEFAULT '',
  logid integer DEFAULT 0);

CREATE TABLE table_template(
  id integer PRIMARY KEY,
  title text DEFAULT '',
  content text DEFAULT '');

-- Column 1 is kept for other software and not read by the program.
CREATE TABLE table_set(
  id integer PRIMARY KEY,
  remark text DEFAULT '',
  fcode text DEFAULT '',
  ccode text DEFAULT '',
  ip_switch integer DEFAULT 0,
  ip_no text DEFAULT '',
  shortcut integer DEFAULT 1,
  remind_switch integer DEFAULT 1,
  proxy_ip text DEFAULT '',
  proxy_port text DEFAULT '',
  rec_contrl integer DEFAULT 1,
  rec_auto integer DEFAULT 0);
INSERT INTO table_set(id, remark, fcode, ccode, ip_switch, ip_no, shortcut, remind_switch, proxy_ip,
                      proxy_port, rec_contrl, rec_auto)
  VALUES(1, '', '', '', 0, '', 1, 1, '', '', 1, 0);

CREATE TABLE table_user(
  acount text PRIMARY KEY,
  password text DEFAULT '',
  passwordlocal text DEFAULT '',
  nikename text DEFAULT '',
  company text DEFAULT '',
  rmdpsd integer DEFAULT 0,
  autologin integer DEFAULT 0,
  lastlogin integer DEFAULT 0,
  rmdpsd_local integer DEFAULT 0);

-- The numbers not to call: a whole number or a pattern ("400*"), as given in phone and as
-- compared in numkey; source: 0 by hand, 1 a call's outcome, 2 a call-list row, 3 an import,
-- 4 the blocklist. blockin: 1 when incoming calls from the entry are blocked too; blocked: how many
-- calls it has blocked.
CREATE TABLE table_dnc(
  id integer PRIMARY KEY,
  user text DEFAULT '',
  phone text DEFAULT '',
  numkey text DEFAULT '',
  reason text DEFAULT '',
  addtime text DEFAULT '',
  source integer DEFAULT 0,
  blockin integer DEFAULT 0,
  blocked integer DEFAULT 0);

-- Look-ups the program makes on every call and on every list load.
CREATE INDEX idx_log_user ON table_log(user);
CREATE INDEX idx_log_phone ON table_log(phone);
CREATE INDEX idx_log_logtime ON table_log(logtime);
-- The report: one account's calls of a range of days, every column it counts in the index.
CREATE INDEX idx_log_report ON table_log(user, logtime, id, type, phone, answered, talk_seconds);
CREATE INDEX idx_note_logid ON table_note(logid);
CREATE INDEX idx_note_phone ON table_note(phone);
CREATE INDEX idx_contact_phone ON table_contact(phone, user);
CREATE INDEX idx_sms_user_phone ON table_sms(user, phone);
CREATE INDEX idx_dnc_user_numkey ON table_dnc(user, numkey);

INSERT INTO table_template(title, content) VALUES('会议中', '我正在开会，稍后给您回电。');
INSERT INTO table_template(title, content) VALUES('开车中', '我正在开车，到达后给您回电。');
INSERT INTO table_template(title, content) VALUES('节日问候', '祝您节日快乐，万事如意！');
