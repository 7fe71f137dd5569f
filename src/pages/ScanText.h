#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <limits>

// A page text that a scanner rewrites from front to back. Everything before the end of the last
// replacement is kept in a buffer that only grows at its end; everything after it is still read
// from the original text. A replacement therefore costs the length of the text it passes over
// and of its new text, never a shift of the rest of the page, so a page with a hundred thousand
// replaced links is rewritten in one sweep. A replacement behind an earlier one is still
// allowed; it first gathers the text into one piece again.
//
// Positions are 0-based byte offsets into the text as it is now.
class ScanText {
public:
    static constexpr qsizetype kNoLimit = std::numeric_limits<qsizetype>::max();

    explicit ScanText(const QByteArray& text = QByteArray());

    qsizetype size() const { return head_.size() + source_.size() - tail_; }
    char at(qsizetype pos) const;

    // The first occurrence of `needle` that starts in [from, lastStart], or -1. Letters compare
    // ignoring case (ASCII only) when `cs` says so.
    qsizetype find(QByteArrayView needle, qsizetype from, qsizetype lastStart = kNoLimit,
                   Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    qsizetype find(char c, qsizetype from, qsizetype lastStart = kNoLimit) const;
    // The last occurrence that starts at or before `lastStart`, or -1.
    qsizetype findLast(QByteArrayView needle, qsizetype lastStart, Qt::CaseSensitivity cs) const;
    // True when `needle` stands at `pos`.
    bool matchesAt(qsizetype pos, QByteArrayView needle, Qt::CaseSensitivity cs) const;

    QByteArray mid(qsizetype pos, qsizetype length) const;

    // Replaces `length` bytes at `pos` by `with`.
    void replace(qsizetype pos, qsizetype length, const QByteArray& with);

    QByteArray toByteArray() const;

private:
    const char* tailData() const { return source_.constData() + tail_; }
    qsizetype tailSize() const { return source_.size() - tail_; }

    QByteArray head_;   // the text before the end of the last replacement
    QByteArray source_; // the original text; from tail_ on it is the rest of the text
    qsizetype tail_ = 0;
};
