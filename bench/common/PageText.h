#pragma once

// The generated content of the packing benchmarks, shared so that both pack the same pages.

#include <QByteArray>
#include <QRandomGenerator>

// Text that compresses like web pages do: words from a small vocabulary with some markup.
inline QByteArray PageText(QRandomGenerator& random, int size) {
    static const char* words[] = {"<p>",     "</p>",    "<a href=\"page", ".htm\">", "</a>", "the",
                                  "offline", "browser", "copy",           "site",    "with", "links",
                                  "and",     "images",  "<br>",           "archive", "of",   "pages",
                                  "table",   "<td>",    "</td>",          "news",    "2026"};
    QByteArray text;
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[random.bounded(int(sizeof(words) / sizeof(words[0])))];
        text += random.bounded(7) == 0 ? '\n' : ' ';
        if (random.bounded(50) == 0)
            text += QByteArray::number(random.generate());
    }
    return text;
}
