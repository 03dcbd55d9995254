// brisko: the tray calculator.

#include "BriskoVersion.h"
#include "TallyApp.h"
#include "Vigil.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstring>
#include <xcb/xcb.h>

namespace {

const char* const s_usage =
    "Usage: brisko [--instant | --help | --version]\n"
    "  --instant   show the result of the expression on the clipboard in the\n"
    "              running copy, at the pointer (for a desktop shortcut)\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n";

// Qt aborts when it cannot reach its display; say so plainly instead.
bool CheckDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("QT_QPA_PLATFORM") != "xcb")
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("brisko: no X display to show the calculator on (DISPLAY is not set)\n", stderr);
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = connection && !xcb_connection_has_error(connection);
    if (connection)
        xcb_disconnect(connection);
    if (!ok)
        std::fprintf(stderr, "brisko: cannot open the X display %s\n", qgetenv("DISPLAY").constData());
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    bool instant = false;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--help") == 0) {
            std::fputs(s_usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[a], "--version") == 0) {
            std::puts("brisko (Brisko) " BRISKO_VERSION);
            return 0;
        }
        if (std::strcmp(argv[a], "--instant") == 0) {
            instant = true;
            continue;
        }
        std::fprintf(stderr, "brisko: unknown option %s\n%s", argv[a], s_usage);
        return 2;
    }

    if (instant) {
        // No window of its own: the running copy does the work.
        QCoreApplication app(argc, argv);
        QString error;
        if (Vigil_SendInstant(&error) != 0) {
            std::fprintf(stderr, "brisko: %s\n", error.toLocal8Bit().constData());
            return 1;
        }
        return 0;
    }

    // The global key, the pointer position and staying on top need X11,
    // also inside a Wayland session (through XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!CheckDisplay())
        return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brisko"));
    QApplication::setDesktopFileName(QStringLiteral("brisko"));
    QApplication::setQuitOnLastWindowClosed(false);
    CTallyApp theApp;
    theApp.InitInstance();
    return theApp.m_nExitCode;
}
