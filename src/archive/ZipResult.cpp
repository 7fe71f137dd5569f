/*
 * Maps libzip errors onto the component's result codes, turns a code into the text shown to the
 * user, and sorts codes into nothing to report, success or failure. ReportZipResult uses
 * ZipResultKind and ZipResultMessage together and hands any text to a MessageSink, as information
 * or as an error.
 */
#include "archive/ZipResult.h"

#include "platform/MessageSink.h"

#include <cerrno>
#include <zip.h>

bool IsDiskFullError(int systemError) {
    // ENOSPC is a full disk, EDQUOT an exhausted quota and EFBIG a file too large; all three are
    // reported as DiskFull.
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

int ZipResultFromLibzip(int zipError, int systemError) {
    switch (zipError) {
    case ZIP_ER_OK:
        return ZipResult::Success;
    case ZIP_ER_CANCELLED:
        return ZipResult::Aborted;
    case ZIP_ER_NOENT:
        return ZipResult::MissingArchive;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_EOF:
        return ZipResult::CorruptArchive;
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return ZipResult::BadArchiveData;
    case ZIP_ER_MEMORY:
        return ZipResult::OutOfMemory;
    // A temporary file that cannot be opened or renamed into place is DiskFull when the system
    // error says so, else TempFileProblem.
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_RENAME:
        if (IsDiskFullError(systemError))
            return ZipResult::DiskFull;
        return ZipResult::TempFileProblem;
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
        if (IsDiskFullError(systemError))
            return ZipResult::DiskFull;
        return ZipResult::GeneralError;
    // A failed open with ENOENT means the archive is missing; every other cause counts as access
    // denied.
    case ZIP_ER_OPEN:
        if (systemError == ENOENT)
            return ZipResult::MissingArchive;
        return ZipResult::AccessDenied;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_RDONLY:
    case ZIP_ER_REMOVE:
        return ZipResult::AccessDenied;
    // Any libzip error not listed above gives GeneralError.
    default:
        return ZipResult::GeneralError;
    }
}

QString ZipResultMessage(int code, const QString& verb) {
    // The cases are numeric result codes: 110 (CorruptArchive) and 160 (BadArchiveData) share one
    // text, and some cases such as 200, 350 or 410 have no named ZipResult constant.
    switch (code) {
    case 40:
        return "Some files were skipped while " + verb + ".";
    case 50:
        return "The Zip file is empty.";
    case 100:
        return "Could not find the archive file.";
    case 110:
    case 160:
        return "The archive file is corrupted. Try using the Fix option on it.";
    case 120:
        return "Ran out of memory while " + verb + ".";
    case 150:
        return "Disk full while " + verb + ".";
    case 180:
        return "Another application is currently performing a similar task. Wait until the other "
               "application has completed its operation.";
    case 200:
        return "Test failed - Errors in the archive.";
    case 210:
        return "No files ended up being tested in the archive.";
    case 240:
        return "The XCDZIP32.DLL or the XCDUNZ32.DLL file could not be found.";
    case 280:
        return "Problem with the temporary file.";
    case 350:
        return "Attempt to remove parent directory.";
    case 370:
        return "Names repeated in archive after discarding pathnames.";
    case 380:
        return "Could not update the Zip archive date. Archive only contains directories or is empty.";
    case 400:
        return "Could not access the Zip file or one of the files to process.";
    case 410:
        return "Attempt to work with a multiple-disk Zip archive, but not in multidisk mode.";
    case 420:
        return "Wrong disk was inserted too many times.";
    case 430:
        return "Stopped while " + verb +
               ": the archive declares sizes far beyond reason (it may be a decompression bomb).";
    }
    // Success, Warning, NothingToDo, Aborted, 140 and negative codes show nothing. Every other
    // unlisted code, for example GeneralError (999), gets the generic sentence with the verb.
    if (code <= 0 || code == 10 || code == 30 || code == 140 || code == 190)
        return {};
    return "An error occured while " + verb + " the specified files.";
}

int ZipResultKind(int code) {
    if (code <= 0)
        return 0;
    // Codes 10, 30, 40, 50 and 140 count as success; any other positive code, for example 100, is
    // a failure.
    const bool success = code == 10 || code == 30 || code == 140 || code == 40 || code == 50;
    return success ? 1 : 2;
}

int ReportZipResult(MessageSink& messages, int code, const QString& verb) {
    const int kind = ZipResultKind(code);
    // Kind 0 never looks up a message. Codes 10, 30 and 140 are kind 1 but have empty text, so
    // nothing is shown for them.
    const QString text = kind == 0 ? QString() : ZipResultMessage(code, verb);
    if (!text.isEmpty()) {
        // Only 40 and 50 produce success text shown as information. Aborted (190) returns 2 yet
        // shows nothing, because its message is empty.
        if (kind == 1)
            messages.information(text);
        else
            messages.error(text);
    }
    return kind;
}
