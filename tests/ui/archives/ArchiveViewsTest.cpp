/*
 * Checks what the archive views show: the tree's nesting and its updates after added and deleted
 * entries, batched filling for a large archive, the list's columns, sorting and selection totals,
 * the pages list, refused clicks while an archive is locked or a listing runs, and the icon cache.
 * Archives are built on disk by the fixture and opened through the archives object. The tree is
 * compared through treeText, where each node is followed by its children in brackets.
 */
#include "ui/archives/ZipViewFixture.h"

#include "ui/archives/ZipIconCache.h"
#include "ui/archives/ZipListModel.h"
#include "ui/archives/ZipPagesView.h"

#include <QHeaderView>
#include <QSignalSpy>

namespace {

class ArchiveViewsTest : public ZipViewFixture {};

TEST_F(ArchiveViewsTest, TheTreeShowsFoldersOnceEntriesWithCommentsAndFollowsDeletes) {
    const QString path = makeArchive("site.zip", {{"index.htm", "home"}, {"a/pic.gif", "GIF89a"}});
    archives->OpenZip(path);
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm]]");
    // Opening selects the new archive, and the tree's current node follows that selection.
    EXPECT_EQ(commands->Tree()->CurrentNode(), archives->Selected());

    // A downloaded page two folders deep, with its title as comment: both folders are made once.
    const QString files = archives->TempFolder();
    writeFile(files + "x/y/one.htm", "1");
    writeFile(files + "x/y/two.htm", "2");
    // Files in the temp folder are added as downloads, each with a title; an empty title gives no
    // comment, and 0 is the expected result.
    ASSERT_EQ(archives->AddDownloadedFiles({{files + "x/y/one.htm", "One"}, {files + "x/y/two.htm", ""}}), 0);
    // Flush hands pending nodes to the views now, so the tree can be compared at once.
    TreeModel().Flush();
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm,x[y[one.htm   (One),two.htm]]]]");

    // Deleting the folder's entries one by one removes the folders with the last.
    TZipObj* zip = archives->SelectedZip();
    archives->Select(zip->Folders.value("x/y/"));
    EXPECT_EQ(TreeModel().NodeAt(commands->Tree()->currentIndex()), zip->Folders.value("x/y/"));
    ASSERT_EQ(List()->model()->rowCount(), 2);
    List()->setFocus();
    // Only the first row, one.htm, is selected before Delete.
    List()->selectionModel()->select(List()->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    commands->Delete();
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm,x[y[two.htm]]]]");
    List()->selectAll();
    commands->Delete();
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm]]");
    // Removing the last entry of x/y removes y and x too, and the current node falls back to the
    // archive root.
    EXPECT_EQ(commands->Tree()->CurrentNode(), zip->Root());
    EXPECT_EQ(entriesOf(path), QStringList({"a/pic.gif", "index.htm"}));

    // A second archive becomes a second top row; closing it leaves the first selected.
    const QString other = makeArchive("other.zip", {{"o.txt", "o"}});
    archives->OpenZip(other);
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm],other.zip[o.txt]]");
    // CloseZip closes the selected archive, other.zip, and selection returns to site.zip's root.
    archives->CloseZip();
    EXPECT_EQ(treeText(), "[site.zip[a[pic.gif],index.htm]]");
    EXPECT_EQ(commands->Tree()->CurrentNode(), zip->Root());
}

TEST_F(ArchiveViewsTest, ALargeArchiveFillsTheTreeInBatchesAndEndsComplete) {
    QMap<QString, QByteArray> files;
    // i % 7 spreads the 600 entries over f0 to f6: folders f0 to f4 hold 86 each and f5, f6 hold
    // 85.
    for (int i = 0; i < 600; ++i)
        files.insert(QString("f%1/e%2.htm").arg(i % 7).arg(i), QByteArray::number(i));
    const QString path = makeArchive("large.zip", files);
    // Nodes are told to the views far fewer times than they are made.
    int insertions = 0;
    QObject::connect(&TreeModel(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
    archives->OpenZip(path);
    const QModelIndex top = TreeModel().index(0, 0);
    ASSERT_EQ(TreeModel().rowCount(top), 7);
    int entries = 0;
    for (int f = 0; f < 7; ++f)
        entries += TreeModel().rowCount(TreeModel().index(f, 0, top));
    EXPECT_EQ(entries, 600);
    // Fewer than 20 rowsInserted signals for 607 nodes shows the nodes reach the views in batches.
    EXPECT_LT(insertions, 20);
    EXPECT_EQ(List()->model()->rowCount(), 600);
    // The opening's progress reaches the status line a few times, not once per entry of the
    // tree listing and again per entry of the pages listing.
    EXPECT_TRUE(statuses.contains("Opening Zip File..."));
    EXPECT_LT(statuses.count("Opening Zip File..."), 60);
    // The percentage is the share saved: 100 minus packed over size times 100, rounded; a size of
    // 1000 and packed 250 gives 75%.
    EXPECT_TRUE(statuses.contains("Total: 600 files  " + QString::number(archives->ListedSize) + " / " +
                                  QString::number(archives->ListedPacked) + " bytes (" +
                                  QString::number(qRound(100.0 - double(archives->ListedPacked) /
                                                                      double(archives->ListedSize) * 100.0)) +
                                  "%)"));
}

TEST_F(ArchiveViewsTest, TheListShowsSixColumnsSortsByHeaderAndReportsTheSelection) {
    // A fixed locale so the date text matches the one the test formats; restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = makeArchive("list.zip", {{"b/big.htm", QByteArray(1000, 'x')},
                                                  {"a.txt", "abc"},
                                                  {"c.gif", QByteArray(10, 'g')}});
    archives->OpenZip(path);
    QAbstractItemModel* m = List()->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers.append(m->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers, QStringList({"Name", "Size", "Packed", "Ratio", "Modified", "Path"}));
    // The full listing is in name order.
    const QStringList big = rowTexts(1);
    EXPECT_EQ(big[0], "big.htm");
    EXPECT_EQ(big[1], "1000");
    EXPECT_EQ(big[3], QString::number(archives->Rows().at(1).Ratio) + "%");
    // 1000 repeated bytes compress well, so the ratio is above 90.
    EXPECT_GT(big[3].chopped(1).toInt(), 90);
    EXPECT_EQ(big[5], "b/");
    EXPECT_EQ(big[4], QLocale().toString(archives->Rows().at(1).Modified, QLocale::ShortFormat));
    EXPECT_FALSE(big[4].isEmpty());
    for (int c : {1, 2, 3})
        EXPECT_EQ(m->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_FALSE(m->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    auto names = [&] {
        QStringList n;
        for (int r = 0; r < m->rowCount(); ++r)
            n.append(m->index(r, 0).data().toString());
        return n;
    };
    QHeaderView* header = List()->header();
    // Clicks 5 pixels into the section, half way down the header.
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // The first click sorts by size ascending (3, 10, 1000 bytes), the second reverses it;
    // clicking Name returns to name order.
    clickHeader(ZipListModel::ColSize);
    EXPECT_EQ(names(), QStringList({"a.txt", "c.gif", "big.htm"}));
    clickHeader(ZipListModel::ColSize);
    EXPECT_EQ(names(), QStringList({"big.htm", "c.gif", "a.txt"}));
    clickHeader(ZipListModel::ColName);
    EXPECT_EQ(names(), QStringList({"a.txt", "big.htm", "c.gif"}));

    // Choosing rows reports their totals.
    statuses.clear();
    click(List(), m->index(0, 0));
    click(List(), m->index(2, 0), Qt::ControlModifier);
    // 13 is 3 + 10, the sizes of a.txt and c.gif (rows 0 and 2 in name order); their packed sizes
    // are summed the same way.
    EXPECT_EQ(statuses.last(), "Selected 2 files  13 / " +
                                   QString::number(archives->Rows().at(0).Packed + archives->Rows().at(2).Packed) +
                                   " bytes");
    QLocale::setDefault(QLocale::system());
}

TEST_F(ArchiveViewsTest, PagesListTheHtmlEntriesOfTheSelectedArchiveWithTheFirstSelected) {
    const QString site = makeArchive("pages.zip", {{"z.htm", "z"}, {"d/a.html", "a"}, {"p.gif", "g"}});
    const QString plain = makeArchive("plain.zip", {{"readme.txt", "r"}});
    archives->OpenZip(site);
    auto* pages = qobject_cast<ZipPagesView*>(PagesView());
    QStringList texts;
    for (int r = 0; r < pages->model()->rowCount(); ++r)
        texts.append(pages->model()->index(r, 0).data().toString());
    EXPECT_EQ(texts, QStringList({"a.html", "z.htm"})); // archive order
    EXPECT_EQ(pages->CurrentPath(), "d/a.html");
    archives->OpenZip(plain);
    // plain.zip is now selected and has no pages.
    EXPECT_EQ(pages->model()->rowCount(), 0);
    // Selecting pages.zip again refills the pages list.
    click(commands->Tree(), TreeModel().index(0, 0));
    EXPECT_EQ(pages->model()->rowCount(), 2);
    EXPECT_EQ(pages->FirstPath(), "d/a.html");
}

TEST_F(ArchiveViewsTest, ClickingIsRefusedWhileAnotherArchiveIsLockedOrAnOperationRuns) {
    const QString one = makeArchive("one.zip", {{"1.htm", "1"}});
    const QString two = makeArchive("two.zip", {{"2.htm", "2"}});
    archives->OpenZip(one);
    archives->OpenZip(two);
    ASSERT_EQ(archives->SelectedZip()->ZipPath, two);
    const QModelIndex oneTop = TreeModel().index(0, 0);
    const QModelIndex twoEntry = TreeModel().index(0, 0, TreeModel().index(1, 0));

    // While a download is packed into "two", "one" cannot be chosen; "two"'s own nodes can.
    archives->ZipLock = 1;
    click(commands->Tree(), oneTop);
    // Waits so events queued by the click are handled before checking.
    QTest::qWait(20);
    EXPECT_EQ(archives->SelectedZip()->ZipPath, two);
    EXPECT_EQ(commands->Tree()->CurrentNode(), archives->Selected());
    click(commands->Tree(), twoEntry);
    EXPECT_EQ(archives->Selected()->Path, "2.htm");
    archives->ZipLock = 0;

    // While a listing runs nothing can be chosen.
    archives->ListingTarget = ltList;
    click(commands->Tree(), oneTop);
    QTest::qWait(20);
    EXPECT_EQ(archives->Selected()->Path, "2.htm");
    EXPECT_EQ(commands->Tree()->CurrentNode(), archives->Selected());
    archives->ListingTarget = ltNone;
    click(commands->Tree(), oneTop);
    EXPECT_EQ(archives->SelectedZip()->ZipPath, one);
    // one.zip is selected now, and its single entry fills the list.
    EXPECT_EQ(List()->model()->rowCount(), 1);
}

TEST_F(ArchiveViewsTest, IconsAreLookedUpOncePerExtension) {
    QMap<QString, QByteArray> files;
    for (int i = 0; i < 30; ++i)
        files.insert(QString("p%1.htm").arg(i), "p");
    files.insert("README", "r");
    const QString path = makeArchive("icons.zip", files);
    archives->OpenZip(path);
    // A fresh cache is fed the name of every row in the list.
    ZipIconCache icons;
    for (int r = 0; r < List()->model()->rowCount(); ++r)
        icons.ForName(List()->model()->index(r, 0).data().toString());
    EXPECT_EQ(icons.Lookups(), 1); // ".htm" only: a name without extension shows the folder
    // cacheKey compares the icons by identity, so README gets the very folder icon.
    EXPECT_EQ(icons.ForName("README").cacheKey(), icons.Folder().cacheKey());
}

} // namespace
