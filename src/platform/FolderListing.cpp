/*
 * Lists the entries and then drops those whose names do not end with `suffix` under `cs`, keeping
 * the order entryList gave.
 */
#include "platform/FolderListing.h"

QStringList NamesEndingWith(const QDir& folder, QStringView suffix, QDir::Filters filters,
                            QDir::SortFlags sort, Qt::CaseSensitivity cs) {
    QStringList names = folder.entryList(filters, sort);
    names.removeIf([&](const QString& name) { return !name.endsWith(suffix, cs); });
    return names;
}
