#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// main() for the tests that build the main window: its trigger channel lives
// in the run-time directory, so each run gets a private one.
#define BRISKO_WINDOW_TEST_MAIN(TestClass)                                \
    int main(int argc, char** argv)                                       \
    {                                                                     \
        QTemporaryDir runtime;                                            \
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());         \
        QApplication app(argc, argv);                                     \
        TestClass test;                                                   \
        return QTest::qExec(&test, argc, argv);                           \
    }
