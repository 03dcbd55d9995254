#pragma once

class QString;
class QWidget;

// The global trigger: while the hook is installed, the user's trigger posts
// command nCommand to the window it was given. Two ways are tried: the key
// nVirtKey (a virtual-key code, 121 = F10) grabbed on the X11 root window,
// and a per-user local channel that `brisko --instant` writes to.

// Installs every way that can be installed, replacing an earlier hook.
// Non-zero when at least one is; 0 (with one line on standard error saying
// why) when nothing will ever be delivered.
int Vigil_SetMsgHook(QWidget* window, int nVirtKey, unsigned int nCommand);

// Removes the key grab and the channel; 1 if something was installed.
int Vigil_UnhookMsgHook();

// Asks the running copy for its trigger command through the channel. 0 when
// the request was handed over; non-zero with a message for people in *error
// (when error is not null) otherwise, for instance when no copy is running.
int Vigil_SendInstant(QString* error);
