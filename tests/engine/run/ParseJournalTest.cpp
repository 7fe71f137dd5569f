#include "engine/run/ParseJournal.h"
#include "pages/PageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// The states a page and its journal entry can be left in by a kill at any step of a conversion,
// and what the next start makes of each: the page is always converted from its download, once.
namespace {

const QByteArray kURL = "http://site.test/page.htm";
// The page's number in its queue, by which the journal is told what the queue file records.
constexpr int kPage = 7;
const QByteArray kDownloaded = "<a href=\"http://site.test/a.htm\">a</a>\r\n";
const QByteArray kConverted = "<a href=\"a.htm\">a</a>\r\n<!-- banner -->\r\n";
const QByteArray kConvertedOtherwise = "<a href=\"a.htm\">a</a>\r\n<!-- another banner -->\r\n";

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class ParseJournalTest : public ::testing::Test {
protected:
    // A new journal object over the same folder: what the next start of the program sees.
    ParseJournal Restarted() const { return ParseJournal(folder); }
    // The text the worker would convert, and the conversion written with it.
    QByteArray ToParse(const ParseJournal& journal) const {
        return journal.TextToParse(kURL, kPage, page, PageTextOf(Read(page)));
    }
    QStringList Entries() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }
    // Nothing but the page beside the page: no temporary name is ever left there.
    QStringList PageFolder() const {
        return QDir(QFileInfo(page).absolutePath()).entryList(QDir::Files | QDir::Hidden);
    }
    // Converts as the worker does: from what the journal gives back for the page's file.
    void Convert(const ParseJournal& journal, const QByteArray& converted) const {
        const QByteArray text = ToParse(journal);
        ASSERT_EQ(journal.Convert(kURL, kPage, page, text, converted), ParseJournal::Result::Written);
    }

    QTemporaryDir dir;
    QString folder = dir.filePath("Tasks/General/Site.parse/");
    QString page = dir.filePath("copy/site.test/page.htm");
};

TEST_F(ParseJournalTest, AConversionKeepsTheDownloadUntilTheQueueRecordsIt) {
    Write(page, kDownloaded);
    ParseJournal journal(folder);
    Convert(journal, kConverted);
    EXPECT_EQ(Read(page), kConverted);
    EXPECT_EQ(Entries().size(), 1);
    EXPECT_EQ(PageFolder(), QStringList{"page.htm"});
    // Stopped now, the next start converts the download again, not the conversion.
    EXPECT_EQ(ToParse(Restarted()), kDownloaded);
    // Not recorded yet: kept. Recorded: let go, folder and all.
    journal.Confirm([](int) { return false; });
    EXPECT_EQ(Entries().size(), 1);
    journal.Confirm([](int number) { return number == kPage; });
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(ToParse(Restarted()), kConverted);
}

TEST_F(ParseJournalTest, EveryStateAKillCanLeaveIsConvertedOnceFromTheDownload) {
    // The page is rewritten in its own file, so a kill can leave it part converted. Each state is
    // reached by a conversion stopped where a kill would stop it, the page file then set as the
    // rewrite had left it.
    const QByteArray mixed = kConverted.left(10) + kDownloaded.mid(10);
    struct State {
        const char* name;
        bool recorded; // the download is in the journal
        bool rewritten; // the rewrite was finished
        QByteArray pageHolds;
    };
    const State states[] = {
        {"before anything was written", false, false, kDownloaded},
        {"the download recorded, the page not yet rewritten", true, false, kDownloaded},
        {"the page rewritten in part", true, false, mixed},
        {"the page rewritten in full, not yet noted", true, false, kConverted},
        {"the page rewritten", true, true, kConverted},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        QDir(folder).removeRecursively();
        QFile::remove(page);
        Write(page, kDownloaded);
        if (state.recorded) {
            ParseJournal::StopBeforeRewritingForTesting(!state.rewritten);
            Convert(ParseJournal(folder), kConverted);
            ParseJournal::StopBeforeRewritingForTesting(false);
        }
        // Written into the same file, as the rewrite does.
        Write(page, state.pageHolds);

        const ParseJournal journal = Restarted();
        EXPECT_EQ(ToParse(journal), kDownloaded);
        Convert(journal, kConverted);
        EXPECT_EQ(Read(page), kConverted);
        EXPECT_EQ(ToParse(Restarted()), kDownloaded);
        EXPECT_EQ(Entries().size(), 1); // an earlier journal file went with its only record
        EXPECT_EQ(PageFolder(), QStringList{"page.htm"});
    }
}

TEST_F(ParseJournalTest, ConvertedAgainDifferentlyTheDownloadMovesToTheNewEntry) {
    Write(page, kDownloaded);
    Convert(ParseJournal(folder), kConverted);
    // The next start converts the download again, this time to another text (the queue had
    // changed, say), and is stopped again before the queue records it.
    const ParseJournal journal = Restarted();
    Convert(journal, kConvertedOtherwise);
    EXPECT_EQ(Read(page), kConvertedOtherwise);
    EXPECT_EQ(Entries().size(), 1); // the earlier entry is gone
    EXPECT_EQ(ToParse(Restarted()), kDownloaded);
    // The same conversion once more leaves everything as it is.
    Convert(Restarted(), kConvertedOtherwise);
    EXPECT_EQ(Read(page), kConvertedOtherwise);
    EXPECT_EQ(ToParse(Restarted()), kDownloaded);
}

TEST_F(ParseJournalTest, APageFetchedAgainIsParsedFromItsNewDownload) {
    Write(page, kDownloaded);
    Convert(ParseJournal(folder), kConverted);
    // The entry belongs to the old conversion; the new download matches nothing.
    const QByteArray fresh = "<a href=\"http://site.test/b.htm\">b</a>\r\n";
    Write(page, fresh);
    EXPECT_EQ(ToParse(Restarted()), fresh);
}

TEST_F(ParseJournalTest, APageFileWithAnotherNameIsReplacedNotRewritten) {
    // The other name (a user's copy made with a hard link) keeps the download.
    Write(page, kDownloaded);
    const QString other = dir.filePath("elsewhere.htm");
    ASSERT_EQ(::link(QFile::encodeName(page).constData(), QFile::encodeName(other).constData()), 0);
    const ParseJournal journal(folder);
    Convert(journal, kConverted);
    EXPECT_EQ(Read(page), kConverted);
    EXPECT_EQ(Read(other), kDownloaded);
    EXPECT_EQ(ToParse(Restarted()), kDownloaded);
}

TEST_F(ParseJournalTest, AJournalFileGoesOnceEveryPageInItIsRecorded) {
    // Many pages, more than one journal file holds; each page converted once, in order.
    const ParseJournal journal(folder);
    const QByteArray large(300 * 1024, 'x');
    const int pages = 10;
    for (int n = 0; n < pages; ++n) {
        const QString file = dir.filePath(QString("copy/site.test/p%1.htm").arg(n));
        const QByteArray url = "http://site.test/p" + QByteArray::number(n) + ".htm";
        Write(file, large + "\r\n");
        const QByteArray text = journal.TextToParse(url, n, file, PageTextOf(Read(file)));
        ASSERT_EQ(journal.Convert(url, n, file, text, "p" + QByteArray::number(n) + "\r\n"),
                  ParseJournal::Result::Written);
    }
    const qsizetype files = Entries().size();
    EXPECT_GT(files, 1);
    // The first half recorded: the files holding only those pages go, the others stay.
    journal.Confirm([&](int n) { return n < pages / 2; });
    EXPECT_LT(Entries().size(), files);
    EXPECT_GE(Entries().size(), 1);
    // Stopped now, the pages not yet recorded are converted again from their downloads.
    for (int n = pages / 2; n < pages; ++n) {
        const QString file = dir.filePath(QString("copy/site.test/p%1.htm").arg(n));
        const QByteArray url = "http://site.test/p" + QByteArray::number(n) + ".htm";
        EXPECT_EQ(Restarted().TextToParse(url, n, file, PageTextOf(Read(file))), large + "\r\n") << n;
    }
    journal.Confirm([](int) { return true; });
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ParseJournalTest, WithoutAJournalThePageIsSimplyRewritten) {
    Write(page, kDownloaded);
    const ParseJournal none;
    EXPECT_EQ(none.TextToParse(kURL, kPage, page, kDownloaded), kDownloaded);
    EXPECT_EQ(none.Convert(kURL, kPage, page, kDownloaded, kConverted), ParseJournal::Result::Written);
    EXPECT_EQ(Read(page), kConverted);
}

} // namespace
