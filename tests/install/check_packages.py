#!/usr/bin/env python3
"""Builds the Debian packages of a build tree with cpack and checks them with
dpkg-deb: pellacot-cli stands alone (no Qt, GUI or X library among its
dependencies), pellacot depends on pellacot-cli of the same version, each
holds its own files and no file is in both, and the descriptions tell what
Pellacot does.

ctest runs it with PELLACOT_BUILD_DIR, PELLACOT_VERSION and PELLACOT_BUILD_UI
set. Without dpkg-deb, dpkg-shlibdeps or file the packages cannot be made:
the test is skipped, not failed.
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

ENV = os.environ
BUILD = ENV["PELLACOT_BUILD_DIR"]
VERSION = ENV["PELLACOT_VERSION"]
UI = ENV.get("PELLACOT_BUILD_UI", "1") == "1"

# Libraries that only a desktop has: none of them may come with pellacot-cli.
DESKTOP_LIBRARIES = re.compile(
    r"^(libqt|qt6-|libgl1|libgles|libglvnd|libegl|libopengl|libglx|libx11|libxcb|libxkb|libxext|libxrender|libwayland|"
    r"libgtk|libgdk|libfontconfig|libfreetype|libharfbuzz|libdrm|libvulkan|libice|libsm|libdbus)"
)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)


def depends(field):
    """The package names of a Depends field, alternatives included."""
    names = []
    for clause in filter(None, (c.strip() for c in field.split(","))):
        for alternative in clause.split("|"):
            names.append(alternative.split()[0])
    return names


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "file") if not shutil.which(tool)]
        if missing:
            raise unittest.SkipTest(f"{', '.join(missing)} not installed (Debian cmake, dpkg-dev, file)")
        cls.work = tempfile.TemporaryDirectory()
        result = run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work.name])
        if result.returncode != 0:
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        cls.debs = {}
        for name in os.listdir(cls.work.name):
            if name.endswith(".deb"):
                path = os.path.join(cls.work.name, name)
                package = run(["dpkg-deb", "-f", path, "Package"]).stdout.strip()
                cls.debs[package] = path

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def field(self, package, name):
        result = run(["dpkg-deb", "-f", self.debs[package], name])
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def files(self, package):
        result = run(["dpkg-deb", "-c", self.debs[package]])
        self.assertEqual(result.returncode, 0, result.stderr)
        return {line.split(None, 5)[5].split(" -> ")[0].lstrip(".") for line in result.stdout.splitlines()
                if not line.startswith("d")}

    def test_one_package_per_program(self):
        expected = {"pellacot-cli"} | ({"pellacot"} if UI else set())
        self.assertEqual(set(self.debs), expected)
        for package in expected:
            self.assertEqual(self.field(package, "Version"), VERSION)
            self.assertEqual(os.path.basename(self.debs[package]), f"{package}_{VERSION}_{self.field(package, 'Architecture')}.deb")

    def test_the_command_line_package_needs_no_desktop(self):
        names = depends(self.field("pellacot-cli", "Depends"))
        self.assertIn("libc6", names)
        self.assertTrue(any(name.startswith("libgmime-3.0") for name in names), names)
        # The Outlook readers' libraries (.pst/.ost, .msg).
        for library in ("libpff", "libolecf"):
            self.assertTrue(any(name.startswith(library) for name in names), (library, names))
        desktop = [name for name in names if DESKTOP_LIBRARIES.match(name)]
        self.assertEqual(desktop, [], "pellacot-cli would pull in a desktop")
        self.assertNotIn("pellacot", names)

    def test_the_command_line_package_holds_the_tool_and_its_documentation(self):
        files = self.files("pellacot-cli")
        for path in ("/usr/bin/pellacot-cli", "/usr/share/man/man1/pellacot-cli.1.gz",
                     "/usr/share/bash-completion/completions/pellacot-cli",
                     "/usr/share/zsh/vendor-completions/_pellacot-cli",
                     "/usr/share/fish/vendor_completions.d/pellacot-cli.fish",
                     "/usr/share/doc/pellacot/pellacot.html", "/usr/share/doc/pellacot-cli/copyright",
                     "/usr/share/doc/pellacot-cli/changelog.gz"):
            self.assertIn(path, files)
        self.assertFalse({path for path in files if "/applications/" in path or "/icons/" in path
                          or path == "/usr/bin/pellacot" or "LICENSE" in path}, files)

    @unittest.skipUnless(UI, "the window program is not built")
    def test_the_window_package_depends_on_the_command_line_one(self):
        field = self.field("pellacot", "Depends")
        self.assertIn(f"pellacot-cli (= {VERSION})", [c.strip() for c in field.split(",")])
        self.assertTrue(any(name.startswith("libqt6widgets") for name in depends(field)), field)
        self.assertEqual(self.field("pellacot", "Recommends"), "xdg-utils")

    @unittest.skipUnless(UI, "the window program is not built")
    def test_each_file_is_in_one_package(self):
        window, cli = self.files("pellacot"), self.files("pellacot-cli")
        self.assertEqual(window & cli, set())
        for path in ("/usr/bin/pellacot", "/usr/share/man/man1/pellacot.1.gz",
                     "/usr/share/applications/org.pellacot.Pellacot.desktop",
                     "/usr/share/metainfo/org.pellacot.Pellacot.metainfo.xml",
                     "/usr/share/doc/pellacot/copyright", "/usr/share/doc/pellacot/changelog.gz"):
            self.assertIn(path, window)
        self.assertNotIn("/usr/bin/pellacot-cli", window)

    def test_descriptions_tell_the_whole_story(self):
        for package in self.debs:
            with self.subTest(package=package):
                text = " ".join(self.field(package, "Description").split())
                self.assertTrue(text.startswith("collect the e-mail addresses from mail archives ("), text)
                for words in ("contacts mode", "mbox", "Maildir", "vCard", "Thunderbird", "mutt", "abook",
                              "JSON", "--known"):
                    self.assertIn(words, text)


if __name__ == "__main__":
    unittest.main()
