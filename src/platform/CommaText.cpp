/*
 * Reads and writes lists as comma text. JoinCommaText quotes any item holding a blank, quote or
 * comma, so SplitCommaText reads it back as one item rather than cutting or trimming it.
 */
#include "platform/CommaText.h"

namespace {

bool NeedsQuotes(const QByteArray& item) {
    for (char c : item) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || c == '"' || c == ',')
            return true;
    }
    return false;
}

bool IsBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}

} // namespace

QByteArray JoinCommaText(const QList<QByteArray>& items) {
    // Joined plainly, a lone empty item would give empty text, which SplitCommaText reads as an
    // empty list.
    if (items.size() == 1 && items.front().isEmpty())
        return "\"\"";
    QByteArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        const QByteArray& item = items[i];
        if (NeedsQuotes(item)) {
            out += '"';
            for (char c : item) {
                if (c == '"')
                    out += '"';
                out += c;
            }
            out += '"';
        } else {
            out += item;
        }
    }
    return out;
}

QList<QByteArray> SplitCommaText(const QByteArray& text) {
    QList<QByteArray> items;
    if (text.isEmpty())
        return items;
    // Text ends at a NUL byte, as it always did for the readers of these files.
    const qsizetype nul = text.indexOf('\0');
    const qsizetype n = nul >= 0 ? nul : text.size();
    qsizetype p = 0;
    // Bytes 1 to 32 are skipped before the first item; a NUL cannot occur before n.
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        QByteArray item;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // A doubled quote gives one quote character. A single quote closes the item
                    // even without a following comma, so the next bytes start a new item.
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            // An unquoted item ends at a blank or comma, so a b reads as two items.
            while (p<n&& static_cast<unsigned char>(text[p])> 32 && text[p] != ',')
                ++p;
            item = text.mid(start, p - start);
        }
        items.append(item);
        // Blanks on both sides of one comma are skipped; a trailing comma adds no empty item,
        // because the loop ends once p reaches n.
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == ',') {
            ++p;
            while (p < n && IsBlank(text[p]))
                ++p;
        }
    }
    return items;
}
