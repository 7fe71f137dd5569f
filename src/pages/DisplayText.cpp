/*
 * Decodes the bytes as UTF-8 and falls back to Windows-1252 for the whole text when the decoder
 * reports any error.
 */
#include "pages/DisplayText.h"

#include "pages/Windows1252.h"

#include <QStringDecoder>

QString FromPageText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}
