// Test main for tests of windows and web views. Runs offscreen unless a display is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "tests/support/IsolatedEnvironment.h"

int main(int argc, char* argv[]) {
    const library::testing::IsolatedEnvironment environment;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
