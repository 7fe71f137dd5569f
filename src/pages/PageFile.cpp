#include "pages/PageFile.h"

#include "platform/SafeFile.h"

#include <QFile>

QByteArray PageTextOf(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul >= 0 ? nul : bytes.size();
    QByteArray text;
    text.reserve(end + end / 16 + 2);
    qsizetype p = 0;
    while (p < end) {
        const qsizetype start = p;
        while (p < end && bytes[p] != '\r' && bytes[p] != '\n')
            ++p;
        text.append(bytes.constData() + start, p - start);
        text += "\r\n";
        if (p < end && bytes[p] == '\r')
            ++p;
        if (p < end && bytes[p] == '\n')
            ++p;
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
    return WriteFileAtomically(path, text, error);
}
