#include "ui/archives/TDropTarget.h"
#include "ui/archives/TFormDropBar.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct Dropped {
    QStringList items;
    TDropKeyState keys{};
    QPoint point;
    int calls = 0;
};

// Sends a drag over `widget` and, when `drop` is set, drops it; returns whether it was accepted.
bool drag(QWidget* widget, const QMimeData& data, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons,
          bool drop, Qt::DropActions* offered = nullptr) {
    const QPointF at(10, 12);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, buttons, modifiers);
    QApplication::sendEvent(widget, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, buttons, modifiers);
    QApplication::sendEvent(widget, &move);
    if (offered)
        *offered = move.dropAction();
    if (!drop)
        return move.isAccepted();
    // The drop itself comes after the buttons are released.
    QDropEvent event(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

TEST(DropTarget, TakesFilesOrOneTextAndTellsTheKeysOfTheLastMove) {
    QWidget window;
    Dropped got;
    QList<QPoint> overs;
    TDropTarget target(
        &window, TDropTarget::Text | TDropTarget::Files,
        [&](const QStringList& items, TDropKeyState keys, QPoint point) {
            got = {items, keys, point, got.calls + 1};
        },
        [&](QPoint p) { overs.append(p); });
    EXPECT_TRUE(window.acceptDrops());

    // Two files from a file manager (which adds their paths as text): a file list in order.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/data/b.htm"), QUrl::fromLocalFile("/data/a b.htm")});
    files.setText("/data/b.htm\n/data/a b.htm");
    Qt::DropActions offered;
    EXPECT_TRUE(drag(&window, files, Qt::NoModifier, Qt::LeftButton, true, &offered));
    EXPECT_EQ(got.items, QStringList({"/data/b.htm", "/data/a b.htm"}));
    EXPECT_EQ(target.Offered(), Qt::CopyAction | Qt::LinkAction);
    EXPECT_EQ(offered, Qt::CopyAction);
    EXPECT_EQ(got.point, QPoint(10, 12));
    EXPECT_FALSE(overs.isEmpty());

    // A link from a browser with Shift held and the right button: move-or-link, one text, and the
    // keys of the last move reach the callback though the drop itself has none.
    QMimeData link;
    link.setUrls({QUrl("http://example.test/page.html")});
    link.setText("http://example.test/page.html");
    EXPECT_TRUE(drag(&window, link, Qt::ShiftModifier, Qt::RightButton, true, &offered));
    EXPECT_EQ(target.Offered(), Qt::MoveAction | Qt::LinkAction);
    EXPECT_EQ(offered, Qt::MoveAction);
    EXPECT_EQ(got.items, QStringList({"http://example.test/page.html"}));
    EXPECT_EQ(got.keys.buttons, Qt::RightButton);
    EXPECT_EQ(got.keys.modifiers, Qt::ShiftModifier);
    // Shift with another key is not Shift alone.
    drag(&window, link, Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton, false);
    EXPECT_EQ(target.Offered(), Qt::CopyAction | Qt::LinkAction);

    // Data of neither kind is refused and calls nothing.
    QMimeData image;
    image.setData("image/png", "PNG");
    const int calls = got.calls;
    EXPECT_FALSE(drag(&window, image, Qt::NoModifier, Qt::LeftButton, true));
    EXPECT_EQ(got.calls, calls);
}

TEST(DropTarget, ATargetForFilesOnlyIgnoresText) {
    QWidget window;
    int calls = 0;
    TDropTarget target(&window, TDropTarget::Files, [&](const QStringList&, TDropKeyState, QPoint) { ++calls; });
    QMimeData text;
    text.setText("just words");
    EXPECT_FALSE(drag(&window, text, Qt::NoModifier, Qt::LeftButton, true));
    EXPECT_EQ(calls, 0);
}

TEST(DropZone, SitsAtTheTopEdgeGrowsUnderThePointerAndCollapsesWhenItLeaves) {
    QMenu popMain;
    int exits = 0;
    popMain.addAction("Add To Current Zip");
    QObject::connect(popMain.addAction("&Exit"), &QAction::triggered, [&] { ++exits; });
    int restores = 0;
    QStringList dropped;
    TFormDropBar zone([&](const QStringList& items, TDropKeyState, QPoint) { dropped = items; }, &popMain,
                      [&] { ++restores; });
    zone.show();
    const QRect screen = zone.screen()->geometry();
    EXPECT_EQ(zone.windowTitle(), "Tarvik DropZone");
    EXPECT_TRUE(zone.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(zone.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(zone.pos(), QPoint(screen.right() + 1 - 170 - 60, screen.top()));
    EXPECT_EQ(zone.size(), QSize(170, 2));

    zone.PointerMoved(QPoint(20, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zone.Animating(); }, 3000));
    EXPECT_GE(zone.height(), 200);
    EXPECT_TRUE(zone.BorderRaised());
    zone.PointerMoved(QPoint(20, 150)); // still over it
    EXPECT_TRUE(zone.Expanding());
    zone.PointerMoved(QPoint(20, 260)); // well below
    EXPECT_TRUE(QTest::qWaitFor([&] { return !zone.Animating(); }, 3000));
    EXPECT_EQ(zone.height(), 2);
    EXPECT_FALSE(zone.BorderRaised());

    // A drag over it opens it too, and what is dropped goes to the creator.
    QMimeData link;
    link.setText("http://example.test/");
    drag(&zone, link, Qt::NoModifier, Qt::LeftButton, true);
    EXPECT_TRUE(zone.Expanding());
    EXPECT_EQ(dropped, QStringList({"http://example.test/"}));

    zone.findChild<QPushButton*>("btnExit")->click();
    zone.findChild<QPushButton*>("btnRestore")->click();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(restores, 1);
}

} // namespace
