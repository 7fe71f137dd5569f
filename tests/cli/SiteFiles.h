#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <gtest/gtest.h>

// Files of a test site and of the copies made of it.

inline void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every link of every saved page that was converted to a local path must lead to a saved file;
// `missing` lists the local names of items the server answered with an error.
inline QStringList BrokenLinks(const QString& copyRoot, const QStringList& missing) {
    static const QRegularExpression attr(
        R"re((?:href|src|background)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
        QRegularExpression::CaseInsensitiveOption);
    QStringList broken;
    QDirIterator it(copyRoot, {"*.htm", "*.html"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString text = QString::fromLatin1(ReadFile(file));
        auto m = attr.globalMatch(text);
        while (m.hasNext()) {
            const auto match = m.next();
            QString link = match.captured(1) + match.captured(2) + match.captured(3);
            if (link.isEmpty() || link.startsWith('#') || link.contains("://") || link.startsWith("mailto:"))
                continue;
            link = link.section('#', 0, 0);
            const QString decoded = QUrl::fromPercentEncoding(link.toUtf8());
            const QString target = QDir::cleanPath(QFileInfo(file).absolutePath() + "/" + decoded);
            if (QFileInfo::exists(target))
                continue;
            bool expected = false;
            for (const QString& name : missing)
                expected = expected || target.endsWith(name);
            if (!expected)
                broken << file + " -> " + link;
        }
    }
    return broken;
}

// Relative path -> content of every file below a folder.
inline QMap<QString, QByteArray> Tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), ReadFile(path));
    }
    return files;
}
