/*
 * Keeps a page text as two parts: a `head_` buffer holding everything up to the end of the last
 * replacement, and the rest read straight from `source_` starting at `tail_`. `at`, `mid` and the
 * searches map a position below `head_.size()` into the buffer and any other position into
 * `source_`. A search looks in the buffer first, then at starts that cross the seam between the
 * two, then in the rest. `replace` copies the untouched bytes up to the replacement into the
 * buffer and moves `tail_` past the replaced bytes. A replacement that starts inside the buffer
 * first rebuilds `source_` from the whole text.
 */
#include "pages/ScanText.h"

#include <algorithm>
#include <cstring>

namespace {

// ASCII letters only: every other byte, including bytes of 0x80 and above, is returned unchanged,
// so those bytes still have to match exactly.
inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

inline bool SameByte(char a, char b, Qt::CaseSensitivity cs) {
    return cs == Qt::CaseSensitive ? a == b : Lower(a) == Lower(b);
}

// First start in [from, lastStart] of `needle` inside one piece of memory (the whole needle must
// fit in the piece).
qsizetype FindIn(const char* data, qsizetype size, QByteArrayView needle, qsizetype from, qsizetype lastStart,
                 Qt::CaseSensitivity cs) {
    const qsizetype n = needle.size();
    // Starts are clamped so that the whole needle fits: with size 10 and a needle of 3 bytes, no
    // start beyond 7 is tried.
    lastStart = std::min(lastStart, size - n);
    if (from < 0)
        from = 0;
    if (from > lastStart)
        return -1;
    if (cs == Qt::CaseSensitive) {
        // The view ends where a match starting at lastStart would end, so no match can start
        // later. With from 2, lastStart 7 and n 3, the view holds 8 bytes, covering starts 2 to 7.
        const qsizetype found = QByteArrayView(data + from, lastStart - from + n).indexOf(needle);
        return found < 0 ? -1 : from + found;
    }
    const char first = Lower(needle[0]);
    for (qsizetype i = from; i <= lastStart; ++i) {
        if (Lower(data[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && Lower(data[i + k]) == Lower(needle[k]))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

} // namespace

ScanText::ScanText(const QByteArray& text) : source_(text) {}

char ScanText::at(qsizetype pos) const {
    if (pos < head_.size())
        return head_.at(pos);
    // With a 5-byte buffer and tail_ at 8, position 7 reads source_[10].
    return source_.at(tail_ + pos - head_.size());
}

bool ScanText::matchesAt(qsizetype pos, QByteArrayView needle, Qt::CaseSensitivity cs) const {
    if (pos < 0 || pos + needle.size() > size())
        return false;
    for (qsizetype k = 0; k < needle.size(); ++k) {
        if (!SameByte(at(pos + k), needle[k], cs))
            return false;
    }
    return true;
}

qsizetype ScanText::find(QByteArrayView needle, qsizetype from, qsizetype lastStart,
                         Qt::CaseSensitivity cs) const {
    const qsizetype n = needle.size();
    if (n == 0)
        return from >= 0 && from <= size() && from <= lastStart ? from : -1;
    lastStart = std::min(lastStart, size() - n);
    from = std::max<qsizetype>(from, 0);
    if (from > lastStart)
        return -1;
    const qsizetype h = head_.size();
    if (from < h) {
        const qsizetype inHead = FindIn(head_.constData(), h, needle, from, lastStart, cs);
        if (inHead >= 0)
            return inHead;
        // Occurrences that begin in the buffer and end in the original text.
        for (qsizetype s = std::max(from, h - n + 1); s < h && s <= lastStart; ++s) {
            if (matchesAt(s, needle, cs))
                return s;
        }
        from = h;
        if (from > lastStart)
            return -1;
    }
    // Positions in the rest of the text are offset by the buffer's length, both going in and
    // coming back.
    const qsizetype inTail = FindIn(tailData(), tailSize(), needle, from - h, lastStart - h, cs);
    return inTail < 0 ? -1 : inTail + h;
}

qsizetype ScanText::find(char c, qsizetype from, qsizetype lastStart) const {
    from = std::max<qsizetype>(from, 0);
    lastStart = std::min(lastStart, size() - 1);
    if (from > lastStart)
        return -1;
    const qsizetype h = head_.size();
    if (from < h) {
        const qsizetype end = std::min(lastStart + 1, h);
        const void* hit = std::memchr(head_.constData() + from, c, size_t(end - from));
        if (hit)
            return static_cast<const char*>(hit) - head_.constData();
        from = h;
        if (from > lastStart)
            return -1;
    }
    const char* data = tailData();
    const void* hit = std::memchr(data + (from - h), c, size_t(lastStart - from + 1));
    return hit ? static_cast<const char*>(hit) - data + h : -1;
}

qsizetype ScanText::findLast(QByteArrayView needle, qsizetype lastStart, Qt::CaseSensitivity cs) const {
    const qsizetype n = needle.size();
    lastStart = std::min(lastStart, size() - n);
    // An empty needle gives the clamped limit, which may equal size().
    if (n == 0)
        return lastStart;
    const qsizetype h = head_.size();
    // In the original text: scanned directly, it is the common case.
    if (lastStart >= h) {
        const char* data = tailData();
        for (qsizetype s = lastStart - h; s >= 0 && s + n <= tailSize(); --s) {
            qsizetype k = 0;
            while (k < n && SameByte(data[s + k], needle[k], cs))
                ++k;
            if (k == n)
                return s + h;
        }
        // No match lies wholly in the rest. Starts inside the buffer, including those that cross
        // the seam, are checked byte by byte through at().
        lastStart = h - 1;
    }
    for (qsizetype s = lastStart; s >= 0; --s) {
        if (matchesAt(s, needle, cs))
            return s;
    }
    return -1;
}

QByteArray ScanText::mid(qsizetype pos, qsizetype length) const {
    pos = std::max<qsizetype>(pos, 0);
    length = std::min(length, size() - pos);
    if (length <= 0)
        return QByteArray();
    const qsizetype h = head_.size();
    if (pos >= h)
        return QByteArray(tailData() + (pos - h), length);
    if (pos + length <= h)
        return head_.mid(pos, length);
    QByteArray result = head_.mid(pos);
    result.append(tailData(), length - (h - pos));
    return result;
}

void ScanText::replace(qsizetype pos, qsizetype length, const QByteArray& with) {
    pos = std::clamp<qsizetype>(pos, 0, size());
    length = std::clamp<qsizetype>(length, 0, size() - pos);
    if (pos < head_.size()) {
        // Behind the last replacement: start again from the whole text.
        source_ = toByteArray();
        head_.clear();
        tail_ = 0;
    }
    // On the first replacement, the buffer is reserved for the whole new text, so appending to it
    // does not reallocate repeatedly.
    if (head_.isEmpty() && tail_ == 0)
        head_.reserve(source_.size() + with.size() - length);
    // pos is now at or past the buffer's end. With a 5-byte buffer, tail_ 8, pos 9 and length 2,
    // sourcePos is 12. The buffer takes source_[8..12) and then `with`, and tail_ becomes 14.
    const qsizetype sourcePos = tail_ + (pos - head_.size());
    head_.append(tailData(), sourcePos - tail_);
    head_.append(with);
    tail_ = sourcePos + length;
}

QByteArray ScanText::toByteArray() const {
    // When nothing has been replaced yet, the original text is returned unchanged.
    if (head_.isEmpty() && tail_ == 0)
        return source_;
    QByteArray result;
    result.reserve(size());
    result.append(head_);
    result.append(tailData(), tailSize());
    return result;
}
