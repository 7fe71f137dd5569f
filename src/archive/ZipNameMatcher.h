#pragma once

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

// Decides which entry names a list of names or wildcards selects. Letter case is ignored,
// "\" and "/" are the same separator, "*" matches across folders (so "folder/*.*" selects the
// whole folder) and "*.*" matches every name, also one without a dot. Plain names are looked up
// in a hash, so selecting thousands of entries by name stays linear.
class ZipNameMatcher {
public:
    // An empty list selects every entry.
    explicit ZipNameMatcher(const QStringList& names);

    bool matches(const QString& entryName) const;
    bool matchesAll() const { return all_; }

    static bool hasWildcard(const QString& name);
    static QString normalized(const QString& name);

private:
    bool all_ = false;
    QSet<QString> plain_;
    QList<QRegularExpression> patterns_;
};

// The relative path below the target folder that extracting `entryName` may write, or an empty
// string when the name must be refused: absolute names, drive letters, ".." steps, NUL or other
// control characters. Backslashes count as separators; "." steps and repeated separators are
// dropped. Without `usePaths` only the last step is kept. A name ending in a separator is a folder.
QString SafeExtractPath(const QString& entryName, bool usePaths);
