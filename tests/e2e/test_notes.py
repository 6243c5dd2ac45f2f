"""Note reminders with the real headless program: the reminders of the account's notes are armed
at start and a note that comes due is written to the log with its name, phone and content."""
import time
import unittest

from harness import DialerTestCase, DialerWithBox


class NoteReminderTest(DialerTestCase):
    # The user database is prepared as a copy of the shipped template, as for the tests with a box.
    prepare_db = DialerWithBox.prepare_db

    def test_a_note_due_after_start_is_logged_when_it_comes_due(self):
        now = int(time.time())
        due = now + 4
        self.prepare_db(
            "insert into table_note(user, name, phone, head, notetime, content, logid) values"
            f"('', '王经理', '13800138000', '', '{due}', '确认合同''s 100% 😀', 0),"
            f"('', '李四', '10086', '', '{now - 60}', 'past, never shown', 0),"
            f"('someone', '张三', '95555', '', '{now + 3}', 'another account', 0),"
            f"('', '赵六', '10010', '', '{now + 3600 * 24 * 40}', 'forty days ahead', 0);")
        dialer = self.start_dialer()
        dialer.wait_for("2 note reminders armed")
        line = dialer.lines[dialer.wait_for("笔记提醒", timeout=20)]
        self.assertGreaterEqual(time.time(), due, "a reminder never comes early")
        self.assertIn("王经理 13800138000 确认合同's 100% 😀", line)
        # Once, and only that one: the past note, the other account's and the far one stay quiet.
        time.sleep(2)
        self.assertEqual(dialer.count("笔记提醒"), 1, dialer.log())
        self.assertEqual(dialer.stop(), 0)

    def test_a_start_without_notes_arms_nothing(self):
        dialer = self.start_dialer()
        self.assertEqual(dialer.count("note reminders armed"), 0)
        self.assertEqual(dialer.stop(), 0)


if __name__ == "__main__":
    unittest.main()
