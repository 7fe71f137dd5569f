/*
 * Drives the program's "zip" command as a child process inside a temporary folder, using a home
 * folder kept under it. Results are checked with Python's zipfile and with unzip, not only with
 * the program's own listing. The fixture helpers resolve paths under the temporary folder, write
 * input files, and run or start the program with "zip" put in front of the arguments. The tests
 * cover adding, listing, deleting and extracting; notices and exit codes; files that are not
 * archives staying byte for byte the same; entry names that climb out of the target; and an
 * archive that stays sound after the writer is killed.
 */
#include "CliRunner.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Messages to the user are printed: notices on the output, errors and questions beside it.
using Result = CliResult;

// Runs the command-line program in `folder` with a home of its own.
class CliZipTest : public ::testing::Test {
protected:
    // Joins the names without cleaning them, so "a/../b" stays as it is.
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }

    // Returns as soon as the process is started, so a test can watch the process and kill it. The
    // working folder is the temporary folder, so relative archive names land inside it.
    void startTarvik(QProcess& p, const QStringList& args) {
        StartTarvikCli(p, path("home"), QStringList{"zip"} + args, dir.path());
    }

    // Waits for the program to finish. Because the working folder is the temporary folder,
    // "out.zip" and "target" refer to paths under it.
    Result run(const QStringList& args) {
        return RunTarvikCli(path("home"), QStringList{"zip"} + args, dir.path());
    }

    // Creates the parent folders first. EXPECT rather than ASSERT records a failed open but still
    // returns the path.
    QString writeFile(const QString& relative, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path(relative);
    }

    // Entry names of an archive as Python's zipfile reads them, or an empty list when it finds a
    // fault (bad checksum, unreadable archive).
    static QStringList pythonEntries(const QString& archive) {
        QProcess python;
        python.start("python3", {"-c",
                                 "import sys, zipfile\n"
                                 "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                 "    if z.testzip() is not None: sys.exit(1)\n"
                                 "    print('\\n'.join(sorted(z.namelist())))\n",
                                 archive});
        // The wait is long because one test checks an archive of about 96 MiB.
        python.waitForFinished(120000);
        // A crash, a non-zero exit, or testzip finding a bad entry (exit 1) all give an empty
        // list. An empty list never equals an expected list, so the failure shows in the
        // comparison.
        if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return {};
        // Python prints the names sorted, one per line. SkipEmptyParts drops the piece after the
        // last newline.
        return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
};

TEST_F(CliZipTest, AddListDeleteAndExtractAnArchive) {
    writeFile("site/index.htm", "<html>home</html>");
    writeFile("site/a/b/deep.htm", "<html>deep</html>");
    writeFile("site/img/logo.gif", "GIF89a");

    Result added = run({"add", "out.zip", "site", "--recurse"});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The entries keep the "site/" folder because the folder was added by its relative name.
    EXPECT_EQ(pythonEntries(path("out.zip")),
              QStringList({"site/a/b/deep.htm", "site/img/logo.gif", "site/index.htm"}));

    Result listed = run({"list", "out.zip"});
    ASSERT_EQ(listed.exitCode, 0);
    QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    // One header line, three rows and one total line.
    ASSERT_EQ(lines.size(), 5) << listed.out.toStdString();
    EXPECT_EQ(lines[0], "Name\tSize\tPacked\tRatio\tModified\tPath\tComment");
    // 17 is the length of "<html>deep</html>". The Name column holds only the file name, and the
    // Path column holds the folder with a trailing slash.
    EXPECT_TRUE(lines[1].startsWith("deep.htm\t17\t")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("\tsite/a/b/\t"));
    // The total is 40 bytes: 17 + 17 for the two pages plus 6 for "GIF89a".
    EXPECT_TRUE(lines[4].startsWith("Total: 3 files  40 / "));

    // "site/i*" matches site/index.htm and site/img/logo.gif but not site/a/b/deep.htm.
    Result some = run({"list", "out.zip", "site/i*"});
    EXPECT_EQ(some.out.split('\n', Qt::SkipEmptyParts).size(), 4); // header, 2 rows, total

    // The expected result shows this pattern also removes site/a/b/deep.htm, an entry in a folder
    // below site/a.
    Result deleted = run({"delete", "out.zip", "site/a/*.*"});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(pythonEntries(path("out.zip")), QStringList({"site/img/logo.gif", "site/index.htm"}));

    Result extracted = run({"extract", "out.zip", "target"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    QFile page(path("target/site/index.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "<html>home</html>");

    // Existing files are asked about; without an answer they are kept.
    writeFile("target/site/index.htm", "mine");
    Result asked = run({"extract", "out.zip", "target", "site/index.htm"});
    EXPECT_EQ(asked.exitCode, 0);
    // The question may go to either stream, so both streams are searched.
    EXPECT_TRUE((asked.out + asked.err).contains("Replace File : " + path("target/site/index.htm")));
    // readAll left the file at its end, so the file is reopened to read it again from the start.
    page.close();
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "mine");
    // With --overwrite the existing file is replaced without asking.
    Result forced = run({"extract", "out.zip", "target", "site/index.htm", "--overwrite"});
    EXPECT_EQ(forced.exitCode, 0);
    page.close();
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "<html>home</html>");
}

TEST_F(CliZipTest, NoticesFailuresAndUsage) {
    writeFile("one.htm", "1");
    // A missing input file is skipped with a notice and the command still succeeds. The archive
    // holds only one.htm.
    Result skipped = run({"add", "out.zip", "one.htm", "missing.htm"});
    EXPECT_EQ(skipped.exitCode, 0);
    EXPECT_TRUE((skipped.out + skipped.err).contains("Some files were skipped while adding."));
    EXPECT_EQ(pythonEntries(path("out.zip")), QStringList({"one.htm"}));

    Result missing = run({"list", "nothere.zip"});
    EXPECT_EQ(missing.exitCode, kFailed);
    EXPECT_TRUE((missing.out + missing.err).contains("Could not find the archive file."));
    // Listing a missing archive must not create it.
    EXPECT_FALSE(QFile::exists(path("nothere.zip")));

    // In turn: no subcommand, no archive, an unknown subcommand, add with no files, and a level of
    // 12. Each one prints the usage and ends with kBadInput.
    for (const QStringList& bad :
         {QStringList{}, QStringList{"list"}, QStringList{"shrink", "out.zip"}, QStringList{"add", "out.zip"},
          QStringList{"add", "out.zip", "x", "--level", "12"}}) {
        Result usage = run(bad);
        EXPECT_EQ(usage.exitCode, kBadInput) << bad.join(' ').toStdString();
        EXPECT_TRUE(usage.err.contains("Usage: tarvik-cli zip list ARCHIVE"));
    }
}

// A file that is no zip archive is reported with the component's result by every command, which
// then fails; nothing is listed, extracted or written, and the file keeps every byte.
TEST_F(CliZipTest, AFileThatIsNoArchiveIsReportedAndLeftAlone) {
    writeFile("one.htm", "1");
    const QByteArray text = "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n";
    // Junk that ends like an archive's directory record but is none.
    QByteArray junk(3000, 'j');
    junk.append("PK\x05\x06", 4);
    const QStringList commands[] = {
        {"list", "notzip"},
        {"add", "notzip", "one.htm"},
        {"add", "notzip", "one.htm", "--update"},
        {"extract", "notzip", "target"},
        {"delete", "notzip", "one.htm"},
    };
    // Five commands for each of the two contents, so ten runs.
    for (const QByteArray& content : {text, junk}) {
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(' ').toStdString());
            // The file is rewritten before every run, so one command cannot affect the next.
            writeFile("notzip", content);
            const Result r = run(args);
            EXPECT_EQ(r.exitCode, kFailed);
            EXPECT_TRUE(r.err.contains("The archive file is corrupted. Try using the Fix option on it."))
                << r.err.toStdString();
            // No total line means nothing was listed.
            EXPECT_FALSE(r.out.contains("Total:")) << r.out.toStdString();
            QFile file(path("notzip"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), content);
            // Only the two input files remain, so no temporary or partial archive is left behind.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
                      QStringList({"notzip", "one.htm"}));
            // extract must not create the target folder.
            EXPECT_FALSE(QFileInfo::exists(path("target")));
        }
    }
}

TEST_F(CliZipTest, HostileEntriesAreNotExtractedOutsideTheTarget) {
    // An archive written by Python with names that climb out of the target folder.
    QProcess python;
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                             "    z.writestr('../escape.htm', 'x')\n"
                             "    z.writestr('/abs.htm', 'y')\n"
                             "    z.writestr('ok.htm', 'z')\n",
                             path("hostile.zip")});
    // ASSERT stops the test if Python failed, so it does not go on without an archive.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0);
    // The target sits one level down in "sub", so a "../" entry would land in sub/. That location
    // is checked below.
    Result r = run({"extract", "hostile.zip", "sub/target"});
    EXPECT_EQ(r.exitCode, 0);
    // The run still succeeds: ok.htm is extracted and the refused names only raise the notice.
    EXPECT_TRUE((r.out + r.err).contains("Some files were skipped while extracting."));
    EXPECT_TRUE(QFile::exists(path("sub/target/ok.htm")));
    EXPECT_FALSE(QFile::exists(path("sub/escape.htm")));
    EXPECT_FALSE(QFile::exists(path("escape.htm")));
}

TEST_F(CliZipTest, AnArchiveKilledWhileBeingWrittenStaysSoundAndAddingGoesOn) {
    writeFile("first.htm", "<html>first</html>");
    ASSERT_EQ(run({"add", "out.zip", "first.htm"}).exitCode, 0);
    // Enough incompressible data that writing the archive takes a while.
    QByteArray noise(48 << 20, '\0');
    // A fixed seed gives the same data on every run. Random bytes do not compress, so writing at
    // level 9 takes a while.
    QRandomGenerator rng(7);
    // size / 4 words cover the whole buffer, since 48 MiB divides by 4.
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    writeFile("big/one.bin", noise);
    writeFile("big/two.bin", noise);

    QProcess p;
    startTarvik(p, {"add", "out.zip", "big", "--recurse", "--level", "9"});
    ASSERT_TRUE(p.waitForStarted());
    // Killed once the new archive is being written beside the old one.
    QElapsedTimer waited;
    waited.start();
    bool writing = false;
    // Polls every 5 ms for up to 30 s, and stops early if the process ends on its own.
    while (!writing && p.state() == QProcess::Running && waited.elapsed() < 30000) {
        // "out.zip?*" needs at least one character after "out.zip". It matches the file being
        // written beside the archive, but not out.zip itself.
        const QStringList beside = QDir(dir.path()).entryList({"out.zip?*"}, QDir::Files);
        // Waiting for more than 1 MiB makes sure the kill lands in the middle of writing, not
        // before it starts.
        writing = !beside.isEmpty() && QFileInfo(path(beside.first())).size() > (1 << 20);
        if (!writing)
            QThread::msleep(5);
    }
    ASSERT_TRUE(writing) << "the archive was not seen being written";
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(10000);

    // The old archive must be unchanged, holding only first.htm. This means the new archive had
    // not yet replaced it.
    EXPECT_EQ(pythonEntries(path("out.zip")), QStringList({"first.htm"}));
    QProcess unzip;
    // unzip -t tests every entry and -qq keeps it quiet. This is a second reader, independent of
    // Python.
    unzip.start("unzip", {"-tqq", path("out.zip")});
    unzip.waitForFinished(60000);
    EXPECT_EQ(unzip.exitCode(), 0);

    // The file left behind by the killed run must not block a new add. Level 1 keeps this run
    // short.
    Result again = run({"add", "out.zip", "big", "--recurse", "--level", "1"});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(pythonEntries(path("out.zip")), QStringList({"big/one.bin", "big/two.bin", "first.htm"}));
}

} // namespace
