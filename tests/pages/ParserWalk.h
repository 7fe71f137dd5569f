#pragma once

#include "pages/TTKParser.h"

#include <QByteArray>
#include <QList>
#include <string>

using Links = QList<QByteArray>;

// Every value a whole pass of `parser` yields, the way the page worker walks it.
inline Links WalkPass(TTKParser& parser) {
    Links links;
    do {
        const QByteArray link = parser.NextLink();
        if (!link.isEmpty())
            links << link;
    } while (parser.HasMore());
    return links;
}

inline std::string Show(const Links& links) {
    std::string s = "{";
    for (const QByteArray& l : links)
        s += "[" + l.toStdString() + "]";
    return s + "}";
}
