#include "ui/support/RealWindowDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The status of the one task of the General category, or empty.
QByteArray TaskStatus(const RealWindowDriver& user) {
    const QStringList tasks = user.TaskNames();
    return tasks.size() == 1 ? user.TaskValue(tasks.first(), "Status") : QByteArray();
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

} // namespace

// A user makes a profile in the profile editor with the keyboard (one level deep, images only),
// chooses it in the address bar's profile box and fetches a site with it: the start page and the
// pictures it shows or links are copied; its linked page, a text file and the pictures one level
// deeper are not.
TEST(ProfileRealWindow, AProfileMadeInTheEditorRulesTheRunOfTheAddressBar) {
    if (const QString missing = RealWindowDriver::Missing(true); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RealWindowDriver user;
    const QByteArray gif =
        QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    const QString error =
        user.Serve({{"index.html", "<html><body><a href=\"a.html\">A</a> <a href=\"notes.txt\">notes</a>"
                                   "<img src=\"dot.gif\"> <a href=\"big.png\">big</a></body></html>"},
                    {"a.html", "<html><body><img src=\"deep.gif\"></body></html>"},
                    {"notes.txt", "notes"},
                    {"dot.gif", gif},
                    {"big.png", gif},
                    {"deep.gif", gif}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    ASSERT_TRUE(user.Start({}));
    // A first start after a build may take a while: the libraries are read from disk.
    const QString main = user.WaitForWindow("Tarvik 2.50", 30000);
    ASSERT_FALSE(main.isEmpty()) << user.ProgramOutput().toStdString();
    // View, "Profiles Editor..." (the third item).
    ASSERT_TRUE(user.Keys(main, {"alt+v", "Down", "Down", "Return"}));
    const QString editor = user.WaitForWindow("Profiles Editor");
    ASSERT_FALSE(editor.isEmpty()) << user.ProgramOutput().toStdString();

    // The list has the focus: "New" after it, and the new row's name typed in place.
    ASSERT_TRUE(user.Keys(editor, {"Tab", "space"}));
    ASSERT_TRUE(user.Type(editor, "Images only"));
    ASSERT_TRUE(user.Key(editor, "Return"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil(
        [&] { return QFile::exists(user.Home() + "Profiles/Images only.tkp"); }, 10000));
    // From the list: New, Delete, the name, "Automatically rename..." and "All", which is
    // unticked; in the tree below it the second group, "Images", is ticked.
    ASSERT_TRUE(user.Keys(editor, {"Tab", "Tab", "Tab", "Tab", "Tab", "space", "Tab", "Down", "space"}));
    // The tree's "New..." and "Edit..." ("Delete" is off on "Images"), then the depth: "This
    // page and" below "This page only", with its one level.
    ASSERT_TRUE(user.Keys(editor, {"Tab", "Tab", "Tab", "Down", "space"}));
    // On round to the list (the levels box, the two locations, the two filter lists with their
    // Add buttons, Close) and up one row: the change is saved on the question.
    ASSERT_TRUE(user.Keys(editor, {"Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Tab", "Up"}));
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 10000))
        << "no question on leaving the changed profile";
    ASSERT_TRUE(user.Key(user.Windows("Tarvik 2.50").last(), "alt+y"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));
    ASSERT_TRUE(user.Key(editor, "alt+c"));
    ASSERT_TRUE(
        RealWindowDriver::WaitUntil([&] { return user.Windows("Profiles Editor").isEmpty(); }, 10000));

    // The main window's first control has the focus again: three on (past "Open" and
    // "Downloads") is the profile box, where the new profile is chosen by its first letters; three
    // further on, the address box.
    ASSERT_TRUE(user.Keys(main, {"Tab", "Tab", "Tab"}));
    ASSERT_TRUE(user.Type(main, "Images"));
    ASSERT_TRUE(user.Keys(main, {"Tab", "Tab", "Tab"}));
    ASSERT_TRUE(user.Type(main, QString::fromLatin1(user.SiteURL("/index.html"))));
    ASSERT_TRUE(user.Key(main, "Return"));

    constexpr int kTaskComplete = 7;
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return TaskStatus(user).toInt() == kTaskComplete; }, 60000))
        << "status " << TaskStatus(user).toStdString() << "\n"
        << user.ProgramOutput().toStdString();
    EXPECT_EQ(user.TaskValue(user.TaskNames().value(0), "Profile Name"), "Images only");
    EXPECT_EQ(FileNamesBelow(user.IntranetFolder()), (QStringList{"big.png", "dot.gif", "index.html"}));

    ASSERT_TRUE(user.AnswerCompletionMessage(10000));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
