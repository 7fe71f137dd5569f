#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Texts kept in the fields of a line whose fields each end with the byte 0xB6 (the queue file).
// The byte also stands inside text: it is the second byte of "ö", "ж" and many other UTF-8
// characters, and the pilcrow of Windows-1252. A field therefore holds it escaped: 0xB6 as the
// escape byte 0x7F followed by "s", the escape byte itself doubled. Fields written before texts
// were escaped hold neither 0xB6 nor, in practice, the escape byte (DEL, which no text of a
// page, an address or a server's answer carries), so they read as they always did; an escape
// byte followed by anything else is kept as it stands.
namespace FieldText {

constexpr char kSeparator = '\xB6';
constexpr char kEscape = '\x7F';

// The form of `text` inside a field: without separators, so that the line keeps its fields.
QByteArray Escape(const QByteArray& text);
// The text a field holds.
QByteArray Unescape(QByteArrayView field);

} // namespace FieldText
