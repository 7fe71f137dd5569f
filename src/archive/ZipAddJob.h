#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class TXceedZip;
class ZipHandle;
struct ZipFileSource;

// One run of TXceedZip::AddFiles: finds the files the names select, registers each as an entry
// whose data is read only while the archive is written, and writes the archive once. libzip copies
// the existing entries' compressed data unchanged, so the work grows with what is added.
class ZipAddJob {
public:
    ZipAddJob(TXceedZip& zip, int mode);
    ~ZipAddJob();
    int run();

    struct Candidate {
        QString path;  // absolute path of the file
        QString entry; // its name in the archive
        qint64 size = 0;
        QDateTime modified;
    };

    // Called by the file sources while the archive is written.
    TXceedZip& zip() { return zip_; }
    void sourceFailed() { sourceFailed_ = true; }

private:
    void gather(const QString& name);
    void collect(const QString& folder, const QStringList& filters, bool explicitFolderName);
    void consider(const QString& path, bool named);
    QString entryNameFor(const QString& path) const;
    void skip(const QString& name);
    bool storedWithoutCompression(const QString& entry) const;
    int stage(ZipHandle& archive);

    TXceedZip& zip_;
    int mode_;
    QString base_;
    QString archivePath_; // canonical, empty while the archive does not exist
    QString archiveName_;
    bool relativeName_ = false;
    bool repeated_ = false;
    bool sourceFailed_ = false;
    int skipped_ = 0;
    QList<Candidate> candidates_;
    QStringList storedExtensions_;
    std::vector<std::unique_ptr<ZipFileSource>> sources_;
};
