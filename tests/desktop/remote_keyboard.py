#!/usr/bin/python3
# Gives a headless mutter's seat a keyboard: without one no client can read
# or set the clipboard. mutter keeps the keyboard of a RemoteDesktop session
# only while the D-Bus connection that made it stays open, so this stays
# running: it prints "ready" once the keyboard is there and then waits to
# be ended.
# Usage: remote_keyboard.py (on the session bus of the mutter to serve)
import signal

from gi.repository import Gio, GLib

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"
XK_Shift_L = 0xFFE1

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args=None, reply=None):
    return bus.call_sync(SERVICE, path, interface, method, args,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)


session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", reply="(o)").unpack()[0]
call(session, SESSION, "Start")
# The seat gets its keyboard with the first key of the session; a lone
# Shift changes nothing for whoever has the focus.
for pressed in (True, False):
    call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (XK_Shift_L, pressed)))
print("ready", flush=True)
signal.pause()
