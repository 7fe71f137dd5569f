#pragma once

#include "engine/EngineFixture.h"

#include "engine/archives/ZipArchives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <memory>
#include <zip.h>

// An entry of a hand-made archive; the name is stored byte for byte.
struct ModelCraftedEntry {
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// A fresh home with the open-archives model, a work folder for files and archives, and helpers
// that look at archives with tools of their own (libzip directly, Python's zipfile).
class ZipModelFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        model = std::make_unique<ZipArchives>(app());
        QObject::connect(model.get(), &ZipArchives::status,
                         [this](const QString& text, int, int) { statuses.append(text); });
    }
    void TearDown() override { model.reset(); }

    QString work(const QString& relative = {}) const { return root.path() + "/work/" + relative; }
    // Where archives are extracted for browsing: this program's own temporary folder.
    QString temp() { return model->TempFolder(); }

    static QString writeFile(const QString& full, const QByteArray& data) {
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << full.toStdString();
        file.write(data);
        return full;
    }
    static QByteArray readFile(const QString& full) {
        QFile file(full);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void craftZip(const QString& archive, const QList<ModelCraftedEntry>& entries) {
        QDir().mkpath(QFileInfo(archive).absolutePath());
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(za, nullptr);
        for (const ModelCraftedEntry& e : entries) {
            char* copy = static_cast<char*>(malloc(size_t(e.data.size()) + 1));
            memcpy(copy, e.data.constData(), size_t(e.data.size()));
            zip_source_t* src = zip_source_buffer(za, copy, zip_uint64_t(e.data.size()), 1);
            const zip_int64_t index = zip_file_add(za, e.name.constData(), src, ZIP_FL_ENC_RAW);
            ASSERT_GE(index, 0) << e.name.constData();
            if (e.symlink)
                zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        ASSERT_EQ(zip_close(za), 0);
    }

    // Entry names with their comments, read with libzip.
    static QMap<QString, QString> commentsOf(const QString& archive) {
        QMap<QString, QString> result;
        int error = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
        if (!za)
            return result;
        for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
            zip_uint32_t length = 0;
            const char* comment = zip_file_get_comment(za, zip_uint64_t(i), &length, 0);
            result.insert(QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), 0)),
                          comment ? QString::fromUtf8(comment, length) : QString());
        }
        zip_discard(za);
        return result;
    }

    // Whether Python's zipfile reads every entry of the archive with a good checksum.
    static bool testsClean(const QString& archive) {
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                 "    sys.exit(1 if z.testzip() is not None else 0)\n",
                                 archive});
        python.waitForFinished(60000);
        return python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    }

    // The texts of a node's children.
    static QStringList childTexts(const TZipNode* node) {
        QStringList texts;
        for (const auto& child : node->Children)
            texts.append(child->Text);
        return texts;
    }

    std::unique_ptr<ZipArchives> model;
    QStringList statuses;
};
