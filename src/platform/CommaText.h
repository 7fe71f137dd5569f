#pragma once

#include <QByteArray>
#include <QList>

// Lists inside INI values are stored as comma text.

// Joins items with ","; an item holding a character of code 32 or below, a double quote or a
// comma is quoted, inner quotes doubled. One empty item is written as "".
QByteArray JoinCommaText(const QList<QByteArray>& items);

// Reads comma text back; an empty value gives an empty list.
QList<QByteArray> SplitCommaText(const QByteArray& text);
