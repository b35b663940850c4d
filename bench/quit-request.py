#!/usr/bin/env python3
# quit-request.py term|close PID: asks the game PID to end, by SIGTERM or by the window manager's close request
# (WM_DELETE_WINDOW to each of its windows on $DISPLAY, found with xdotool), and prints the moment it asked, in
# nanoseconds since the epoch, taken right before the request went out.
import ctypes
import os
import signal
import subprocess
import sys
import time


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def close_windows(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True)
    windows = [int(w) for w in found.stdout.split()]
    if not windows:
        sys.exit(f"quit-request: no window of process {pid}")
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("quit-request: cannot open the display")
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    events = []
    for window in windows:
        event = Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = protocols
        event.xclient.format = 32
        event.xclient.data[0] = delete
        events.append(event)
    asked = time.time_ns()
    for window, event in zip(windows, events):
        x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    return asked


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("term", "close"):
        sys.exit("usage: quit-request.py term|close PID")
    pid = int(sys.argv[2])
    if sys.argv[1] == "term":
        asked = time.time_ns()
        os.kill(pid, signal.SIGTERM)
    else:
        asked = close_windows(pid)
    print(asked)


main()
