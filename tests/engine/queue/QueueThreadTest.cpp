/*
 * Two reader threads loop over the selection calls, HasURL and Count while the main thread adds
 * 3000 items, reloads the item two places back, changes its state, writes it back and saves the
 * queue every 500 items. The test passes when nothing breaks, the readers saw at least one result,
 * and the final count equals the number of items added.
 */
#include "engine/queue/QueueFixture.h"

#include <atomic>
#include <thread>

using QueueThreadTest = QueueFixture;

// The dispatcher and the page worker select work and look addresses up from their own threads
// while the user-interface thread adds items and changes their states.
TEST_F(QueueThreadTest, SelectionFromOtherThreadsWhileTheQueueChanges) {
    constexpr int kItems = 3000;
    std::atomic<bool> done = false;
    std::atomic<int> found = 0;
    auto reader = [&] {
        while (!done) {
            for (TTKQItem* item : {queue().NextPage(), queue().NextResource(), queue().PageAwaitingParse()})
                if (item && item->Index >= 0)
                    ++found;
            // The host here is spelled in another case than the one added, so a hit also exercises
            // lookup that ignores case.
            if (queue().HasURL("http://SITE.test/p17.html"))
                ++found;
            (void)queue().Count();
        }
    };
    std::thread dispatcher(reader);
    std::thread worker(reader);
    for (int i = 0; i < kItems; ++i) {
        const bool page = i % 2 == 0;
        TTKQItem* item = Add("http://site.test/p" + QByteArray::number(i) + (page ? ".html" : ".gif"),
                             page ? "HTML" : "Images");
        if (i >= 2) {
            // The item two places back has the same parity: a page goes to qsSaved, so it is
            // offered for parsing, and a resource goes to qsDownloading.
            TTKQItem* earlier = queue().Item(i - 2);
            queue().LoadDetails(earlier);
            queue().SetState(earlier, page ? qsSaved : qsDownloading);
            queue().WriteBack(earlier, true);
        }
        if (i % 500 == 0)
            queue().SaveQueue();
        ASSERT_NE(item, nullptr);
    }
    done = true;
    dispatcher.join();
    worker.join();
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(queue().Count(), kItems);
}
