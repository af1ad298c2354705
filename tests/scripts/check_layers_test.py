"""Runs scripts/check-layers over small source trees and reads what it says."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers")


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stderr


class CheckLayers(unittest.TestCase):
    def test_names_each_include_the_table_does_not_allow(self):
        cases = [
            # (file, its text, the complaint or None when allowed)
            ("base/a.cpp", '#include "base/b.h"\n#include <vector>\n', None),
            ("cmd/deploy/d.cpp", '#include "cmd/shared/s.h"\n#include "client/c.h"\n', None),
            ("cmd/deploy/d.cpp", '#include "cmd/pipeline/image.h"\n', None),
            ("tui/views/v.cpp", '#include "tui/draw/x.h"\n', None),
            ("main.cpp", '#include "cmd/root/root.h"\n', None),
            ("base/a.cpp", '#include "client/c.h"\n',
             'src/base/a.cpp:1: base may not include client ("client/c.h")'),
            ("cmd/deploy/d.cpp", '\n#include "cmd/db/provision.h"\n',
             'src/cmd/deploy/d.cpp:2: cmd/deploy may not include cmd/db ("cmd/db/provision.h")'),
            ("cmd/shared/s.h", '#include "cmd/pipeline/p.h"\n',
             'src/cmd/shared/s.h:1: cmd/shared may not include cmd/pipeline ("cmd/pipeline/p.h")'),
            ("tui/state/m.h", '#  include "tui/keys/k.h"\n',
             'src/tui/state/m.h:1: tui/state may not include tui/keys ("tui/keys/k.h")'),
            ("mcp/server.cpp", '#include "cmd/root/root.h"\n',
             'src/mcp/server.cpp:1: mcp may not include cmd/root ("cmd/root/root.h")'),
            ("gadgets/g.cpp", '#include "base/b.h"\n',
             "src/gadgets/g.cpp: folder gadgets has no row in the table of scripts/check-layers"),
        ]
        for path, text, complaint in cases:
            with self.subTest(path=path, text=text):
                status, said = run_check({path: text})
                if complaint is None:
                    self.assertEqual((status, said), (0, ""))
                else:
                    self.assertEqual((status, said), (1, complaint + "\n"))


if __name__ == "__main__":
    unittest.main()
