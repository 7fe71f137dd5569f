#pragma once

#include <QString>

class MessageSink;

// Result codes of the zip component's operations (0 is success).
namespace ZipResult {
constexpr int Success = 0;
constexpr int Warning = 10;
constexpr int NothingToDo = 30;  // no file or entry matched the names given
constexpr int SkippedFiles = 40; // some files or entries were left out
constexpr int EmptyArchive = 50;
constexpr int MissingArchive = 100;
constexpr int CorruptArchive = 110;
constexpr int OutOfMemory = 120;
constexpr int DiskFull = 150;
constexpr int BadArchiveData = 160;
constexpr int Busy = 180;
constexpr int Aborted = 190; // stopped by the abort flag or a Cancel answer; nothing to tell the user
constexpr int LibraryMissing = 240;
constexpr int TempFileProblem = 280;
constexpr int RepeatedNames = 370;
constexpr int AccessDenied = 400;
constexpr int UnreasonableSize = 430; // extraction refused: sizes far beyond reason (decompression bomb)
constexpr int GeneralError = 999;
} // namespace ZipResult

// True when a system error number says the disk (or the user's share of it) is full.
bool IsDiskFullError(int systemError);

// The result code for a libzip error (ZIP_ER_*) with its system error number.
int ZipResultFromLibzip(int zipError, int systemError);

// The message shown for `code`, empty when nothing is shown; `verb` is "adding", "deleting" or
// "extracting".
QString ZipResultMessage(int code, const QString& verb);

// What ReportZipResult returns for `code`, without showing anything.
int ZipResultKind(int code);

// Shows the message of `code` (notices as information, failures as errors) and returns 0 when there
// is nothing to report, 1 on success (possibly with a notice), 2 on failure.
int ReportZipResult(MessageSink& messages, int code, const QString& verb);
