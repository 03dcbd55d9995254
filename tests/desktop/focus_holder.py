#!/usr/bin/python3
# A native Wayland window (GTK 3) that tells when it gains and loses the
# keyboard focus, for compositors whose focus a test cannot ask for: prints
# "shown" once, then "active" or "inactive" at each change, flushed. Each
# line on its standard input it copies to the clipboard, as the program a
# user copies from does, and then prints "copied N", N counting the copies:
# on a compositor without data-control (mutter) wl-copy copies through a
# surface of its own, which takes the focus for a moment.
# Usage: GDK_BACKEND=wayland focus_holder.py [<LINES]
import os

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

# The app id the compositor sees.
GLib.set_prgname("holder")
window = Gtk.Window(title="holder")
window.set_default_size(320, 200)
window.connect("notify::is-active", lambda w, _: print("active" if w.is_active() else "inactive", flush=True))
window.connect("destroy", Gtk.main_quit)
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
copies = 0
pending = b""


# Read unbuffered: lines left in a buffer would wake no watch.
def copy_lines(fd, _condition):
    global copies, pending
    data = os.read(fd, 65536)
    pending += data
    *lines, pending = pending.split(b"\n")
    for line in lines:
        clipboard.set_text(line.decode(), -1)
        # A round trip: the compositor holds the copy before the test goes on.
        Gdk.Display.get_default().sync()
        copies += 1
        print("copied %d" % copies, flush=True)
    return bool(data)


GLib.io_add_watch(0, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, copy_lines)
window.show_all()
print("shown", flush=True)
Gtk.main()
