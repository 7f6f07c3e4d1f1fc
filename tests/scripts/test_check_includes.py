"""The include check: a wrong-way include fails on a small fixture tree, and the real tree passes."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

REPO = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = REPO / "scripts" / "check-includes"

TABLE = """\
# a fixture table
engine : engine
core   : core <- engine
run    : play vehicle <- engine core
menus  : menus <- engine core run
"""


def run_check(root):
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)], capture_output=True, text=True)


class IncludeCheckTest(unittest.TestCase):
    def tree(self, files):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        root = pathlib.Path(tmp.name)
        (root / "cmake").mkdir()
        (root / "cmake" / "layers.txt").write_text(TABLE)
        for name, text in files.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        return root

    def test_allowed_edges_pass(self):
        root = self.tree({
            "engine/Object.h": "#pragma once\n#include <vector>\n",
            "core/Event.h": '#include "engine/Object.h"\n',
            "play/Run.cpp": '#include "vehicle/Car.h"\n#include "core/Event.h"\n#include "Local.h"\n',
            "vehicle/Car.h": '#include "play/Run.h"\n',  # one library, two folders: both ways
            "menus/Menu.cpp": '#include "play/Run.h"\n',
        })
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_wrong_way_includes_fail_with_file_line_and_edge(self):
        cases = [
            ("vehicle/Nitro.cpp", '#include "menus/Menu.h"\n', "vehicle/Nitro.cpp:1: run may not include \"menus/Menu.h\" (menus)"),
            ("core/Types.h", '// list\n#include "play/Run.h"\n', "core/Types.h:2: core may not include \"play/Run.h\" (run)"),
            ("engine/Log.h", '#include "core/Event.h"\n', "engine/Log.h:1: engine may not include \"core/Event.h\" (core)"),
            ("play/Report.h", ' #  include "app/Main.h"\n', "play/Report.h:1: run may not include \"app/Main.h\" (app)"),
        ]
        for name, text, message in cases:
            with self.subTest(name=name):
                root = self.tree({name: text, "app/Main.h": ""})
                result = run_check(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stdout)

    def test_layers_inside_a_library_keep_their_order(self):
        nested = """\
base   : engine/base
world  : engine/object engine/scene <- base
engine : engine <- base world
core   : core <- engine
"""
        files = {
            "engine/base/Log.h": "#pragma once\n",
            "engine/object/Ref.h": '#include "engine/base/Log.h"\n#include "engine/scene/Scene.h"\n',
            "engine/scene/Scene.h": '#include "engine/object/Ref.h"\n',
            "core/Event.h": '#include "engine/object/Ref.h"\n#include "engine/base/Log.h"\n',
        }
        root = self.tree(files)
        (root / "cmake" / "layers.txt").write_text(nested)
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout)

        (root / "engine" / "base" / "Log.h").write_text('#pragma once\n#include "engine/scene/Scene.h"\n')
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn('engine/base/Log.h:2: base may not include "engine/scene/Scene.h" (world)', result.stdout)

    def test_unreadable_table_is_an_error(self):
        root = self.tree({})
        (root / "cmake" / "layers.txt").write_text("core : core <- nowhere\n")
        result = run_check(root)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("'core' uses 'nowhere', which is not listed above it", result.stderr)

    def test_the_repository_follows_its_layers(self):
        result = run_check(REPO)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main()
