#pragma once

#include "archive/ZipTypes.h"

#include <QList>
#include <QString>
#include <zip.h>

// An open libzip archive that is discarded (left unchanged) unless committed.
class ZipHandle {
public:
    ZipHandle() = default;
    ~ZipHandle();
    ZipHandle(const ZipHandle&) = delete;
    ZipHandle& operator=(const ZipHandle&) = delete;

    // Opens an existing archive for reading, or for changing (created when missing) with
    // `forWriting`. Returns a result code of ZipResult.
    int open(const QString& path, bool forWriting);
    zip_t* get() const { return za_; }
    qint64 entryCount() const;
    TXcdFileStats stats(zip_uint64_t index) const;
    // Whether the entry was stored as a symbolic link by a Unix zip program.
    bool isSymbolicLink(zip_uint64_t index) const;
    // Writes the changes (through a temporary file and a rename) and closes the archive.
    int commit();
    // The result code for the archive's last error.
    int lastResult() const;
    void discard();

private:
    zip_t* za_ = nullptr;
    QString path_;
    bool readOnly_ = false;
    mutable bool stampsRead_ = false;
    mutable QList<quint32> stamps_;
};

// The date of an entry: libzip's local time, or 1 January 1980 when it is not a valid zip date.
QDateTime ZipEntryDateTime(time_t mtime);
