/*
 * Moves one file to the trash with XDG_DATA_HOME pointed at a temporary folder, then checks that
 * the file sits under Trash/files there. A second move of the now missing file must fail with a
 * message.
 */
#include "platform/TrashCan.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Moving a file to the user's trash.
TEST(TrashCanTest, MovesAFileIntoTheUsersTrash) {
    QTemporaryDir dir;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QString data = dir.path() + "/data";
    // The redirect keeps the user's real trash untouched.
    qputenv("XDG_DATA_HOME", data.toUtf8());
    // The destructor runs on every exit, including GTEST_SKIP and a failed ASSERT. An old value
    // that was set but empty comes back unset.
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isEmpty())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", value);
        }
    } restore{oldData};
    // On another file system than the home folder the trash lies at that file system's top.
    if (QStorageInfo(dir.path()).rootPath() != QStorageInfo(QDir::homePath()).rootPath())
        GTEST_SKIP() << "the temporary folder is not on the home folder's file system";

    const QString file = dir.path() + "/Site.tkt";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Task]\r\n");
    f.close();
    QString error;
    ASSERT_TRUE(TrashCan::MoveToTrash(file, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(data + "/Trash/files/Site.tkt"));

    // The first move already took the file away, so this call has nothing to move.
    EXPECT_FALSE(TrashCan::MoveToTrash(file, &error));
    EXPECT_TRUE(error.startsWith("Unable to move "));
}
