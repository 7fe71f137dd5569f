// Opens a category of many tasks in the task list window, as a user switching to it would, and
// reports how long the listing and the first painting of the rows take.
//
//     task_list_bench [tasks=500]
#include "../common/BenchHome.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "schedule/TaskList.h"
#include "ui/tasks/TFormScheduler.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTreeView>
#include <cstdio>

int main(int argc, char** argv) {
    // Without a display, Qt's offscreen platform still lets the window be built and painted; a
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;

    BenchHome home;
    TTKApp& app = home.app();
    for (int i = 0; i < count; ++i) {
        TTKTask task(app);
        // Padding to five digits makes the names sort as text in number order: i = 7 gives "Site
        // 00007".
        task.TaskName = QString("Site %1").arg(i, 5, 10, QChar('0'));
        task.FilePath = app.TasksFolder + "Many/" + task.TaskName + ".tkt";
        task.URL = "http://127.0.0.1/site" + QByteArray::number(i) + "/";
        // Every third task (i = 0, 3, 6, ...) is complete and the rest unscheduled, so the rows
        // differ in status.
        task.Status = i % 3 == 0 ? tsTaskComplete : tsUnscheduled;
        task.PagesSaved = i;
        task.TotalPages = 2 * i;
        task.Save();
    }

    TaskList list(app, nullptr);
    TFormScheduler form(app, list);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    // Choosing the category is timed as the listing, and the repaint after it as the first paint
    // of rows.
    form.findChild<QComboBox*>("cmbCategory")->setEditText("Many");
    const qint64 listed = timer.elapsed();
    form.view()->viewport()->repaint();
    const qint64 painted = timer.elapsed();
    timer.restart();
    // Switching away to "General" and back makes the list read the "Many" category a second time.
    form.findChild<QComboBox*>("cmbCategory")->setEditText("General");
    form.findChild<QComboBox*>("cmbCategory")->setEditText("Many");
    form.view()->viewport()->repaint();
    const qint64 again = timer.elapsed();

    std::printf("tasks: %d rows: %d\n", count, list.RowCount());
    std::printf("first listing: %lld ms (rows painted after %lld ms)\n", listed, painted);
    std::printf("listed again with the task objects gone: %lld ms\n", again);
    // Exits with 0 only when the list holds one row per saved task.
    return list.RowCount() == count ? 0 : 1;
}
