#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "pages/FieldText.h"

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The ".dwn" queue file: for each item its address line, then its data line, every line ended
// by CR LF. A data line is eleven fields, each followed by the byte 0xB6:
//   0 state, 1 result, 2 file type group, 3 (empty), 4 level, 5 referrer, 6 last modified,
//   7 mark, 8 title, 9 size, 10 "Y" for a frame.
// The bytes are never decoded. Text fields hold their texts escaped (FieldText), so that a
// separator byte inside a text (a UTF-8 "ö" holds one) does not split the line.
class QIODevice;

namespace QueueFile {

constexpr char kSeparator = FieldText::kSeparator;
constexpr int kFieldCount = 11;

enum Column : int {
    colState = 0,
    colResult = 1,
    colFileType = 2,
    colUnused = 3,
    colLevel = 4,
    colReferrer = 5,
    colLastModified = 6,
    colMark = 7,
    colTitle = 8,
    colSize = 9,
    colIsFrame = 10,
};

// Field `column` of a data line as stored: the bytes between the column-th and the next
// separator (field 0 is the text before the first). A missing field is empty.
QByteArray Field(QByteArrayView dataLine, int column);
// The text that field `column` of a data line holds.
QByteArray Text(QByteArrayView dataLine, int column);
using FieldViews = std::array<QByteArrayView, kFieldCount>;
// All fields of a data line at once, as views into it (missing fields are empty).
void SplitFields(QByteArrayView dataLine, FieldViews& fields);

// The data line with field `column` replaced (missing fields before it are added empty).
QByteArray WithField(QByteArrayView dataLine, int column, QByteArrayView text);

// A text without CR and LF, which no line of the file holds.
QByteArray WithoutLineBreaks(const QByteArray& text);
// The stored form of a text field: without CR and LF, separators escaped.
QByteArray CleanField(const QByteArray& text);
// As CleanField, and trimmed of leading and trailing blanks (the result column).
QByteArray CleanResult(const QByteArray& text);

// Reads a decimal integer column. Blanks around the digits are allowed.
bool ParseInteger(QByteArrayView text, qint64& value);
// The file's message for a column that is not a number.
QString NotAnInteger(QByteArrayView text);

// An item's address line and data line, held in one block: their two lengths, then their bytes.
// A queue holds tens of thousands of them for a whole run; one small block costs half of two
// byte arrays.
class LinePair {
public:
    LinePair(QByteArrayView address, QByteArrayView data);
    QByteArrayView Address() const { return QByteArrayView(text_.get() + kHeader, Length(kAddressAt)); }
    QByteArrayView Data() const {
        return QByteArrayView(text_.get() + kHeader + Length(kAddressAt), Length(kDataAt));
    }
    void SetData(QByteArrayView data) { *this = LinePair(Address(), data); }

private:
    static constexpr int kAddressAt = 0;
    static constexpr int kDataAt = 4;
    static constexpr int kHeader = 8;
    qsizetype Length(int at) const {
        quint32 n;
        std::memcpy(&n, text_.get() + at, sizeof n);
        return qsizetype(n);
    }
    std::unique_ptr<char[]> text_;
};

// A deque: a queue of many items grows without ever holding its lines twice.
using Lines = std::deque<LinePair>;

struct ParseError {
    int line = 0; // 1-based
    QString text;
};

// Splits a file into its item line pairs and checks every number the items need (state, level,
// mark and size; an empty mark or size is allowed). Returns false with the first fault found: a
// number that is not one, an address line without its data line, or a last line cut off before
// its end. Lines may also end with a single LF.
bool Parse(const QByteArray& bytes, Lines& lines, ParseError& error);

// Writes the file's bytes for the given line pairs to `out`, a block at a time (a large queue is
// never held twice in memory). False when a write failed. For lines whose referrer column is
// held apart, `referrerOf(n)` gives the referrer of line pair n, else a null view.
bool Write(QIODevice& out, const Lines& lines,
           const std::function<QByteArrayView(std::size_t n)>& referrerOf = nullptr);

} // namespace QueueFile
