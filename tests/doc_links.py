#!/usr/bin/env python3
"""Checks that the README and the pages in doc/ hold together: every relative
link leads to a file of the tree (and to a heading there, for a link with
#anchor), the README links every page in doc/, and each file the Debian
packages install as documentation is there.
  tests/doc_links.py [SOURCE_DIR]
Prints one line for each fault and exits 1 when there is one."""
import glob
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
LINK = re.compile(r"\]\(([^()\s]+)\)")


def anchors(path):
    """The anchors a heading of a Markdown file gives, as GitHub makes them."""
    found = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            heading = re.match(r"#+ (.*)", line)
            if heading:
                slug = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
                found.add(slug)
    return found


def faults(root):
    said = []
    pages = ["README.md"] + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "doc", "*.md")))
    linked = set()
    for page in pages:
        with open(os.path.join(root, page), encoding="utf-8") as f:
            text = f.read()
        # Links inside code are examples, not links.
        text = re.sub(r"`[^`\n]*`", "", text)
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            name, _, anchor = target.partition("#")
            path = os.path.normpath(os.path.join(root, os.path.dirname(page), name)) if name else os.path.join(root, page)
            if not os.path.exists(path):
                said.append(f"{page}: {target}: no such file")
                continue
            if page == "README.md":
                linked.add(os.path.relpath(path, root))
            if anchor and path.endswith(".md") and anchor not in anchors(path):
                said.append(f"{page}: {target}: no such heading")
    for page in pages[1:]:
        if page not in linked:
            said.append(f"README.md: no link to {page}")
    for docs in sorted(glob.glob(os.path.join(root, "debian", "*.docs"))):
        with open(docs) as f:
            for name in f.read().split():
                if not os.path.exists(os.path.join(root, name)):
                    said.append(f"{os.path.relpath(docs, root)}: {name}: no such file")
    return said


if __name__ == "__main__":
    found = faults(ROOT)
    for line in found:
        print(f"doc_links: {line}")
    sys.exit(1 if found else 0)
