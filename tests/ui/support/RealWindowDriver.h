#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Drives the `tarvik` program as a user would: its own X server (Xvfb), its own home, temporary
// and runtime folders, and xdotool for keys and clicks. One driver is one user session; tests of
// other windows add their steps with the same calls.
class RealWindowDriver {
public:
    RealWindowDriver();
    ~RealWindowDriver();

    // Xvfb, xdotool and the program are there.
    static bool Available(QString* why);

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
    // Clicks at a point of the window.
    bool Click(const QString& windowId, int x, int y) const;
    // A picture of the whole screen.
    bool Screenshot(const QString& path) const;
    // Runs tarvik-cli with the program's home (settings before a start, checks after).
    QString Cli(const QStringList& arguments, int* exitCode = nullptr) const;
    // What the program wrote to its error stream so far.
    QString ProgramOutput();

private:
    QString Xdotool(const QStringList& arguments, int* exitCode = nullptr) const;
    QProcessEnvironment Environment() const;

    QTemporaryDir root_;
    QProcess xvfb_;
    QProcess program_;
    QString display_;
    QString output_;
};
