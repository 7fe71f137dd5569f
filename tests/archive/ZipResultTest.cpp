/*
 * Checks how zip result codes turn into what the user sees: ReportZipResult maps a code and a verb
 * onto an optional message of a given kind and a return value, and ZipResultFromLibzip maps
 * libzip's error together with the system error onto those codes. Each case runs with a
 * CapturingSink, so shown messages are recorded rather than displayed.
 */
#include "archive/ZipResult.h"

#include "ZipFixture.h"

#include <zip.h>

namespace {

// One expected outcome: returns is ReportZipResult's value, shown says whether a message appears,
// and kind and text are checked only when it does.
struct ReportCase {
    int code;
    const char* verb;
    int returns;
    bool shown;
    MessageKind kind;
    const char* text;
};

// Names each parameterised case by its code and verb in gtest output instead of a byte dump.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.code << " " << c.verb;
}

class ReportZipResultTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ReportZipResultTest, ShowsTheMessageOfTheCode) {
    const ReportCase& c = GetParam();
    CapturingSink sink;
    EXPECT_EQ(ReportZipResult(sink, c.code, c.verb), c.returns);
    if (!c.shown) {
        EXPECT_TRUE(sink.shown.isEmpty());
        return;
    }
    ASSERT_EQ(sink.shown.size(), 1);
    EXPECT_EQ(sink.shown[0].kind, c.kind);
    EXPECT_EQ(sink.shown[0].text, QString::fromUtf8(c.text));
}

constexpr auto Info = MessageKind::Information;
constexpr auto Err = MessageKind::Error;

// Returns fall into three groups: 0 for 0 and -3; 1 for codes 10, 30, 40, 50 and 140, silent or
// informational; 2 for the errors from 100 up, where 190 alone shows nothing. The verb appears
// only in messages that name the action, and a code without its own text, like 999, gets the
// generic one.
INSTANTIATE_TEST_SUITE_P(
    Codes, ReportZipResultTest,
    ::testing::Values(
        ReportCase{0, "adding", 0, false, Info, ""}, ReportCase{-3, "adding", 0, false, Info, ""},
        ReportCase{10, "adding", 1, false, Info, ""}, ReportCase{30, "deleting", 1, false, Info, ""},
        ReportCase{140, "adding", 1, false, Info, ""},
        ReportCase{40, "adding", 1, true, Info, "Some files were skipped while adding."},
        ReportCase{50, "extracting", 1, true, Info, "The Zip file is empty."},
        ReportCase{100, "extracting", 2, true, Err, "Could not find the archive file."},
        ReportCase{110, "adding", 2, true, Err,
                   "The archive file is corrupted. Try using the Fix option on it."},
        ReportCase{160, "extracting", 2, true, Err,
                   "The archive file is corrupted. Try using the Fix option on it."},
        ReportCase{120, "deleting", 2, true, Err, "Ran out of memory while deleting."},
        ReportCase{150, "extracting", 2, true, Err, "Disk full while extracting."},
        ReportCase{190, "adding", 2, false, Err, ""},
        ReportCase{240, "adding", 2, true, Err,
                   "The XCDZIP32.DLL or the XCDUNZ32.DLL file could not be found."},
        ReportCase{280, "adding", 2, true, Err, "Problem with the temporary file."},
        ReportCase{370, "adding", 2, true, Err, "Names repeated in archive after discarding pathnames."},
        ReportCase{400, "adding", 2, true, Err,
                   "Could not access the Zip file or one of the files to process."},
        ReportCase{430, "extracting", 2, true, Err,
                   "Stopped while extracting: the archive declares sizes far beyond reason (it may be a "
                   "decompression bomb)."},
        ReportCase{999, "deleting", 2, true, Err, "An error occured while deleting the specified files."}));

// The library's failures reach the user as the messages they mean.
TEST(ZipResultFromLibzipTest, MapsLibraryErrorsOntoTheMessagesTheyMean) {
    struct Case {
        int zipError;
        int systemError;
        int code;
    };
    // ZIP_ER_OPEN and ZIP_ER_TMPOPEN are split by the system error: ENOENT means the archive is
    // missing (100) while EACCES means no access (400); for the temporary file ENOSPC counts as
    // disk full (150), and EACCES or a cross-device rename as a temporary file problem (280). A
    // failed CRC maps to 160, which reports the same corruption text as 110.
    const Case cases[] = {
        {ZIP_ER_OK, 0, 0},
        {ZIP_ER_NOENT, 0, 100},
        {ZIP_ER_OPEN, ENOENT, 100},
        {ZIP_ER_OPEN, EACCES, 400},
        {ZIP_ER_NOZIP, 0, 110},
        {ZIP_ER_INCONS, 0, 110},
        {ZIP_ER_CRC, 0, 160},
        {ZIP_ER_MEMORY, 0, 120},
        {ZIP_ER_WRITE, ENOSPC, 150},
        {ZIP_ER_TMPOPEN, ENOSPC, 150},
        {ZIP_ER_TMPOPEN, EACCES, 280},
        {ZIP_ER_RENAME, EXDEV, 280},
        {ZIP_ER_CANCELLED, 0, 190},
        {ZIP_ER_INTERNAL, 0, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipResultFromLibzip(c.zipError, c.systemError), c.code)
            << "libzip error " << c.zipError << " / " << c.systemError;
}

} // namespace
