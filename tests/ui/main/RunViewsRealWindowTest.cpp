#include "ui/support/RealWindowDriver.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A start page with a magenta block to find on the screen, two linked pages, a picture and a
// large picture served slowly (150 KB at 10 KB a second), so that the run lasts some seconds and
// one slot is seen at work however loaded the machine: five items.
QMap<QString, QByteArray> Site() {
    return {
        {"index.html", "<html><head><title>Fixture Home</title></head><body style=\"margin:0\">"
                       "<div style=\"background:#ff00ff;width:240px;height:80px\"></div>"
                       "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <img src=\"dot.gif\"> "
                       "<img src=\"slow/big.gif\"></body></html>"},
        {"a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">home</a></body></html>"},
        {"b.html", "<html><head><title>B</title></head><body><a href=\"a.html\">a</a></body></html>"},
        {"dot.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")},
        {"slow/big.gif", QByteArray("GIF89a") + QByteArray(150000, 'x')},
    };
}

bool Near(QRgb p, QRgb colour) {
    return std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
           std::abs(qBlue(p) - qBlue(colour)) <= 6;
}

// Any green, pure or tinted by a selected row's highlight.
bool Greenish(QRgb p) {
    return qGreen(p) > qRed(p) + 50 && qGreen(p) > qBlue(p) + 50;
}

// The box around every pixel of that colour within `area` (glyph pixels fully covered;
// anti-aliased edges blend with the background and do not count).
QRect Ink(const QImage& screen, QRgb colour, QRect area = {}) {
    if (area.isNull())
        area = screen.rect();
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (Near(screen.pixel(x, y), colour))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The lines of the screen within `area` that hold pixels of that colour, grouped into bands of
// lines at most `gap` apart: one band per line of text (or of LED digits, whose segments leave
// gaps of their own).
QList<QPair<int, int>> Bands(const QImage& screen, const std::function<bool(QRgb)>& ink, const QRect& area, int gap) {
    QList<QPair<int, int>> bands;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool inked = false;
        for (int x = area.left(); x <= area.right() && !inked; ++x)
            inked = ink(screen.pixel(x, y));
        if (!inked)
            continue;
        if (!bands.isEmpty() && y - bands.last().second <= gap + 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

// The top left corner of the first solid block of that colour, `size` large, within `area`: what
// a bar glyph draws and no letter does. Null when there is none.
QPoint Block(const QImage& screen, QRgb colour, const QRect& area, QSize size) {
    for (int x = area.left(); x + size.width() <= area.right() + 1; ++x)
        for (int y = area.top(); y + size.height() <= area.bottom() + 1; ++y) {
            bool solid = true;
            for (int dy = 0; dy < size.height() && solid; ++dy)
                for (int dx = 0; dx < size.width() && solid; ++dx)
                    solid = Near(screen.pixel(x + dx, y + dy), colour);
            if (solid)
                return {x, y};
        }
    return {};
}

bool HasBlock(const QImage& screen, QRgb colour, const QRect& area, QSize size) {
    return !Block(screen, colour, area, size).isNull();
}

const QRgb kLed = qRgb(0, 255, 0);
const QRgb kSocketsBackground = qRgb(51, 102, 153);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kNavy = qRgb(0, 0, 128);
const QRgb kDoneMark = qRgb(0, 128, 0);
const QRgb kMagenta = qRgb(255, 0, 255);

class Screens {
public:
    explicit Screens(const RealWindowDriver& user) : user_(user) {}
    // A picture of the screen; kept under TARVIK_SCREENSHOT_DIR as `name` when that names a folder.
    QImage Take(const char* name) {
        const QString path = folder_.filePath("screen.png");
        QFile::remove(path);
        if (!user_.Screenshot(path))
            return {};
        const QString keep = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
        if (!keep.isEmpty()) {
            QFile::remove(QDir(keep).filePath(name));
            QFile::copy(path, QDir(keep).filePath(name));
        }
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

private:
    const RealWindowDriver& user_;
    QTemporaryDir folder_;
};

} // namespace

// While a task runs, the Sockets view shows the slot busy with its progress bar and the status
// strip's kilobytes go up; once complete, the Explore view lists every item, and the start page
// browsed offline comes from the copy into the built-in browser with the server gone.
TEST(RunViewsRealWindow, ARunIsWatchedInTheStripSocketsAndExploreAndItsCopyBrowsedOffline) {
    if (const QString missing = RealWindowDriver::Missing(true); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RealWindowDriver user;
    const QString served = user.Serve(Site(), "location /slow/ { limit_rate 10k; }");
    ASSERT_TRUE(served.isEmpty()) << served.toStdString();
    Screens screens(user);
    ASSERT_TRUE(user.Start({QString::fromLatin1(user.SiteURL("/index.html"))}));
    const QString dialog = user.WaitForWindow("Auto-Tarvik", 30000);
    ASSERT_FALSE(dialog.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Key(dialog, "space"));
    const QString main = user.WaitForWindow("Tarvik 2.50");
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.TaskNames().size() == 1; }, 20000));
    const QString task = user.TaskNames().first();
    auto status = [&] { return user.TaskValue(task, "Status").toInt(); };

    constexpr int kDownloading = 2, kTaskComplete = 7;
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return status() == kDownloading; }, 20000))
        << user.ProgramOutput().toStdString();

    // The Sockets view: a slot at work shows its item with the progress as bar characters (white
    // blocks no letter makes), and a second later the same item with more bytes. A finished or
    // idle row stays as it was; a slot that took another item shows another address.
    ASSERT_TRUE(user.ShowView("tsSockets"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil(
        [&] {
            const QImage before = screens.Take("sockets.png");
            const QRect list = Ink(before, kSocketsBackground);
            // The bars start the Progress column: the address lies left of them, the progress,
            // bytes, size and status right of them.
            const QPoint bar = list.isEmpty() ? QPoint() : Block(before, kWhite, list, QSize(5, 9));
            if (bar.isNull())
                return false;
            // The view shows what its slots did once a second.
            QThread::msleep(1500);
            const QImage after = screens.Take("sockets-later.png");
            const int split = bar.x() - 2;
            auto white = [](QRgb p) { return Near(p, kWhite); };
            // Rows as bands of text lines (rows whose bars touch make one band: then every row
            // of it must keep its item).
            for (const QPair<int, int>& lines : Bands(before, white, list, 1)) {
                const int height = lines.second - lines.first + 1;
                const QRect address(list.left(), lines.first, split - list.left(), height);
                const QRect progress(split, lines.first, list.right() - split + 1, height);
                if (HasBlock(before, kWhite, progress, QSize(5, 9)) && !Ink(before, kWhite, address).isEmpty() &&
                    before.copy(address) == after.copy(address) && before.copy(progress) != after.copy(progress))
                    return true;
            }
            return false;
        },
        30000))
        << "no slot seen at work";

    // The LED digits: elapsed time, kilobytes received and rate, one line each. The middle one
    // shows more kilobytes a moment later.
    const QImage first = screens.Take("run-1.png");
    QThread::msleep(2500);
    const QImage later = screens.Take("run-2.png");
    ASSERT_EQ(status(), kDownloading) << "the pictures came too late";
    const QRect leds = Ink(first, kLed);
    ASSERT_FALSE(leds.isEmpty());
    const QList<QPair<int, int>> ledLines = Bands(first, [](QRgb p) { return Near(p, kLed); }, leds, 5);
    ASSERT_EQ(ledLines.size(), 3);
    const QRect received(leds.left(), ledLines[1].first, leds.width(), ledLines[1].second - ledLines[1].first + 1);
    EXPECT_NE(first.copy(received), later.copy(received));

    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return status() == kTaskComplete; }, 60000))
        << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.AnswerCompletionMessage());

    // The Explore view lists the five items, each with its green "done" mark.
    ASSERT_TRUE(user.ShowView("tsExplore"));
    // The column of marks, found by their green, from the header down (the current row's mark
    // is tinted by the selection); a loaded machine may take a while to paint the view.
    int marked = 0;
    RealWindowDriver::WaitUntil(
        [&] {
            const QImage explore = screens.Take("explore.png");
            const QRect marks = Ink(explore, kDoneMark);
            if (marks.isEmpty() || marks.width() > 16)
                return false;
            const QRect column(marks.left(), marks.top() - 40, marks.width(), marks.height() + 40);
            marked = int(Bands(explore, Greenish, column, 3).size());
            return marked == 5;
        },
        20000);
    EXPECT_EQ(marked, 5);

    // With the server gone, the task chosen in the task list and browsed offline (Task, Browse,
    // Offline, Integrated Browser) shows its start page in the built-in browser.
    user.StopServing();
    ASSERT_TRUE(user.ShowView("lvTasks"));
    ASSERT_TRUE(user.Keys(main, {"space", "alt+t", "b", "o", "b"}));
    // (The block's height is what the view has room for under the banner.)
    EXPECT_TRUE(RealWindowDriver::WaitUntil([&] { return Ink(screens.Take("browse.png"), kMagenta).width() == 240; },
                                            20000));

    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
