// Test main for tests that need Qt's core event loop (tasks, files, HTTP).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "tests/support/IsolatedEnvironment.h"

int main(int argc, char* argv[]) {
    const library::testing::IsolatedEnvironment environment;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
