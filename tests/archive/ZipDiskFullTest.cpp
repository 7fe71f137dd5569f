/*
 * Simulates a full disk by forking a child whose file size limit is lower than what the operation
 * must write. The child runs an add or an extract and exits with the result code. The tests then
 * check that DiskFull comes back and is reported by ReportZipResult. They also check that the
 * archive keeps its old bytes, or that no partial extracted file remains.
 */
#include "ZipFixture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `operation` in a child process that may not write files larger than `limit` bytes (the
// writes fail as they would on a full disk) and returns its result code.
int WithFileSizeLimit(rlim_t limit, const std::function<int()>& operation) {
    const pid_t child = fork();
    if (child == 0) {
        // SIGXFSZ would normally kill the process. Ignored, an oversized write fails with an error
        // instead, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        // An exit status carries only 8 bits, so the result code is masked to fit.
        _exit(operation() & 0xff);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // -1 stands for a child killed by a signal instead of exiting.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fixed-seed linear congruential generator keeps the top byte of each step. The output is the
// same on every run, and deflate cannot shrink it below the size limit.
QByteArray Incompressible(int size) {
    QByteArray data(size, '\0');
    quint32 x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    return data;
}

class ZipDiskFullTest : public ZipFixture {
protected:
    void SetUp() override {
        archive = path("site.zip");
        zip.ZipFileName = archive;
        zip.BaseDirectory = path("src");
        zip.ProcessEvents = false;
    }
    QString archive;
};

TEST_F(ZipDiskFullTest, AddingReportsDiskFullAndKeepsTheArchive) {
    writeFile("src/small.htm", "small");
    zip.FilesToProcess = {"small.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    const QByteArray before = readFile(archive);
    writeFile("src/big.bin", Incompressible(3 << 20));

    // The limit is 1 MiB (1 << 20) and the file is 3 MiB (3 << 20), so the write must fail
    // part-way.
    const int result = WithFileSizeLimit(1 << 20, [&] {
        zip.FilesToProcess = {"big.bin"};
        return zip.AddFiles(0);
    });
    EXPECT_EQ(result, ZipResult::DiskFull);
    CapturingSink sink;
    // ReportZipResult is expected to return 2 and show the single message below.
    EXPECT_EQ(ReportZipResult(sink, result, "adding"), 2);
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].text, "Disk full while adding.");
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(unzipTestsClean(archive));
    // Apart from the sources, only the untouched archive exists: no work file from the failed add
    // remains.
    EXPECT_EQ(filesBelow(dir.path()), QStringList({"site.zip", "src/big.bin", "src/small.htm"}));
}

TEST_F(ZipDiskFullTest, ExtractingReportsDiskFullAndLeavesNoPartFile) {
    craftZip(archive, {{"small.txt", "small"}, {"big.bin", Incompressible(3 << 20)}});
    zip.ExtractDirectory = path("target");
    const int result = WithFileSizeLimit(1 << 20, [&] {
        zip.FilesToProcess = {"*.*"};
        return zip.ExtractFiles(0);
    });
    EXPECT_EQ(result, ZipResult::DiskFull);
    // small.txt is extracted. The part of big.bin written before the failure is removed.
    EXPECT_EQ(filesBelow(path("target")), QStringList({"small.txt"}));
}

} // namespace
