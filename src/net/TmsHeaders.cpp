/*
 * Looks up header fields in the stored reply lines by a case-insensitive name prefix and folds any
 * continuation lines into one value.
 */
#include "net/TmsHeaders.h"

namespace {

// Removes leading and trailing characters of code 32 or less.
QByteArray TrimControls(const QByteArray& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && quint8(text[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(text[end - 1]) <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QByteArray TmsHeaders::FieldValue(QByteArray name) const {
    if (!name.endsWith(':'))
        name.append(':');
    // The status line is scanned too; the test is a prefix match on the name with its colon, so
    // "Server" matches only a line starting with "Server:".
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray& line = lines_[i];
        if (line.size() < name.size() ||
            qstrnicmp(line.constData(), name.constData(), size_t(name.size())) != 0)
            continue;
        // Everything after the first colon, trimmed: "Server:  x \r" gives "x".
        QByteArray value = TrimControls(line.mid(line.indexOf(':') + 1));
        for (qsizetype j = i + 1; j < lines_.size(); ++j) {
            const QByteArray& next = lines_[j];
            // A continuation starts with a space or tab; the first other line, or the empty final
            // line, ends the value.
            if (next.isEmpty() || (next[0] != ' ' && next[0] != '\t'))
                break;
            value.append(' ');
            value.append(TrimControls(next));
        }
        return value;
    }
    return {};
}
