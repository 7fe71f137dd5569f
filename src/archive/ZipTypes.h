#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// Records handed to the zip component's events.

// What extraction does with a file that already exists in the target folder.
enum TXcdOverwrite { xowAsk, xowNever, xowAlways };

// Attribute bits of an entry, as the DOS attribute byte of the zip format defines them.
enum TXcdAttribute : quint32 {
    xfaReadOnly = 0x01,
    xfaHidden = 0x02,
    xfaSystem = 0x04,
    xfaVolume = 0x08,
    xfaFolder = 0x10,
    xfaArchive = 0x20,
};

// Statistics of one entry (or of one file being added).
struct TXcdFileStats {
    QString FileName; // entry name with its folder part, "/" separated
    qint64 Size = 0;
    qint64 PackedSize = 0;
    qint64 BytesDone = 0;
    quint32 Attributes = 0;
    QDateTime DateTime;   // 1 January 1980 when the stored date is not valid
    quint32 Checksum = 0; // CRC-32 of the uncompressed data
    int Ratio = 0;        // percent saved, 0..100
    int Percent = 0;      // percent of this file done, 0..100
    bool Encrypted = false;
    QString Comment; // at most 255 characters
};

// Answers to the question raised when extraction meets an existing file.
enum class TXcdReplaceReply { Yes, No, Cancel, All };

struct TXcdReplace {
    QString ExistingPath;                          // the file on disk that would be replaced
    QString SecondName;                            // empty when raised
    TXcdReplaceReply Reply = TXcdReplaceReply::No; // what the handler decided
};

// Asked for every file that is added; the handler fills Comment (cut to 255 characters).
struct TXcdFileComment {
    QString FileName;
    QString Comment;
};

// Why a file or an entry was left out of an operation.
enum class TXcdSkipReason {
    UnsafeName,   // the entry's name would lead outside the target folder
    SymbolicLink, // links are never created by extraction
    Unreadable,   // a source file could not be read
    Encrypted,    // the entry needs a password, which the component does not take
};

struct TXcdSkipping {
    QString FileName;
    TXcdSkipReason Reason = TXcdSkipReason::Unreadable;
};
