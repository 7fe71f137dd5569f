#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Reading a saved page as text and writing it back. The bytes are never decoded.

// The page text of a file: its lines (broken at CR, LF or CR LF) each followed by CR LF; the
// text ends at the first NUL byte. Nothing when the file cannot be read (the reason goes to
// `error`; `missing` tells whether the file is simply not there).
std::optional<QByteArray> ReadPageFile(const QString& path, QString* error = nullptr, bool* missing = nullptr);

// The page text in line form, as ReadPageFile gives it for these bytes.
QByteArray PageTextOf(const QByteArray& bytes);

// The lines of a text file: broken at CR, LF or CR LF (one break each), ending at the first NUL
// byte; a break at the very end does not start another line.
QList<QByteArray> TextLines(const QByteArray& bytes);

// Replaces the file with `text`, byte for byte. The old content stays whole until the new one
// is complete, so a failed write never leaves a torn page. False (with the reason) on failure.
bool WritePageFile(const QString& path, const QByteArray& text, QString* error = nullptr);
