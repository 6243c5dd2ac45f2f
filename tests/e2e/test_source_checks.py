"""scripts/check-layers.sh, run on a small repository of its own: it passes includes along the
layer order and fails every way of reaching a folder a file may not depend on, and every page or
dialog that includes the hub's header."""
import os
import shutil
import subprocess
import tempfile
import unittest

REPO = os.path.join(os.path.dirname(__file__), "../..")
SCRIPT = os.path.join(REPO, "scripts/check-layers.sh")


class LayerCheckTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tvk-layers-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        os.makedirs(os.path.join(self.tmp, "scripts"))
        shutil.copy(SCRIPT, os.path.join(self.tmp, "scripts"))
        subprocess.run(["git", "init", "-q", self.tmp], check=True)
        # A legal tree: the app uses data and common; data uses common.
        self.write("src/common/text.h", "#pragma once\n")
        self.write("src/data/db.h", '#pragma once\n#include "common/text.h"\n')
        self.write("src/app/hub.cpp", '#include "app/hub.h"\n#include "data/db.h"\n#include <vector>\n')
        self.write("src/app/hub.h", "#pragma once\n")

    def write(self, path, text):
        full = os.path.join(self.tmp, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)
        subprocess.run(["git", "-C", self.tmp, "add", path], check=True)

    def check(self):
        return subprocess.run(["bash", os.path.join(self.tmp, "scripts/check-layers.sh")],
                              capture_output=True, text=True)

    def test_includes_along_the_layer_order_pass(self):
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_every_way_up_the_layers_fails(self):
        cases = {
            "quoted": '#include "app/hub.h"\n',
            "angle brackets": "#include <app/hub.h>\n",
            "relative path": '#include "../app/hub.h"\n',
            "qt outside ui": "#include <QString>\n",
            "tools": '#include "../../tools/boxsim/main.h"\n',
        }
        for name, include in cases.items():
            with self.subTest(name):
                self.write("src/data/records.cpp", '#include "data/db.h"\n' + include)
                r = self.check()
                self.assertNotEqual(r.returncode, 0, f"{include!r} passed")
                self.assertIn("src/data/records.cpp:2", r.stderr)

    def test_only_the_window_builders_include_the_hub(self):
        self.write("src/app/main_window.h", "#pragma once\n")
        self.write("src/app/notes_host.h", "#pragma once\n")
        self.write("src/app/hub_hosts.h", '#pragma once\n#include "app/notes_host.h"\n')
        self.write("src/ui/qt_shell.cpp", '#include "app/main_window.h"\n#include "app/hub.h"\n')
        self.write("src/ui/gui_runner.cpp", "#include <app/main_window.h>\n")
        self.write("src/ui/page_notes.cpp", '#include "app/notes_host.h"\n')
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stderr)
        cases = {
            "quoted": '#include "app/main_window.h"\n',
            "angle brackets": "#include <app/main_window.h>\n",
            "the hub's next name": '#include "app/hub.h"\n',
        }
        for name, include in cases.items():
            for page in ("src/ui/page_notes.cpp", "src/ui/page_notes.h"):
                with self.subTest(name, page=page):
                    self.write(page, '#include "app/notes_host.h"\n' + include)
                    r = self.check()
                    self.assertNotEqual(r.returncode, 0, f"{include!r} in {page} passed")
                    self.assertIn(f"{page}:2 includes the hub's header", r.stderr)
                    self.write(page, '#include "app/notes_host.h"\n')

    def test_in_app_only_the_hub_and_the_runners_include_the_hub(self):
        self.write("src/app/hub.h", "#pragma once\n")
        self.write("src/app/hub.cpp", '#include "app/hub.h"\n')
        self.write("src/app/hub_calls.cpp", '#include "app/hub.h"\n')
        self.write("src/app/application.cpp", '#include "app/hub.h"\n')
        self.write("src/app/temp_contacts.cpp", '#include "app/temp_contacts.h"\n')
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stderr)
        for include in ('#include "app/hub.h"\n', "#include <app/main_window.h>\n"):
            with self.subTest(include):
                self.write("src/app/temp_contacts.cpp", '#include "app/temp_contacts.h"\n' + include)
                r = self.check()
                self.assertNotEqual(r.returncode, 0, f"{include!r} in a part of the hub passed")
                self.assertIn("src/app/temp_contacts.cpp:2 includes the hub's header", r.stderr)


if __name__ == "__main__":
    unittest.main()
