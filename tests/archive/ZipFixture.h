#pragma once

#include "archive/TXceedZip.h"
#include "archive/ZipResult.h"
#include "platform/MessageSink.h"

#include "support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

inline void PrintTo(const QDateTime& t, std::ostream* os) {
    *os << t.toString(Qt::ISODate).toStdString();
}

// Records what would have been shown to the user.
class CapturingSink : public MessageSink {
public:
    struct Shown {
        MessageKind kind;
        QString text;
    };
    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override {
        shown.append({kind, text});
        return buttons.isEmpty() ? MessageButton::Ok : buttons.first();
    }
    QList<Shown> shown;
};

// An entry of a hand-made archive; `name` is stored byte for byte.
struct CraftedEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// A scratch folder with files to pack, archives and extraction targets.
class ZipFixture : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }

    // Writes a file below the scratch folder, creating its folders; `modified` sets its date.
    QString writeFile(const QString& relative, const QByteArray& data, const QDateTime& modified = {}) {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        file.write(data);
        file.flush(); // a later flush would set the date to now
        if (modified.isValid())
            file.setFileTime(modified, QFileDevice::FileModificationTime);
        file.close();
        return full;
    }

    static QByteArray readFile(const QString& full) {
        QFile file(full);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every entry of an archive with its data, read with libzip directly.
    static QMap<QString, QByteArray> entriesOf(const QString& archive) {
        QMap<QString, QByteArray> entries;
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!za)
            return entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(za, zip_uint64_t(i), 0, &st);
            QByteArray data(qsizetype(st.size), '\0');
            if (zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0)) {
                zip_fread(f, data.data(), st.size);
                zip_fclose(f);
            }
            entries.insert(QString::fromUtf8(st.name), data);
        }
        zip_discard(za);
        return entries;
    }

    // Whether the command-line unzip finds the archive sound ("unzip -t").
    static bool unzipTestsClean(const QString& archive) {
        QProcess unzip;
        unzip.start("unzip", {"-tqq", archive});
        unzip.waitForFinished(60000);
        return unzip.exitStatus() == QProcess::NormalExit && unzip.exitCode() == 0;
    }

    // Builds an archive with libzip, names stored exactly as given.
    static void craftZip(const QString& archive, const QList<CraftedEntry>& entries) {
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        for (const CraftedEntry& e : entries) {
            zip_source_t* src = zip_source_buffer(za, nullptr, 0, 0);
            if (!e.data.isEmpty()) {
                auto* copy = static_cast<char*>(malloc(size_t(e.data.size())));
                memcpy(copy, e.data.constData(), size_t(e.data.size()));
                zip_source_free(src);
                src = zip_source_buffer(za, copy, zip_uint64_t(e.data.size()), 1);
            }
            const zip_int64_t index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
            ASSERT_GE(index, 0) << e.name.constData();
            if (e.symlink)
                zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        ASSERT_EQ(zip_close(za), 0);
    }

    // Replaces every occurrence of `from` by `to` (same length) in a file.
    static void patchBytes(const QString& file, const QByteArray& from, const QByteArray& to) {
        ASSERT_EQ(from.size(), to.size());
        QByteArray data = readFile(file);
        ASSERT_TRUE(data.contains(from));
        data.replace(from, to);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }

    // Every file below a folder, relative to it; links are listed, never followed.
    static QStringList filesBelow(const QString& folder) {
        QStringList found;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
                found.append(QDir(folder).relativeFilePath(it.filePath()));
        }
        found.sort();
        return found;
    }

    QTemporaryDir dir;
    TXceedZip zip;
};
