/*
 * Keeps the key grab and the local channel together in one hook object, at most one at a time, and
 * reports on standard error what could not be installed. Setting a hook removes the earlier one
 * first, and one working way is enough to keep the new one. The other functions pass calls on to
 * the current hook's channel and have no effect without one.
 */
#include "Vigil.h"

#include "VigilChannel.h"
#include "VigilKey.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <cstdio>

namespace {

// Everything one hook installed. A child of the application, so that it
// goes with it should nobody unhook.
class CVigilHook : public QObject {
public:
    explicit CVigilHook(QObject* parent) : QObject(parent) {}
    CVigilKey key;
    CVigilChannel channel;
};

// Becomes null by itself when the hook is deleted, whether by unhooking or by the application
// deleting its children.
QPointer<CVigilHook> s_pHook;
bool s_bToldKey = false;   // the missing key is told once per process

void Tell(const QString& line)
{
    std::fprintf(stderr, "brisko: %s\n", line.toLocal8Bit().constData());
}

QString KeyName(int nVirtKey)
{
    // 112 to 123 become F1 to F12: 121 - 111 gives "F10", while 65 gives "key 65".
    return nVirtKey >= 112 && nVirtKey <= 123 ? QStringLiteral("F%1").arg(nVirtKey - 111)
                                              : QStringLiteral("key %1").arg(nVirtKey);
}

} // namespace

int Vigil_SetMsgHook(QWidget* window, int nVirtKey, unsigned int nCommand, unsigned int nShowCommand)
{
    // Must come before the new Listen, which would find the old channel still answering on the
    // socket and refuse.
    Vigil_UnhookMsgHook();
    if (!window || !QCoreApplication::instance()) {
        Tell(QStringLiteral("no trigger can be installed: no window to deliver to"));
        return 0;
    }
    auto* hook = new CVigilHook(QCoreApplication::instance());

    QString keyWhy;
    const std::uint32_t keysym = CVigilKey::KeysymOf(nVirtKey);
    if (!keysym)
        keyWhy = QStringLiteral("no X11 key for it");
    else
        hook->key.Grab(window, keysym, nCommand, &keyWhy);

    QString channelWhy;
    hook->channel.Listen(window, nCommand, nShowCommand, &channelWhy);

    const QString key = KeyName(nVirtKey);
    if (!hook->key.IsGrabbed() && !hook->channel.IsListening()) {
        Tell(QStringLiteral("no trigger can be installed: %1 cannot be grabbed (%2), and %3")
                 .arg(key, keyWhy, channelWhy));
        delete hook;
        return 0;
    }
    // Here the channel is listening, so the advised shortcut has something to reach.
    if (!hook->key.IsGrabbed() && !s_bToldKey) {
        s_bToldKey = true;
        Tell(QStringLiteral("%1 cannot be grabbed (%2); bind a desktop shortcut to 'brisko --instant'")
                 .arg(key, keyWhy));
    }
    if (!hook->channel.IsListening())
        Tell(QStringLiteral("'brisko --instant' and '--show' will not reach this copy: %1").arg(channelWhy));
    s_pHook = hook;
    return 1;
}

int Vigil_UnhookMsgHook()
{
    if (!s_pHook)
        return 0;
    delete s_pHook.data();
    return 1;
}

bool Vigil_TakeInstantText(QByteArray* text)
{
    return s_pHook && s_pHook->channel.TakeText(text);
}

void Vigil_ServeSearch(std::function<std::string(const QByteArray& text)> evaluator, unsigned int nOpenCommand)
{
    // The evaluator lives in this hook's channel, so it must be handed over again after each new
    // Vigil_SetMsgHook.
    if (s_pHook)
        s_pHook->channel.ServeSearch(std::move(evaluator), nOpenCommand);
}

bool Vigil_TakeOpenText(QByteArray* text)
{
    return s_pHook && s_pHook->channel.TakeOpenText(text);
}
