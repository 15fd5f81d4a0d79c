#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads the one tray icon registered with the StatusNotifier watcher on the session bus, and uses
its menu the way a tray does: the menu is opened (AboutToShow) before it is read or clicked, and
closed afterwards.

    status_notifier_item.py items        the registered icons, one a line
    status_notifier_item.py item         the one icon's properties, as one JSON object
    status_notifier_item.py rows         the menu's visible rows, one a line, top to bottom:
                                         "--" for a separator, else the label as shown, after
                                         "[disabled] " or "[toggle] " where that applies
    status_notifier_item.py click LABEL  chooses the visible, enabled row with that label

Exits 1 with a message when there is not exactly one icon, or no such row.
"""

import hashlib
import json
import sys
from typing import NamedTuple, Optional

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Failure(Exception):
    pass


def registered_items(bus):
    watcher = bus.get_object(WATCHER, WATCHER_PATH)
    return [str(entry) for entry in watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)]


def the_item(bus):
    items = registered_items(bus)
    if len(items) != 1:
        raise Failure(f"expected one tray icon, the watcher has {items}")
    entry = items[0]
    slash = entry.index("/")
    return entry[:slash], entry[slash:]


def item_properties(bus):
    service, path = the_item(bus)
    properties = bus.get_object(service, path).GetAll(ITEM, dbus_interface=PROPERTIES)
    tool_tip = properties.get("ToolTip", ("", [], "", ""))
    return {
        "service": service,
        "path": path,
        "id": str(properties.get("Id", "")),
        "title": str(properties.get("Title", "")),
        "status": str(properties.get("Status", "")),
        "iconName": str(properties.get("IconName", "")),
        # Width and height of each pixmap, and whether it holds any pixel that is not transparent.
        "iconPixmaps": [
            {"width": int(w), "height": int(h), "painted": any(bytes(data)[0::4])}
            for w, h, data in properties.get("IconPixmap", [])
        ],
        # Tells one picture from another.
        "iconDigest": hashlib.sha1(b"".join(bytes(data) for _, _, data in properties.get("IconPixmap", []))).hexdigest(),
        "toolTip": {"iconName": str(tool_tip[0]), "title": str(tool_tip[2]), "text": str(tool_tip[3])},
        "menu": str(properties.get("Menu", "")),
    }


def shown_label(label):
    # A lone underscore marks the access key and is not shown; a doubled one shows as one.
    shown, i = [], 0
    while i < len(label):
        if label[i] == "_":
            if label[i + 1 : i + 2] == "_":
                shown.append("_")
                i += 1
        else:
            shown.append(label[i])
        i += 1
    return "".join(shown)


class Row(NamedTuple):
    id: int
    label: Optional[str]  # None for a separator
    enabled: bool
    toggle: bool

    def __str__(self):
        if self.label is None:
            return "--"
        return ("[disabled] " if not self.enabled else "") + ("[toggle] " if self.toggle else "") + self.label


class Menu:
    def __init__(self, bus):
        service, path = the_item(bus)
        menu_path = bus.get_object(service, path).Get(ITEM, "Menu", dbus_interface=PROPERTIES)
        self._menu = dbus.Interface(bus.get_object(service, menu_path), MENU)

    def __enter__(self):
        self._menu.AboutToShow(dbus.Int32(0))
        return self

    def __exit__(self, *exception):
        # A row such as "Quit" may have ended the program: its menu is gone, nothing to close.
        try:
            self._event(0, "closed")
        except dbus.exceptions.DBusException:
            pass

    def rows(self):
        """The visible rows, top to bottom."""
        _, (_, _, children) = self._menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"))
        rows = []
        for row_id, properties, _ in children:
            if not bool(properties.get("visible", True)):
                continue
            separator = str(properties.get("type", "standard")) == "separator"
            rows.append(
                Row(
                    id=int(row_id),
                    label=None if separator else shown_label(str(properties.get("label", ""))),
                    enabled=bool(properties.get("enabled", True)),
                    toggle=bool(str(properties.get("toggle-type", ""))),
                )
            )
        return rows

    def click(self, label):
        rows = self.rows()
        matches = [row for row in rows if row.label == label]
        if len(matches) != 1:
            raise Failure(f"no single row “{label}” in the menu: {'; '.join(map(str, rows))}")
        if not matches[0].enabled:
            raise Failure(f"the row “{label}” is disabled")
        self._event(matches[0].id, "clicked")

    def _event(self, row_id, event):
        self._menu.Event(dbus.Int32(row_id), event, dbus.Int32(0, variant_level=1), dbus.UInt32(0), signature="isvu")


def main(arguments):
    bus = dbus.SessionBus()
    if arguments == ["items"]:
        for entry in registered_items(bus):
            print(entry)
        return 0
    if arguments == ["item"]:
        print(json.dumps(item_properties(bus), ensure_ascii=False))
        return 0
    if arguments == ["rows"]:
        with Menu(bus) as menu:
            for row in menu.rows():
                print(row)
        return 0
    if len(arguments) == 2 and arguments[0] == "click":
        with Menu(bus) as menu:
            menu.click(arguments[1])
        return 0
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (Failure, dbus.exceptions.DBusException) as failure:
        print(f"status_notifier_item.py: {failure}", file=sys.stderr)
        sys.exit(1)
