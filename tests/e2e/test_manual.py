"""The manual page keeps up with the program: every option of --help and every INI setting the
sources read or write is described in it."""
import glob
import os
import re
import unittest

from harness import DIALER, DialerTestCase

REPO = os.path.join(os.path.dirname(__file__), "../..")
PAGE = os.path.join(REPO, "resources/man/tovrilka-dialer.1")
# CFileConfig calls with a literal section (or a kSection constant) and key.
INI_CALL_RE = re.compile(r'\b(?:Get|Set)Value\(\s*(?:u"([a-z_]+)"|kSection)\s*,\s*u"([a-z_]+)"')
SECTION_CONST_RE = re.compile(r'kSection\[\]\s*=\s*u"([a-z_]+)"')


def page_section(text, name):
    """The roff source of one .SH section."""
    m = re.search(r"^\.SH " + re.escape(name) + r"\n(.*?)(?=^\.SH |\Z)", text, re.S | re.M)
    assert m, name
    # Font changes (\fB, \fR, \fP, \fI) go; "\-" is a plain hyphen.
    return re.sub(r"\\f[BIRP]", "", m.group(1)).replace("\\-", "-")


class ManualTest(DialerTestCase):
    def setUp(self):
        super().setUp()
        with open(PAGE, encoding="utf-8") as f:
            self.page = f.read()

    def test_every_option_of_help_is_described(self):
        usage = self.run_dialer("--help").stdout
        options = set(re.findall(r"^\s+(--[a-z][a-z-]*)", usage, re.M))
        self.assertIn("--headless", options)
        described = set(re.findall(r"^\.(?:B|BI|BR) (--[a-z][a-z-]*)", page_section(self.page, "OPTIONS"), re.M))
        self.assertEqual(options - described, set(), "options of --help missing from the manual page")

    def test_every_ini_setting_of_the_sources_is_described(self):
        settings = set()
        for path in glob.glob(os.path.join(REPO, "src/**/*.cpp"), recursive=True):
            with open(path, encoding="utf-8") as f:
                source = f.read()
            const = SECTION_CONST_RE.search(source)
            for section, key in INI_CALL_RE.findall(source):
                section = section or (const.group(1) if const else "")
                if section:
                    settings.add((section, key))
        self.assertIn(("devices", "serial"), settings)
        text = page_section(self.page, "SETTINGS")
        missing = [f"[{s}] {k}" for s, k in sorted(settings)
                   if not re.search(r"^\.B \[" + s + r"\] .*\b" + k + r"\b", text, re.M)]
        self.assertEqual(missing, [], "INI settings missing from the SETTINGS section of the manual page")


if __name__ == "__main__":
    unittest.main()
