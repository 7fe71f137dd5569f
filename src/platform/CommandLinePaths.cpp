/*
 * Turns each argument that is a local file URI or a plain path into a cleaned absolute path,
 * resolved against workingFolder. Any other URI is left unchanged, and the list keeps its order
 * and length.
 */
#include "platform/CommandLinePaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString Resolve(const QString& argument, const QDir& working) {
    if (argument.isEmpty())
        return argument;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        // Only this machine's files: "file:///p" and "file://localhost/p".
        const QString host = url.host();
        if (url.isValid() && (host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0) &&
            !url.path().isEmpty())
            return QDir::cleanPath(working.absoluteFilePath(url.path(QUrl::FullyDecoded)));
        // An invalid file URI, one naming another host, or one with an empty path is passed on
        // unchanged.
        return argument;
    }
    // Only a scheme followed by "://" counts here, so text such as "mailto:x" is treated as a
    // relative path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (scheme.match(argument).hasMatch())
        return argument;
    // For example, "../a/./b" in working folder "/home/u/x" becomes "/home/u/a/b".
    return QDir::cleanPath(working.absoluteFilePath(argument));
}

} // namespace

QStringList ResolveCommandLinePaths(const QStringList& arguments, const QString& workingFolder) {
    const QDir working(workingFolder);
    QStringList resolved;
    for (const QString& a : arguments)
        resolved.append(Resolve(a, working));
    return resolved;
}
