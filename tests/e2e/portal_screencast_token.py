#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Asks the desktop portal for a screen cast of one monitor that it is to remember, and prints the
restore token it hands back, as a program that was allowed to share the screen once keeps it:

    portal_screencast_token.py

Runs as the desktop's own user on its session bus. Every program outside a sandbox is the same
application to the portal, so the token restores a session for any of them. Exits 1 with the
portal's answer when it grants nothing.
"""

import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
MONITOR, PERSIST_UNTIL_REVOKED = 1, 2

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
screen_cast = dbus.Interface(bus.get_object(PORTAL, PATH), "org.freedesktop.portal.ScreenCast")
sender = bus.get_unique_name()[1:].replace(".", "_")
loop = GLib.MainLoop()
tokens = iter(range(1, 100))
outcome = {}


def request(method, *arguments, then):
    """Calls METHOD with a fresh handle token, its Response subscribed first; THEN gets the results."""
    token = f"probe{next(tokens)}"
    path = f"/org/freedesktop/portal/desktop/request/{sender}/{token}"

    def answered(code, results):
        match.remove()
        if code != 0:
            outcome["failure"] = f"{method} answered {code}"
            loop.quit()
            return
        then(results)

    match = bus.add_signal_receiver(answered, "Response", "org.freedesktop.portal.Request", PORTAL, path)
    options = dict(arguments[-1])
    options["handle_token"] = token
    getattr(screen_cast, method)(*arguments[:-1], options)


def started(results):
    outcome["token"] = str(results.get("restore_token", ""))
    loop.quit()


def created(results):
    session = dbus.ObjectPath(results["session_handle"])
    outcome["session"] = session

    def selected(_):
        request("Start", session, "", {}, then=started)

    request("SelectSources", session,
            {"types": dbus.UInt32(MONITOR), "persist_mode": dbus.UInt32(PERSIST_UNTIL_REVOKED)}, then=selected)


request("CreateSession", {"session_handle_token": "probe"}, then=created)
GLib.timeout_add_seconds(10, lambda: (outcome.setdefault("failure", "no answer within 10 s"), loop.quit()))
loop.run()
if "session" in outcome:
    dbus.Interface(bus.get_object(PORTAL, outcome["session"]), "org.freedesktop.portal.Session").Close()
if not outcome.get("token"):
    print(f"portal_screencast_token.py: no restore token: {outcome.get('failure', 'none handed back')}", file=sys.stderr)
    sys.exit(1)
print(outcome["token"])
