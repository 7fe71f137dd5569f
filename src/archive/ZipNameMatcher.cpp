/*
 * Turns a list of entry names and wildcards into a matcher that `matches` then asks about each
 * entry. Plain names go into a set of case-folded names, and wildcard names become anchored,
 * case-insensitive regular expressions. A "*" or "*.*" entry, or a list with no usable name,
 * selects everything. `matches` checks that flag first, then the set, then each pattern in turn.
 * SafeExtractPath separately reduces an entry name to a relative path under the target folder, or
 * refuses it with an empty string.
 */
#include "archive/ZipNameMatcher.h"

ZipNameMatcher::ZipNameMatcher(const QStringList& names) {
    for (const QString& raw : names) {
        QString name = normalized(raw);
        // Leading slashes are dropped so "/a.txt" and "a.txt" select the same entry; a name made
        // only of slashes becomes empty and is skipped.
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("*") || name == QLatin1String("*.*")) {
            all_ = true;
            continue;
        }
        if (!hasWildcard(name)) {
            plain_.insert(name.toCaseFolded());
            continue;
        }
        // "*.*" at the end of a pattern means "every name" as it does for the whole list.
        if (name.endsWith(QLatin1String("/*.*")))
            name.chop(2);
        QString rx;
        // Each character is translated on its own, with everything but "*" and "?" escaped; for
        // example "a?.t*" becomes the pattern a.\.t.* before anchoring.
        for (QChar c : name) {
            if (c == QLatin1Char('*'))
                rx += QLatin1String(".*");
            else if (c == QLatin1Char('?'))
                rx += QLatin1Char('.');
            else
                rx += QRegularExpression::escape(QString(c));
        }
        patterns_.append(QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption));
    }
    // A list whose names were all empty or only slashes selects every entry, as an empty list
    // does.
    if (plain_.isEmpty() && patterns_.isEmpty())
        all_ = true;
}

bool ZipNameMatcher::hasWildcard(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

QString ZipNameMatcher::normalized(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n;
}

bool ZipNameMatcher::matches(const QString& entryName) const {
    if (all_)
        return true;
    const QString name = normalized(entryName);
    // The set holds case-folded names, so the lookup folds too: "A.TXT" finds an entry given as
    // "a.txt".
    if (!plain_.isEmpty() && plain_.contains(name.toCaseFolded()))
        return true;
    for (const QRegularExpression& rx : patterns_) {
        if (rx.match(name).hasMatch())
            return true;
    }
    return false;
}

QString SafeExtractPath(const QString& entryName, bool usePaths) {
    if (entryName.isEmpty())
        return {};
    for (QChar c : entryName) {
        // Any control character, NUL included, refuses the whole name rather than being stripped.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return {};
    }
    const QString name = ZipNameMatcher::normalized(entryName);
    if (name.startsWith(QLatin1Char('/')))
        return {};
    // A colon as the second character means a drive letter such as "C:x", refused even with no
    // separator after it.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return {};
    const bool folder = name.endsWith(QLatin1Char('/'));
    QStringList kept;
    // SkipEmptyParts drops repeated separators and "." steps are skipped, so "a//./b" keeps
    // ["a","b"] and yields "a/b".
    for (const QString& step : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String(".."))
            return {};
        if (step == QLatin1String("."))
            continue;
        kept.append(step);
    }
    // Names such as "./" or "." keep no step and are refused.
    if (kept.isEmpty())
        return {};
    // Without paths only the file name survives: "dir/sub/f.txt" gives "f.txt", and a folder entry
    // gives nothing to write.
    if (!usePaths) {
        if (folder)
            return {};
        return kept.last();
    }
    QString path = kept.join(QLatin1Char('/'));
    if (folder)
        path += QLatin1Char('/');
    return path;
}
