#pragma once

#include "engine/EngineFixture.h"

#include "engine/queue/QueueView.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/TaskQueue.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>

#include <memory>

// Records what the queue shows, so tests can see the explore view's side of it.
class RecordingView : public QueueView {
public:
    void ShowItem(TTKQItem& item) override { shown.append(item.Index); }
    void Clear() override { ++clears; }
    void BeginUpdate() override { ++begins; }
    void EndUpdate() override { ++ends; }

    QList<int> shown; // item indexes, in the order shown
    int clears = 0;
    int begins = 0;
    int ends = 0;
};

struct StatusReport {
    QString text;
    int position;
    int maximum;
};

// A task named "Site" in the category "General" of a fresh home, with its queue, and every
// status report it raises.
class QueueFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        task = std::make_unique<TTKTask>(app());
        task->TaskName = "Site";
        task->FilePath = app().TasksFolder + "General/Site.tkt";
        task->URL = "http://site.test/index.html";
        QObject::connect(task.get(), &TTKTask::OnStatus,
                         [this](const QString& text, int position, int maximum) {
                             statuses.append({text, position, maximum});
                         });
    }
    void TearDown() override { task.reset(); }

    TaskQueue& queue() { return task->Queue; }
    QString queuePath() { return app().TasksFolder + "General/Site.dwn"; }

    // Queues an item with the given fields, as the page worker would.
    TTKQItem* Add(const QByteArray& url, const QString& type = "HTML", int state = qsNone,
                  int mark = qmDownload, qint64 size = 0, const QByteArray& result = {}) {
        auto item = std::make_unique<TTKQItem>();
        item->URL = url;
        item->FileType = type;
        item->State = quint8(state);
        item->Mark = quint8(mark);
        item->Size = size;
        item->Result = result;
        item->Referrer = "http://site.test/index.html";
        return queue().AddItem(std::move(item));
    }

    QList<StatusReport> StatusesWithText(const QString& text) const {
        QList<StatusReport> found;
        for (const StatusReport& s : statuses)
            if (s.text == text)
                found.append(s);
        return found;
    }

    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A data line from its eleven fields.
    static QByteArray DataLine(const QList<QByteArray>& fields) {
        QByteArray line;
        for (const QByteArray& f : fields)
            line += f + '\xB6';
        return line;
    }
    // A queue file of `count` generated items (pages and resources alternating by three).
    static QByteArray GeneratedQueue(int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i) {
            const bool page = i % 3 == 0;
            bytes += "http://site.test/p" + QByteArray::number(i) + (page ? ".html" : ".gif") + "\r\n";
            bytes += DataLine({"10", "200 OK", page ? "HTML" : "Images", "", "1", "http://site.test/", "",
                               "1", "Title", QByteArray::number(100 + i), ""}) +
                     "\r\n";
        }
        return bytes;
    }
    void WriteQueueFile(const QByteArray& bytes) {
        QDir().mkpath(app().TasksFolder + "General");
        WriteFile(queuePath(), bytes);
    }

    std::unique_ptr<TTKTask> task;
    QList<StatusReport> statuses;
};
