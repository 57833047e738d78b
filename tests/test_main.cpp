// Shared test entry: a QGuiApplication (QPainter text and QImage codecs need one)
// on the offscreen platform unless the caller chose another, and Qt's test mode
// so that nothing touches the real user's configuration.
#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
