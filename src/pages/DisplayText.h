#pragma once

#include <QByteArray>
#include <QString>

// The Unicode text of bytes taken from a page to be shown or to name a file: a title, a link's
// text. Pages carry no declared code page along with such texts, and nearly every page written
// today is UTF-8: bytes that are valid UTF-8 read as UTF-8, all others as Windows-1252, the
// code page of older pages (FromWindows1252). The bytes themselves are stored unchanged.
QString FromPageText(const QByteArray& bytes);
