#pragma once

#include <QByteArray>
#include <QList>

// The lines of a reply header in order: the status line first, the final empty line last.
class TmsHeaders {
public:
    void Clear() { lines_.clear(); }
    void Append(const QByteArray& line) { lines_.append(line); }
    qsizetype Count() const { return lines_.size(); }
    const QByteArray& operator[](qsizetype i) const { return lines_[i]; }
    const QList<QByteArray>& Lines() const { return lines_; }

    // The value of the first header called `name` (letter case ignored; the colon may be given
    // or not), trimmed, with its continuation lines joined by single spaces; empty when absent.
    QByteArray FieldValue(QByteArray name) const;

private:
    QList<QByteArray> lines_;
};
