#!/usr/bin/python3
# A native Wayland window (GTK 3) that tells when it gains and loses the
# keyboard focus, for compositors whose focus a test cannot ask for: prints
# "shown" once, then "active" or "inactive" at each change, flushed.
# Usage: GDK_BACKEND=wayland focus_holder.py
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

# The app id the compositor sees.
GLib.set_prgname("holder")
window = Gtk.Window(title="holder")
window.set_default_size(320, 200)
window.connect("notify::is-active", lambda w, _: print("active" if w.is_active() else "inactive", flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
print("shown", flush=True)
Gtk.main()
