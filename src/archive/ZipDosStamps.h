#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The date and time fields of every entry exactly as the archive's central directory stores them
// (date in the high 16 bits, time in the low), in directory order. libzip turns these fields into a
// time through mktime(), which silently moves an impossible date (month 13, day 0) to another day;
// the raw fields let such a date be recognised. Empty when the directory cannot be read this way
// (Zip64 archives, damaged archives).
QList<quint32> ReadZipDosStamps(const QString& archivePath, qint64 expectedEntries);

// Whether a stored date and time can be decoded: a real day of the calendar (month 1 to 12, day
// from 1 to the month's length), hour below 24, minute below 60, two-second count below 30.
bool IsValidDosStamp(quint32 stamp);
