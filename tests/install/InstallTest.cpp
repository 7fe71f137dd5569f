/*
 * Installs the built program once into a temporary DESTDIR with cmake, then runs what landed
 * there. It checks the command-line and windowed programs in a fresh user environment, plus the
 * desktop entry, AppStream listing, MIME declaration, icons, manual pages and bash completion,
 * each with the system tool that reads it. RunProgram wraps QProcess and collects exit code and
 * output. Install takes a lock in the build folder so that test programs running side by side do
 * not read each other's manifest. The Installed fixture shares one installation across its tests,
 * and the uninstall test makes its own.
 */
#include "support/NginxServer.h"
#include "support/QtPrinters.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <memory>

// The programs installed as a user installs them ("cmake --install", prefix /usr/local), staged
// below a temporary DESTDIR: they must run from there and find their shipped files there.

namespace {

// The prefix a user installation uses; the staged tree is the DESTDIR followed by this path.
const QString kPrefix = QStringLiteral("/usr/local");

// An exit code of -1 stands for a program that could not start or did not exit normally.
struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
               int timeoutMs = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A program that does not start gives a default Ran, whose exit code of -1 fails the caller's
    // checks.
    if (!p.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    // On timeout the process is killed and awaited, and whatever output it wrote is still
    // returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << " did not end";
    }
    // The exit code only holds for a normal exit, so a crash or kill reports -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool HasTool(const char* name) {
    // Looks the tool up on PATH.
    return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

// Installs the build below `stage`; returns what failed, empty when it worked. `manifest` gets the
// list of installed files that cmake writes.
QString Install(const QString& stage, QByteArray* manifest = nullptr) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DESTDIR makes cmake place every file below the stage instead of in /usr/local itself.
    env.insert("DESTDIR", stage);
    // Naming the component writes the list to a file of its own: the build folder's
    // install_manifest.txt lists what a real installation put where, for removing it. Test
    // programs running side by side take turns, so that each reads the list it wrote.
    QLockFile turn(QStringLiteral(TARVIK_BINARY_DIR) + "/install_test.lock");
    // A stale time of 0 means the lock is never treated as stale, so a long installation by
    // another program is waited for, never broken.
    turn.setStaleLockTime(0);
    // lock() waits until the turn is free; if it still fails, the reason is returned instead of
    // installing.
    if (!turn.lock())
        return QStringLiteral("cannot take the installation lock");
    const Ran install =
        RunProgram(QStringLiteral(TARVIK_CMAKE_COMMAND),
                   {"--install", QStringLiteral(TARVIK_BINARY_DIR), "--prefix", kPrefix, "--component", "Unspecified"},
                   env);
    // The manifest is read while the lock is still held, so another installation cannot overwrite
    // it in between.
    if (manifest)
        *manifest = ReadFile(QStringLiteral(TARVIK_BINARY_DIR) + "/install_manifest_Unspecified.txt");
    // On failure, cmake's output is returned as the reason.
    return install.exitCode == 0 ? QString() : install.out + install.err;
}

class Installed : public ::testing::Test {
protected:
    // One installation for all the cases: it copies the whole program.
    static void SetUpTestSuite() {
        // The stage is kept for every test of the suite and deleted in TearDownTestSuite;
        // installError_ holds a failure for SetUp to report.
        stage_ = new QTemporaryDir;
        installError_ = Install(stage_->path());
    }
    static void TearDownTestSuite() {
        delete stage_;
        stage_ = nullptr;
    }

    // Each test fails at once with cmake's output when the shared installation did not succeed.
    void SetUp() override { ASSERT_TRUE(installError_.isEmpty()) << installError_.toStdString(); }

    static QString Root() { return stage_->path() + kPrefix; }
    // For example, Bin("tarvik-cli") gives <stage>/usr/local/bin/tarvik-cli.
    static QString Bin(const char* program) { return Root() + "/bin/" + program; }
    static QString Share(const QString& path) { return Root() + "/share/" + path; }

    // The environment of a user who starts the installed program for the first time: a fresh home
    // folder, and nothing pointing at the source tree's files.
    QProcessEnvironment UserEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TARVIK_DATA");
        // TARVIK_HOME and TMPDIR point into this test's own temporary folder, which is new for
        // each test.
        env.insert("TARVIK_HOME", home.path() + "/tarvik");
        env.insert("TMPDIR", home.path() + "/tmp");
        // Offscreen lets the windowed program run without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The temporary folder is created so programs that write temporary files find it.
        QDir().mkpath(home.path() + "/tmp");
        return env;
    }

    static QTemporaryDir* stage_;
    static QString installError_;
    // A member, so each test case has a home of its own, removed with the fixture.
    QTemporaryDir home;
};

QTemporaryDir* Installed::stage_ = nullptr;
QString Installed::installError_;

TEST_F(Installed, TheCommandLineProgramCopiesASiteWithTheInstalledData) {
    if (!NginxServer::Available())
        GTEST_SKIP() << "nginx is not installed";
    // A profile only the installed copy ships shows where the data came from.
    ASSERT_TRUE(QFile::copy(Share("tarvik/Profiles/Whole Site.tkp"), Share("tarvik/Profiles/Staged Copy.tkp")));
    const QProcessEnvironment env = UserEnvironment();
    // Running a command fills the fresh home from the installed data, as the check for the skin
    // file below shows.
    const Ran profiles = RunProgram(Bin("tarvik-cli"), {"profiles"}, env);
    ASSERT_EQ(profiles.exitCode, 0) << profiles.err.toStdString();
    EXPECT_TRUE(profiles.out.split('\n').contains("Staged Copy")) << profiles.out.toStdString();
    EXPECT_TRUE(QFileInfo(home.path() + "/tarvik/Skins/Default/go.bmp").isFile());
    const Ran types = RunProgram(Bin("tarvik-cli"), {"filetypes"}, env);
    // The file type list starts with the HTML entry, its extensions separated from the name by a
    // tab.
    EXPECT_TRUE(types.out.startsWith("HTML\t.htm;")) << types.out.toStdString();

    QTemporaryDir site;
    QFile page(site.path() + "/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // A home page linking a second page and an image, and the second page linking back, so the
    // copy must follow links and fetch a picture.
    page.write("<title>Home</title><a href=\"a.html\">a</a><img src=\"pic.gif\">");
    page.close();
    QFile a(site.path() + "/a.html");
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("<a href=\"index.html\">home</a>");
    a.close();
    QFile pic(site.path() + "/pic.gif");
    ASSERT_TRUE(pic.open(QIODevice::WriteOnly));
    pic.write(QByteArray("GIF89a") + QByteArray(500, 'x'));
    pic.close();
    // nginx serves the folder on a port of its own choosing, which appears in the saved host
    // folder's name.
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    QTemporaryDir copy;
    const Ran get = RunProgram(Bin("tarvik-cli"),
                               {"get", QString::fromLatin1(nginx.url("/index.html")), "--profile", "Staged Copy",
                                "--intranet", copy.path()},
                               env);
    ASSERT_EQ(get.exitCode, 0) << get.out.toStdString() << get.err.toStdString();
    const QString host = copy.path() + "/127.0.0.1+" + QString::number(nginx.port()) + "/";
    EXPECT_EQ(ReadFile(host + "pic.gif"), ReadFile(site.path() + "/pic.gif"));
    // The saved index still names a.html in its link.
    EXPECT_TRUE(ReadFile(host + "index.html").contains("a.html"));
    EXPECT_TRUE(QFileInfo(host + "a.html").isFile());
}

TEST_F(Installed, TheWindowedProgramStartsInstallsTheHomeAndTakesAHandOver) {
    const QProcessEnvironment env = UserEnvironment();
    const Ran version = RunProgram(Bin("tarvik"), {"--version"}, env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Tarvik 2.50\n");

    // The first instance is kept running so that the second start finds it to hand over to.
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(Bin("tarvik"), {});
    ASSERT_TRUE(first.waitForStarted());
    // The first start installs the shipped files into the new home folder, then listens.
    const QString home = env.value("TARVIK_HOME");
    // Waits up to 60 seconds, printing the instance's error output if the files never appear.
    EXPECT_TRUE(WaitFor([&] { return QFileInfo(home + "/Skins/Default/go.bmp").isFile(); }, 60000))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(home + "/Profiles/Whole Site.tkp").isFile());
    // A second start, as a file manager makes it, hands its argument over and ends without a window.
    const Ran second =
        RunProgram(Bin("tarvik"), {"file://" + QDir(home).filePath("nothing%20here.zip")}, env, 30000);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    // The first instance must still be running after the hand-over.
    EXPECT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    // Ends the first instance, killing it if it does not stop within 10 seconds.
    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}

TEST_F(Installed, DesktopEntryFileTypeAndListingAreValid) {
    // Each check needs its system tool, so the test is skipped when any of the three is missing.
    if (!HasTool("desktop-file-validate") || !HasTool("appstreamcli") || !HasTool("update-mime-database"))
        GTEST_SKIP() << "desktop-file-utils, appstream or shared-mime-info is not installed";
    const QString desktop = Share("applications/tarvik.desktop");
    const Ran entry = RunProgram("desktop-file-validate", {desktop}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(entry.exitCode, 0);
    // The validator must print nothing, warnings included.
    EXPECT_EQ(entry.out + entry.err, "");
    const QString text = QString::fromUtf8(ReadFile(desktop));
    // The entry must start the program by name with %U, so files and addresses are passed to it as
    // URLs.
    EXPECT_TRUE(text.contains(QRegularExpression("^Exec=tarvik %U$", QRegularExpression::MultilineOption)));
    // Each type carries its trailing ';' in the pattern, so a type that is only the start of
    // another does not pass.
    for (const char* type :
         {"application/x-tarvik-task;", "application/zip;", "x-scheme-handler/http;", "x-scheme-handler/https;"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString("^MimeType=.*") + QRegularExpression::escape(type),
                                                     QRegularExpression::MultilineOption)))
            << type;

    const QStringList listings = QDir(Share("metainfo")).entryList({"*.metainfo.xml"}, QDir::Files);
    // Exactly one listing is installed.
    ASSERT_EQ(listings.size(), 1);
    const QString listing = Share("metainfo/" + listings.first());
    // --no-net keeps the validation offline.
    const Ran valid = RunProgram("appstreamcli", {"validate", "--no-net", "--no-color", listing},
                                 QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(valid.exitCode, 0) << valid.out.toStdString() << valid.err.toStdString();
    // Its screenshot is one of the project's pictures, and it launches the installed entry.
    const QString xml = QString::fromUtf8(ReadFile(listing));
    // The capture starts at docs/screenshots, whatever comes before it in the image address, so it
    // can be looked up in the source tree.
    const auto shot = QRegularExpression("<image>[^<]*/(docs/screenshots/[^<]+)</image>").match(xml);
    ASSERT_TRUE(shot.hasMatch()) << xml.toStdString();
    EXPECT_TRUE(QFileInfo(QStringLiteral(TARVIK_SOURCE_DIR) + "/" + shot.captured(1)).isFile()) << shot.captured(1).toStdString();
    EXPECT_TRUE(xml.contains("<launchable type=\"desktop-id\">tarvik.desktop</launchable>"));

    // The file type database built from the installed declaration knows a task file by its name.
    QTemporaryDir mime;
    // update-mime-database reads declarations from a packages subfolder, so the installed file is
    // copied there inside a private database folder.
    QDir().mkpath(mime.path() + "/packages");
    ASSERT_TRUE(QFile::copy(Share("mime/packages/tarvik.xml"), mime.path() + "/packages/tarvik.xml"));
    const Ran update = RunProgram("update-mime-database", {mime.path()}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    // globs2 is the generated name table; it must map *.tkt to the task type.
    EXPECT_TRUE(ReadFile(mime.path() + "/globs2").contains("application/x-tarvik-task:*.tkt"));
}

TEST_F(Installed, IconsHaveTheSizesTheirFoldersName) {
    int found = 0;
    // Walks every installed tarvik.png below hicolor, whatever its size folder.
    QDirIterator it(Share("icons/hicolor"), {"tarvik.png"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray png = ReadFile(path);
        // 24 bytes cover the 8-byte PNG signature and the IHDR chunk up to its width and height.
        ASSERT_GE(png.size(), 24) << path.toStdString();
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n")) << path.toStdString();
        // PNG stores the width at byte 16 and the height at byte 20, big-endian, in the IHDR chunk
        // that follows the signature.
        const quint32 width = qFromBigEndian<quint32>(png.constData() + 16);
        const quint32 height = qFromBigEndian<quint32>(png.constData() + 20);
        // The section is the folder above apps: for .../48x48/apps/tarvik.png it gives "48x48",
        // which must equal the image's width x height.
        const QString folder = QFileInfo(path).dir().absolutePath().section('/', -2, -2);
        EXPECT_EQ(folder, QString("%1x%2").arg(width).arg(height)) << path.toStdString();
        ++found;
    }
    // At least one PNG must exist, so an empty icon tree cannot pass.
    EXPECT_GT(found, 0);
    EXPECT_TRUE(QFileInfo(Share("icons/hicolor/scalable/apps/tarvik.svg")).isFile());
    EXPECT_TRUE(QFileInfo(Share("icons/hicolor/48x48/apps/tarvik.png")).isFile());
}

TEST_F(Installed, ManualPagesRenderAndNameEveryCommandAndOption) {
    if (!HasTool("man"))
        GTEST_SKIP() << "man-db is not installed";
    for (const char* page : {"tarvik.1", "tarvik-cli.1"}) {
        const QString path = Share(QString("man/man1/") + page);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // MANWIDTH fixes the rendering width, so the output does not depend on a terminal.
        env.insert("MANWIDTH", "100");
        // -l renders the local page file, and --warnings sends any roff warning to stderr, which
        // must stay empty.
        const Ran man = RunProgram("man", {"--warnings", "-l", path}, env);
        EXPECT_EQ(man.exitCode, 0) << page;
        EXPECT_EQ(man.err, "") << page;
        EXPECT_TRUE(man.out.contains("EXIT STATUS")) << page << man.out.toStdString();
    }
    // Every command and option the installed program takes is in its page (the source, where no
    // line breaking splits a word).
    const QString source = QString::fromUtf8(ReadFile(Share("man/man1/tarvik-cli.1"))).replace("\\-", "-");
    const QProcessEnvironment env = UserEnvironment();
    // __complete commands prints one command per line.
    const Ran commands = RunProgram(Bin("tarvik-cli"), {"__complete", "commands"}, env);
    ASSERT_EQ(commands.exitCode, 0);
    ASSERT_FALSE(commands.out.isEmpty());
    for (const QString& command : commands.out.split('\n', Qt::SkipEmptyParts)) {
        // A command must open a .B, .BI or .BR line, with or without a quote, so a command named
        // only in running text does not count.
        EXPECT_TRUE(source.contains(QRegularExpression("^\\.B[IR]? \"?" + command + "\\b",
                                                       QRegularExpression::MultilineOption)))
            << command.toStdString();
        const Ran options = RunProgram(Bin("tarvik-cli"), {"__complete", "options", command}, env);
        for (const QString& option : options.out.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(source.contains(QRegularExpression("\\B" + option + "\\b"))) << option.toStdString();
    }
}

struct CompletionCase {
    QStringList words; // the words typed, the last one being completed
    // The completions expected, in any order.
    QStringList offered;
};

TEST_F(Installed, BashCompletionOffersCommandsOptionsAndTheUsersNames) {
    if (!QFileInfo::exists("/usr/share/bash-completion/bash_completion") || !HasTool("bash"))
        GTEST_SKIP() << "bash-completion is not installed";
    const QProcessEnvironment env = UserEnvironment();
    const QString cli = Bin("tarvik-cli");
    // Builds a bash script that loads the installed completion, fills COMP_WORDS with the program
    // and the typed words, sets COMP_CWORD to the last index, calls _tarvik_cli and prints
    // COMPREPLY one entry a line; for get --profile T that is four words and COMP_CWORD=3.
    auto complete = [&](QStringList words) {
        words.prepend(cli);
        QString script = "source " + Share("bash-completion/completions/tarvik-cli") + "\nCOMP_WORDS=(";
        for (const QString& w : words)
            script += "'" + w + "' "; // as typed, escapes and all
        script += ")\nCOMP_CWORD=" + QString::number(words.size() - 1) +
                  "\n_tarvik_cli\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
        const Ran bash = RunProgram("bash", {"-c", script}, env);
        // Any message from bash or the script fails the case.
        EXPECT_EQ(bash.err, "") << words.join(' ').toStdString();
        QStringList offered = bash.out.split('\n', Qt::SkipEmptyParts);
        // Sorted, so the expected lists may be written in any order.
        offered.sort();
        return offered;
    };
    // Before the first start the shipped profiles are offered, and completing installs nothing.
    EXPECT_EQ(complete({"get", "--profile", "T"}), QStringList({"This\\ Page\\ Only", "Two\\ Levels"}));
    EXPECT_FALSE(QFileInfo::exists(env.value("TARVIK_HOME")));

    // A user with a task in a category of its own.
    ASSERT_EQ(RunProgram(cli, {"profiles"}, env).exitCode, 0);
    // Running profiles once created the home; the task file goes into a Work category folder below
    // Tasks.
    const QString tasks = env.value("TARVIK_HOME") + "/Tasks/";
    QDir().mkpath(tasks + "Work");
    QFile task(tasks + "Work/news.tkt");
    ASSERT_TRUE(task.open(QIODevice::WriteOnly));
    task.write("[Task]\nTask Name=Morning News\n");
    task.close();

    // Unquoted words are completed with escaped spaces, while a word opened with a double quote
    // gets them plain; a task is offered as category/name.
    const CompletionCase cases[] = {
        {{"g"}, {"get"}},
        {{"s"}, {"settings", "schedule"}},
        {{"get", "--pro"}, {"--profile"}},
        {{"get", "--profile", "W"}, {"Whole\\ Site"}},
        {{"get", "--profile", "Whole\\ S"}, {"Whole\\ Site"}},
        {{"get", "--profile", "\"Two L"}, {"Two Levels"}},
        {{"get", "http://h/", "--pages", ""}, {"dir", "site", "anywhere"}},
        {{"get", "--category", ""}, {"General", "Work"}},
        {{"run", "x.tkt", "--mode", "re"}, {"restart", "resume", "retry"}},
        {{"schedule", "Wo"}, {"Work/Morning\\ News"}},
        {{"schedule", "Work/Morning\\ News", "--w"}, {"--weekly"}},
        {{"settings", "Max"}, {"Max\\ URL\\ History", "Max\\ File\\ History"}},
        {{"tasks", "W"}, {"Work"}},
        {{"zip", "ex"}, {"extract"}},
        {{"help", "sch"}, {"schedule"}},
    };
    for (const CompletionCase& c : cases) {
        QStringList expected = c.offered;
        expected.sort();
        EXPECT_EQ(complete(c.words), expected) << c.words.join(' ').toStdString();
    }
}

TEST(Uninstall, RemovesEveryInstalledFileAndTheProgramsOwnFolders) {
    QTemporaryDir stage;
    QByteArray manifest;
    // Installs into a stage of its own, so removing files does not touch the installation the
    // Installed tests share.
    const QString failed = Install(stage.path(), &manifest);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    QTemporaryDir list;
    // The manifest is written to a file, since the uninstall script takes its path as MANIFEST.
    const QString manifestFile = list.filePath("install_manifest.txt");
    QFile out(manifestFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(manifest);
    out.close();
    // A file of someone else's in a shared folder stays.
    QDir().mkpath(stage.path() + kPrefix + "/share/applications");
    QFile other(stage.path() + kPrefix + "/share/applications/other.desktop");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // Confirms the program's data was installed, so its absence later means it was removed.
    ASSERT_TRUE(QFileInfo(stage.path() + kPrefix + "/share/tarvik/Skins/Default/go.bmp").isFile());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The uninstall script runs with the same DESTDIR the installation used.
    env.insert("DESTDIR", stage.path());
    const Ran removed = RunProgram(QStringLiteral(TARVIK_CMAKE_COMMAND),
                                   {"-DMANIFEST=" + manifestFile, "-P",
                                    QStringLiteral(TARVIK_SOURCE_DIR) + "/cmake/Uninstall.cmake"},
                                   env);
    ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    QStringList left;
    // Every file left, hidden ones included, is collected as a path relative to the stage.
    QDirIterator it(stage.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next().mid(stage.path().size());
    // Only the foreign file may remain.
    EXPECT_EQ(left, QStringList({kPrefix + "/share/applications/other.desktop"}));
    EXPECT_FALSE(QFileInfo::exists(stage.path() + kPrefix + "/share/tarvik"));
    EXPECT_FALSE(QFileInfo::exists(stage.path() + kPrefix + "/share/doc/Tarvik"));
    // The shared bin folder stays even though its programs are gone.
    EXPECT_TRUE(QFileInfo(stage.path() + kPrefix + "/bin").isDir());
}

} // namespace
