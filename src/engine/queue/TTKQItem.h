#pragma once

#include "engine/documents/FileTypeName.h"
#include "engine/queue/ItemText.h"

#include <QByteArray>
#include <QString>

class TTKTask;

// Item states. Only TaskQueue::SetState changes an item's state, so that the task's counters and
// the queue's selection stay right.
enum QItemState : quint8 {
    qsNone = 0,
    qsDownloading = 1,
    qsUpdating = 2,
    qsError = 3,
    qsDownloaded = 4,
    qsSaved = 5,
    qsUpdated = 6,
    qsMapping = 7,
    qsParsing = 8,
    qsMapped = 9,
    qsParsed = 10,
    qsZipped = 11,
};

// What to do with an item.
enum QItemMark : quint8 {
    qmNone = 0,     // listed, not fetched
    qmDownload = 1, // fetched
    qmMap = 2,      // pages fetched and parsed; the resources found on them are only listed
    qmUpdate = 3,   // fetched again with If-Modified-Since
};

// One address of a task's queue. The object permanently holds what selection and the counters
// need (state, mark, file type group, level, size); the texts are loaded from the queue's lines
// with TaskQueue::LoadDetails and emptied again by ReleaseDetails, so that large queues stay
// small in memory. An empty text in memory means "not loaded": storing the item keeps the
// stored text then.
//
// Items belong to the user-interface thread: their fields are read and written there (other
// threads get items from the queue's selection and use them inside calls made on that thread).
class TTKQItem {
public:
    TTKTask* Task = nullptr;
    ItemText<QByteArray> URL;
    ItemText<QByteArray> Referrer;
    ItemText<QByteArray> LastModified;
    ItemText<QString> LocalFile; // not stored: the saved file's full path, held while the item is fetched
    FileTypeName FileType;       // file type group; "HTML" makes the item a page
    ItemText<QByteArray> Title;
    ItemText<QByteArray> Result;
    ItemText<QByteArray> IsFrame; // "Y" for a page found as a frame's source
    qint64 Size = 0;
    int Level = 0;
    int Index = -1;        // position of the item's address line in the queue's lines (2n)
    quint8 State = qsNone; // read here; change it with TaskQueue::SetState
    quint8 Mark = qmNone;

    bool IsPage() const { return FileType == QLatin1String("HTML"); }
    // Position in queue order (0 for the first item), or -1 when not queued.
    int Number() const { return Index < 0 ? -1 : Index / 2; }

    static QString StateText(int state);
    // The result of a transfer cut off after `bytes` bytes: "Incomplete (n bytes)".
    static QByteArray IncompleteResult(qint64 bytes);
    static bool IsIncomplete(const QByteArray& result) { return result.startsWith("Incomplete"); }
    // The byte count of such a result; 0 when it holds no readable positive count.
    static qint64 IncompleteBytes(const QByteArray& result);
};
