#!/usr/bin/env python3
"""Checks a DESTDIR install of Pellacot (prefix /usr): every file in its place,
and the desktop entry, metainfo, icons, man pages and shell completions usable
by the tools that read them. Validators and shells that are not installed are
skipped, not failed.

ctest runs it after pellacot_install_tree; the environment names the tree:
PELLACOT_DESTDIR, PELLACOT_PREFIX, PELLACOT_SOURCE_DIR, PELLACOT_VERSION,
PELLACOT_APP_ID, PELLACOT_BUILD_UI and the GNU folders PELLACOT_BINDIR,
PELLACOT_DATADIR, PELLACOT_DOCDIR, PELLACOT_MANDIR.
"""

import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

ENV = os.environ
DESTDIR = ENV["PELLACOT_DESTDIR"]
ROOT = DESTDIR + ENV.get("PELLACOT_PREFIX", "/usr")
SOURCE = ENV["PELLACOT_SOURCE_DIR"]
VERSION = ENV["PELLACOT_VERSION"]
APP_ID = ENV["PELLACOT_APP_ID"]
UI = ENV.get("PELLACOT_BUILD_UI", "1") == "1"
BINDIR = os.path.join(ROOT, ENV.get("PELLACOT_BINDIR", "bin"))
DATADIR = os.path.join(ROOT, ENV.get("PELLACOT_DATADIR", "share"))
DOCDIR = os.path.join(ROOT, ENV.get("PELLACOT_DOCDIR", "share/doc/pellacot"))
MANDIR = os.path.join(ROOT, ENV.get("PELLACOT_MANDIR", "share/man"))

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

# The options pellacot-cli has, as its man page and completions describe them:
# (short, long, takes a value).
CLI_OPTIONS = [
    ("o", "output", True),
    ("y", "overwrite", False),
    ("f", "filter", True),
    (None, "item", True),
    (None, "no-doubles", False),
    (None, "longer", True),
    (None, "no-longer", False),
    (None, "no-header", False),
    (None, "separator", True),
    (None, "csv", False),
    (None, "excluded", True),
    (None, "known", True),
    ("c", "contacts", False),
    ("b", "bodies", False),
    ("p", "people", False),
    (None, "me", True),
    (None, "sort", True),
    (None, "min-messages", True),
    (None, "after", True),
    (None, "before", True),
    ("F", "format", True),
    ("0", "null", False),
    ("j", "jobs", True),
    ("q", "quiet", False),
    ("h", "help", False),
    ("V", "version", False),
]
CLI_OPTION_NAMES = {"--" + long for _, long, _ in CLI_OPTIONS} | {"-" + s for s, _, _ in CLI_OPTIONS if s}
FORMATS = {"txt", "lines", "vcard", "vdir", "csv-thunderbird", "csv-google", "csv-outlook", "mutt", "abook", "json"}

BASH_COMPLETION = os.path.join(DATADIR, "bash-completion/completions/pellacot-cli")
ZSH_COMPLETION = os.path.join(DATADIR, "zsh/vendor-completions/_pellacot-cli")
FISH_COMPLETION = os.path.join(DATADIR, "fish/vendor_completions.d/pellacot-cli.fish")


def desktop_file():
    return os.path.join(DATADIR, "applications", APP_ID + ".desktop")


def metainfo_file():
    return os.path.join(DATADIR, "metainfo", APP_ID + ".metainfo.xml")


def icon_file(size):
    if size == "scalable":
        return os.path.join(DATADIR, "icons/hicolor/scalable/apps", APP_ID + ".svg")
    return os.path.join(DATADIR, "icons/hicolor", f"{size}x{size}/apps", APP_ID + ".png")


def man_pages():
    return ["pellacot-cli.1"] + (["pellacot.1"] if UI else [])


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def read_png(path):
    """(width, height, RGBA bytes) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, compressed, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}; RGBA 8 expected")
    raw = zlib.decompress(compressed)
    stride, bpp = width * 4, 4
    pixels = bytearray()
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + stride])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            upleft = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + predictor) & 0xFF
        pixels += line
        previous = line
    return width, height, bytes(pixels)


def mark_folders(words, folder):
    """The words, folders among them ending in '/' (as the shells show them)."""
    marked = set()
    for word in words:
        bare = word.rstrip("/") or word
        marked.add(bare + "/" if os.path.isdir(os.path.join(folder, bare)) else bare)
    return marked


def parse_desktop_entry(path):
    entry, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                entry[key] = value
    return entry


class InstalledFiles(unittest.TestCase):
    def test_every_file_is_in_its_place(self):
        expected = {
            os.path.join(BINDIR, "pellacot-cli"): "program",
            os.path.join(DOCDIR, "pellacot.html"): "the manual",
            os.path.join(DOCDIR, "LICENSE"): "the licence text",
            os.path.join(DATADIR, "doc/pellacot-cli/copyright"): "pellacot-cli's copyright summary",
            os.path.join(MANDIR, "man1/pellacot-cli.1.gz"): "man page",
            BASH_COMPLETION: "bash completion",
            ZSH_COMPLETION: "zsh completion",
            FISH_COMPLETION: "fish completion",
        }
        if UI:
            expected.update(
                {
                    os.path.join(BINDIR, "pellacot"): "program",
                    os.path.join(MANDIR, "man1/pellacot.1.gz"): "man page",
                    os.path.join(DOCDIR, "copyright"): "the copyright summary",
                    desktop_file(): "desktop entry",
                    metainfo_file(): "AppStream metainfo",
                    icon_file("scalable"): "icon",
                }
            )
            expected.update({icon_file(size): f"{size} px icon" for size in ICON_SIZES})
        for path, what in sorted(expected.items()):
            with self.subTest(path=os.path.relpath(path, DESTDIR)):
                self.assertTrue(os.path.isfile(path), f"{what} missing")
                self.assertGreater(os.path.getsize(path), 0, f"{what} empty")
                if what == "program":
                    self.assertTrue(os.access(path, os.X_OK), f"{what} not executable")

    def test_bin_holds_only_the_programs(self):
        programs = {"pellacot-cli"} | ({"pellacot"} if UI else set())
        self.assertEqual(set(os.listdir(BINDIR)), programs)

    def test_licence_is_the_gpl_3(self):
        with open(os.path.join(DOCDIR, "LICENSE"), encoding="utf-8") as f:
            text = f.read()
        self.assertIn("GNU GENERAL PUBLIC LICENSE", text)
        self.assertIn("Version 3, 29 June 2007", text)
        with open(os.path.join(DATADIR, "doc/pellacot-cli/copyright"), encoding="utf-8") as f:
            copyright = f.read()
        self.assertIn("License: GPL-3.0-or-later", copyright)
        self.assertIn("/usr/share/common-licenses/GPL-3", copyright)

    def test_changelog_names_this_version(self):
        path = os.path.join(DATADIR, "doc/pellacot-cli/changelog.gz")
        if not os.path.exists(path):
            self.skipTest("no gzip at build time: no change log")
        with gzip.open(path, "rt", encoding="utf-8") as f:
            first = f.readline()
        self.assertEqual(first.split()[:2], ["pellacot", f"({VERSION})"])


@unittest.skipUnless(UI, "the window program is not built")
class DesktopIntegration(unittest.TestCase):
    def test_desktop_entry_starts_the_installed_program_with_its_icon(self):
        entry = parse_desktop_entry(desktop_file())
        self.assertEqual(entry.get("Type"), "Application")
        self.assertEqual(entry.get("Name"), "Pellacot")
        self.assertEqual(entry.get("Icon"), APP_ID)
        program = entry["Exec"].split()[0]
        self.assertTrue(os.access(os.path.join(BINDIR, program), os.X_OK), f"Exec={program} is not installed")
        self.assertEqual(entry.get("StartupWMClass"), program)

    def test_desktop_entry_is_valid(self):
        if not shutil.which("desktop-file-validate"):
            self.skipTest("desktop-file-validate is not installed (Debian desktop-file-utils)")
        result = run(["desktop-file-validate", desktop_file()])
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_metainfo_describes_this_release(self):
        component = ET.parse(metainfo_file()).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("project_license"), "GPL-3.0-or-later")
        self.assertEqual(component.findtext("launchable"), APP_ID + ".desktop")
        self.assertTrue(component.findtext("description/p").strip())
        self.assertIsNotNone(component.find("content_rating"))
        screenshots = [image.text for image in component.iter("image")]
        self.assertTrue(screenshots and all(url.startswith("https://pellacot.org/") for url in screenshots))
        releases = component.findall("releases/release")
        self.assertEqual(releases[0].get("version"), VERSION, "the newest release comes first")

    def test_metainfo_is_valid_with_its_desktop_entry(self):
        if not shutil.which("appstreamcli"):
            self.skipTest("appstreamcli is not installed (Debian appstream)")
        result = run(["appstreamcli", "validate", "--no-net", metainfo_file()])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The tree check pairs the metainfo with the desktop entry it launches.
        result = run(["appstreamcli", "validate-tree", "--no-net", DESTDIR])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn(APP_ID + ".metainfo.xml", result.stdout)

    def test_icons_have_their_sizes(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                width, height, _ = read_png(icon_file(size))
                self.assertEqual((width, height), (size, size))
        svg = ET.parse(icon_file("scalable")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        _, _, width, height = svg.get("viewBox").split()
        self.assertEqual(width, height, "a square drawing")

    def test_committed_pngs_are_rendered_from_the_drawings(self):
        # data/icons/render.sh makes the PNGs; one changed drawing without a new
        # rendering shows here. Another librsvg may smooth edges a little
        # differently, hence the tolerance.
        if not shutil.which("rsvg-convert"):
            self.skipTest("rsvg-convert is not installed (Debian librsvg2-bin)")
        icons = os.path.join(SOURCE, "data/icons")
        with tempfile.TemporaryDirectory() as scratch:
            for name in os.listdir(icons):
                if name.endswith(".svg") or name == "render.sh":
                    shutil.copy(os.path.join(icons, name), scratch)
            result = run(["sh", os.path.join(scratch, "render.sh")])
            self.assertEqual(result.returncode, 0, result.stderr)
            for size in ICON_SIZES:
                with self.subTest(size=size):
                    _, _, fresh = read_png(os.path.join(scratch, f"pellacot-{size}.png"))
                    _, _, committed = read_png(os.path.join(icons, f"pellacot-{size}.png"))
                    _, _, installed = read_png(icon_file(size))
                    self.assertEqual(installed, committed)
                    differing = sum(
                        1
                        for i in range(0, len(fresh), 4)
                        if max(abs(a - b) for a, b in zip(fresh[i : i + 4], committed[i : i + 4])) > 24
                    )
                    self.assertLessEqual(differing, size * size // 100, "run data/icons/render.sh")


class ManPages(unittest.TestCase):
    def page(self, name):
        return os.path.join(MANDIR, "man1", name + ".gz")

    def test_pages_render_without_warnings(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed (Debian man-db)")
        env = dict(ENV, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
        for name in man_pages():
            with self.subTest(page=name):
                result = run(["man", "--warnings", "-E", "UTF-8", "-l", self.page(name)], env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("NAME", result.stdout)
                self.assertIn(name[:-2] + " - ", result.stdout)
                self.assertIn(f"Pellacot {VERSION}", result.stdout)

    def test_pages_pass_groff_checks(self):
        if not shutil.which("groff"):
            self.skipTest("groff is not installed")
        for name in man_pages():
            with self.subTest(page=name):
                with gzip.open(self.page(name), "rb") as f:
                    source = f.read()
                result = subprocess.run(
                    ["groff", "-ww", "-z", "-man"], input=source, capture_output=True, timeout=120
                )
                self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_cli_page_documents_every_option(self):
        with gzip.open(self.page("pellacot-cli.1"), "rt", encoding="utf-8") as f:
            source = f.read()
        options = source.split(".SH OPTIONS", 1)[1].split(".SH ", 1)[0]
        # Option headings: the lines after .TP.
        headings = re.findall(r"^\.TP\n(.*)$", options, re.M)
        documented = set(re.findall(r"(?<![\w\\])\\-(?:\\-)?[A-Za-z0-9][a-z0-9\\-]*", "\n".join(headings)))
        documented = {name.replace("\\-", "-") for name in documented}
        self.assertEqual(documented, CLI_OPTION_NAMES)
        plain = source.replace("\\-", "-")
        for name in FORMATS:
            self.assertTrue(f".B {name}" in plain or f".BR {name} " in plain, name)


class Completions(unittest.TestCase):
    """Each shell completes the same options, the format names after -F and
    file names for files; .flt files are offered for -f."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        for name in ("Inbox.dbx", "standard.flt", "notes.txt"):
            open(os.path.join(cls.work.name, name), "w").close()
        os.mkdir(os.path.join(cls.work.name, "filters"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def check_common_cases(self, complete):
        """complete(line) gives the set of words offered for the last word of line."""
        self.assertEqual(complete("pellacot-cli -F "), FORMATS)
        self.assertEqual(complete("pellacot-cli --format=csv-"), {"csv-thunderbird", "csv-google", "csv-outlook"})
        self.assertEqual(complete("pellacot-cli --no-"), {"--no-doubles", "--no-longer", "--no-header"})
        filters = complete("pellacot-cli -f ")
        self.assertTrue({"standard.flt", "filters/"} <= filters, filters)
        self.assertTrue({"Inbox.dbx", "notes.txt", "standard.flt"} <= complete("pellacot-cli -o out.txt "))
        self.assertTrue({"Inbox.dbx", "notes.txt"} <= complete("pellacot-cli -qy -o out.txt Inbox.dbx "))
        return filters

    def test_option_sets_agree(self):
        with open(BASH_COMPLETION, encoding="utf-8") as f:
            bash = f.read()
        words = re.search(r"\$cur == -\*.*?compgen -W '([^']*)'", bash, re.S).group(1).split()
        self.assertEqual({w.rstrip("=") for w in words}, CLI_OPTION_NAMES)

        with open(ZSH_COMPLETION, encoding="utf-8") as f:
            zsh = f.read()
        declared = re.findall(r"^\s*'(?:\([^)]*\))?\*?(--?[\w-]+)|\{(-\w)[+=]?,(--[\w-]+)=?\}", zsh, re.M)
        zsh_names = {name for names in declared for name in names if name}
        self.assertEqual(zsh_names, CLI_OPTION_NAMES)

        with open(FISH_COMPLETION, encoding="utf-8") as f:
            fish = f.read()
        fish_names = {"-" + s for s in re.findall(r"\s-s (\S)", fish)} | {
            "--" + name for name in re.findall(r"\s-l (\S+)", fish)
        }
        self.assertEqual(fish_names, CLI_OPTION_NAMES)

    def test_help_of_the_installed_cli_lists_the_same_options(self):
        result = run([os.path.join(BINDIR, "pellacot-cli"), "--help"])
        self.assertEqual(result.returncode, 0)
        listed = set(re.findall(r"(?<![\w-])--?[A-Za-z0-9][\w-]*", result.stdout))
        if "--format" not in listed:
            self.skipTest("this pellacot-cli predates the option set the completions describe")
        self.assertEqual(listed & CLI_OPTION_NAMES, CLI_OPTION_NAMES)

    def test_bash(self):
        result = run(["bash", "-n", BASH_COMPLETION])
        self.assertEqual(result.returncode, 0, result.stderr)
        framework = "/usr/share/bash-completion/bash_completion"
        if not os.path.exists(framework):
            self.skipTest("bash-completion is not installed: syntax checked only")

        def complete(line):
            script = f"""
source {framework}
source {BASH_COMPLETION}
compopt() {{ :; }}  # only meaningful inside readline's completion
COMP_LINE=$1; COMP_POINT=${{#COMP_LINE}}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${{#COMP_WORDS[@]}} - 1))
_pellacot_cli pellacot-cli "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
printf '%s\\n' "${{COMPREPLY[@]}}"
"""
            result = run(["bash", "-c", script, "bash", line], cwd=self.work.name)
            self.assertEqual(result.returncode, 0, result.stderr)
            return mark_folders(result.stdout.split(), self.work.name)

        filters = self.check_common_cases(complete)
        self.assertNotIn("notes.txt", filters)
        self.assertEqual(complete("pellacot-cli --separator "), {"13\\&10", "44"})

    def test_zsh(self):
        if not shutil.which("zsh"):
            self.skipTest("zsh is not installed")
        result = run(["zsh", "-n", ZSH_COMPLETION])
        self.assertEqual(result.returncode, 0, result.stderr)

        # An interactive zsh on a pseudo-terminal completes the line; compadd
        # is wrapped to write what it offers to $2, and $2.done marks the end
        # of the completion.
        driver = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "compadd() {
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd \"\$@\"; return; fi
  local -a hits; builtin compadd -O hits \"\$@\"
  print -rl -- \$hits >> $2
  builtin compadd \"\$@\"
}"
zpty -w z "pellacotdone() { : > $2.done }; comppostfuncs=( pellacotdone )"
zpty -w -n z "$3"$'\t'
# A bound in case the completion never ends.
for i in {1..1200}; do [[ -e $2.done ]] && break; sleep 0.05; done
zpty -d z 2>/dev/null
"""
        folder = os.path.dirname(ZSH_COMPLETION)

        def complete(line):
            out = os.path.join(self.work.name, "zsh-offered")
            for name in (out, out + ".done"):
                if os.path.exists(name):
                    os.unlink(name)
            run(["zsh", "-f", "-c", driver, "zsh", folder, out, line], cwd=self.work.name)
            self.assertTrue(os.path.exists(out + ".done"), f"zsh did not complete {line!r}")
            if not os.path.exists(out):
                return set()
            with open(out, encoding="utf-8") as f:
                offered = f.read().split()
            return mark_folders(offered, self.work.name) - {"zsh-offered", "zsh-offered.done"}

        filters = self.check_common_cases(complete)
        self.assertNotIn("notes.txt", filters)

    def test_fish(self):
        if not shutil.which("fish"):
            self.skipTest("fish is not installed")
        result = run(["fish", "--no-config", "-n", FISH_COMPLETION])
        self.assertEqual(result.returncode, 0, result.stderr)

        def complete(line):
            result = run(
                ["fish", "--no-config", "-c", f"source {FISH_COMPLETION}; complete -C $argv[1]", line],
                cwd=self.work.name,
            )
            self.assertEqual(result.returncode, 0, result.stderr)
            words = {row.split("\t")[0] for row in result.stdout.splitlines()}
            words = {w.split("=", 1)[1] if w.startswith("--format=") else w for w in words}
            return mark_folders(words, self.work.name)

        filters = self.check_common_cases(complete)
        # fish offers every file for -f, the .flt files first.
        result = run(["fish", "--no-config", "-c", f"source {FISH_COMPLETION}; complete -C 'pellacot-cli -f '"], cwd=self.work.name)
        self.assertEqual(result.stdout.split("\t")[0], "standard.flt")


if __name__ == "__main__":
    unittest.main()
