#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads and uses a program's window through the accessibility bus, as a screen reader does, and
scrolls it with the mouse wheel as a person does: Qt reports what lies outside the visible part
of a scrolling view as not showing, so reaching it takes scrolling.

    window_accessibility.py texts PID WINDOW        every named node a person can scroll to in
                                                    PID's window "Tarnwick" (X window WINDOW),
                                                    top to bottom, one a line: ROLE<tab>NAME
    window_accessibility.py show PID WINDOW NAME    scrolls until the node NAME is wholly in view
    window_accessibility.py press PID WINDOW NAME   scrolls to the button NAME and presses it

Exits 1 with a message when the program or its window is not on the bus, or there is no such
node.
"""

import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

WINDOW_TITLE = "Tarnwick"
WHEEL_UP, WHEEL_DOWN = 4, 5
# Eight notches move the view by less than the window's height, so no node is scrolled past
# unseen; a view that has not moved a second after the wheel turned is at its end.
NOTCHES = 8
SETTLE_SECONDS = 1.0


class Failure(Exception):
    pass


def children(node):
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield child


def the_window(pid):
    desktop = Atspi.get_desktop(0)
    applications = [app for app in children(desktop) if app.get_process_id() == pid]
    if not applications:
        names = [f"{app.get_name()} ({app.get_process_id()})" for app in children(desktop)]
        raise Failure(f"process {pid} is not on the accessibility bus; there are {names}")
    windows = [window for app in applications for window in children(app) if window.get_name() == WINDOW_TITLE]
    if len(windows) != 1:
        names = [window.get_name() for app in applications for window in children(app)]
        raise Failure(f"expected one window “{WINDOW_TITLE}” of process {pid}, it has {names}")
    return windows[0]


def showing(node):
    states = node.get_state_set()
    return states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)


def vertical_extent(node):
    extents = node.get_extents(Atspi.CoordType.SCREEN)
    return extents.y, extents.y + extents.height


def named_nodes(node):
    """Every node below NODE that has a name, depth first, shown or not."""
    for child in children(node):
        if child.get_name():
            yield child
        yield from named_nodes(child)


class Scroller:
    def __init__(self, window, x_window):
        self._window = window
        self._x_window = x_window
        # Where the first named node is tells how far the view is scrolled: the whole content
        # of the window scrolls.
        self._landmark = next(named_nodes(window), None)
        if self._landmark is None:
            raise Failure("the window has no named node")

    def _position(self):
        return vertical_extent(self._landmark)

    def wheel(self, button):
        """Turns the wheel over the window; false once the view no longer moves."""
        before = self._position()
        top, bottom = vertical_extent(self._window)
        subprocess.run(
            ["xdotool", "mousemove", "--window", self._x_window, "10", str((bottom - top) // 2),
             "click", "--repeat", str(NOTCHES), str(button)],
            check=True,
        )
        # The view may glide: wait for it to start moving, then to come to rest.
        deadline = time.monotonic() + SETTLE_SECONDS
        current = before
        while time.monotonic() < deadline:
            time.sleep(0.05)
            latest = self._position()
            if latest != before and latest == current:
                return True
            current = latest
        return current != before

    def to_top(self):
        while self.wheel(WHEEL_UP):
            pass

    def reveal(self, node):
        """Scrolls until NODE is showing and wholly inside the window."""
        while True:
            top, bottom = vertical_extent(self._window)
            node_top, node_bottom = vertical_extent(node)
            if node_top >= top and node_bottom <= bottom:
                if showing(node):
                    return
                raise Failure(f"“{node.get_name()}” is in view but not shown")
            if not self.wheel(WHEEL_DOWN if node_bottom > bottom else WHEEL_UP):
                raise Failure(f"the window does not scroll “{node.get_name()}” into view")


def texts(window, scroller):
    scroller.to_top()
    seen = []
    while True:
        for node in named_nodes(window):
            entry = (node.get_role_name(), node.get_name())
            if showing(node) and entry not in seen:
                seen.append(entry)
        if not scroller.wheel(WHEEL_DOWN):
            return seen


def the_node(window, name, role=None):
    nodes = [node for node in named_nodes(window) if node.get_name() == name and role in (None, node.get_role())]
    if len(nodes) != 1:
        raise Failure(f"expected one node “{name}” in the window, found {len(nodes)}")
    return nodes[0]


def press(button):
    if not button.get_state_set().contains(Atspi.StateType.ENABLED):
        raise Failure(f"the button “{button.get_name()}” is disabled")
    names = []
    if "Action" in button.get_interfaces():
        # This Atspi has no other way to read the names.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            names = [button.get_action_name(index) for index in range(button.get_n_actions())]
    # Qt names it "Press"; the name is not meant to be matched by case.
    presses = [index for index, name in enumerate(names) if name.lower() == "press"]
    if not presses:
        raise Failure(f"the button “{button.get_name()}” offers {names}, not “press”")
    button.do_action(presses[0])


def main(arguments):
    if len(arguments) < 3 or arguments[0] not in ("texts", "show", "press"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command, pid, x_window, *rest = arguments
    window = the_window(int(pid))
    scroller = Scroller(window, x_window)
    if command == "texts" and not rest:
        for role, name in texts(window, scroller):
            print(f"{role}\t{name}")
        return 0
    if command == "show" and len(rest) == 1:
        scroller.reveal(the_node(window, rest[0]))
        return 0
    if command == "press" and len(rest) == 1:
        button = the_node(window, rest[0], Atspi.Role.PUSH_BUTTON)
        scroller.reveal(button)
        press(button)
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (Failure, GLib.Error, subprocess.CalledProcessError) as failure:
        print(f"window_accessibility.py: {failure}", file=sys.stderr)
        sys.exit(1)
