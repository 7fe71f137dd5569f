#include "platform/CommandLinePaths.h"

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* argument;
    const char* resolved;
};

// The arguments a shell or a file manager passes, started in /home/u/work.
const PathCase kCases[] = {
    {"/tasks/Site.tkt", "/tasks/Site.tkt"},
    {"Site.tkt", "/home/u/work/Site.tkt"},
    {"../zips/a.zip", "/home/u/zips/a.zip"},
    {"./sub//b.ZIP", "/home/u/work/sub/b.ZIP"},
    // File managers: percent-encoded URIs of local files, with or without the host.
    {"file:///home/u/My%20Tasks/Site%231.tkt", "/home/u/My Tasks/Site#1.tkt"},
    {"file://localhost/tmp/a.zip", "/tmp/a.zip"},
    {"FILE:///tmp/b.zip", "/tmp/b.zip"},
    {"file:///tmp/caf%C3%A9.zip", "/tmp/café.zip"},
    // Another machine's file cannot be opened here: it stays as it came.
    {"file://server/share/a.zip", "file://server/share/a.zip"},
    // Web addresses are not files.
    {"http://www.example.com/a b", "http://www.example.com/a b"},
    {"HTTPS://example.com/", "HTTPS://example.com/"},
    {"", ""},
};

TEST(CommandLinePaths, FilesBecomeAbsoluteLocalPathsAndAddressesStay) {
    for (const PathCase& c : kCases) {
        EXPECT_EQ(ResolveCommandLinePaths({QString::fromUtf8(c.argument)}, "/home/u/work"),
                  QStringList{QString::fromUtf8(c.resolved)})
            << c.argument;
    }
}

} // namespace
