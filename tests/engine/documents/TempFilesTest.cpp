#include "engine/EngineFixture.h"

#include "engine/documents/TTKTask.h"
#include "engine/documents/TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Two programs sharing one temporary folder: this test's engine and a second TempFiles standing
// for another program (locks on separately opened files exclude each other as between processes).
class TempFilesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        task = std::make_unique<TTKTask>(app());
        task->TaskName = "Site";
        task->FilePath = app().TasksFolder + "General/Site.tkt";
    }

    static void Touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    std::unique_ptr<TTKTask> task;
};

} // namespace

TEST_F(TempFilesTest, EachTaskHasAFolderOfItsOwnThatOneProgramAtATimeRuns) {
    TempFiles& mine = app().tempFiles();
    const QString folder = mine.TaskFolder(*task);
    EXPECT_TRUE(folder.startsWith(app().GetTempFolder() + "Tasks/Site-")) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith("/"));
    // The same name in another home (another task file) is another folder.
    TTKTask elsewhere(app());
    elsewhere.TaskName = "Site";
    elsewhere.FilePath = root.path() + "/other/Tasks/General/Site.tkt";
    EXPECT_NE(mine.TaskFolder(elsewhere), folder);

    TempFiles other(app());
    ASSERT_TRUE(mine.LockTask(*task));
    EXPECT_FALSE(other.LockTask(*task));
    EXPECT_TRUE(other.LockTask(elsewhere));

    // A run from the start empties the folder of its downloads; the lock and the marks stay.
    Touch(folder + "host/old.htm");
    Touch(folder + ".packing");
    mine.ClearTask(*task);
    EXPECT_FALSE(QFileInfo::exists(folder + "host"));
    EXPECT_TRUE(QFileInfo::exists(folder + ".packing"));
    EXPECT_FALSE(other.LockTask(*task));

    // Renamed, the task takes its folder (and its lock) along.
    Touch(folder + "host/page.htm");
    const QString before = folder;
    task->TaskName = "Renamed";
    mine.MoveTask(before, *task);
    const QString renamed = mine.TaskFolder(*task);
    EXPECT_TRUE(QFileInfo::exists(renamed + "host/page.htm"));
    EXPECT_FALSE(QFileInfo::exists(before));
    EXPECT_FALSE(other.LockTask(*task));

    mine.UnlockTask(*task, false);
    EXPECT_TRUE(other.LockTask(*task));
    other.UnlockTask(*task, false);
}

TEST_F(TempFilesTest, AtExitAProgramRemovesOnlyWhatItOwns) {
    TempFiles& mine = app().tempFiles();
    TempFiles other(app());
    auto make = [&](const QString& name) {
        auto t = std::make_unique<TTKTask>(app());
        t->TaskName = name;
        t->FilePath = app().TasksFolder + "General/" + name + ".tkt";
        return t;
    };
    auto waiting = make("Waiting"), runningThere = make("RunningThere"), leftThere = make("LeftThere"),
         theirs = make("Theirs");

    // This program packed the first task completely and left the second with files waiting; it
    // packed two more, which the other program has taken up since: it runs one of them now and
    // left the other incomplete.
    for (TTKTask* t : {task.get(), waiting.get(), runningThere.get(), leftThere.get()}) {
        ASSERT_TRUE(mine.LockTask(*t));
        Touch(mine.TaskFolder(*t) + "host/file.htm");
    }
    mine.UnlockTask(*task, true);
    mine.UnlockTask(*waiting, false);
    mine.UnlockTask(*runningThere, true);
    mine.UnlockTask(*leftThere, true);
    ASSERT_TRUE(other.LockTask(*runningThere));
    ASSERT_TRUE(other.LockTask(*leftThere));
    other.UnlockTask(*leftThere, false);
    // The other program completed a task of its own; this one does not take it.
    ASSERT_TRUE(other.LockTask(*theirs));
    Touch(other.TaskFolder(*theirs) + "host/file.htm");
    other.UnlockTask(*theirs, true);

    const QString own = mine.ProgramFolder();
    Touch(own + "host/extracted.htm");
    mine.CleanUp();
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(mine.TaskFolder(*task)));
    for (TTKTask* t : {waiting.get(), runningThere.get(), leftThere.get(), theirs.get()})
        EXPECT_TRUE(QFileInfo::exists(mine.TaskFolder(*t) + "host/file.htm")) << t->TaskName.toStdString();

    other.UnlockTask(*runningThere, true);
    other.CleanUp();
    EXPECT_FALSE(QFileInfo::exists(other.TaskFolder(*theirs)));
    EXPECT_FALSE(QFileInfo::exists(other.TaskFolder(*runningThere)));
    EXPECT_TRUE(QFileInfo::exists(mine.TaskFolder(*waiting) + "host/file.htm"));
}

TEST_F(TempFilesTest, AProgramsFolderOutlivesItOnlyUntilTheNextProgramStarts) {
    const QString programs = app().GetTempFolder() + "Programs/";
    // A program that ended without cleaning up, and one that still runs (it holds its lock).
    Touch(programs + "4000000/host/page.htm");
    Touch(programs + "4000001/.lock");
    const int held = ::open(QFile::encodeName(programs + "4000001/.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const QString own = app().tempFiles().ProgramFolder();
    EXPECT_EQ(own, programs + QString::number(::getpid()) + "/");
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(QFileInfo::exists(programs + "4000000"));
    EXPECT_TRUE(QFileInfo::exists(programs + "4000001/.lock"));
    ::close(held);
}
