#pragma once

class TTKQItem;

// Where a task's queue items are shown while the task is loaded (the explore view). The queue
// calls it on the user-interface thread, never while it holds its lock, so the view may read
// items and load their details.
class QueueView {
public:
    virtual ~QueueView() = default;
    // Creates or refreshes the item's row.
    virtual void ShowItem(TTKQItem& item) = 0;
    // Removes every row: the items are about to be freed.
    virtual void Clear() = 0;
    // Many rows follow: repainting may wait until EndUpdate.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};
