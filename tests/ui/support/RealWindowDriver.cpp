/*
 * Runs the tarvik program for real-window tests. A scratch root holds the program's home,
 * temporary, runtime, config and data folders, and Xvfb is started once per driver and its display
 * reused. Every child process (the program, a second copy, tarvik-cli, xdotool, import) takes its
 * environment from Environment(). Keys and text reach a window through xdotool after it focuses
 * that window, and windows are found by exact title. Program state is read back from task files in
 * the home and from a request/answer file pair that ShowView writes and waits on. Start must come
 * before anything that needs the display, and the destructor ends the program before it ends Xvfb.
 */
#include "ui/support/RealWindowDriver.h"

#include "support/NginxServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// Programs are taken from the build folder fixed at compile time, not from PATH.
QString Binary(const char* name) {
    return QStringLiteral(TARVIK_BINARY_DIR) + "/" + QLatin1String(name);
}

} // namespace

RealWindowDriver::RealWindowDriver() {
    for (const char* d : {"home", "tmp", "runtime", "config", "data"})
        QDir(root_.path()).mkpath(d);
    // Under the XDG base directory rules the runtime folder must be private to its owner, and Qt
    // checks that when it uses it.
    QFile::setPermissions(root_.path() + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

RealWindowDriver::~RealWindowDriver() {
    // The program is killed first, while its display still exists.
    if (Running()) {
        program_.kill();
        program_.waitForFinished(5000);
    }
    if (xvfb_.state() != QProcess::NotRunning) {
        // Asks Xvfb to end, and kills it only if it has not ended after five seconds.
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000))
            xvfb_.kill();
        xvfb_.waitForFinished(2000);
    }
}

QString RealWindowDriver::Missing(bool servesSite) {
    // Tools are checked in order and only the first missing one is reported; nginx counts only
    // when the test serves a site.
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool);
    }
    if (!QFileInfo(Binary("tarvik")).isExecutable())
        return QStringLiteral("the tarvik program is not built");
    if (servesSite && !NginxServer::Available())
        return QStringLiteral("nginx is not installed (scripts/setup.sh installs it)");
    return QString();
}

// done is always called at least once. With ms = 0 a true result still passes, and a false one
// returns false at once because the deadline has already expired.
bool RealWindowDriver::WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString RealWindowDriver::Serve(const QMap<QString, QByteArray>& files, const QString& serverConfig) {
    // Names may contain subfolders ("img/a.gif"), which mkpath creates. A short write counts as a
    // failure just like a failed open.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(site_.filePath(it.key()));
        QDir().mkpath(QFileInfo(file).path());
        if (!file.open(QIODevice::WriteOnly) || file.write(*it) != it->size())
            return QStringLiteral("cannot write ") + file.fileName();
    }
    // Files accumulate in the same site folder across calls. A new call replaces the server, and
    // the previous one is destroyed when the pointer is reassigned.
    nginx_ = std::make_unique<NginxServer>(site_.path(), serverConfig);
    return nginx_->started() ? QString() : nginx_->error();
}

QByteArray RealWindowDriver::SiteURL(const QByteArray& path) const {
    // Empty until Serve has run, or after StopServing.
    return nginx_ ? nginx_->url(path) : QByteArray();
}

void RealWindowDriver::StopServing() {
    nginx_.reset();
}

QProcessEnvironment RealWindowDriver::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these, a platform or Wayland display inherited from the test's own environment could
    // pull the program away from the Xvfb display.
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display_);
    // HOME and TARVIK_HOME are the same folder, so Home() and the task paths read below are the
    // program's own.
    env.insert("HOME", Home());
    env.insert("TARVIK_HOME", Home());
    env.insert("TMPDIR", root_.path() + "/tmp");
    env.insert("XDG_RUNTIME_DIR", root_.path() + "/runtime");
    env.insert("XDG_CONFIG_HOME", root_.path() + "/config");
    env.insert("XDG_DATA_HOME", root_.path() + "/data");
    // A fixed time zone makes the times the program shows and saves the same on every machine.
    env.insert("TZ", "UTC");
    // The home view's page is asked of a closed port on this machine, never of the network.
    env.insert("TARVIK_ENDPOINT_BASE", "http://127.0.0.1:9");
    // Views are shown by name through this file (ShowView).
    env.insert("TARVIK_SCRIPT_VIEWS", root_.path() + "/views");
    return env;
}

bool RealWindowDriver::Start(const QStringList& arguments) {
    // display_ is empty only before the first Start; later starts reuse the same X server.
    if (display_.isEmpty()) {
        // The server picks a free display and tells its number on the standard output.
        xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!xvfb_.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        QByteArray number;
        // Reads in 200 ms waits until the line is complete or ten seconds have passed.
        while (!number.contains('\n') && !deadline.hasExpired()) {
            xvfb_.waitForReadyRead(200);
            number += xvfb_.readAllStandardOutput();
        }
        if (!number.contains('\n'))
            return false;
        // For example, an output of "5\n" gives ":5".
        display_ = ":" + QString::fromLatin1(number.trimmed());
    }
    program_.setProcessEnvironment(Environment());
    // Merged channels put the program's error and standard output into one stream for
    // ProgramOutput.
    program_.setProcessChannelMode(QProcess::MergedChannels);
    program_.start(Binary("tarvik"), arguments);
    return program_.waitForStarted(5000);
}

int RealWindowDriver::StartSecondCopy(const QStringList& arguments, int ms) {
    // A separate process from program_, with the same environment, so it sees the same home and
    // display as the running copy.
    QProcess second;
    second.setProcessEnvironment(Environment());
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(Binary("tarvik"), arguments);
    if (!second.waitForFinished(ms)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    // A crash also gives -1, so -1 covers both a timeout and an abnormal end.
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

int RealWindowDriver::Quit(int ms) {
    const QStringList main = Windows(QStringLiteral("Tarvik 2.50"));
    // With no main window visible, no key is sent and the call just waits for the program to end.
    if (!main.isEmpty())
        Key(main.first(), "alt+F4");
    if (!program_.waitForFinished(ms)) {
        program_.kill();
        program_.waitForFinished(5000);
        return -1;
    }
    return program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
}

// Returns xdotool's standard output, and writes its exit code through exitCode when one is given.
QString RealWindowDriver::Xdotool(const QStringList& arguments, int* exitCode) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start("xdotool", arguments);
    // A loaded machine may take its time.
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QStringList RealWindowDriver::Windows(const QString& title) const {
    // Anchored and escaped, so dots and other signs in the title match literally and longer titles
    // that start the same way do not match.
    const QString pattern = "^" + QRegularExpression::escape(title) + "$";
    // xdotool prints one window id per line; --onlyvisible leaves out hidden and unmapped windows.
    return Xdotool({"search", "--onlyvisible", "--name", pattern}).split('\n', Qt::SkipEmptyParts);
}

QString RealWindowDriver::WaitForWindow(const QString& title, int ms) const {
    QDeadlineTimer deadline(ms);
    // Polls every 200 ms and returns the first id found.
    while (!deadline.hasExpired()) {
        const QStringList ids = Windows(title);
        if (!ids.isEmpty())
            return ids.first();
        QThread::msleep(200);
    }
    return QString();
}

bool RealWindowDriver::Key(const QString& windowId, const QString& keys) const {
    int code = 0;
    // --sync waits until the window really has the focus; otherwise the keys could reach the
    // window that had it before.
    Xdotool({"windowfocus", "--sync", windowId}, &code);
    if (code != 0)
        return false;
    // --clearmodifiers keeps modifiers that are still held from changing the keys sent.
    Xdotool({"key", "--clearmodifiers", keys}, &code);
    return code == 0;
}

bool RealWindowDriver::Type(const QString& windowId, const QString& text) const {
    int code = 0;
    Xdotool({"windowfocus", "--sync", windowId}, &code);
    if (code != 0)
        return false;
    // A 20 ms pause between characters gives the program time to take each one.
    Xdotool({"type", "--delay", "20", text}, &code);
    return code == 0;
}

bool RealWindowDriver::Keys(const QString& windowId, std::initializer_list<const char*> keys) const {
    // Each key focuses the window again, and the sequence stops at the first key that fails.
    for (const char* key : keys)
        if (!Key(windowId, QLatin1String(key)))
            return false;
    return true;
}

bool RealWindowDriver::Click(const QString& windowId, int x, int y) const {
    int code = 0;
    // The coordinates are relative to the window; button 1 is the left button.
    Xdotool({"mousemove", "--window", windowId, QString::number(x), QString::number(y), "click", "1"}, &code);
    return code == 0;
}

bool RealWindowDriver::Screenshot(const QString& path) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    // Grabs the Xvfb root window with ImageMagick's import; a non-zero exit counts as failure.
    p.start("import", {"-display", display_, "-window", "root", path});
    return p.waitForFinished(20000) && p.exitCode() == 0;
}

QString RealWindowDriver::Cli(const QStringList& arguments, int* exitCode) const {
    QProcess p;
    QProcessEnvironment env = Environment();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(Binary("tarvik-cli"), arguments);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    // Returns standard output and error together, because the channels are merged.
    return QString::fromLocal8Bit(p.readAll());
}

QString RealWindowDriver::ProgramOutput() {
    // readAll drains the process buffer, so the output is kept in output_; each call appends what
    // is new and returns everything so far.
    output_ += QString::fromLocal8Bit(program_.readAll());
    return output_;
}

QStringList RealWindowDriver::TaskNames(const QString& category) const {
    QStringList names;
    // Task files are sorted by name; completeBaseName drops the ".tkt" extension.
    for (const QFileInfo& file :
         QDir(Home() + "Tasks/" + category).entryInfoList({"*.tkt"}, QDir::Files, QDir::Name))
        names.append(file.completeBaseName());
    return names;
}

QByteArray RealWindowDriver::TaskValue(const QString& task, const QByteArray& key,
                                       const QString& category) const {
    QFile file(Home() + "Tasks/" + category + "/" + task + ".tkt");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads key=value lines and returns the first line that matches, trimmed; for example
    // "Status=7" with key "Status" gives "7". A missing file or key gives an empty array.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

bool RealWindowDriver::AnswerCompletionMessage(int ms) const {
    const QString title = QStringLiteral("Tarvik 2.50");
    // The completion message carries the main window's title, so a second window with that title
    // means the message has appeared; Return is sent to the last id listed.
    if (!WaitUntil([&] { return Windows(title).size() == 2; }, ms))
        return false;
    Key(Windows(title).last(), "Return");
    return WaitUntil([&] { return Windows(title).size() == 1; }, 10000);
}

QStringList RealWindowDriver::ShownRows(const QString& name, int ms) const {
    // Reads the rows only after the program has confirmed, through ShowView, that the view is
    // shown.
    if (!ShowView(name, ms))
        return {};
    QFile rows(root_.path() + "/views.rows");
    if (!rows.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(rows.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool RealWindowDriver::ShowView(const QString& name, int ms) const {
    const QString requests = root_.path() + "/views";
    // Old answers are removed first, so an answer left by an earlier request cannot satisfy this
    // one.
    QFile::remove(requests + ".shown");
    QFile::remove(requests + ".rows");
    QFile file(requests);
    // The request is the view's name and a newline, written to the file that TARVIK_SCRIPT_VIEWS
    // names for the program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(name.toUtf8() + '\n') <= 0)
        return false;
    file.close();
    // Done once the program writes the same name into the ".shown" file.
    return WaitUntil(
        [&] {
            QFile shown(requests + ".shown");
            return shown.open(QIODevice::ReadOnly) && QString::fromUtf8(shown.readAll()).trimmed() == name;
        },
        ms);
}
