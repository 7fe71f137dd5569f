/*
 * Checks ScanText, a text that can be rewritten piece by piece, against a plain QByteArray that
 * holds the same bytes. A seeded random run applies each replacement to both. After every step it
 * compares their size and whole contents, forward and backward searches in both case modes, the
 * single-character search, mid and at. ReferenceFind and ReferenceFindLast are the slow linear
 * searches whose answers ScanText must match.
 */
#include "pages/ScanText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Tries every start from max(from, 0) up to lastStart and stops where the needle would run past
// the text. For text "abab", needle "ab", from -1 and lastStart 1, it checks start 0 and returns
// 0; with from 1 it checks only start 1 and returns -1.
qsizetype ReferenceFind(const QByteArray& text, const QByteArray& needle, qsizetype from, qsizetype lastStart,
                        Qt::CaseSensitivity cs) {
    for (qsizetype s = std::max<qsizetype>(from, 0); s <= lastStart && s + needle.size() <= text.size();
         ++s) {
        if (QByteArrayView(text).sliced(s, needle.size()).compare(needle, cs) == 0)
            return s;
    }
    return -1;
}

qsizetype ReferenceFindLast(const QByteArray& text, const QByteArray& needle, qsizetype lastStart,
                            Qt::CaseSensitivity cs) {
    // Starts at lastStart, lowered so that the needle still fits, and walks back to 0; for "abab",
    // needle "ab" and lastStart 9, the first start tried is 2.
    for (qsizetype s = std::min(lastStart, text.size() - needle.size()); s >= 0; --s) {
        if (QByteArrayView(text).sliced(s, needle.size()).compare(needle, cs) == 0)
            return s;
    }
    return -1;
}

// The text is rewritten front to back, with an occasional replacement behind the last one; every
// search and read must see exactly what a plain byte array holding the same text would show,
// including occurrences that straddle the end of the last replacement.
TEST(TTKParserScanText, ReadsAndSearchesLikeThePlainText) {
    const char* const needles[] = {"ab", "AB", "b", ">", "<script", "xyz", "a"};
    const char* const insertions[] = {"", "ab", "AB", "<scr", "ipt>", "x", "abababab", "<script>"};
    // A fixed seed makes every failing round repeat the same way.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        QByteArray reference;
        const int length = int(random() % 60);
        for (int i = 0; i < length; ++i)
            reference += "abAB<>xyzscript"[random() % 15];
        ScanText text(reference);
        qsizetype cursor = 0;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(reference.toStdString());
            const int op = int(random() % 10);
            if (op < 4) {
                // Mostly forward from the last replacement, sometimes behind it.
                qsizetype pos =
                    op == 0 ? qsizetype(random() % (reference.size() + 1)) : cursor + qsizetype(random() % 5);
                pos = std::min(pos, reference.size());
                const qsizetype len = std::min<qsizetype>(random() % 4, reference.size() - pos);
                const QByteArray with = insertions[random() % std::size(insertions)];
                reference.replace(pos, len, with);
                text.replace(pos, len, with);
                cursor = pos + with.size();
            }
            ASSERT_EQ(text.size(), reference.size());
            ASSERT_EQ(text.toByteArray(), reference);
            const QByteArray needle = needles[random() % std::size(needles)];
            // from runs from -1 to size, which covers negative and end-of-text starts, and last
            // may lie beyond the text.
            const qsizetype from = qsizetype(random() % (reference.size() + 2)) - 1;
            const qsizetype last = from + qsizetype(random() % 20);
            for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                ASSERT_EQ(text.find(needle, from, last, cs), ReferenceFind(reference, needle, from, last, cs))
                    << needle.toStdString() << " from " << from << " to " << last;
                // kNoLimit must behave like a last start equal to the text size.
                ASSERT_EQ(text.find(needle, from, ScanText::kNoLimit, cs),
                          ReferenceFind(reference, needle, from, reference.size(), cs));
                ASSERT_EQ(text.findLast(needle, last, cs), ReferenceFindLast(reference, needle, last, cs));
            }
            ASSERT_EQ(text.find('>', from, last),
                      ReferenceFind(reference, ">", from, last, Qt::CaseSensitive));
            const qsizetype at = qsizetype(random() % (reference.size() + 1));
            ASSERT_EQ(text.mid(at, 7), reference.mid(at, 7));
            if (at < reference.size()) {
                ASSERT_EQ(text.at(at), reference.at(at));
            }
        }
    }
}

} // namespace
