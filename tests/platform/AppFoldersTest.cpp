/*
 * Checks how AppFolders picks its folders. under() puts home, its intranet parent and the system
 * temp below one root, with the data folder given apart. fromEnvironment() takes home from a
 * variable, or else from a subfolder of the user's HOME. The shipped data folder must hold the
 * file types file. EnvGuard lets each case set or clear variables without leaking them into later
 * tests.
 */
#include "platform/AppFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Sets an environment variable for the life of the object, then puts back the old state.
class EnvGuard {
public:
    // The old value is kept only if the variable is set, so a variable that was absent is removed
    // again rather than left set to an empty value.
    EnvGuard(const char* name, const std::optional<QByteArray>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvGuard() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

TEST(AppFolders, UnderOneRoot) {
    QTemporaryDir dir;
    const AppFolders f = AppFolders::under(dir.path(), dir.filePath("data"));
    // Every folder is expected to be absolute and to end in a slash, so names can be appended to
    // it directly.
    const QString root = QDir(dir.path()).absolutePath() + "/";
    EXPECT_EQ(f.home, root + "home/");
    EXPECT_EQ(f.intranetParent, root + "home/");
    EXPECT_EQ(f.systemTemp, root + "tmp/");
    EXPECT_EQ(f.data, dir.filePath("data") + "/");
}

TEST(AppFolders, HomeFromTheEnvironment) {
    QTemporaryDir dir;
    {
        EnvGuard home("TARVIK_HOME", dir.path().toUtf8());
        const AppFolders f = AppFolders::fromEnvironment();
        EXPECT_EQ(f.home, dir.path() + "/");
        EXPECT_EQ(f.intranetParent, f.home);
        EXPECT_TRUE(f.systemTemp.endsWith('/'));
        EXPECT_TRUE(f.data.endsWith('/'));
    }
    {
        // Clearing the first variable forces the fallback to HOME; the two guards restore their
        // variables in reverse order when the block ends.
        EnvGuard home("TARVIK_HOME", std::nullopt);
        EnvGuard user("HOME", dir.path().toUtf8());
        const AppFolders f = AppFolders::fromEnvironment();
        EXPECT_EQ(f.home, dir.path() + "/.local/share/Tarvik/");
        EXPECT_EQ(f.intranetParent, dir.path() + "/");
    }
}

TEST(AppFolders, ShippedDataHoldsTheFileTypes) {
    EnvGuard data("TARVIK_DATA", std::nullopt);
    EXPECT_TRUE(QFile::exists(AppFolders::shippedDataFolder() + "FTypes.reg"));
}

} // namespace
