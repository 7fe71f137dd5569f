#include "platform/SafeFile.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/UnnamedFile.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs `write` in a child process that is killed between writing the new content and putting it
// in place. Returns true when the child died by SIGKILL as planned.
bool KilledBeforeCommit(const std::function<void()>& write) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        SetBeforeCommitHookForTesting([](const QString&) { ::raise(SIGKILL); });
        write();
        ::_exit(0); // the hook was never reached
    }
    if (pid < 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class SafeFileTest : public ::testing::Test {
protected:
    // What is left of the target: the file itself and possibly the killed writer's unfinished
    // temporary file, never anything else named like the target.
    void expectOnlyOldTarget(const QString& name, const QByteArray& old) {
        EXPECT_EQ(testfiles::Read(dir.filePath(name)), old);
        for (const QString& entry : testfiles::Entries(dir.path())) {
            if (entry == name || !entry.startsWith(name))
                continue;
            EXPECT_FALSE(entry.endsWith(".bak")) << qPrintable(entry);
        }
    }
    QTemporaryDir dir;
};

TEST_F(SafeFileTest, HookSeesTheTargetBeforeItIsReplaced) {
    const QString path = dir.filePath("file.txt");
    ASSERT_TRUE(testfiles::Write(path, "old"));
    QByteArray seen;
    SetBeforeCommitHookForTesting([&](const QString& p) {
        EXPECT_EQ(p, path);
        seen = testfiles::Read(p);
    });
    ASSERT_TRUE(WriteFileAtomically(path, "new"));
    SetBeforeCommitHookForTesting(nullptr);
    EXPECT_EQ(seen, "old");
    EXPECT_EQ(testfiles::Read(path), "new");
}

TEST_F(SafeFileTest, KeepBackupCopyReplacesAnOlderCopy) {
    const QString path = dir.filePath("x.tkt");
    ASSERT_TRUE(testfiles::Write(path, "one"));
    ASSERT_TRUE(KeepBackupCopy(path));
    ASSERT_TRUE(testfiles::Write(path, "two"));
    ASSERT_TRUE(KeepBackupCopy(path));
    EXPECT_EQ(testfiles::Read(path + ".bak"), "two");
    EXPECT_EQ(testfiles::Read(path), "two");
}

// Both ways of writing: flushed to the disk (settings, queues) and only safe against a kill
// (downloaded pages), the latter also as on a file system without unnamed files. They differ in
// cost, never in what a reader or a killed writer leaves of the target.
struct WriteWay {
    const char* name;
    Durability durability;
    bool unnamedFilesOff;
};

class SafeFileWriteTest : public SafeFileTest, public ::testing::WithParamInterface<WriteWay> {
protected:
    void SetUp() override { UnnamedFile::SetUnnamedFilesOffForTesting(GetParam().unnamedFilesOff); }
    void TearDown() override { UnnamedFile::SetUnnamedFilesOffForTesting(false); }
    bool Write(const QString& path, const QByteArray& data, QString* error = nullptr) {
        return WriteFileAtomically(path, data, error, GetParam().durability);
    }
    // A killed writer leaves nothing at all, not even its unfinished file.
    bool LeavesNothing() const {
        return GetParam().durability == Durability::KillSafe && !GetParam().unnamedFilesOff;
    }
};

TEST_P(SafeFileWriteTest, WritesCreatesFoldersAndReplaces) {
    const QString path = dir.filePath("a/b/c/file.txt");
    QString error;
    ASSERT_TRUE(Write(path, "first", &error)) << qPrintable(error);
    EXPECT_EQ(testfiles::Read(path), "first");
    ASSERT_TRUE(Write(path, QByteArray("\x00\xff\r\n", 4)));
    EXPECT_EQ(testfiles::Read(path), QByteArray("\x00\xff\r\n", 4));
    ASSERT_TRUE(Write(path, ""));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(testfiles::Read(path), "");
    EXPECT_EQ(testfiles::Entries(dir.filePath("a/b/c")), QStringList({"file.txt"}));
}

TEST_P(SafeFileWriteTest, FailureLeavesTheOldFileAndSaysWhy) {
    ASSERT_TRUE(testfiles::Write(dir.filePath("blocker"), "x"));
    QString error;
    EXPECT_FALSE(Write(dir.filePath("blocker/inner/file.txt"), "data", &error));
    EXPECT_FALSE(error.isEmpty());
    // The target is a folder: it cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder")));
    EXPECT_FALSE(Write(dir.filePath("folder"), "data"));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
    EXPECT_EQ(testfiles::Read(dir.filePath("blocker")), "x");
    EXPECT_EQ(testfiles::Entries(dir.path()), QStringList({"blocker", "folder"}));
}

TEST_P(SafeFileWriteTest, CrashBetweenWriteAndRenameKeepsTheOldFile) {
    const QString path = dir.filePath("queue.dwn");
    QByteArray old;
    for (int i = 0; i < 5000; ++i)
        old += "line " + QByteArray::number(i) + "\xB6\r\n";
    ASSERT_TRUE(testfiles::Write(path, old));
    ASSERT_TRUE(KilledBeforeCommit([&] { Write(path, QByteArray(100000, 'n')); }));
    expectOnlyOldTarget("queue.dwn", old);
    if (LeavesNothing()) {
        // The unfinished file had no name: nothing of it is left.
        EXPECT_EQ(testfiles::Entries(dir.path()), QStringList({"queue.dwn"}));
    }
}

TEST_P(SafeFileWriteTest, CrashOnFirstWriteLeavesNoTarget) {
    const QString path = dir.filePath("new.tkp");
    ASSERT_TRUE(KilledBeforeCommit([&] { Write(path, "[Profile]\r\n"); }));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(SafeFileWriteTest, LinkAsTakesANewNameOrReplacesOnlyWhenAsked) {
    const auto linked = [&](const QByteArray& data, const QString& name, UnnamedFile::LinkMode mode) {
        UnnamedFile file;
        if (!file.Open(dir.filePath("sub")) || file.File().write(data) != data.size())
            return false;
        return file.LinkAs(dir.filePath("sub/" + name), nullptr, mode);
    };
    ASSERT_TRUE(linked("one", "entry.htm", UnnamedFile::FailIfExists));
    EXPECT_FALSE(linked("two", "entry.htm", UnnamedFile::FailIfExists));
    EXPECT_EQ(testfiles::Read(dir.filePath("sub/entry.htm")), "one");
    ASSERT_TRUE(linked("three", "entry.htm", UnnamedFile::ReplaceExisting));
    EXPECT_EQ(testfiles::Read(dir.filePath("sub/entry.htm")), "three");
    // Whatever way the file was made, only the named file is left.
    EXPECT_EQ(testfiles::Entries(dir.filePath("sub")), QStringList({"entry.htm"}));
}

TEST_P(SafeFileWriteTest, WritesThroughTheDescriptorLandWhereTheFileStands) {
    // Each step: seek (-1: none), cut (-1: none), then write; the content and size after it.
    struct Step {
        qint64 seek;
        qint64 cut;
        QByteArray write;
        QByteArray content;
    };
    const QList<Step> steps = {
        {-1, -1, "hello world", "hello world"},
        {0, -1, "J", "Jello world"},     // a seek is where the next bytes go
        {-1, -1, "ELLO", "JELLO world"}, // and writing goes on from there
        {-1, 5, "", "JELLO"},            // a cut keeps the position
        {5, -1, "!", "JELLO!"},
        {0, 0, "new", "new"},
    };
    UnnamedFile file;
    ASSERT_TRUE(file.Open(dir.filePath("sub")));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.content.constData());
        if (step.seek >= 0) {
            ASSERT_TRUE(file.Seek(step.seek));
        }
        if (step.cut >= 0) {
            ASSERT_TRUE(file.Truncate(step.cut));
        }
        ASSERT_TRUE(file.Write(step.write));
        EXPECT_EQ(file.Size(), step.content.size());
        EXPECT_EQ(file.ReadAll(), std::optional<QByteArray>(step.content));
    }
    EXPECT_TRUE(file.WritesKept());
    ASSERT_TRUE(file.CommitTo(dir.filePath("sub/page.htm")));
    EXPECT_EQ(testfiles::Read(dir.filePath("sub/page.htm")), "new");
    EXPECT_EQ(testfiles::Entries(dir.filePath("sub")), QStringList({"page.htm"}));
}

INSTANTIATE_TEST_SUITE_P(Ways, SafeFileWriteTest,
                         ::testing::Values(WriteWay{"ToDisk", Durability::ToDisk, false},
                                           WriteWay{"KillSafe", Durability::KillSafe, false},
                                           WriteWay{"KillSafeWithoutUnnamedFiles", Durability::KillSafe,
                                                    true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SafeFileTest, CrashDuringIniSaveKeepsTheOldDocument) {
    const QString path = dir.filePath("task.tkt");
    const QByteArray old = "[Task]\r\nTask Name=old\r\nURL=http://127.0.0.1/\r\n";
    ASSERT_TRUE(testfiles::Write(path, old));
    ASSERT_TRUE(KilledBeforeCommit([&] {
        IniFile ini(path);
        ini.writeString("Task", "Task Name", "new");
        ini.writeString("Task", "Comment", QByteArray(5000, 'c'));
        ini.save();
    }));
    expectOnlyOldTarget("task.tkt", old);
    IniFile reread(path);
    EXPECT_EQ(reread.readString("Task", "Task Name"), "old");
}

TEST_F(SafeFileTest, CrashDuringRegistryWriteKeepsTheOldStore) {
    const QString path = dir.filePath("settings.reg");
    {
        RegistryStore store(path);
        ASSERT_TRUE(store.setDword("\\Software\\Quenby\\Tarvik\\Settings", "Connections", 10));
    }
    const QByteArray old = testfiles::Read(path);
    ASSERT_TRUE(KilledBeforeCommit([&] {
        RegistryStore store(path);
        store.setDword("\\Software\\Quenby\\Tarvik\\Settings", "Connections", 16);
    }));
    expectOnlyOldTarget("settings.reg", old);
    RegistryStore store(path);
    EXPECT_EQ(store.value("\\Software\\Quenby\\Tarvik\\Settings", "Connections")->dword, 10u);
}

} // namespace
