/*
 * Tests the downloader form over the engine's connection pool. The connections slider resizes the
 * pool and stores the Connections setting. Each slot's row shows its address, progress bar, bytes,
 * size and status once refreshed. The changes are sent to the view at most once a second and only
 * while the form is shown, and the priority slider stores its setting.
 */
#include "RunViewFixture.h"

#include "ui/main/SocketsModel.h"
#include "ui/main/TFormDownloader.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QFontMetrics>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Members are built in declaration order, so the pool exists before the form, and the form exists
// before its sliders and list are looked up.
struct DownloaderFixture : RunViewFixture {
    ConnectionPool& pool = engine->Pool();
    TFormDownloader form{app(), pool};
    QSlider* sockets = form.findChild<QSlider*>("tbSockets");
    QSlider* priority = form.findChild<QSlider*>("tbPriority");
    QTreeView* list = form.findChild<QTreeView*>("lvSockets");

    QString Cell(int row, int column) const { return list->model()->index(row, column).data().toString(); }
    QStringList Column(int column) const {
        QStringList texts;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            texts << Cell(row, column);
        return texts;
    }
};

} // namespace

TEST(DownloaderForm, ConnectionsSliderResizesThePool) {
    DownloaderFixture f;
    f.form.show();
    EXPECT_EQ(f.list->model()->headerData(0, Qt::Horizontal).toString(), "Retrieving");
    EXPECT_EQ(f.list->model()->headerData(4, Qt::Horizontal).toString(), "Status");
    EXPECT_EQ(f.list->columnWidth(0), 200);

    // Four slots give four rows named by their number, each idle with empty progress.
    f.form.SetConnections(4);
    EXPECT_EQ(f.form.findChild<QLabel*>("lblSockets")->text(), "4");
    EXPECT_EQ(f.app().ReadSetting("Connections", 0), 4);
    EXPECT_EQ(f.Column(0), QStringList({"HTTP Socket: 1", "HTTP Socket: 2", "HTTP Socket: 3", "HTTP Socket: 4"}));
    EXPECT_EQ(f.Column(4), QStringList(4, "Idle"));
    EXPECT_EQ(f.Column(1), QStringList(4, ""));

    // During a run the pool grows at once; the dispatcher takes extra slots away.
    f.pool.SetRunning(true);
    f.sockets->setValue(6);
    ASSERT_EQ(f.pool.Count(), 6);
    EXPECT_EQ(f.Cell(4, 0), "HTTP Socket: 5");
    EXPECT_EQ(f.Cell(5, 0), "HTTP Socket: 6");
    EXPECT_EQ(f.Cell(5, 4), "Idle");
    f.sockets->setValue(2);
    EXPECT_EQ(f.list->model()->rowCount(), 6);
    EXPECT_EQ(f.app().ReadSetting("Connections", 0), 2);

    // The end of the run renews the slots it still has and moves the slider back to them.
    f.pool.RemoveSlot(f.pool.Slots().back());
    f.pool.SetRunning(false);
    f.pool.Rebuild();
    EXPECT_EQ(f.sockets->value(), 5);
    EXPECT_EQ(f.form.findChild<QLabel*>("lblSockets")->text(), "5");
    EXPECT_EQ(f.list->model()->rowCount(), 5);

    // With no run, lowering removes the last rows at once.
    f.sockets->setValue(2);
    EXPECT_EQ(f.Column(0), QStringList({"HTTP Socket: 1", "HTTP Socket: 2"}));
}

TEST(DownloaderForm, RowsShowTheSlotsValuesAfterARefresh) {
    DownloaderFixture f;
    f.form.SetConnections(2);
    TTKSocket* slot = f.pool.Slots()[0];
    slot->RowURL = "http://127.0.0.1/big.zip";
    slot->RowPercent = 47;
    slot->RowBytes = 4700;
    // A size of 0 is shown as "?".
    slot->RowSize = 0;
    slot->RowStatus = "Receiving data...";
    slot->RefreshRow();
    f.pool.Slots()[1]->RefreshRow();
    // 47 percent draws four glyphs, one per whole ten; 100 draws ten, and 9 draws none.
    const QString bar(4, QChar(0x2588));
    EXPECT_EQ(f.Cell(0, 0), "http://127.0.0.1/big.zip");
    EXPECT_EQ(f.Cell(0, 1), bar + "  47%");
    EXPECT_EQ(f.Cell(0, 2), "4700");
    EXPECT_EQ(f.Cell(0, 3), "?");
    EXPECT_EQ(f.Cell(0, 4), "Receiving data...");
    // A slot that has had no item shows an empty address once refreshed.
    EXPECT_EQ(f.Cell(1, 0), "");
    EXPECT_EQ(f.Cell(1, 4), "Idle");

    struct Case {
        int percent;
        QString text;
    };
    // A negative percent gives "  ?" with no bar.
    for (const Case& c : {Case{-1, "  ?"}, Case{0, "  0%"}, Case{9, "  9%"}, Case{100, QString(10, QChar(0x2588)) + "  100%"}})
        EXPECT_EQ(SocketsModel::ProgressDrawn(c.percent), c.text) << c.percent;
    // A full bar with its figure fits the column's width: nothing is cut to "...".
    slot->RowPercent = 100;
    slot->RefreshRow();
    const QModelIndex progress = f.list->model()->index(0, 1);
    const QFont font = progress.data(Qt::FontRole).value<QFont>();
    // The 8 pixels stand for the cell's margins, leaving the text room within the column.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(progress.data().toString()) + 8, f.list->columnWidth(1))
        << progress.data().toString().toStdString();
    // The glyph stands for the code-30 character, one per 10 percent.
    EXPECT_EQ(ConnectionPool::ProgressText(47), QString(4, QChar(30)) + "  47%");
}

TEST(DownloaderForm, RowsAreRedrawnOnceASecondOnlyWhileShown) {
    DownloaderFixture f;
    f.form.SetConnections(3);
    // dataChanged signals are counted to see how often rows are sent to the view.
    QSignalSpy redraws(&f.form.Model(), &QAbstractItemModel::dataChanged);
    f.pool.Slots()[1]->RefreshRow();
    f.pool.Slots()[2]->RefreshRow();
    // 1.3 s is longer than one redraw period, so any redraw while hidden would have been counted.
    QTest::qWait(1300);
    EXPECT_EQ(redraws.size(), 0); // hidden

    f.form.show();
    // The refreshes of rows 1 and 2 made while hidden arrive as one range from row 1 to row 2.
    ASSERT_EQ(redraws.size(), 1); // brought up to date when shown, in one range
    EXPECT_EQ(redraws[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(redraws[0][1].toModelIndex().row(), 2);
    // Two refreshes of row 0 within one period are merged into a single later redraw of that row.
    f.pool.Slots()[0]->RefreshRow();
    f.pool.Slots()[0]->RefreshRow();
    EXPECT_EQ(redraws.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return redraws.size() == 2; }, 2000));
    EXPECT_EQ(redraws[1][0].toModelIndex().row(), 0);
    EXPECT_EQ(redraws[1][1].toModelIndex().row(), 0);
}

TEST(DownloaderForm, PrioritySliderStoresTheSetting) {
    DownloaderFixture f;
    f.app().SetPriority(3);
    // The form is built after SetPriority, so its slider must take the stored value when it is
    // made.
    TFormDownloader form(f.app(), f.pool);
    auto* slider = form.findChild<QSlider*>("tbPriority");
    EXPECT_EQ(slider->value(), 3);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    slider->setValue(10);
    EXPECT_EQ(f.app().Priority, 10);
    EXPECT_EQ(f.app().ReadSetting("Priority", 0), 10);
    EXPECT_EQ(form.findChild<QLabel*>("Label3")->text(), "Pages");
    EXPECT_EQ(form.findChild<QLabel*>("Label4")->text(), "Media files");
}
