/*
 * Builds and reads back the "Incomplete (n bytes)" result that records a cut-off transfer, and
 * turns an item state number into its display name. IncompleteBytes looks for the same two fixed
 * pieces that IncompleteResult writes, so the two constants serve both directions and must keep
 * matching.
 */
#include "engine/queue/TTKQItem.h"

#include "engine/queue/QueueFile.h"

namespace {
const QByteArray kIncompleteOpen = "Incomplete (";
const QByteArray kIncompleteClose = " bytes)";
} // namespace

QByteArray TTKQItem::IncompleteResult(qint64 bytes) {
    return kIncompleteOpen + QByteArray::number(bytes) + kIncompleteClose;
}

qint64 TTKQItem::IncompleteBytes(const QByteArray& result) {
    const qsizetype from = result.indexOf(kIncompleteOpen);
    if (from < 0)
        return 0;
    const qsizetype start = from + kIncompleteOpen.size();
    // The closing text is only sought after the opening one, so "Incomplete (300 bytes)" yields
    // "300"; a missing piece, a non-number, zero or a negative count all give 0.
    const qsizetype end = result.indexOf(kIncompleteClose, start);
    if (end < 0)
        return 0;
    qint64 value = 0;
    return QueueFile::ParseInteger(result.mid(start, end - start), value) && value > 0 ? value : 0;
}

QString TTKQItem::StateText(int state) {
    switch (state) {
    case qsNone:
        return QStringLiteral("None");
    case qsDownloading:
        return QStringLiteral("Downloading");
    case qsUpdating:
        return QStringLiteral("Updating");
    case qsError:
        return QStringLiteral("Error");
    case qsDownloaded:
        return QStringLiteral("Downloaded");
    case qsSaved:
        return QStringLiteral("Saved");
    case qsUpdated:
        return QStringLiteral("Updated");
    case qsMapping:
        return QStringLiteral("Mapping");
    case qsParsing:
        return QStringLiteral("Parsing");
    case qsMapped:
        return QStringLiteral("Mapped");
    case qsParsed:
        return QStringLiteral("Parsed");
    case qsZipped:
        return QStringLiteral("Zipped");
    // Any number outside the twelve known states, such as one read from a damaged file, is shown
    // as "Unknown".
    default:
        return QStringLiteral("Unknown");
    }
}
