#pragma once

#include <QByteArray>
#include <QString>

// Naming on disk: the file of an address in a saved copy, task names proposed for addresses,
// free variants of file names.

// The full path of the file of `url` in a copy saved under `folder`: folder, host folder,
// directories, file name (see LocalLocation). Always inside `folder`; `base` (the directory of
// the page that linked to it) does not change where a file lies.
QString LocalFileName(const QString& folder, const QByteArray& base, const QByteArray& url);

// A task name proposed for an address: the second label of a "www." host, else the first two
// labels of the host joined by "_". Never contains "/" or characters unusable in file names.
QByteArray TaskNameFromURL(const QByteArray& url);

// `path` when nothing exists there, else the first free one of base "(0)", base "(1)", ...
// with the extension kept.
QString UniqueFileName(const QString& path);

// Each of \ / : * ? " < > | in `text` replaced by `ch`.
QByteArray ReplaceInvalidFileChars(const QByteArray& text, char ch);
QString ReplaceInvalidFileChars(const QString& text, QChar ch);

// File paths use the native separator, "/": a path written with backslashes is turned into one.
QString ToBackslashes(const QString& text);
// Every backslash replaced by "/" (addresses and zip entry names).
QString ToSlashes(const QString& text);
QByteArray ToSlashes(const QByteArray& text);
