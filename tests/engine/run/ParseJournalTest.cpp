#include "engine/run/ParseJournal.h"
#include "pages/PageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        return journal.TextToParse(kURL, kPage, PageTextOf(Read(page)));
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
    journal.Confirm([](int) { return std::optional<QByteArray>(); });
    EXPECT_EQ(Entries().size(), 1);
    journal.Confirm([](int number) { return number == kPage ? std::optional(kURL) : std::nullopt; });
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(ToParse(Restarted()), kConverted);
}

TEST_F(ParseJournalTest, EveryStateAKillCanLeaveIsConvertedOnceFromTheDownload) {
    // Reach each state by a real conversion, then rewind the files to it.
    Write(page, kDownloaded);
    Convert(ParseJournal(folder), kConverted);
    ASSERT_EQ(Entries().size(), 1);
    const QString entry = folder + Entries().first();

    struct State {
        const char* name;
        QByteArray pageHolds;
        QByteArray entryHolds; // empty: no entry
    };
    const State states[] = {
        {"before anything was written", kDownloaded, {}},
        {"the conversion named as the entry, not yet swapped in", kDownloaded, kConverted},
        {"swapped in", kConverted, kDownloaded},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        QDir(folder).removeRecursively();
        Write(page, state.pageHolds);
        if (!state.entryHolds.isEmpty())
            Write(entry, state.entryHolds);

        const ParseJournal journal = Restarted();
        EXPECT_EQ(ToParse(journal), kDownloaded);
        Convert(journal, kConverted);
        EXPECT_EQ(Read(page), kConverted);
        EXPECT_EQ(ToParse(Restarted()), kDownloaded);
        EXPECT_EQ(Entries(), QStringList{QFileInfo(entry).fileName()});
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

TEST_F(ParseJournalTest, WithoutAJournalThePageIsSimplyRewritten) {
    Write(page, kDownloaded);
    const ParseJournal none;
    EXPECT_EQ(none.TextToParse(kURL, kPage, kDownloaded), kDownloaded);
    EXPECT_EQ(none.Convert(kURL, kPage, page, kDownloaded, kConverted), ParseJournal::Result::Written);
    EXPECT_EQ(Read(page), kConverted);
}

} // namespace
