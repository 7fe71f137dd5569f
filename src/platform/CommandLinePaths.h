#pragma once

#include <QString>
#include <QStringList>

// The program's command-line arguments as the running copy needs them. A file manager passes
// files as "file:" URIs (%U in a desktop entry) and a shell passes paths relative to its own
// folder; both become absolute local paths here, before they are acted on or handed to a copy
// that runs in another folder. Web addresses and other URIs are left as they are.
QStringList ResolveCommandLinePaths(const QStringList& arguments, const QString& workingFolder);
