/*
 * Builds the HTML error report from the lines of a queue file and writes it to the temporary
 * folder. A data line is split at the field separator and its fields unescaped; the line just
 * before it is taken as its address, and a data line with state "3" becomes a table row. Every
 * text goes through HtmlText before it enters the markup. WriteErrorReport reads the whole queue
 * file, builds the text and writes it atomically.
 */
#include "pages/ErrorReport.h"

#include "pages/DisplayText.h"
#include "pages/FieldText.h"
#include "pages/PageFile.h"
#include "pages/Windows1252.h"
#include "platform/AppFolders.h"
#include "platform/SafeFile.h"

#include <QFile>

namespace {

// Field positions in a data line: state, download result and referring page.
constexpr int kStateField = 0;
constexpr int kResultField = 1;
constexpr int kReferrerField = 5;

// The text of a field of a queue file's data line.
QByteArray Field(const QByteArray& record, int index) {
    const QList<QByteArray> fields = record.split(FieldText::kSeparator);
    // An index past the last field gives an empty text instead of failing.
    return index < fields.size() ? FieldText::Unescape(fields[index]) : QByteArray();
}

QByteArray HtmlText(const QString& text) {
    QByteArray html;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            html += "&amp;";
            break;
        case '<':
            html += "&lt;";
            break;
        case '>':
            html += "&gt;";
            break;
        case '"':
            html += "&quot;";
            break;
        default:
            // Characters below 0x80 are written as they are; any other UTF-16 unit becomes a
            // decimal reference: "é" gives "&#233;".
            if (c.unicode() < 0x80)
                html += char(c.unicode());
            else
                html += "&#" + QByteArray::number(c.unicode()) + ';';
        }
    }
    return html;
}

QByteArray HtmlText(const QByteArray& bytes) {
    // Bytes from the queue file are read as Windows-1252.
    return HtmlText(FromWindows1252(bytes));
}

} // namespace

QByteArray ErrorReportText(const QList<QByteArray>& queueLines, const QString& taskName,
                           const QByteArray& startPageTitle) {
    QList<QByteArray> lines = {
        "<font face=\"Arial\" size=\"5\"><strong>Tarvik Error Report</strong></font><br>",
        "<font face=\"Arial\" size=\"2\"><strong>Task: " + HtmlText(taskName) + " -  " +
            HtmlText(FromPageText(startPageTitle)) + "</strong></font><br>",
        "<table cellpadding=\"4\" cellspacing=\"4\">",
        "<tr>",
        "<td bgcolor=\"#004080\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>URL</strong></font></td>",
        "<td bgcolor=\"#004080\"><font face=\"Arial\" color=\"#FFFFFF\"><strong>Error</strong></font></td>",
        "<td bgcolor=\"#004080\"><font face=\"Arial\" "
        "color=\"#FFFFFF\"><strong>Referrer</strong></font></td>",
        "</tr>",
    };
    bool oddRow = true;
    // Starts at 1 because each data line's address is the line before it.
    for (qsizetype i = 1; i < queueLines.size(); ++i) {
        const QByteArray& record = queueLines[i];
        // Lines of any other state are skipped without switching the row colour.
        if (Field(record, kStateField) != "3")
            continue;
        // Rows alternate between two grey shades, starting with the lighter F5F5F5.
        const QByteArray colour = oddRow ? "\"#F5F5F5\"" : "\"#E9E9E9\"";
        oddRow = !oddRow;
        const QByteArray url = HtmlText(queueLines[i - 1]);
        const QByteArray referrer = HtmlText(Field(record, kReferrerField));
        const QByteArray cell = "<td bgcolor=" + colour + "><font face=\"Arial\" size=\"2\">";
        lines << "<tr>";
        lines << cell + "<a href=\"" + url + "\">" + url + "</a></font></td>";
        lines << cell + HtmlText(Field(record, kResultField)) + "</font></td>";
        lines << cell + "<a href=\"" + referrer + "\">" + referrer + "</a></font></td>";
        lines << "</tr>";
    }
    lines << "</table>";
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

QString WriteErrorReport(const QString& queueFile, const QString& taskName, const QByteArray& startPageTitle,
                         const QString& tempFolder, QString* error) {
    QFile file(queueFile);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file %1").arg(queueFile);
        return QString();
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // The task name is one file name; a separator in it must not lead the report elsewhere.
    QString name = taskName;
    // "a/b\c" becomes "a_b_c"; the heading still shows the task name as given.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString report = WithTrailingSlash(tempFolder) + name + QStringLiteral("_errors.htm");
    // The report path is returned only when the write succeeded; otherwise `error` carries the
    // reason.
    if (!WriteFileAtomically(report, ErrorReportText(TextLines(bytes), taskName, startPageTitle), error))
        return QString();
    return report;
}
