// Times the download queue of a task at the size of a large site: opening a generated queue file
// (with the address index), selecting work when the only waiting item is the last one, looking
// addresses up, saving, and the memory the open queue takes.
//
//   queue_bench [items=100000]

#include "../common/BenchHome.h"
#include "../common/LargeQueue.h"
#include "../common/Measure.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;

    BenchHome home;
    std::unique_ptr<TTKTask> large = MakeLargeTask(home.app(), count);
    TTKTask& task = *large;
    const double rssBefore = StatusMB("VmRSS");

    auto t0 = BenchTimer::now();
    if (!task.Queue.OpenQueue())
        return 1;
    const double openMs = Ms(BenchTimer::now() - t0);
    const double rssOpen = StatusMB("VmRSS");

    // Every item is finished (pages parsed, resources saved). Make the last page and the last
    // resource the only ones waiting, then time single selections.
    TTKQItem* lastPage = nullptr;
    TTKQItem* lastResource = nullptr;
    for (int n = count - 1; n >= 0 && (!lastPage || !lastResource); --n) {
        TTKQItem* item = task.Queue.Item(n);
        if (item->IsPage() && !lastPage)
            lastPage = item;
        else if (!item->IsPage() && !lastResource)
            lastResource = item;
    }
    t0 = BenchTimer::now();
    TTKQItem* awaiting = task.Queue.PageAwaitingParse(); // the first saved resource is no page
    const double parseMs = Ms(BenchTimer::now() - t0);
    task.Queue.SetState(lastPage, qsNone);
    task.Queue.SetState(lastResource, qsNone);

    t0 = BenchTimer::now();
    TTKQItem* page = task.Queue.NextPage();
    const double pageMs = Ms(BenchTimer::now() - t0);
    t0 = BenchTimer::now();
    TTKQItem* resource = task.Queue.NextResource();
    const double resourceMs = Ms(BenchTimer::now() - t0);
    if (page != lastPage || resource != lastResource || awaiting != nullptr) {
        std::fprintf(stderr, "wrong selection\n");
        return 1;
    }
    // A dispatcher step: take the item, start it, select again.
    constexpr int kRounds = 10000;
    t0 = BenchTimer::now();
    for (int i = 0; i < kRounds; ++i) {
        TTKQItem* item = task.Queue.NextResource();
        if (item != lastResource)
            return 1;
        task.Queue.SetState(item, qsDownloading);
        task.Queue.SetState(item, qsNone);
    }
    const double stepUs = Ms(BenchTimer::now() - t0) * 1000 / kRounds;

    t0 = BenchTimer::now();
    int hits = 0;
    for (int i = 0; i < kRounds; ++i)
        hits += task.Queue.HasURL("HTTP://WWW.EXAMPLE-SITE.TEST/SECTION" + QByteArray::number(i % 97) +
                                  "/TOPIC" + QByteArray::number(i % 1013) + "/ITEM" + QByteArray::number(i) +
                                  (i % 4 == 0 ? ".HTML" : ".JPG"));
    const double lookupUs = Ms(BenchTimer::now() - t0) * 1000 / kRounds;
    if (hits != kRounds) {
        std::fprintf(stderr, "address index missed %d addresses\n", kRounds - hits);
        return 1;
    }

    t0 = BenchTimer::now();
    if (!task.Queue.SaveQueue())
        return 1;
    const double saveMs = Ms(BenchTimer::now() - t0);

    std::printf("items                         %d\n", count);
    std::printf("OpenQueue (with address index) %.0f ms\n", openMs);
    std::printf("NextPage, only the last waits  %.4f ms\n", pageMs);
    std::printf("NextResource, only the last    %.4f ms\n", resourceMs);
    std::printf("PageAwaitingParse, none        %.4f ms\n", parseMs);
    std::printf("select + two state changes     %.2f us\n", stepUs);
    std::printf("address look-up, any case      %.2f us\n", lookupUs);
    std::printf("SaveQueue                      %.0f ms\n", saveMs);
    std::printf("resident memory before open    %.1f MB\n", rssBefore);
    std::printf("resident memory, queue open    %.1f MB (queue: %.1f MB)\n", rssOpen, rssOpen - rssBefore);
    std::printf("peak resident memory           %.1f MB\n", StatusMB("VmHWM"));
    return 0;
}
