/*
 * Escapes and unescapes field texts so that separator bytes inside a text cannot split its line.
 * Both return the input unchanged when it holds nothing to escape, skipping the copy loop.
 */
#include "pages/FieldText.h"

namespace FieldText {

namespace {

constexpr char kEscapedSeparator = 's';

} // namespace

QByteArray Escape(const QByteArray& text) {
    if (!text.contains(kSeparator) && !text.contains(kEscape))
        return text;
    QByteArray field;
    // Each separator or escape byte adds one byte, so this leaves room for a few.
    field.reserve(text.size() + 8);
    for (char c : text) {
        if (c == kSeparator)
            field.append(kEscape).append(kEscapedSeparator);
        else if (c == kEscape)
            field.append(kEscape).append(kEscape);
        else
            field.append(c);
    }
    return field;
}

QByteArray Unescape(QByteArrayView field) {
    if (!field.contains(kEscape))
        return field.toByteArray();
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // An escape byte at the end, or before any byte but "s" or another escape, is copied as it
        // stands: two escape bytes give one, escape plus "s" gives a separator.
        if (c == kEscape && i + 1 < field.size()) {
            const char next = field[i + 1];
            if (next == kEscapedSeparator || next == kEscape) {
                text.append(next == kEscape ? kEscape : kSeparator);
                ++i;
                continue;
            }
        }
        text.append(c);
    }
    return text;
}

} // namespace FieldText
