#include "support/NginxServer.h"
#include "ui/support/RealWindowDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

// The names of the files below a folder, sorted.
QStringList FileNamesBelow(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    names.sort();
    return names;
}

// A value of the one task file of the General category, or empty.
QByteArray TaskValue(const QString& home, const QByteArray& key) {
    const QStringList tasks = QDir(home + "Tasks/General").entryList({"*.tkt"}, QDir::Files);
    if (tasks.size() != 1)
        return {};
    QFile f(home + "Tasks/General/" + tasks.first());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

// Presses keys one after another in a window.
bool Keys(const RealWindowDriver& user, const QString& window, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (!user.Key(window, QLatin1String(key)))
            return false;
    return true;
}

} // namespace

// A user makes a profile in the profile editor with the keyboard (one level deep, images only),
// chooses it in the address bar's profile box and fetches a site with it: the start page and the
// pictures it shows or links are copied; its linked page, a text file and the pictures one level
// deeper are not.
TEST(ProfileRealWindow, AProfileMadeInTheEditorRulesTheRunOfTheAddressBar) {
    QString why;
    if (!RealWindowDriver::Available(&why) || !NginxServer::Available())
        GTEST_SKIP() << (why.isEmpty() ? QStringLiteral("nginx is not installed") : why).toStdString();
    QTemporaryDir site;
    auto write = [&](const QString& name, const QByteArray& body) {
        QFile f(site.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    write("index.html", "<html><body><a href=\"a.html\">A</a> <a href=\"notes.txt\">notes</a>"
                        "<img src=\"dot.gif\"> <a href=\"big.png\">big</a></body></html>");
    write("a.html", "<html><body><img src=\"deep.gif\"></body></html>");
    write("notes.txt", "notes");
    write("dot.gif", gif);
    write("big.png", gif);
    write("deep.gif", gif);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    RealWindowDriver user;
    ASSERT_TRUE(user.Start({}));
    // A first start after a build may take a while: the libraries are read from disk.
    const QString main = user.WaitForWindow("Tarvik 2.50", 30000);
    ASSERT_FALSE(main.isEmpty()) << user.ProgramOutput().toStdString();
    // View, "Profiles Editor..." (the third item).
    ASSERT_TRUE(Keys(user, main, {"alt+v", "Down", "Down", "Return"}));
    const QString editor = user.WaitForWindow("Profiles Editor");
    ASSERT_FALSE(editor.isEmpty()) << user.ProgramOutput().toStdString();

    // The list has the focus: "New" after it, and the new row's name typed in place.
    ASSERT_TRUE(Keys(user, editor, {"Tab", "space"}));
    ASSERT_TRUE(user.Type(editor, "Images only"));
    ASSERT_TRUE(user.Key(editor, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(user.Home() + "Profiles/Images only.tkp"); }, 10000));
    // From the list: New, Delete, the name, "Automatically rename..." and "All", which is
    // unticked; in the tree below it the second group, "Images", is ticked.
    ASSERT_TRUE(Keys(user, editor, {"Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Down", "space"}));
    // The tree's "New..." and "Edit..." ("Delete" is off on "Images"), then the depth: "This
    // page and" below "This page only", with its one level.
    ASSERT_TRUE(Keys(user, editor, {"Tab", "Tab", "Tab", "Down", "space"}));
    // On round to the list (the levels box, the two locations, the two filter lists with their
    // Add buttons, Close) and up one row: the change is saved on the question.
    ASSERT_TRUE(Keys(user, editor, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Up"}));
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 10000))
        << "no question on leaving the changed profile";
    ASSERT_TRUE(user.Key(user.Windows("Tarvik 2.50").last(), "alt+y"));
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));
    ASSERT_TRUE(user.Key(editor, "alt+c"));
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Profiles Editor").isEmpty(); }, 10000));

    // The main window's first control has the focus again: two on is the profile box, where the
    // new profile is chosen by its first letters; three further on, the address box.
    ASSERT_TRUE(Keys(user, main, {"Tab", "Tab"}));
    ASSERT_TRUE(user.Type(main, "Images"));
    ASSERT_TRUE(Keys(user, main, {"Tab", "Tab", "Tab"}));
    ASSERT_TRUE(user.Type(main, QString::fromLatin1(nginx.url("/index.html"))));
    ASSERT_TRUE(user.Key(main, "Return"));

    constexpr int kTaskComplete = 7;
    ASSERT_TRUE(WaitUntil([&] { return TaskValue(user.Home(), "Status").toInt() == kTaskComplete; }, 60000))
        << "status " << TaskValue(user.Home(), "Status").toStdString() << "\n"
        << user.ProgramOutput().toStdString();
    EXPECT_EQ(TaskValue(user.Home(), "Profile Name"), "Images only");
    EXPECT_EQ(FileNamesBelow(user.IntranetFolder()), (QStringList{"big.png", "dot.gif", "index.html"}));

    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 10000));
    user.Key(user.Windows("Tarvik 2.50").last(), "Return");
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
