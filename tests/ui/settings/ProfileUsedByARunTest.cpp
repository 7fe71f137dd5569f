/*
 * Checks that a profile built in the profile editor governs a later command-line download. A small
 * site is written to a temporary folder and served with nginx; the editor's widgets are then
 * driven directly to make the profile and save it; tarvik-cli fetches the served start page with
 * that profile and the files it wrote are compared. The editor and the command-line run share only
 * the SettingsEngine home folder, which the child process receives as TARVIK_HOME. The editor
 * lives in its own block, so it is gone before the run starts, after its save question has been
 * answered.
 */
#include "SettingsEngine.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"
#include "ui/settings/TProfilePanel.h"
#include "ui/settings/TdlgEditProfile.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Collects bare file names, not paths, through every subfolder and sorts them. The comparison
// therefore ignores whatever folder layout the download creates and the order in which the
// iterator yields the files.
QStringList FileNamesBelow(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QFileInfo(it.next()).fileName());
    names.sort();
    return names;
}

} // namespace

// A profile made in the editor (one level deep, images only) rules a run made with it: the start
// page and the pictures it shows are copied, its linked page, text file and deeper pictures are
// not.
TEST(ProfileUsedByARun, OneLevelOfImagesOnly) {
    if (!NginxServer::Available())
        GTEST_SKIP() << "nginx is not installed";
    QTemporaryDir site;
    // Writes one file of the site into the temporary folder that nginx serves.
    auto write = [&](const QString& name, const QByteArray& body) {
        QFile f(site.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==");
    // The start page links a.html, notes.txt and big.png and shows dot.gif; a.html shows deep.gif,
    // one level further down.
    write("index.html", "<html><body><a href=\"a.html\">A</a> <a href=\"notes.txt\">notes</a>"
                        "<img src=\"dot.gif\"> <a href=\"big.png\">big</a></body></html>");
    write("a.html", "<html><body><img src=\"deep.gif\"></body></html>");
    write("notes.txt", "notes");
    write("dot.gif", gif);
    write("big.png", gif);
    write("deep.gif", gif);
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    // A fresh home set up as on a first start; the editor reads and writes its profiles there.
    SettingsEngine f;
    {
        TdlgEditProfile editor(f.app());
        editor.show();
        editor.FormActivate();
        auto* list = editor.findChild<QListWidget*>("lvProfiles");
        editor.findChild<QAbstractButton*>("btnProfileNew")->click();
        // Clicking New opens an in-place line editor on the new row, which is a child of the
        // list's viewport.
        auto* caption = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(caption, nullptr);
        // Selecting first makes the typed name replace the default caption.
        caption->selectAll();
        QTest::keyClicks(caption, "Images only");
        QTest::keyClick(caption, Qt::Key_Return);
        // Lets the edit commit before the list's current item is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(list->currentItem()->text(), "Images only");

        editor.findChild<QRadioButton*>("rbLevels")->click();
        editor.findChild<QCheckBox*>("cbAll")->click();
        auto* tree = editor.findChild<QTreeWidget*>("tvFileTypes");
        // Checking Levels and unticking All leaves the file type groups to choose from; ticking
        // only "Images" limits the profile to pictures.
        editor.panel().ToggleTick(tree->findItems("Images", Qt::MatchExactly).value(0));
        // Leaving the row with Yes keeps the changes.
        f.messages.answerNext(MessageButton::Yes);
        // Moving to another row asks whether to save the changed profile, and the sink gives the
        // Yes prepared just above.
        list->setCurrentRow(0);
        // Exactly one question was asked, so the save happened through it.
        ASSERT_EQ(f.messages.texts(), QStringList{"Save changes to profile: Images only?"});
    }

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the command-line program at the same home, so it finds the saved profile by its name.
    env.insert("TARVIK_HOME", f.app().folders().home);
    cli.setProcessEnvironment(env);
    const QString copy = f.root.filePath("copy");
    cli.start(QStringLiteral(TARVIK_BINARY_DIR) + "/tarvik-cli",
              {"get", QString::fromLatin1(nginx.url("/index.html")), "--profile", "Images only", "--intranet", copy});
    // Allows up to two minutes; a run still going at that point fails the assertion.
    ASSERT_TRUE(cli.waitForFinished(120000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    // Only the start page, the image it shows (dot.gif) and the image it links (big.png) are kept;
    // a.html, notes.txt and deep.gif are left out.
    EXPECT_EQ(FileNamesBelow(copy), (QStringList{"big.png", "dot.gif", "index.html"}))
        << cli.readAllStandardOutput().toStdString();
}
