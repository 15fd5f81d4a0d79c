#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Answers the GNOME portal's screen sharing dialog through the accessibility bus, as a person
would:

    portal_dialog.py share [--remote-interaction]    ticks "Allow remote interaction" if asked,
                                                     then presses Share
    portal_dialog.py cancel                          presses Cancel

Waits up to 10 seconds for the dialog. Exits 1 with a message when it does not come, or lacks
the control. Runs as the desktop's user, with AT_SPI_BUS_ADDRESS of its accessibility bus.
"""

import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)
PORTAL_APPLICATION = "xdg-desktop-portal-gnome"
TITLES = ("Remote desktop", "Screen Share")


class Failure(Exception):
    pass


def nodes(node):
    yield node
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from nodes(child)


def dialog():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != PORTAL_APPLICATION:
            continue
        for window in (application.get_child_at_index(i) for i in range(application.get_child_count())):
            if window is not None and window.get_name() in TITLES:
                return window
    return None


def act(node, action):
    for index in range(node.get_n_actions()):
        if node.get_action_name(index) == action:
            node.do_action(index)
            return
    raise Failure(f"“{node.get_name()}” cannot {action}")


def control(window, role, label):
    for node in nodes(window):
        if node.get_role_name() == role and label in (node.get_name() or ""):
            return node
    raise Failure(f"the dialog has no {role} “{label}”")


def main(arguments):
    if not arguments or arguments[0] not in ("share", "cancel"):
        raise Failure("usage: portal_dialog.py share [--remote-interaction] | cancel")
    deadline = time.monotonic() + 10
    window = dialog()
    while window is None:
        if time.monotonic() > deadline:
            raise Failure("no screen sharing dialog appeared within 10 s")
        time.sleep(0.2)
        window = dialog()
    if arguments[0] == "cancel":
        act(control(window, "push button", "Cancel"), "click")
        return
    if "--remote-interaction" in arguments[1:]:
        switch = control(window, "check box", "Allow remote interaction")
        act(switch, "toggle")
        # The dialog reads the switch when Share is pressed: it must have flipped by then.
        while not switch.get_state_set().contains(Atspi.StateType.CHECKED):
            if time.monotonic() > deadline:
                raise Failure("“Allow remote interaction” did not turn on")
            time.sleep(0.1)
    act(control(window, "push button", "Share"), "click")


try:
    main(sys.argv[1:])
except Failure as failure:
    print(f"portal_dialog.py: {failure}", file=sys.stderr)
    sys.exit(1)
