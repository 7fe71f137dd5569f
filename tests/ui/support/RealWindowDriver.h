#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class NginxServer;

// Drives the `tarvik` program as a user would: its own X server (Xvfb), its own home, temporary
// and runtime folders, and xdotool for keys and clicks. One driver is one user session; tests of
// other windows add their steps with the same calls.
class RealWindowDriver {
public:
    RealWindowDriver();
    ~RealWindowDriver();

    // What the program needs to be driven here and is missing: Xvfb, xdotool, the program
    // itself, and nginx when the test serves a site. Empty when nothing is.
    static QString Missing(bool servesSite = false);
    // Checks `done` every 100 ms until it holds; false when `ms` passed first.
    static bool WaitUntil(const std::function<bool()>& done, int ms);

    // Serves `files` (name -> body) from a folder of their own with nginx on 127.0.0.1, with
    // `serverConfig` in its server block (locations, rates); what went wrong, or empty.
    QString Serve(const QMap<QString, QByteArray>& files, const QString& serverConfig = QString());
    // The address of a served file ("/index.html").
    QByteArray SiteURL(const QByteArray& path) const;
    // Stops serving: what the program shows afterwards comes from its own copy.
    void StopServing();

    // Starts the X server (once) and the program with `arguments`.
    bool Start(const QStringList& arguments);
    // Starts a second copy of the program with `arguments` and waits for it to end; its exit
    // code, or -1 when it did not end within `ms`.
    int StartSecondCopy(const QStringList& arguments, int ms = 15000);
    // Ends the program: its Exit shortcut, then a kill when it does not end in time.
    int Quit(int ms = 20000);
    bool Running() const { return program_.state() != QProcess::NotRunning; }

    QString Home() const { return root_.path() + "/home/"; }
    QString IntranetFolder() const { return Home() + "My Intranet/"; }
    QString Display() const { return display_; }

    // The ids of the visible windows whose title is `title` (exactly).
    QStringList Windows(const QString& title) const;
    // Waits until a visible window of that title exists; its id, or empty.
    QString WaitForWindow(const QString& title, int ms = 15000) const;
    // Gives the window the keyboard focus and types `keys` (xdotool key names: "Return", "alt+F4").
    bool Key(const QString& windowId, const QString& keys) const;
    bool Type(const QString& windowId, const QString& text) const;
    // Presses keys one after another.
    bool Keys(const QString& windowId, std::initializer_list<const char*> keys) const;
    // Brings the program's widget of that objectName to the front (a page of the main window:
    // "tsSockets"; a control: "lvTasks", which takes the keyboard focus); false when the program
    // did not within `ms`.
    bool ShowView(const QString& name, int ms = 10000) const;
    // Shows a list or tree view as ShowView does and gives the rows it shows, one a line, a
    // child indented by two blanks under its expanded parent.
    QStringList ShownRows(const QString& name, int ms = 10000) const;
    // Clicks at a point of the window.
    bool Click(const QString& windowId, int x, int y) const;
    // A picture of the whole screen.
    bool Screenshot(const QString& path) const;
    // Runs tarvik-cli with the program's home (settings before a start, checks after).
    QString Cli(const QStringList& arguments, int* exitCode = nullptr) const;
    // What the program wrote to its error stream so far.
    QString ProgramOutput();

    // The names of the task files of a category of the program's home, and a value of one ("Status").
    QStringList TaskNames(const QString& category = QStringLiteral("General")) const;
    QByteArray TaskValue(const QString& task, const QByteArray& key,
                         const QString& category = QStringLiteral("General")) const;
    // A run ends with its completion message, a second window titled like the main window: waits
    // for it, answers it with Return and waits until it has gone.
    bool AnswerCompletionMessage(int ms = 60000) const;

private:
    QString Xdotool(const QStringList& arguments, int* exitCode = nullptr) const;
    QProcessEnvironment Environment() const;

    QTemporaryDir root_;
    QTemporaryDir site_;
    std::unique_ptr<NginxServer> nginx_;
    QProcess xvfb_;
    QProcess program_;
    QString display_;
    QString output_;
};
