#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test program runs with an application object so that event loops, queued calls and
// timers work as they do in the programs.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
