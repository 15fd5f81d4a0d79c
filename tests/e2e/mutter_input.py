# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Sends input through mutter's RemoteDesktop API, as a remote-desktop host does, one action per
line read from standard input, until its end:
    motion DX DY        relative pointer motion
    button CODE         a press and a release of an evdev button code
    key CODE            a press and a release of an evdev key code
    scroll STEPS        discrete vertical scroll steps, positive down
It prints "started" once the session has started. The session ends with the connection."""

import sys

import dbus

BUS_NAME = "org.gnome.Mutter.RemoteDesktop"
SESSION_INTERFACE = "org.gnome.Mutter.RemoteDesktop.Session"
VERTICAL = dbus.UInt32(0)


def main():
    bus = dbus.SessionBus()
    remote_desktop = dbus.Interface(bus.get_object(BUS_NAME, "/org/gnome/Mutter/RemoteDesktop"), BUS_NAME)
    session = dbus.Interface(bus.get_object(BUS_NAME, remote_desktop.CreateSession()), SESSION_INTERFACE)
    session.Start()
    print("started", flush=True)
    for line in sys.stdin:
        action, *arguments = line.split()
        if action == "motion":
            session.NotifyPointerMotionRelative(float(arguments[0]), float(arguments[1]))
        elif action in ("button", "key"):
            notify = session.NotifyPointerButton if action == "button" else session.NotifyKeyboardKeycode
            for pressed in (True, False):
                notify(dbus.Int32(int(arguments[0])) if action == "button" else dbus.UInt32(int(arguments[0])),
                       pressed)
        elif action == "scroll":
            session.NotifyPointerAxisDiscrete(VERTICAL, dbus.Int32(int(arguments[0])))
        else:
            sys.exit(f"mutter_input.py: unknown action “{action}”")
    session.Stop()


if __name__ == "__main__":
    main()
