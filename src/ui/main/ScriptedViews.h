#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QWidget;

// Lets a script show any tab of a window by its page's name, as scripts/screenshots.sh does to
// take a picture of each view: the file `requests` is watched, and whenever it changes the widget
// whose objectName it holds is brought to the front: every tab it lies in becomes current, and a
// control takes the keyboard focus (a page that only holds controls does not; a tree or list that
// fills a tab by itself does), so that the script's keys reach it. The name is
// then written to `requests` + ".shown", which the script waits for. The program sets this up
// only when its environment names such a file.
//
// For a list or a tree the rows it shows are written to `requests` + ".rows" first, one row a
// line, a child indented by two blanks more than its expanded parent, so that a script can tell
// what the view holds without reading the screen.
class ScriptedViews : public QObject {
public:
    ScriptedViews(QWidget& window, const QString& requests);

    // Brings the window's widget of that name to the front; false when there is none.
    bool Show(const QString& name);

    // The rows an item view shows, as the ".rows" file holds them.
    static QStringList ShownRows(const QAbstractItemView& view);

private:
    void Read();

    QWidget& window_;
    QString requests_;
    QFileSystemWatcher watcher_;
};
