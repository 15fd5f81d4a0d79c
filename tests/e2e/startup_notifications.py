#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Tarnwick developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Reads the startup notification messages sent to the root window of $DISPLAY, as a launcher
does to end its busy feedback, and prints each complete one on a line of its own, such as
`remove: ID="launcher_TIME42"`. It prints "listening" first, once no message can be missed.

    startup_notifications.py

A message comes in pieces of 20 bytes, one _NET_STARTUP_INFO_BEGIN and then _NET_STARTUP_INFO,
and ends with a NUL; the pieces are put together per sending window. Runs until stopped.
"""

import ctypes
import sys

CLIENT_MESSAGE = 33
PROPERTY_CHANGE_MASK = 1 << 22


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        # Twenty bytes here, in C a union whose widest member is five longs.
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def main():
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]

    display = xlib.XOpenDisplay(None)
    if not display:
        print("startup_notifications.py: cannot open the display", file=sys.stderr)
        return 1
    begin = xlib.XInternAtom(display, b"_NET_STARTUP_INFO_BEGIN", 0)
    more = xlib.XInternAtom(display, b"_NET_STARTUP_INFO", 0)
    # Senders address the root window with this mask, so only its listeners get the messages.
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), PROPERTY_CHANGE_MASK)
    xlib.XSync(display, 0)
    print("listening", flush=True)

    pending = {}
    event = XEvent()
    while True:
        xlib.XNextEvent(display, ctypes.byref(event))
        message = event.xclient
        if event.type != CLIENT_MESSAGE or message.format != 8 or message.message_type not in (begin, more):
            continue
        if message.message_type == begin:
            pending[message.window] = b""
        elif message.window not in pending:
            continue  # the rest of a message whose beginning came before we listened
        # All 20 bytes: reading the field as bytes would stop at the first NUL.
        text = pending[message.window] + ctypes.string_at(ctypes.addressof(message.data), 20)
        end = text.find(b"\0")
        if end < 0:
            pending[message.window] = text
            continue
        del pending[message.window]
        print(text[:end].decode("utf-8", "replace"), flush=True)


if __name__ == "__main__":
    sys.exit(main())
