/*
 * Checks the error report. ErrorReportText turns a queue of alternating address and record entries
 * into an HTML table of the records whose state field is "3", escaping every text taken from the
 * web. WriteErrorReport reads the queue file and writes that table as the task name plus
 * "_errors.htm" in the given temporary folder, returning its path. In a record, the escape byte
 * followed by "s" stands for a literal separator.
 */
#include "pages/ErrorReport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The expected report head; the task line joins the two names as "site -  Home", with two blanks.
const QByteArray kHeader =
    "<font face=\"Arial\" size=\"5\"><strong>Tarvik Error Report</strong></font><br>\r\n"
    "<font face=\"Arial\" size=\"2\"><strong>Task: site -  Home</strong></font><br>\r\n"
    "<table cellpadding=\"4\" cellspacing=\"4\">\r\n"
    "<tr>\r\n"
    "<td bgcolor=\"#004080\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>URL</strong></font></td>\r\n"
    "<td bgcolor=\"#004080\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>Error</strong></font></td>\r\n"
    "<td bgcolor=\"#004080\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>Referrer</strong></font></td>\r\n"
    "</tr>\r\n";

// Builds one queue record with the state first, the result second and the referrer sixth; the
// other fields are fixed.
QByteArray Record(const char* state, const char* result, const char* referrer) {
    return QByteArray(state) + '\xB6' + result +
           "\xB6HTML\xB6\xB6"
           "1\xB6" +
           referrer +
           "\xB6\xB6"
           "1\xB6\xB6"
           "0\xB6\xB6";
}

// An expected table row: address and referrer as links showing their own text, the result as plain
// text, and all three cells in one background colour.
QByteArray Row(const char* colour, const char* url, const char* result, const char* referrer) {
    const QByteArray cell = QByteArray("<td bgcolor=\"") + colour + "\"><font face=\"Arial\" size=\"2\">";
    return "<tr>\r\n" + cell + "<a href=\"" + url + "\">" + url + "</a></font></td>\r\n" + cell + result +
           "</font></td>\r\n" + cell + "<a href=\"" + referrer + "\">" + referrer +
           "</a></font></td>\r\n</tr>\r\n";
}

TEST(ErrorReportText, ListsFailedItemsInAlternatingColours) {
    const QList<QByteArray> queue = {
        "http://host/",      Record("10", "200 OK", ""),
        "http://host/a.htm", Record("3", "404 Not Found", "http://host/"),
        "http://host/b.htm", Record("5", "200 OK", "http://host/"),
        "http://host/c.gif", Record("6", "200 OK", "http://host/"),
        "http://host/d.htm", Record("3", "Timed out", "http://host/a.htm"),
        "http://host/e.htm", Record("3", "10061 Connection refused", "http://host/d.htm"),
    };
    // Only the three records with state "3" become rows. The skipped records take no colour, so
    // the rows alternate #F5F5F5, #E9E9E9, #F5F5F5 in the order written.
    EXPECT_EQ(ErrorReportText(queue, "site", "Home"),
              kHeader + Row("#F5F5F5", "http://host/a.htm", "404 Not Found", "http://host/") +
                  Row("#E9E9E9", "http://host/d.htm", "Timed out", "http://host/a.htm") +
                  Row("#F5F5F5", "http://host/e.htm", "10061 Connection refused", "http://host/d.htm") +
                  "</table>\r\n");
}

TEST(ErrorReportText, AFailedStartPageHasAnEmptyReferrerLink) {
    const QList<QByteArray> queue = {"http://host/", Record("3", "Host not found", "")};
    EXPECT_EQ(ErrorReportText(queue, "site", "Home"),
              kHeader + Row("#F5F5F5", "http://host/", "Host not found", "") + "</table>\r\n");
    // An empty queue still gives the head and the closing table tag.
    EXPECT_EQ(ErrorReportText({}, "site", "Home"), kHeader + "</table>\r\n");
    // A record with fewer fields still counts by its state.
    EXPECT_EQ(ErrorReportText({"http://host/x", "3"}, "site", "Home"),
              kHeader + Row("#F5F5F5", "http://host/x", "", "") + "</table>\r\n");
}

TEST(ErrorReportText, TextsFromTheWebCannotBecomeMarkup) {
    const QList<QByteArray> queue = {"http://host/\"><script>x()</script>",
                                     Record("3", "500 <b>Oops</b> & more", "http://host/?a=1&b=\xE9")};
    // One task name is given as a QString and the other as raw bytes. Both come out with non-ASCII
    // characters as decimal references and angle brackets as entities.
    const QByteArray text = ErrorReportText(queue, QString::fromUtf8("s<i>te é"), "T\x93q\x94");
    EXPECT_FALSE(text.contains("<script>"));
    EXPECT_FALSE(text.contains("<b>"));
    EXPECT_TRUE(text.contains("Task: s&lt;i&gt;te &#233; -  T&#8220;q&#8221;</strong>"));
    EXPECT_TRUE(text.contains(">500 &lt;b&gt;Oops&lt;/b&gt; &amp; more</font>"));
    // Because its quote and angle brackets are escaped, the address breaks out of neither the href
    // quotes nor the tag.
    EXPECT_TRUE(text.contains("<a href=\"http://host/&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\">"));
    EXPECT_TRUE(text.contains("<a href=\"http://host/?a=1&amp;b=&#233;\">"));
}

TEST(ErrorReportText, EscapedSeparatorsReadAsTheTextsTheyStandFor) {
    const QList<QByteArray> queue = {"http://host/x", Record("3", "404 \x7Fs", "http://host/\x7Fs")};
    const QByteArray text = ErrorReportText(queue, "site", "Home");
    // The escape pair in the result and in the referrer is read back as the separator character,
    // written as its decimal reference.
    EXPECT_TRUE(text.contains(">404 &#182;</font>")) << text.constData();
    EXPECT_TRUE(text.contains("<a href=\"http://host/&#182;\">")) << text.constData();
}

TEST(WriteErrorReport, WritesBesideTheTemporaryFilesAndReplacesAnOlderReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The queue file sits in a nested folder apart from the temporary folder, where the report
    // must land.
    const QString queueFile = dir.filePath("Tasks/General/site.dwn");
    QDir().mkpath(dir.filePath("Tasks/General"));
    QFile queue(queueFile);
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    queue.write("http://host/x.htm\r\n" + Record("3", "404 Not Found", "http://host/") + "\r\n");
    queue.close();

    const QString temp = dir.filePath("temp");
    ASSERT_TRUE(QDir().mkpath(temp));
    QFile old(temp + "/site_errors.htm");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A larger older report; the exact comparison below shows it is replaced whole, not
    // overwritten in part.
    old.write(QByteArray(10000, 'x'));
    old.close();

    QString error;
    const QString report = WriteErrorReport(queueFile, "site", "Home", temp, &error);
    EXPECT_EQ(report, temp + "/site_errors.htm");
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), kHeader +
                                     Row("#F5F5F5", "http://host/x.htm", "404 Not Found", "http://host/") +
                                     "</table>\r\n");
}

TEST(WriteErrorReport, ATaskThatNeverRanHasNoReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath("never.dwn");
    QString error;
    // A missing queue file gives an empty path and an error message naming that file.
    EXPECT_TRUE(WriteErrorReport(missing, "never", "", dir.path(), &error).isEmpty());
    EXPECT_EQ(error, "Cannot open file " + missing);
    // No report is written in that case.
    EXPECT_FALSE(QFile::exists(dir.filePath("never_errors.htm")));
}

TEST(WriteErrorReport, ATaskNameCannotLeadTheReportElsewhere) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile queue(dir.filePath("q.dwn"));
    ASSERT_TRUE(queue.open(QIODevice::WriteOnly));
    queue.close();
    const QString temp = dir.filePath("temp");
    const QString report = WriteErrorReport(dir.filePath("q.dwn"), "../up", "", temp);
    // The slash in the task name becomes "_", so the report stays inside the temporary folder,
    // which the call creates because it did not exist yet.
    EXPECT_EQ(report, temp + "/.._up_errors.htm");
    EXPECT_TRUE(QFile::exists(report));
}

} // namespace
