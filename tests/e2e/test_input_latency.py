#!/usr/bin/env python3
"""Input latency: from a press on a button to changed pixels on the screen, in the lobby
and at a waiting table, with real input (xdotool) under Xvfb against the local server.

The pointer is moved onto a button and pressed in one xdotool call (and released away
from it, so nothing opens); from the moment that call has returned (the events are then with the X server), a small area around the
button is read from the X screen over and over until it differs from its picture before
the press. The figures are printed (a measure to compare between builds, with
TOLVAN_BINARY naming the program); the test asserts only that the picture changes.
"""
import ctypes
import ctypes.util
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tolvan_e2e import TolvanRun, Xvfb  # noqa: E402
from test_login import QUICK_CENTRE, LocalServer, register  # noqa: E402
import test_lobby  # noqa: E402
from test_table import FIRST_ROOM  # noqa: E402

SHOP_BUTTON = (80, 660)     # the lobby's shop button (from (5, 614))
MENU_BUTTON = (1238, 40)    # the table's menu button
PRESSES = 5                 # presses measured on each screen


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the pixel data and its rows.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ScreenArea:
    """Reads a rectangle of the X screen straight from the server (XGetImage), fast
    enough to be read every millisecond or two."""

    def __init__(self, display, x, y, w, h):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)
        self.rect = (x, y, w, h)

    def read(self):
        x, y, w, h = self.rect
        image = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise AssertionError("XGetImage failed")
        data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
        self.x11.XFree(image.contents.data)
        self.x11.XFree(image)
        return data

    def close(self):
        self.x11.XCloseDisplay(self.dpy)


def area_around(point, half=24):
    return point[0] - half, point[1] - half, 2 * half, 2 * half


class InputLatencyTest(test_lobby.LobbyTest):
    def press_and_time(self, app, area, point, timeout=2.0):
        """Moves onto `point` and presses there; the milliseconds until `area` changed,
        counted from the end of the xdotool call, or None when it did not change."""
        before = area.read()
        app.xdo("mousemove", "--window", app.window, str(point[0]), str(point[1]), "mousedown", "1")
        start = time.monotonic()
        changed = None
        while time.monotonic() - start < timeout:
            if area.read() != before:
                changed = (time.monotonic() - start) * 1000.0
                break
        # Released away from the button: a press, not a click.
        app.xdo("mousemove", "--window", app.window, "640", "300", "mouseup", "1")
        return changed

    def measure(self, app, name, point):
        x, y, w, h = area_around(point)
        area = ScreenArea(app.xvfb.display, x, y, w, h)
        times = []
        try:
            for _ in range(PRESSES):
                # Away from the button and still, so the press starts from its plain picture.
                app.xdo("mousemove", "--window", app.window, "640", "300")
                time.sleep(0.8)
                times.append(self.press_and_time(app, area, point))
                time.sleep(0.3)
        finally:
            area.close()
        seen = [t for t in times if t is not None]
        print("%-6s: press to changed pixels, ms: %s; median %s" % (
            name, " ".join("%.1f" % t if t is not None else "-" for t in times),
            "%.1f" % sorted(seen)[len(seen) // 2] if seen else "-"), flush=True)
        self.assertTrue(seen, "the %s's button never changed its picture when pressed" % name)

    def test_a_press_changes_the_picture_in_the_lobby_and_at_the_table(self):
        with Xvfb() as x, LocalServer(self.root, "--auto-start-ms", "0") as server:
            self.write_settings(server.master_port)
            app = TolvanRun(x, test_mode=None,
                            extra_env={"TOLVAN_CONFIG_DIR": self.config, "TOLVAN_DATA_DIR": self.data})
            try:
                app.start(ready=r"VX_PROTOCOL_HELLO::version", timeout=30)
                self.wait_for_title(app, "latency_title")
                app.xdo("mousemove", "--window", app.window, str(QUICK_CENTRE[0]), str(QUICK_CENTRE[1]),
                        "click", "1")
                register(app, "Latency")
                app.wait_for_log(r"GameModeLobby::OnInit_Process \.\.\.", timeout=20)
                self.wait_for_lobby_header(app, "latency_lobby")
                self.measure(app, "lobby", SHOP_BUTTON)
                app.xdo("mousemove", "--window", app.window, str(test_lobby.NORMAL_GAME[0]), str(test_lobby.NORMAL_GAME[1]),
                        "click", "1")
                app.wait_for_log(r"VXScene_game::OnInit_Process", timeout=30)
                time.sleep(1.0)
                app.xdo("mousemove", "--window", app.window, str(FIRST_ROOM[0]), str(FIRST_ROOM[1]),
                        "click", "1")
                app.wait_for_log(r"GameModePlay::OnInit_Process", timeout=30)
                time.sleep(3.0)  # the bots sit down
                self.measure(app, "table", MENU_BUTTON)
            finally:
                app.__exit__(None, None, None)


# Only this file's own test runs here, not the lobby tests this class builds on.
for _name in dir(test_lobby.LobbyTest):
    if _name.startswith("test_"):
        setattr(InputLatencyTest, _name, None)


if __name__ == "__main__":
    unittest.main()
