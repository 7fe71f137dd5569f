#!/usr/bin/env python3
"""Counts the converted links of a saved copy that do not lead to a saved file.

usage: check_links.py COPY_FOLDER
Links with a scheme (left as they were), fragments and mailto: are not counted; links to items the
server answered with an error are reported separately when their target name is under "gone/".
"""
import os
import re
import sys
import urllib.parse

ATTR = re.compile(rb"""(?:href|src|background)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))""", re.I)


def main():
    root = sys.argv[1]
    links = broken = expected = 0
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.lower().endswith((".htm", ".html")):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                text = f.read()
            for m in ATTR.finditer(text):
                link = (m.group(1) or m.group(2) or m.group(3) or b"").decode("latin-1")
                if not link or link.startswith("#") or "://" in link or link.startswith("mailto:"):
                    continue
                links += 1
                target = urllib.parse.unquote(link.split("#")[0], encoding="utf-8", errors="replace")
                full = os.path.normpath(os.path.join(folder, target))
                if os.path.exists(full):
                    continue
                if "/gone/" in full or "/moved/" in full:
                    expected += 1
                else:
                    broken += 1
                    if broken <= 10:
                        print("broken: %s -> %s" % (path, link), file=sys.stderr)
    print("links=%d broken=%d to_error_items=%d" % (links, broken, expected))
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
