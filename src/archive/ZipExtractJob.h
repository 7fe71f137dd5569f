#pragma once

#include "archive/ZipTypes.h"

#include <QString>
#include <zip.h>

class TXceedZip;
class ZipHandle;

// One run of TXceedZip::ExtractFiles. Every file is written below the target folder and nowhere
// else: unsafe names and link entries are skipped, folders reached through links that lead out of
// the target are refused, and each file is written to a temporary name and renamed into place, so a
// failed or stopped extraction leaves no half-written file. Sizes far beyond reason stop the
// extraction before anything is written.
class ZipExtractJob {
public:
    ZipExtractJob(TXceedZip& zip, int mode);
    int run();

private:
    int checkSizes(ZipHandle& archive, const QList<zip_uint64_t>& selected) const;
    bool makeFolder(const QString& relativeFolder) const;
    void skip(const QString& name, TXcdSkipReason reason);
    // Returns 0 when the file may be written, 1 to leave it, or a result code to stop with.
    int mayReplace(const QString& path, const TXcdFileStats& stats);
    int writeEntry(ZipHandle& archive, zip_uint64_t index, const TXcdFileStats& stats, const QString& path);

    TXceedZip& zip_;
    int mode_;
    QString target_;
    QString canonicalTarget_;
    bool replaceAll_ = false;
    int skipped_ = 0;
};
