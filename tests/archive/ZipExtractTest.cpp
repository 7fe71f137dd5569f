/*
 * Exercises TXceedZip::ExtractFiles on archives made with craftZip or patched byte by byte,
 * extracting into target. The tests cover paths on and off, kept dates, the overwrite and
 * freshen/update rules, and hostile or linked names. They also cover sizes that are declared too
 * large, shared or wrong, encrypted entries and abort. Each test checks the result code, the skip
 * reasons passed to OnSkippingFile, and the exact set of files that end up on disk.
 */
#include "ZipFixture.h"

#include <sys/stat.h>

namespace {

class ZipExtractTest : public ZipFixture {
protected:
    void SetUp() override {
        archive = path("site.zip");
        zip.ZipFileName = archive;
        zip.ExtractDirectory = path("target");
    }
    QString archive;
};

TEST_F(ZipExtractTest, ExtractsWithAndWithoutPathsKeepingDates) {
    // "pics/" is a folder entry with no content.
    craftZip(archive,
             {{"index.htm", "home"}, {"pics/", ""}, {"pics/a.gif", "gif"}, {"pics/deep/b.gif", "b"}});
    QStringList extracting;
    zip.OnExtracting = [&](TXceedZip&, const TXcdFileStats& s) { extracting.append(s.FileName); };
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Success);
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    // The folder entry produces no file of its own, and deeper folders are created as needed.
    EXPECT_EQ(filesBelow(path("target")), QStringList({"index.htm", "pics/a.gif", "pics/deep/b.gif"}));
    EXPECT_EQ(readFile(path("target/pics/deep/b.gif")), "b");
    EXPECT_EQ(extracting, QStringList({"index.htm", "pics/a.gif", "pics/deep/b.gif"}));
    // The extracted file takes the entry's date as its modification time.
    EXPECT_EQ(QFileInfo(path("target/index.htm")).lastModified(), zip.EntryStats(0).DateTime);

    zip.ExtractDirectory = path("flat");
    zip.UsePaths = false;
    zip.FilesToProcess = {"pics/*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Success);
    EXPECT_EQ(filesBelow(path("flat")), QStringList({"a.gif", "b.gif"}));
}

// What happens to a file that already exists, by the Overwrite setting and the answers to OnReplace.
struct OverwriteCase {
    const char* label;
    TXcdOverwrite overwrite;
    // Replies to OnReplace, in the order the questions are asked.
    QList<TXcdReplaceReply> answers;
    // Expected result of ExtractFiles.
    int result;
    // How many times OnReplace is expected to be called.
    int questions;
    QStringList replaced; // of one.txt, two.txt, three.txt
};

void PrintTo(const OverwriteCase& c, std::ostream* os) {
    *os << c.label;
}

class ZipOverwriteTest : public ZipExtractTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(ZipOverwriteTest, ReplacesExistingFilesAsAnswered) {
    const OverwriteCase& c = GetParam();
    craftZip(archive, {{"one.txt", "new1"}, {"two.txt", "new2"}, {"three.txt", "new3"}});
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        writeFile(QString("target/") + name, "old");
    zip.Overwrite = c.overwrite;
    int asked = 0;
    zip.OnReplace = [&](TXceedZip&, TXcdReplace& r) {
        // Questions come in archive order, naming the canonical path of the existing file.
        EXPECT_EQ(r.ExistingPath, QFileInfo(path("target")).canonicalFilePath() + "/" +
                                      QStringList({"one.txt", "two.txt", "three.txt"}).value(asked));
        EXPECT_TRUE(r.SecondName.isEmpty());
        // Any question beyond the scripted answers gets No.
        r.Reply = c.answers.value(asked++, TXcdReplaceReply::No);
    };
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), c.result) << c.label;
    EXPECT_EQ(asked, c.questions) << c.label;
    QStringList replaced;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        if (readFile(path(QString("target/") + name)) != "old")
            replaced.append(name);
    EXPECT_EQ(replaced, c.replaced) << c.label;
    // Whatever the answers, no extra or renamed file appears.
    EXPECT_EQ(filesBelow(path("target")), QStringList({"one.txt", "three.txt", "two.txt"})) << c.label;
}

using R = TXcdReplaceReply;
// never and always ask nothing. "no then all" stops asking after All and replaces the rest. Cancel
// returns Aborted after two questions, having replaced only one.txt.
INSTANTIATE_TEST_SUITE_P(
    Answers, ZipOverwriteTest,
    ::testing::Values(
        OverwriteCase{"never", xowNever, {}, 0, 0, {}},
        OverwriteCase{"always", xowAlways, {}, 0, 0, {"one.txt", "two.txt", "three.txt"}},
        OverwriteCase{"yes no yes", xowAsk, {R::Yes, R::No, R::Yes}, 0, 3, {"one.txt", "three.txt"}},
        OverwriteCase{"no then all", xowAsk, {R::No, R::All}, 0, 2, {"two.txt", "three.txt"}},
        OverwriteCase{"yes then cancel", xowAsk, {R::Yes, R::Cancel}, ZipResult::Aborted, 2, {"one.txt"}}));

TEST_F(ZipExtractTest, FreshenAndUpdateTouchOnlyOlderFiles) {
    craftZip(archive, {{"a.txt", "entry a"}, {"b.txt", "entry b"}, {"c.txt", "entry c"}});
    // The test dates its target files one day before or after the first entry's date.
    const QDateTime entryDate = zip.EntryStats(0).DateTime;
    auto prepare = [&] {
        QDir(path("target")).removeRecursively();
        writeFile("target/a.txt", "older", entryDate.addDays(-1));
        writeFile("target/b.txt", "newer", entryDate.addDays(1));
    };
    zip.Overwrite = xowAlways;
    prepare();
    zip.FilesToProcess = {"*.*"};
    // Mode 1 freshens: only a.txt, older than its entry, is replaced. b.txt is newer and c.txt is
    // not created.
    EXPECT_EQ(zip.ExtractFiles(1), ZipResult::Success);
    EXPECT_EQ(readFile(path("target/a.txt")), "entry a");
    EXPECT_EQ(readFile(path("target/b.txt")), "newer");
    EXPECT_FALSE(QFile::exists(path("target/c.txt")));

    prepare();
    zip.FilesToProcess = {"*.*"};
    // Mode 2 updates: the same replacement, plus c.txt, which did not exist.
    EXPECT_EQ(zip.ExtractFiles(2), ZipResult::Success);
    EXPECT_EQ(readFile(path("target/a.txt")), "entry a");
    EXPECT_EQ(readFile(path("target/b.txt")), "newer");
    EXPECT_EQ(readFile(path("target/c.txt")), "entry c");
}

// Names that would lead outside the target folder are refused or made harmless, never followed.
TEST_F(ZipExtractTest, HostileNamesStayInsideTheTarget) {
    craftZip(archive, {{"../escape1.txt", "x"},
                       {"/tmp/escape2.txt", "x"},
                       {"a/../../escape3.txt", "x"},
                       {"..\\escape4.txt", "x"},
                       {"dir\\inner.txt", "backslash"},
                       {"./dot/./ok.txt", "dotted"},
                       {"c:/escape5.txt", "x"},
                       {"nul\x01name.txt", "x"},
                       {"safe.txt", "safe"}});
    // The \x01 becomes a NUL inside the stored name.
    patchBytes(archive, "nul\x01name", QByteArray("nul\0name", 8));
    QDir().mkpath(path("target"));
    QStringList skipped;
    zip.OnSkippingFile = [&](TXceedZip&, const TXcdSkipping& s) {
        // Every skip in this archive is expected to be for an unsafe name.
        EXPECT_EQ(s.Reason, TXcdSkipReason::UnsafeName);
        skipped.append(s.FileName);
    };
    zip.FilesToProcess = {"*.*"};
    const int result = zip.ExtractFiles(0);
    EXPECT_EQ(result, ZipResult::SkippedFiles);
    CapturingSink sink;
    // ReportZipResult is expected to return 1 for skipped files.
    EXPECT_EQ(ReportZipResult(sink, result, "extracting"), 1);
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].text, "Some files were skipped while extracting.");
    // The five names skipped are the ones that climb out, start at the root or name a drive. The
    // join is printed only when the count is wrong.
    EXPECT_EQ(skipped.size(), 5) << skipped.join(" | ").toStdString();

    // Only these exist below the scratch folder: nothing escaped, not even to /tmp.
    QStringList everything = filesBelow(dir.path());
    everything.removeAll("site.zip");
    // The NUL inside a name is read as a space: harmless, and still inside the target.
    const QStringList allowed = {"target/dir/inner.txt", "target/dot/ok.txt", "target/nul name.txt",
                                 "target/safe.txt"};
    // A backslash becomes a folder separator and "./" parts are dropped, so these names stay below
    // target.
    EXPECT_EQ(everything, allowed);
    EXPECT_EQ(readFile(path("target/dir/inner.txt")), "backslash");
    EXPECT_FALSE(QFile::exists("/tmp/escape2.txt"));
}

TEST_F(ZipExtractTest, LinkEntriesAreNeverCreatedAndLinksInTheTargetAreNotFollowed) {
    // The third field marks "link" as a symbolic link entry whose target is outside.
    craftZip(archive, {{"link", "/etc/passwd", true}, {"out/planted.txt", "x"}, {"real.txt", "real"}});
    // A link already in the target that points outside it.
    QDir().mkpath(path("target"));
    QDir().mkpath(path("elsewhere"));
    // target/out is a link to elsewhere, so "out/planted.txt" would be written through it.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("target/out")));
    QList<TXcdSkipReason> reasons;
    zip.OnSkippingFile = [&](TXceedZip&, const TXcdSkipping& s) { reasons.append(s.Reason); };
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::SkippedFiles);
    // The link entry is skipped as SymbolicLink, and "out/planted.txt" is skipped as UnsafeName
    // because its path passes through the link.
    EXPECT_EQ(reasons, (QList<TXcdSkipReason>{TXcdSkipReason::SymbolicLink, TXcdSkipReason::UnsafeName}));
    EXPECT_FALSE(QFileInfo(path("target/link")).exists());
    EXPECT_FALSE(QFileInfo(path("target/link")).isSymLink());
    EXPECT_TRUE(filesBelow(path("elsewhere")).isEmpty());
    EXPECT_EQ(readFile(path("target/real.txt")), "real");

    // An existing link in place of a file is replaced, not written through.
    const QString victim = writeFile("elsewhere/victim.txt", "untouched");
    // target/real2.txt is a link to a file outside the target.
    ASSERT_TRUE(QFile::link(victim, path("target/real2.txt")));
    craftZip(archive, {{"real2.txt", "new"}});
    zip.Overwrite = xowAlways;
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Success);
    EXPECT_EQ(readFile(victim), "untouched");
    EXPECT_FALSE(QFileInfo(path("target/real2.txt")).isSymLink());
    // The link is replaced by a regular file holding the entry's data.
    EXPECT_EQ(readFile(path("target/real2.txt")), "new");
}

// An entry whose declared size is far beyond its packed data is refused before anything is written.
TEST_F(ZipExtractTest, DeclaredSizesFarBeyondReasonStopWithAMessage) {
    const QByteArray small(4096, 'q');
    craftZip(archive, {{"first.txt", "fine"}, {"bomb.bin", small}});
    // Raise the declared size of bomb.bin to 3 GB in the local and the central header.
    QByteArray data = readFile(archive);
    // The four bytes that hold 4096 in little-endian order, the size of bomb.bin.
    const QByteArray size4096("\x00\x10\x00\x00", 4);
    int patched = 0;
    for (const QByteArray& sig : {QByteArray("PK\x03\x04"), QByteArray("PK\x01\x02")}) {
        int at = -1;
        while ((at = data.indexOf(sig, at + 1)) >= 0) {
            // Offset of the declared uncompressed size: 22 in a local header and 24 in a central
            // record. The third signature byte tells the two apart.
            const int sizeAt = at + (sig[2] == 3 ? 22 : 24);
            if (data.mid(sizeAt, 4) == size4096) {
                data.replace(sizeAt, 4, QByteArray("\x00\x00\x00\xC0", 4));
                ++patched;
            }
        }
    }
    // Exactly two fields are changed: bomb.bin's local header and its central record. first.txt's
    // size differs, so it is not touched.
    ASSERT_EQ(patched, 2);
    QFile out(archive);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    zip.FilesToProcess = {"*.*"};
    const int result = zip.ExtractFiles(0);
    EXPECT_EQ(result, ZipResult::UnreasonableSize);
    // The check happens before extraction starts, so even first.txt is not written.
    EXPECT_TRUE(filesBelow(path("target")).isEmpty());
    CapturingSink sink;
    EXPECT_EQ(ReportZipResult(sink, result, "extracting"), 2);
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(sink.shown[0].text.contains("far beyond reason"));
}

// Many entries sharing one block of packed data: each looks honest, together they are a bomb.
TEST_F(ZipExtractTest, EntriesSharingTheirDataAreRefusedTogether) {
    craftZip(archive, {{"b0000.bin", QByteArray(2 << 20, '\0')}});
    const QByteArray original = readFile(archive);
    // The central directory of the single entry runs from its record to the end-of-directory
    // record.
    const int cd = original.indexOf("PK\x01\x02");
    const int eocd = original.lastIndexOf("PK\x05\x06");
    ASSERT_GT(cd, 0);
    ASSERT_GT(eocd, cd);
    const QByteArray record = original.mid(cd, eocd - cd);
    QByteArray copies;
    const int count = 200;
    for (int i = 0; i < count; ++i) {
        QByteArray r = record;
        // The name starts at offset 46 of a central record. The 9-character "b0000.bin" is
        // replaced by b0000.bin to b0199.bin, each pointing at the same local header and data.
        r.replace(46, 9, QString("b%1.bin").arg(i, 4, 10, QChar('0')).toLatin1());
        copies += r;
    }
    // Encodes v as `bytes` little-endian bytes for the ZIP header fields.
    auto le = [](quint32 v, int bytes) {
        QByteArray b;
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xff);
        return b;
    };
    QByteArray end = original.mid(eocd, 22);
    // The entry counts for this disk and in total, then the size of the new directory. The offset
    // stays valid because the directory still starts at cd.
    end.replace(8, 2, le(count, 2));
    end.replace(10, 2, le(count, 2));
    end.replace(12, 4, le(quint32(copies.size()), 4));
    QFile out(archive);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(original.left(cd) + copies + end);
    out.close();
    ASSERT_EQ(zip.EntryCount(), count);

    zip.FilesToProcess = {"*.*"};
    // 200 entries of 2 MiB each claim 400 MiB from one block of packed data, so the whole
    // extraction is refused.
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::UnreasonableSize);
    EXPECT_TRUE(filesBelow(path("target")).isEmpty());
    // One of them alone is an ordinary entry.
    zip.FilesToProcess = {"b0007.bin"};
    // Chosen alone, one entry is an ordinary 2 MiB file.
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Success);
    EXPECT_EQ(QFileInfo(path("target/b0007.bin")).size(), 2 << 20);
}

TEST_F(ZipExtractTest, DataLongerThanDeclaredIsNotWritten) {
    craftZip(archive, {{"grows.txt", QByteArray(100000, 'g')}});
    // Declare 100 bytes for 100000 bytes of data.
    QByteArray data = readFile(archive);
    // The declared size of 100000 in little-endian order.
    const QByteArray declared("\xA0\x86\x01\x00", 4); // 100000
    ASSERT_TRUE(data.contains(declared));
    // QByteArray::replace changes every occurrence, which covers both the local and the central
    // declaration.
    data.replace(declared, QByteArray("\x64\x00\x00\x00", 4));
    QFile out(archive);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();
    zip.FilesToProcess = {"*.*"};
    // Any failure result is accepted, as long as nothing is written.
    EXPECT_NE(zip.ExtractFiles(0), ZipResult::Success);
    EXPECT_TRUE(filesBelow(path("target")).isEmpty());
}

TEST_F(ZipExtractTest, HighlyCompressibleRealFilesStillExtract) {
    // Deflate packs zeros about a thousand to one: honest archives stay below the limit.
    writeFile("src/zeros.bin", QByteArray(8 << 20, '\0'));
    zip.BaseDirectory = path("src");
    zip.Compression = 9;
    zip.FilesToProcess = {"zeros.bin"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Success);
    // An 8 MiB file of zeros packed at level 9 must still extract in full.
    EXPECT_EQ(QFileInfo(path("target/zeros.bin")).size(), 8 << 20);
}

TEST_F(ZipExtractTest, EncryptedEntriesAreSkippedAndTheRestExtracted) {
    craftZip(archive, {{"secret.txt", "hidden"}, {"open.txt", "visible"}});
    int error = 0;
    // libzip is used directly to encrypt entry 0, secret.txt, with AES-256 after craftZip has
    // built the archive.
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), 0, &error);
    ASSERT_NE(za, nullptr);
    ASSERT_EQ(zip_file_set_encryption(za, 0, ZIP_EM_AES_256, "password"), 0);
    ASSERT_EQ(zip_close(za), 0);
    EXPECT_TRUE(zip.EntryStats(0).Encrypted);
    QList<TXcdSkipReason> reasons;
    zip.OnSkippingFile = [&](TXceedZip&, const TXcdSkipping& s) { reasons.append(s.Reason); };
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::SkippedFiles);
    EXPECT_EQ(reasons, QList<TXcdSkipReason>({TXcdSkipReason::Encrypted}));
    // Only the encrypted entry is skipped, and open.txt is still extracted.
    EXPECT_EQ(filesBelow(path("target")), QStringList({"open.txt"}));
}

TEST_F(ZipExtractTest, AbortStopsWithoutLeavingPartFiles) {
    craftZip(archive, {{"one.bin", QByteArray(300000, '1')}, {"two.bin", QByteArray(300000, '2')}});
    // Abort is set when two.bin is about to be extracted.
    zip.OnExtracting = [](TXceedZip& sender, const TXcdFileStats& s) {
        if (s.FileName == "two.bin")
            sender.Abort = true;
    };
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::Aborted);
    EXPECT_FALSE(zip.Abort);
    // one.bin is complete, two.bin leaves no partial file, and Abort is reset afterwards.
    EXPECT_EQ(filesBelow(path("target")), QStringList({"one.bin"}));
}

} // namespace
