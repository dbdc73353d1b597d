#pragma once

#include <QApplication>
#include <QTest>

// QTEST_MAIN for widget tests that also run where no display exists (CTest's test discovery
// starts the binary without the test's environment).
#define CARDRW_WIDGET_TEST_MAIN(TestClass)                                                                             \
    int main(int argc, char** argv) {                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QApplication app(argc, argv);                                                                                  \
        QApplication::setApplicationName(QStringLiteral("cardrw"));                                                    \
        /* Without one, QSettings keeps nothing on Windows (it has no "Unknown Organization"). */                      \
        QApplication::setOrganizationName(QStringLiteral("cardrw-tests"));                                                   \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
