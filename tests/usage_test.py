"""Each program's usage said once by the program and again by its page and
the README: the three must agree, word for word but for the page's
lower-case argument names and spacing. auxv-check's marks likewise: its -h
is the source, and the page and the README give each mark it names the
same meaning, and no other mark."""
import os
import re
import subprocess
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
PAGES = {"print-auxv": "print-auxv.1", "auxv-check": "auxv-check/auxv-check.1",
         "auxv-names": "tools/auxv-names.1", "auxv-compare": "tools/auxv-compare.1"}
# print-auxv takes no option, so it has no usage of its own to print.
PROGRAMS = {"auxv-check": os.environ.get("PRINT_AUXV_CHECK", ""),
            "auxv-names": os.path.join(ROOT, "tools", "auxv-names"),
            "auxv-compare": os.path.join(ROOT, "tools", "auxv-compare")}


def squeezed(text):
    """The words of a usage, case and spacing aside."""
    return re.sub(r"\s+", " ", re.sub(r"\s+(?=\.\.\.)", "", text)).strip().lower()


def synopsis(name):
    """The page's SYNOPSIS as mandoc lays it out for a terminal."""
    text = subprocess.run(["mandoc", "-T", "ascii", os.path.join(ROOT, PAGES[name])], capture_output=True,
                          text=True, check=True).stdout
    text = re.sub(r".\x08", "", text)
    return squeezed(text.partition("\nSYNOPSIS\n")[2].partition("\nDESCRIPTION\n")[0])


def in_readme(name):
    """The README's usage line of the program: an indented line that starts with its name."""
    with open(os.path.join(ROOT, "README.md")) as f:
        for line in f:
            if re.match(r"    " + re.escape(name) + r"( |$)", line) and "[" in line:
                return squeezed(line)
    return None


def marks(text, quote):
    """Each mark and its meaning's first words, up to the first stop, where the
    text first names it: ' ' holds, '!' wrong, ..."""
    found = {}
    for m in re.finditer(quote + r"(.)" + quote + r" ([a-z ]+?)[:;,]", re.sub(r"\s+", " ", text)):
        found.setdefault(m.group(1), m.group(2))
    return found


def readme_section(title):
    with open(os.path.join(ROOT, "README.md")) as f:
        return f.read().partition("\n## " + title + "\n")[2].partition("\n## ")[0]


class Usage(unittest.TestCase):
    def test_the_page_and_the_readme_say_what_the_program_prints(self):
        for name, page in PAGES.items():
            with self.subTest(name):
                said = in_readme(name)
                self.assertIsNotNone(said, f"the README has no usage line for {name}")
                self.assertEqual(synopsis(name), said)
                if name in PROGRAMS:
                    done = subprocess.run([PROGRAMS[name], "-h"], capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    first = done.stdout.splitlines()[0]
                    self.assertTrue(first.startswith("usage: "), first)
                    self.assertEqual(squeezed(first[len("usage: "):]), said)

    def test_auxv_checks_marks_mean_the_same_in_its_help_its_page_and_the_readme(self):
        done = subprocess.run([PROGRAMS["auxv-check"], "-h"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        said = marks(done.stdout, "'")
        self.assertEqual(set(said), {" ", "!", "?", "-"}, done.stdout)
        page = subprocess.run(["mandoc", "-T", "ascii", os.path.join(ROOT, PAGES["auxv-check"])],
                              capture_output=True, text=True, check=True).stdout
        page = re.sub(r".\x08", "", page).partition("The marks are:")[2].partition("A line that holds")[0]
        items = {m.group(1): m.group(2) for m in re.finditer(r"`(.)'  (.*?)(?=\n\n)", page, re.S)}
        readme = marks(readme_section("auxv-check"), "`")
        self.assertEqual(set(items), set(said), page)
        self.assertEqual(set(readme), set(said), readme)
        for mark, meaning in said.items():
            with self.subTest(mark=mark):
                self.assertEqual(readme[mark], meaning)
                self.assertIn(meaning, re.sub(r"\s+", " ", items[mark]))


if __name__ == "__main__":
    unittest.main()
