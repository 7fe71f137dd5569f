/*
 * Checks how the queue picks work: NextPage, NextResource and PageAwaitingParse each return the
 * first item in queue order that qualifies by group, state and mark, or nullptr when none does.
 * Items are made through the fixture's Add, then moved with SetState or WriteBack, and the choice
 * is read again after each change, so selection has to follow those updates. A large generated
 * queue shows that a lone waiting item near its end is still found. ItemNumberSet is compared with
 * std::set through random inserts and erases.
 */
#include "engine/queue/QueueFixture.h"

#include "engine/queue/ItemNumberSet.h"

#include <random>
#include <set>

using QueueSelectionTest = QueueFixture;

// Which list an item alone in the queue is offered from, by its group, state and mark.
TEST_F(QueueSelectionTest, EachItemIsOfferedByItsKindStateAndMark) {
    // The three lists exclude each other: a case names at most one list that may return the item,
    // and the other two must give nullptr.
    enum Offer { none, page, resource, parse };
    struct Case {
        const char* type;
        int state;
        int mark;
        Offer offer;
    };
    const Case cases[] = {
        {"HTML", qsNone, qmDownload, page},
        {"HTML", qsNone, qmMap, page},
        {"HTML", qsNone, qmUpdate, page},
        {"HTML", qsDownloading, qmUpdate, page},   // an update whose transfer broke off
        {"HTML", qsDownloading, qmDownload, none}, // waits for the next resume
        {"HTML", qsDownloading, qmMap, none},
        {"HTML", qsUpdating, qmUpdate, none},
        {"HTML", qsNone, qmNone, none},
        {"HTML", qsError, qmDownload, none},
        {"HTML", qsSaved, qmDownload, parse},
        {"HTML", qsSaved, qmNone, parse},
        {"HTML", qsParsed, qmDownload, none},
        {"Images", qsNone, qmDownload, resource},
        {"Images", qsNone, qmUpdate, resource},
        {"Images", qsDownloading, qmUpdate, resource},
        {"Images", qsNone, qmMap, none}, // resources of mapped pages are only listed
        {"Images", qsDownloading, qmDownload, none},
        {"Images", qsNone, qmNone, none},
        {"Images", qsSaved, qmDownload, none},
        {"", qsNone, qmDownload, resource},     // no group: a resource
        {"html", qsNone, qmDownload, resource}, // only "HTML" itself makes a page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " state " << c.state << " mark " << c.mark);
        // Clearing first leaves the item alone in the queue, so any non-null answer can only be
        // this item.
        task->ClearQueue();
        TTKQItem* item = Add("http://site.test/x", c.type, c.state, c.mark);
        // For {"HTML", qsSaved, qmNone, parse}, NextPage and NextResource must give nullptr while
        // PageAwaitingParse gives the item, so a saved page is parsed even without a mark.
        EXPECT_EQ(queue().NextPage(), c.offer == page ? item : nullptr);
        EXPECT_EQ(queue().NextResource(), c.offer == resource ? item : nullptr);
        EXPECT_EQ(queue().PageAwaitingParse(), c.offer == parse ? item : nullptr);
    }
}

TEST_F(QueueSelectionTest, TheFirstQualifyingItemInQueueOrderIsChosen) {
    TTKQItem* p1 = Add("http://site.test/1.html");
    TTKQItem* r1 = Add("http://site.test/1.gif", "Images");
    // p2 carries qmMap, which the table still offers as a page, so it becomes the next page once
    // p1 is taken.
    TTKQItem* p2 = Add("http://site.test/2.html", "HTML", qsNone, qmMap);
    TTKQItem* r2 = Add("http://site.test/2.gif", "Images");
    EXPECT_EQ(queue().NextPage(), p1);
    EXPECT_EQ(queue().NextResource(), r1);

    // Moving the first picks to qsDownloading, with their qmDownload mark, drops them from the
    // lists and exposes the second item of each kind.
    queue().SetState(p1, qsDownloading);
    queue().SetState(r1, qsDownloading);
    EXPECT_EQ(queue().NextPage(), p2);
    EXPECT_EQ(queue().NextResource(), r2);

    queue().SetState(p1, qsSaved);
    queue().SetState(p2, qsSaved);
    EXPECT_EQ(queue().PageAwaitingParse(), p1);
    queue().SetState(p1, qsParsed);
    EXPECT_EQ(queue().PageAwaitingParse(), p2);
    // p1 is now parsed and p2 saved, and no page is left in qsNone, so no page is offered.
    EXPECT_EQ(queue().NextPage(), nullptr);

    // A mark changed by hand counts once the item is written back.
    queue().SetState(r1, qsNone);
    r1->Mark = qmNone;
    queue().WriteBack(r1, true);
    // r1 comes earlier in the queue but now has qmNone, so r2 is still the answer.
    EXPECT_EQ(queue().NextResource(), r2);
    queue().SetState(p1, qsNone);
    p1->Mark = qmUpdate;
    queue().WriteBack(p1, true);
    // p2 is saved, so the answer can only be p1, back in qsNone with an update mark.
    EXPECT_EQ(queue().NextPage(), p1);
}

TEST_F(QueueSelectionTest, TheOnlyWaitingItemIsFoundAtTheEndOfALargeQueue) {
    // The generated queue offers nothing, as the two nullptr checks confirm, so whatever is found
    // afterwards must come from later changes.
    WriteQueueFile(GeneratedQueue(20000));
    ASSERT_TRUE(queue().OpenQueue());
    EXPECT_EQ(queue().NextPage(), nullptr);
    EXPECT_EQ(queue().NextResource(), nullptr);
    TTKQItem* last = Add("http://site.test/last.html");
    TTKQItem* lastResource = Add("http://site.test/last.gif", "Images");
    EXPECT_EQ(queue().NextPage(), last);
    EXPECT_EQ(queue().NextResource(), lastResource);
    // The loaded queue holds 40000 items, numbered 0 to 39999, so the page added after it lands at
    // 40000.
    EXPECT_EQ(last->Index, 40000);
    TTKQItem* middle = queue().Item(9999);
    queue().SetState(middle, qsNone);
    // Item 9999 comes before both added items, so once it is back in qsNone it must win in
    // whichever list its group belongs to.
    EXPECT_EQ(middle->IsPage() ? queue().NextPage() : queue().NextResource(), middle);
}

// The set behind selection against a plain ordered set, through random changes.
TEST(ItemNumberSetTest, AgreesWithAnOrderedSet) {
    // The fixed seed 7 makes the sequence repeat, so a failure reproduces.
    std::mt19937 random(7);
    for (int limit : {10, 64, 65, 4096, 300000}) {
        SCOPED_TRACE(limit);
        ItemNumberSet set;
        std::set<std::int64_t> expected;
        std::uniform_int_distribution<std::int64_t> number(0, limit - 1);
        for (int step = 0; step < 20000; ++step) {
            const std::int64_t n = number(random);
            // About one step in three erases, so small limits fill up while large ones stay
            // sparse.
            if (random() % 3 == 0) {
                set.Erase(n);
                expected.erase(n);
            } else {
                set.Insert(n);
                expected.insert(n);
            }
            // Every step is checked for limits up to 64; larger limits are checked every 97th step
            // to keep the run short.
            if (step % 97 == 0 || limit <= 64) {
                ASSERT_EQ(set.First(), expected.empty() ? -1 : *expected.begin());
                const std::int64_t from = number(random);
                const auto it = expected.lower_bound(from);
                // NextFrom(from) must match lower_bound: the smallest member not below from, or -1
                // past the last one, the same value First gives on an empty set.
                ASSERT_EQ(set.NextFrom(from), it == expected.end() ? -1 : *it) << from;
                ASSERT_EQ(set.Contains(n), expected.count(n) == 1);
            }
        }
        // Erasing every remaining number must bring the set back to empty, with First returning -1
        // again.
        for (std::int64_t n : std::set<std::int64_t>(expected))
            set.Erase(n);
        EXPECT_TRUE(set.Empty());
        EXPECT_EQ(set.First(), -1);
    }
}
