// Stands in for the application in the desktop test of the trigger key.
//   vigil_key_probe           hook a hidden window, print "hooked", then
//                             "command 102" at the first trigger and exit;
//                             exit 1 after 10 s without one
//   vigil_key_probe --unhook  hook and unhook at once, print "unhooked" and
//                             stay connected for 10 s
//   vigil_key_probe --send    what `brisko --instant` does
#include "Vigil.h"
#include "VigilClient.h"

#include "CommandEvent.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

const int ID_INSTANT = 102;

class ProbeWindow : public QWidget {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == CommandEvent::EventType()) {
            std::printf("command %d\n", static_cast<CommandEvent*>(e)->Id());
            std::fflush(stdout);
            QCoreApplication::exit(0);
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "--send") == 0) {
        std::string error;
        if (VigilSendRequest(nullptr, 0, &error) != 0) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }

    QApplication app(argc, argv);
    ProbeWindow window;
    if (!Vigil_SetMsgHook(&window, 121, ID_INSTANT))
        return 2;
    const bool unhook = std::strcmp(mode, "--unhook") == 0;
    if (unhook)
        Vigil_UnhookMsgHook();
    std::printf(unhook ? "unhooked\n" : "hooked\n");
    std::fflush(stdout);

    QTimer::singleShot(10000, &app, [unhook] {
        if (!unhook)
            std::fprintf(stderr, "no command within 10 s\n");
        QCoreApplication::exit(unhook ? 0 : 1);
    });
    const int status = app.exec();
    Vigil_UnhookMsgHook();
    return status;
}
