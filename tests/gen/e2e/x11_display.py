"""An X server the test starts on a free display, and the few calls of the X11
client library (through ctypes) that a test needs to look at a window on it:
find a window by its title, read its pixels, and ask it to close the way a
window manager does."""

import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import time

import pytest

from opal_program import end_process
from progress import LOOK_EVERY, clock_of

_CLIENT_MESSAGE = 33
_LSB_FIRST = 0
_Z_PIXMAP = 2
_ALL_PLANES = 0xFFFFFFFFFFFFFFFF


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _load_x11():
    name = ctypes.util.find_library("X11")
    if not name:
        return None
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    return x11


_x11 = _load_x11()
# Xlib's default handler ends the process on any error, such as reading a
# window that is not mapped yet; the calls' results tell the test instead.
_IGNORE_ERRORS = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
if _x11:
    _x11.XSetErrorHandler(_IGNORE_ERRORS)


class Xvfb:
    """A virtual X server on the first free display, which it reports
    through -displayfd; the pipe stays open while it runs."""

    def __init__(self, width=1024, height=800, timeout=30):
        self._number_pipe, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                         f"{width}x{height}x24", "-nolisten", "tcp"],
                                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number, clock = b"", clock_of(self.process.pid)
        deadline = clock() + timeout
        while not number.endswith(b"\n") and clock() < deadline:
            if select.select([self._number_pipe], [], [], LOOK_EVERY)[0]:
                chunk = os.read(self._number_pipe, 16)
                if not chunk:
                    break
                number += chunk
        if not number.endswith(b"\n"):
            self.stop()
            raise AssertionError("Xvfb did not report its display")
        self.display = ":" + number.decode().strip()

    def stop(self):
        end_process(self.process)
        os.close(self._number_pipe)


@pytest.fixture
def xvfb():
    """A virtual X server for the test; skipped where Xvfb or the X11
    client library is missing."""
    if not shutil.which("Xvfb") or not _x11:
        pytest.skip("Xvfb or libX11 is not installed (packages xvfb, libx11-6): no window checks")
    server = Xvfb()
    yield server
    server.stop()


class Image:
    """A copy of a rectangle of a window: 0xRRGGBB at (x, y)."""

    def __init__(self, width, height, rows, bytes_per_line, byte_order):
        self.width, self.height = width, height
        self._rows, self._stride = rows, bytes_per_line
        self._order = "little" if byte_order == _LSB_FIRST else "big"

    def pixel(self, x, y):
        at = y * self._stride + 4 * x
        return int.from_bytes(self._rows[at:at + 4], self._order) & 0xFFFFFF

    def colours(self, x, y, width, height):
        """The set of colours in a rectangle."""
        return {self.pixel(px, py) for py in range(y, y + height) for px in range(x, x + width)}


class Display:
    """A connection to an X server."""

    def __init__(self, name):
        self.handle = _x11.XOpenDisplay(name.encode())
        assert self.handle, f"cannot open display {name}"

    def close(self):
        _x11.XCloseDisplay(self.handle)

    def find_window(self, title, parent=None):
        """The first window below parent (the root by default) whose name
        is title; 0 when there is none."""
        if parent is None:
            parent = _x11.XDefaultRootWindow(self.handle)
        root, up, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        children = ctypes.POINTER(ctypes.c_ulong)()
        if not _x11.XQueryTree(self.handle, parent, ctypes.byref(root), ctypes.byref(up), ctypes.byref(children),
                               ctypes.byref(count)):
            return 0
        windows = [children[index] for index in range(count.value)]
        if children:
            _x11.XFree(children)
        for window in windows:
            name = ctypes.c_char_p()
            if _x11.XFetchName(self.handle, window, ctypes.byref(name)) and name.value is not None:
                found = name.value.decode(errors="replace") == title
                _x11.XFree(name)
                if found:
                    return window
            found = self.find_window(title, window)
            if found:
                return found
        return 0

    def image(self, window, width, height):
        """The window's top-left width x height pixels; None while the
        window cannot be read (not mapped yet, say)."""
        _x11.XSync(self.handle, 0)
        image = _x11.XGetImage(self.handle, window, 0, 0, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            contents = image.contents
            assert contents.bits_per_pixel == 32, f"{contents.bits_per_pixel} bits per pixel"
            rows = ctypes.string_at(contents.data, contents.bytes_per_line * contents.height)
            return Image(contents.width, contents.height, rows, contents.bytes_per_line, contents.byte_order)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def wait_for_image(self, title, width, height, missing, program, timeout=60):
        """The window titled title and the first image of it for which
        missing(image) names nothing; fails with what the last image
        missed when none comes within timeout seconds of the time of the
        program that draws it (its process id)."""
        clock = clock_of(program)
        deadline = clock() + timeout
        window, image, missed = 0, None, "no image"
        while True:
            window = window or self.find_window(title)
            image = self.image(window, width, height) if window else None
            missed = missing(image) if image else missed
            if image and not missed:
                return window, image
            assert clock() < deadline, (f"no window titled {title!r}" if not window else
                                                 f"the window shows no {missed}")
            time.sleep(0.1)

    def close_window(self, window):
        """Sends the window the WM_DELETE_WINDOW message a window manager
        sends when the user closes it."""
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = _x11.XInternAtom(self.handle, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _x11.XInternAtom(self.handle, b"WM_DELETE_WINDOW", 0)
        assert _x11.XSendEvent(self.handle, window, 0, 0, ctypes.byref(event))
        _x11.XFlush(self.handle)
