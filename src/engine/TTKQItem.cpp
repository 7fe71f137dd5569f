/*
 * Gives the display name of a queue state.
 */
#include "engine/TTKQItem.h"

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
    // Any value that is not one of the twelve listed states reads "Unknown", so the result is
    // never empty.
    default:
        return QStringLiteral("Unknown");
    }
}
