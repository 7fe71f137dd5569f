// Times the Explore view over the queue of a large finished task: opening the queue with the
// view attached and showing its first rows, jumping to the end, paging through, and the memory
// the view adds to the queue's own.
//
//   explore_bench [items=100000] [view|queue]
//
// "queue" opens the same queue without a view, for the memory the queue takes by itself.

#include "../common/BenchHome.h"
#include "../common/LargeQueue.h"
#include "../common/Measure.h"
#include "engine/run/TarvikEngine.h"
#include "ui/main/ExploreModel.h"
#include "ui/main/TFormExplore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTreeView>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool withView = !(argc > 2 && QByteArray(argv[2]) == "queue");

    BenchHome home;
    TarvikEngine engine(home.app());
    std::unique_ptr<TTKTask> large = MakeLargeTask(home.app(), count);
    TTKTask& task = *large;

    std::unique_ptr<TFormExplore> form;
    if (withView) {
        form = std::make_unique<TFormExplore>(engine);
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
    }
    const double rssBefore = StatusMB("VmRSS");

    // Opening: the queue is read and every row listed, then the first screen is painted.
    auto t0 = BenchTimer::now();
    if (form)
        form->SetExploreTask(&task, true);
    else if (!task.Queue.OpenQueue())
        return 1;
    QApplication::processEvents();
    if (form)
        form->List()->viewport()->repaint();
    const double openMs = Ms(BenchTimer::now() - t0);
    const double rssOpen = StatusMB("VmRSS");
    if (!form) {
        std::printf("items                          %d\n", count);
        std::printf("OpenQueue without a view       %.0f ms\n", openMs);
        std::printf("resident memory, queue open    %.1f MB (queue: %.1f MB)\n", rssOpen,
                    rssOpen - rssBefore);
        return 0;
    }
    QTreeView* list = form->List();
    if (list->model()->rowCount() != count) {
        std::fprintf(stderr, "the view lists %d rows, not %d\n", list->model()->rowCount(), count);
        return 1;
    }

    // Jumping to the end and painting the last screen.
    t0 = BenchTimer::now();
    list->scrollToBottom();
    list->viewport()->repaint();
    const double endMs = Ms(BenchTimer::now() - t0);

    // Paging down from the top, one screen at a time, each painted.
    list->scrollToTop();
    list->setCurrentIndex(list->model()->index(0, 0));
    list->setFocus();
    constexpr int kPages = 300;
    t0 = BenchTimer::now();
    for (int i = 0; i < kPages; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        list->viewport()->repaint();
    }
    const double pageMs = Ms(BenchTimer::now() - t0) / kPages;
    const double rssScrolled = StatusMB("VmRSS");

    std::printf("items                          %d\n", count);
    std::printf("open with the view, first paint %.0f ms\n", openMs);
    std::printf("jump to the end and paint      %.1f ms\n", endMs);
    std::printf("page down and paint            %.2f ms per screen (%d screens)\n", pageMs, kPages);
    std::printf("rows whose texts were read     %lld\n", static_cast<long long>(form->Model().TextLoads()));
    std::printf("resident memory, queue open    %.1f MB (queue and view: %.1f MB)\n", rssOpen,
                rssOpen - rssBefore);
    std::printf("resident memory after paging   %.1f MB\n", rssScrolled);
    std::printf("peak resident memory           %.1f MB\n", StatusMB("VmHWM"));
    return 0;
}
