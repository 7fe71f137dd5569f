/*
 * Reads each entry's raw date and time fields straight from the archive's central directory,
 * bypassing libzip, and checks whether such a field decodes to a real moment. ReadZipDosStamps
 * finds the end-of-central-directory record in the file's tail, reads the whole directory, and
 * walks its fixed-size headers in order. IsValidDosStamp then judges one packed value.
 */
#include "archive/ZipDosStamps.h"

#include <QDate>
#include <QFile>

namespace {

quint32 Le32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 Le16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

} // namespace

QList<quint32> ReadZipDosStamps(const QString& archivePath, qint64 expectedEntries) {
    QFile file(archivePath);
    if (expectedEntries <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    // The end record is 22 bytes plus a comment of at most 65535 bytes, so it must start within
    // this tail.
    const qint64 tailSize = qMin<qint64>(size, 22 + 65535);
    if (tailSize < 22 || !file.seek(size - tailSize))
        return {};
    const QByteArray tail = file.read(tailSize);
    const auto* t = reinterpret_cast<const uchar*>(tail.constData());
    qint64 eocd = -1;
    // Scans backwards so that the record nearest the end of the file is taken.
    for (qint64 i = tail.size() - 22; i >= 0; --i) {
        if (Le32(t + i) == 0x06054b50u) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0)
        return {};
    const quint16 entries = Le16(t + eocd + 10);
    const quint32 cdSize = Le32(t + eocd + 12);
    const quint32 cdOffset = Le32(t + eocd + 16);
    // All-ones values mark Zip64 fields, which this reader does not follow. A count that differs
    // from libzip's would pair stamps with the wrong entries.
    if (entries == 0xffff || cdSize == 0xffffffffu || cdOffset == 0xffffffffu || entries != expectedEntries)
        return {};
    if (qint64(cdOffset) + cdSize > size || !file.seek(cdOffset))
        return {};
    const QByteArray cd = file.read(cdSize);
    if (cd.size() != qsizetype(cdSize))
        return {};
    const auto* p = reinterpret_cast<const uchar*>(cd.constData());
    QList<quint32> stamps;
    stamps.reserve(entries);
    qint64 at = 0;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > cd.size() || Le32(p + at) != 0x02014b50u)
            return {};
        // The date sits at offset 14 and the time at offset 12; the date goes into the high half.
        stamps.append(quint32(Le16(p + at + 14)) << 16 | Le16(p + at + 12));
        // Each header is 46 fixed bytes followed by its name, extra field and comment, whose
        // lengths are at offsets 28, 30 and 32.
        at += 46 + Le16(p + at + 28) + Le16(p + at + 30) + Le16(p + at + 32);
    }
    return stamps;
}

bool IsValidDosStamp(quint32 stamp) {
    const quint32 date = stamp >> 16;
    const quint32 time = stamp & 0xffff;
    // For example, date field 0x5BA1 gives year 2025, month 13 and day 1, which QDate::isValid
    // rejects.
    const int year = 1980 + int(date >> 9);
    const int month = int((date >> 5) & 15);
    const int day = int(date & 31);
    const quint32 hour = (time >> 11) & 31;
    const quint32 minute = (time >> 5) & 63;
    // Seconds are stored halved, so 29 means 58 seconds.
    const quint32 seconds2 = time & 31;
    return QDate::isValid(year, month, day) && hour < 24 && minute < 60 && seconds2 < 30;
}
