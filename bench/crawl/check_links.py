#!/usr/bin/env python3
"""Counts the converted links of a saved copy that do not lead to a saved file.

usage: check_links.py COPY_FOLDER [SITE_HOST]
Links with a scheme, fragments and mailto: are not followed; those that still name SITE_HOST
(host:port of the served site) are counted as left unconverted. Links to items the server answered
with an error (names under "gone/") are reported separately.
"""
import os
import re
import sys
import urllib.parse

ATTR = re.compile(rb"""(?:href|src|background)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))""", re.I)
SKIP = ("hts-cache",)


def main():
    root = sys.argv[1]
    site = sys.argv[2] if len(sys.argv) > 2 else None
    links = broken = expected = absolute = 0
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP]
        for name in files:
            if not name.lower().endswith((".htm", ".html")):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                text = f.read()
            for m in ATTR.finditer(text):
                link = (m.group(1) or m.group(2) or m.group(3) or b"").decode("latin-1")
                if not link or link.startswith("#") or link.startswith("mailto:"):
                    continue
                if "://" in link:
                    if site and ("://" + site) in link and "/gone/" not in link:
                        absolute += 1
                    continue
                links += 1
                # As a browser opens a local file: the fragment and the query are not part of its name.
                target = link.split("#")[0].split("?")[0]
                target = urllib.parse.unquote(target, encoding="utf-8", errors="replace")
                full = os.path.normpath(os.path.join(folder, target))
                if os.path.exists(full):
                    continue
                if "/gone/" in full or "/moved/" in full:
                    expected += 1
                else:
                    broken += 1
                    if broken <= 10:
                        print("broken: %s -> %s" % (path, link), file=sys.stderr)
    result = "%d links, %d broken, %d to error items" % (links, broken, expected)
    if site:
        result += ", %d left absolute" % absolute
    print(result)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
