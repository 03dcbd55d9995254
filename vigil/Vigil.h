#pragma once

#include <functional>
#include <string>

class QByteArray;
class QWidget;

// The global trigger: while the hook is installed, the user's trigger posts
// command nCommand to the window it was given. Two ways are tried: the key
// nVirtKey (a virtual-key code, 121 = F10) grabbed on the X11 root window,
// and a per-user local channel that `brisko --instant` writes to. The
// channel also posts nShowCommand when `brisko --show` asks for the window
// (0: such requests are refused).

// Installs every way that can be installed, replacing an earlier hook.
// Non-zero when at least one is; 0 (with one line on standard error saying
// why) when nothing will ever be delivered.
int Vigil_SetMsgHook(QWidget* window, int nVirtKey, unsigned int nCommand, unsigned int nShowCommand = 0);

// Removes the key grab and the channel; 1 if something was installed.
int Vigil_UnhookMsgHook();

// The request behind the trigger command being handled, taken once: true
// with *text when `brisko --instant TEXT` (or a Wayland clipboard read for
// it) sent a text to evaluate, false when the clipboard is to be read.
// `brisko --instant` itself is VigilSendRequest (VigilClient.h), Qt-free.
bool Vigil_TakeInstantText(QByteArray* text);

// The desktop launcher's requests through the channel of the hook installed
// last: eval requests are answered at once by evaluator, which must change
// nothing and return quickly; open requests post nOpenCommand to the window,
// whose handler takes the text for its editor with Vigil_TakeOpenText.
void Vigil_ServeSearch(std::function<std::string(const QByteArray& text)> evaluator, unsigned int nOpenCommand);
bool Vigil_TakeOpenText(QByteArray* text);
