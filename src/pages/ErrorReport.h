#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The error report of a task: a small HTML page listing every failed item of its queue file
// with the download result and the page that linked to it.

// The report's text for the lines of a queue file. Every text from the queue, the task name and
// the title are written as HTML text (markup characters escaped, other characters as character
// references), so that nothing a web site sent can become markup of the report.
QByteArray ErrorReportText(const QList<QByteArray>& queueLines, const QString& taskName,
                           const QByteArray& startPageTitle);

// Reads the queue file and writes the report to `tempFolder` + task name + "_errors.htm",
// replacing an earlier one. Returns the report's path; on failure an empty path and the message
// to show in `error` ("Cannot open file " + path when the queue file cannot be read).
QString WriteErrorReport(const QString& queueFile, const QString& taskName, const QByteArray& startPageTitle,
                         const QString& tempFolder, QString* error = nullptr);
