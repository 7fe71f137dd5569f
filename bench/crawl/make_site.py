#!/usr/bin/env python3
"""Writes a deterministic test site: pages in nested folders with links to each other, shared and
per-page images, style sheets, frames, query links, redirects (served by nginx, see nginx.conf.in),
links to pages that do not exist, and links written with detours ("sub/../x.html",
"./../s1/x.html", "../s3/../s1/x.html"), which a browser takes for the plain address.

usage: make_site.py FOLDER PAGES
"""
import os
import random
import sys


def main():
    root, pages = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(1999)
    folders = max(1, pages // 100)

    def page_path(i):
        return "d%d/s%d/p%d.html" % (i % folders, (i // folders) % 10, i)

    def write(path, data):
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    def rel(src, dst):
        return os.path.relpath(dst, os.path.dirname(src) or ".")

    for i in range(20):
        write("img/shared%d.gif" % i, bytes([i]) * (2000 + 97 * i))
        write("css/style%d.css" % i, b"body { margin: %dpx }\n" % i)
    links = []
    for i in range(pages):
        src = page_path(i)
        out = ["<html><head><title>Page %d</title>" % i,
               '<link rel="stylesheet" href="%s">' % rel(src, "css/style%d.css" % (i % 20)),
               "</head><body>"]
        for j in (i + 1, i * 7 + 3, rnd.randrange(pages), rnd.randrange(pages)):
            if j < pages:
                out.append('<a href="%s">page %d</a>' % (rel(src, page_path(j)), j))
        out.append('<img src="%s">' % rel(src, "img/shared%d.gif" % (i % 20)))
        if i % 3 == 0:
            own = os.path.join(os.path.dirname(src), "i%d.png" % i)
            write(own, bytes([i % 256]) * (500 + i % 4000))
            out.append('<img src="i%d.png">' % i)
        if i % 5 == 0:
            # Detours to pages, an image and a query page that other links name plainly.
            here = "s%d" % ((i // folders) % 10)
            j, k = (i + 2) % pages, (i * 3 + 1) % pages
            out.append('<a href="sub/../%s">detour %d</a>' % (rel(src, page_path(j)), j))
            out.append('<a href="./../%s/%s">detour %d</a>' % (here, rel(src, page_path(k)), k))
            out.append('<a href="../s%d/../%s/./%s">detour %d</a>' % (i % 10, here, rel(src, page_path(i + 1 if i + 1 < pages else 0)), i + 1))
            out.append('<img src="../s%d/../%s/%s">' % ((i + 3) % 10, here, rel(src, "img/shared%d.gif" % (i % 20))))
            out.append('<a href="x/../%s?page=%d">query detour</a>' % (rel(src, "list.html"), i - i % 50))
        if i % 50 == 0:
            out.append('<a href="%s">missing</a>' % rel(src, "gone/nothing%d.html" % i))
            out.append('<a href="%s?page=%d">query</a>' % (rel(src, "list.html"), i))
            out.append('<a href="%s">moved</a>' % rel(src, "moved/p%d.html" % i))
        if i % 100 == 0:
            write("frames%d.html" % i,
                  ('<html><frameset cols="30%%,*"><frame src="%s"><frame src="%s"></frameset></html>'
                   % (page_path(i), page_path((i + 1) % pages))).encode())
            out.append('<a href="%s">frames</a>' % rel(src, "frames%d.html" % i))
        out.append("</body></html>\n")
        write(src, "\n".join(out).encode())
    write("list.html", b"<html><body>list</body></html>\n")
    write("index.html", ('<html><head><title>Bench Site</title></head><body><a href="%s">start</a>'
                         '</body></html>\n' % page_path(0)).encode())


if __name__ == "__main__":
    main()
