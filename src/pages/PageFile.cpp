#include "pages/PageFile.h"

#include "platform/SafeFile.h"

#include <QFile>

QList<QByteArray> TextLines(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul >= 0 ? nul : bytes.size();
    QList<QByteArray> lines;
    qsizetype p = 0;
    while (p < end) {
        const qsizetype start = p;
        while (p < end && bytes[p] != '\r' && bytes[p] != '\n')
            ++p;
        lines.append(bytes.mid(start, p - start));
        if (p < end && bytes[p] == '\r')
            ++p;
        if (p < end && bytes[p] == '\n')
            ++p;
    }
    return lines;
}

QByteArray PageTextOf(const QByteArray& bytes) {
    const QList<QByteArray> lines = TextLines(bytes);
    QByteArray text;
    text.reserve(bytes.size() + lines.size() + 2);
    for (const QByteArray& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::optional<QByteArray> ReadPageFile(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return PageTextOf(bytes);
}

bool WritePageFile(const QString& path, const QByteArray& text, QString* error) {
    return WriteFileAtomically(path, text, error, Durability::KillSafe);
}
