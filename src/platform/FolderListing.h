#pragma once

#include <QDir>
#include <QStringList>
#include <QStringView>

// The names of a folder's entries that end with `suffix` (".tkt"), in the order `sort` gives.
// QDir's own name filters would do the same through a compiled regular expression, which brings
// a whole pattern library into memory for a simple ending; this compares the ending directly.
QStringList NamesEndingWith(const QDir& folder, QStringView suffix, QDir::Filters filters,
                            QDir::SortFlags sort = QDir::NoSort,
                            Qt::CaseSensitivity cs = Qt::CaseInsensitive);
