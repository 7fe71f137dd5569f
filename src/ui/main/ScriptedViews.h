#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

class QWidget;

// Lets a script show any tab of a window by its page's name, as scripts/screenshots.sh does to
// take a picture of each view: the file `requests` is watched, and whenever it changes the widget
// whose objectName it holds is brought to the front: every tab it lies in becomes current, and a
// control (not a page) takes the keyboard focus, so that the script's keys reach it. The name is
// then written to `requests` + ".shown", which the script waits for. The program sets this up
// only when its environment names such a file.
class ScriptedViews : public QObject {
public:
    ScriptedViews(QWidget& window, const QString& requests);

    // Brings the window's widget of that name to the front; false when there is none.
    bool Show(const QString& name);

private:
    void Read();

    QWidget& window_;
    QString requests_;
    QFileSystemWatcher watcher_;
};
