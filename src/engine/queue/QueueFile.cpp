/*
 * Reads and writes a queue file as pairs of lines: an address line, then a data line of fields
 * split by a separator. Parse checks each pair's numbers and stores the pair as a LinePair. Write
 * emits the pairs back with CRLF endings and can substitute the referrer field. The field helpers
 * read, replace, escape and clean single fields of a data line.
 */
#include "engine/queue/QueueFile.h"

#include <QIODevice>

#include <cstring>

namespace QueueFile {

// Lays out one buffer: the two lengths as 32-bit numbers at its start, then the address bytes from
// kHeader on, then the data bytes.
LinePair::LinePair(QByteArrayView address, QByteArrayView data)
    : text_(new char[std::size_t(kHeader + address.size() + data.size())]) {
    const quint32 lengths[2] = {quint32(address.size()), quint32(data.size())};
    std::memcpy(text_.get(), lengths, sizeof lengths);
    if (!address.isEmpty())
        std::memcpy(text_.get() + kHeader, address.data(), std::size_t(address.size()));
    if (!data.isEmpty())
        std::memcpy(text_.get() + kHeader + address.size(), data.data(), std::size_t(data.size()));
}

QByteArray Field(QByteArrayView dataLine, int column) {
    qsizetype start = 0;
    // Skips `column` separators; a line with fewer separators has no such field, and an empty one
    // comes back.
    for (int c = 0; c < column; ++c) {
        const qsizetype sep = dataLine.indexOf(kSeparator, start);
        if (sep < 0)
            return QByteArray();
        start = sep + 1;
    }
    qsizetype end = dataLine.indexOf(kSeparator, start);
    if (end < 0)
        end = dataLine.size();
    return dataLine.sliced(start, end - start).toByteArray();
}

QByteArray Text(QByteArrayView dataLine, int column) {
    return FieldText::Unescape(Field(dataLine, column));
}

QByteArray WithField(QByteArrayView dataLine, int column, QByteArrayView text) {
    QByteArray line = dataLine.toByteArray();
    qsizetype start = 0;
    // Missing columns are made by appending separators, so writing column 3 into "a" gives "a",
    // three separators, the text and a closing separator.
    for (int c = 0; c < column; ++c) {
        const qsizetype sep = line.indexOf(kSeparator, start);
        if (sep < 0) {
            line.append(kSeparator);
            start = line.size();
        } else {
            start = sep + 1;
        }
    }
    qsizetype end = line.indexOf(kSeparator, start);
    // For the last field, everything after `start` is replaced and a separator is added after the
    // text.
    if (end < 0) {
        line.truncate(start);
        line.append(text);
        line.append(kSeparator);
        return line;
    }
    line.replace(start, end - start, text);
    return line;
}

QByteArray WithoutLineBreaks(const QByteArray& text) {
    if (!text.contains('\r') && !text.contains('\n'))
        return text;
    QByteArray clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            clean.append(c);
    return clean;
}

QByteArray CleanField(const QByteArray& text) {
    return FieldText::Escape(WithoutLineBreaks(text));
}

QByteArray CleanResult(const QByteArray& text) {
    const QByteArray clean = WithoutLineBreaks(text);
    qsizetype from = 0;
    qsizetype to = clean.size();
    // Trims spaces and tabs at both ends; text made only of blanks becomes empty.
    while (from < to && (clean[from] == ' ' || clean[from] == '\t'))
        ++from;
    while (to > from && (clean[to - 1] == ' ' || clean[to - 1] == '\t'))
        --to;
    return FieldText::Escape(from == 0 && to == clean.size() ? clean : clean.mid(from, to - from));
}

void SplitFields(QByteArrayView dataLine, FieldViews& fields) {
    const char* data = dataLine.constData();
    const qsizetype size = dataLine.size();
    qsizetype start = 0;
    // Fields past the line's end become null views; memchr limits each search to the bytes that
    // remain.
    for (int c = 0; c < kFieldCount; ++c) {
        if (start > size) {
            fields[std::size_t(c)] = QByteArrayView();
            continue;
        }
        const void* found = std::memchr(data + start, kSeparator, std::size_t(size - start));
        const qsizetype end = found ? static_cast<const char*>(found) - data : size;
        fields[std::size_t(c)] = QByteArrayView(data + start, end - start);
        start = end + 1;
    }
}

bool ParseInteger(QByteArrayView text, qint64& value) {
    bool ok = false;
    // Only base 10 is accepted; `ok` is false for empty or non-numeric text.
    value = text.toLongLong(&ok, 10);
    return ok;
}

QString NotAnInteger(QByteArrayView text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(QLatin1StringView(text));
}

namespace {

// Checks the numbers of one data line; `lineNumber` is the line's 1-based number.
bool CheckDataLine(const QByteArray& data, int lineNumber, ParseError& error) {
    struct Check {
        int column;
        bool emptyAllowed;
        qint64 max;
    };
    // State and mark must fit in 0..255 and level in a signed 32-bit int; mark and size may be
    // empty, while state and level must be present.
    static const Check checks[] = {
        {colState, false, 255},
        {colLevel, false, 0x7fffffff},
        {colMark, true, 255},
        {colSize, true, 0x7fffffffffffffffLL},
    };
    FieldViews fields;
    SplitFields(data, fields);
    for (const Check& check : checks) {
        const QByteArrayView text = fields[std::size_t(check.column)];
        // A column beyond a short line is a null, and so empty, view, so a missing mark or size
        // passes.
        if (check.emptyAllowed && text.isEmpty())
            continue;
        qint64 value = 0;
        if (!ParseInteger(text, value)) {
            error.line = lineNumber;
            error.text = NotAnInteger(text);
            return false;
        }
        // Negative numbers are refused even for size, whose limit is the largest qint64.
        if (value < 0 || value > check.max) {
            error.line = lineNumber;
            error.text = QStringLiteral("'%1' is out of range").arg(QLatin1StringView(text));
            return false;
        }
    }
    return true;
}

} // namespace

bool Parse(const QByteArray& bytes, Lines& lines, ParseError& error) {
    lines.clear();
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    int lineNumber = 0;
    QByteArray url;
    bool haveUrl = false;
    while (pos < size) {
        qsizetype end = bytes.indexOf('\n', pos);
        const bool terminated = end >= 0;
        if (!terminated)
            end = size;
        qsizetype textEnd = end;
        // Strips one carriage return so that CRLF and LF files read alike.
        if (textEnd > pos && data[textEnd - 1] == '\r')
            --textEnd;
        QByteArray text(data + pos, textEnd - pos);
        pos = terminated ? end + 1 : size;
        ++lineNumber;
        // Lines alternate: each odd-numbered line is an address, and the line after it is its
        // data.
        if (!haveUrl) {
            url = std::move(text);
            haveUrl = true;
            continue;
        }
        // A last line without a newline is accepted only when it holds at least kFieldCount
        // separators, so a file cut off mid-line is refused.
        if (!terminated && text.count(kSeparator) < kFieldCount) {
            error.line = lineNumber;
            error.text = QStringLiteral("the line is cut off");
            return false;
        }
        if (!CheckDataLine(text, lineNumber, error))
            return false;
        lines.emplace_back(url, text);
        url = QByteArray();
        haveUrl = false;
    }
    if (haveUrl) {
        error.line = lineNumber;
        error.text = QStringLiteral("the address has no data line");
        return false;
    }
    return true;
}

bool Write(QIODevice& out, const Lines& lines,
           const std::function<QByteArrayView(std::size_t n)>& referrerOf) {
    // Output is gathered in 256 KiB blocks, each written once it reaches that size, and the
    // remainder is written at the end.
    constexpr qsizetype kBlock = 256 * 1024;
    QByteArray block;
    block.reserve(kBlock + 1024);
    std::size_t n = 0;
    for (const LinePair& pair : lines) {
        block.append(pair.Address());
        block.append("\r\n", 2);
        const QByteArrayView referrer = referrerOf ? referrerOf(n) : QByteArrayView();
        // A null referrer keeps the stored data line; an empty but non-null one still replaces the
        // field with empty text.
        if (referrer.isNull())
            block.append(pair.Data());
        else
            block.append(WithField(pair.Data(), colReferrer, FieldText::Escape(referrer.toByteArray())));
        block.append("\r\n", 2);
        ++n;
        if (block.size() >= kBlock) {
            if (out.write(block) != block.size())
                return false;
            block.resize(0);
        }
    }
    return block.isEmpty() || out.write(block) == block.size();
}

} // namespace QueueFile
