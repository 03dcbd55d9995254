// The window program: the tray calculator itself. The small `brisko`
// launcher starts it in its own process after reading the options.

#include "CommandLine.h"
#include "TallyApp.h"

#include <QApplication>
#include <QByteArray>
#include <QFontDatabase>

#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <thread>
#include <xcb/xcb.h>

namespace {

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
    // Started as the launcher's next step, or by hand: the options read the same.
    const int status = HandleCommandLine(argc, argv);
    if (status != RUN_WINDOW)
        return status;

    // The global key, the pointer position and staying on top need X11,
    // also inside a Wayland session (through XWayland).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!CheckDisplay())
        return 1;

    // The first text the window measures would read fontconfig's
    // configuration and caches and then Qt's list of the fonts, about a
    // quarter of the start. Each is made on a thread of its own meanwhile:
    // the one while Qt connects to the display, the other while the window
    // is built, which then finds them ready (or waits for the rest).
    std::thread fontConfig([] { FcInit(); });
    QApplication app(argc, argv);
    fontConfig.join();
    std::thread fontList([] { QFontDatabase::families(); });
    QApplication::setApplicationName(QStringLiteral("brisko"));
    QApplication::setDesktopFileName(QStringLiteral(BRISKO_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    CTallyApp theApp;
    theApp.InitInstance();
    fontList.join();
    return theApp.m_nExitCode;
}
