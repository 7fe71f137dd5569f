#pragma once

// The queue file of a large finished task, shared by the benchmarks that open one.

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <memory>

// A queue as a finished run leaves it: every item parsed or saved, pages and resources mixed,
// realistic address, referrer and title lengths.
inline QByteArray GenerateQueue(int count) {
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * 230);
    const char sep = '\xB6';
    for (int i = 0; i < count; ++i) {
        const bool page = i % 4 == 0;
        const QByteArray n = QByteArray::number(i);
        const QByteArray folder =
            "section" + QByteArray::number(i % 97) + "/topic" + QByteArray::number(i % 1013);
        bytes += "http://www.example-site.test/" + folder + "/item" + n + (page ? ".html" : ".jpg") + "\r\n";
        const QList<QByteArray> fields = {page ? "10" : "5",
                                          "200 OK",
                                          page ? "HTML" : "Images",
                                          "",
                                          QByteArray::number(1 + i % 6),
                                          "http://www.example-site.test/" + folder + "/index.html",
                                          "Sat, 12 Dec 2026 10:00:00 GMT",
                                          "1",
                                          page ? "A page title of ordinary length " + n : QByteArray(),
                                          QByteArray::number(1000 + i % 50000),
                                          ""};
        for (const QByteArray& f : fields)
            bytes += f + sep;
        bytes += "\r\n";
    }
    return bytes;
}

// The task "Large" of the default category with `count` items in its queue file, not opened yet.
inline std::unique_ptr<TTKTask> MakeLargeTask(TTKApp& app, int count) {
    auto task = std::make_unique<TTKTask>(app);
    task->TaskName = "Large";
    task->FilePath = app.TasksFolder + "General/Large.tkt";
    QDir().mkpath(app.TasksFolder + "General");
    QFile file(app.TasksFolder + "General/Large.dwn");
    if (file.open(QIODevice::WriteOnly))
        file.write(GenerateQueue(count));
    return task;
}
