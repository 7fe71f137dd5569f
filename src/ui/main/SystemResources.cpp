/*
 * Turns the MemTotal and MemAvailable lines of a /proc/meminfo text into one percentage of memory
 * still available, and puts it in all three fields; Read passes the whole file text to
 * FromMeminfo.
 */
#include "ui/main/SystemResources.h"

#include <QFile>
#include <QList>

std::optional<SystemResources> SystemResources::FromMeminfo(const QByteArray& text) {
    qint64 total = -1;
    qint64 available = -1;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        if (name != "MemTotal" && name != "MemAvailable")
            continue;
        // The value after the colon is trimmed and split on spaces, so "MemTotal:   16000 kB"
        // gives the first word 16000 and the unit word is ignored.
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok)
            continue;
        (name == "MemTotal" ? total : available) = value;
    }
    // A missing or zero total, or a missing available value, gives no figures; a repeated line
    // overwrites the earlier value.
    if (total <= 0 || available < 0)
        return std::nullopt;
    // Example: 4000 available of 16000 total gives 400000 / 16000 = 25; the cap keeps the result
    // at 100 when available exceeds total.
    const int percent = int(std::min<qint64>(100, available * 100 / total));
    return SystemResources{percent, percent, percent};
}

std::optional<SystemResources> SystemResources::Read(const QString& meminfoPath) {
    QFile file(meminfoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // /proc files report a size of 0: read until the end.
    return FromMeminfo(file.readAll());
}
