#!/usr/bin/env python3
"""Screenshots of the save-state menu and the rewind strip of the demo game.

The menus take the keyboard of a real window, so the runner runs under its
own Xvfb; this presses the keys through the X test extension and reads the
window's pixels back with Xlib (both through ctypes: nothing to install but
Xvfb). Usage: demo-window-shots.py <work folder with quarvel and
demo_game.bin> <output folder>. Writes savestate_menu.png and rewind.png.
"""
import ctypes
import os
import signal
import struct
import subprocess
import sys
import time
import zlib

work, out = sys.argv[1], sys.argv[2]

# Play into level 1 and keep walking, paced, long enough for the keys.
script = """WAIT 29
HOLD START
WAIT 1
RELEASE START
WAIT 30
HOLD START
WAIT 1
RELEASE START
WAIT 105
HOLD RIGHT
WAIT 200
RELEASE RIGHT
WAIT 20000
"""
with open(os.path.join(work, "window.txt"), "w") as f:
    f.write(script)

display = ":%d" % (90 + os.getpid() % 100)
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
runner = None
try:
    time.sleep(1.5)
    # Nothing of the caller's environment but PATH (a QUARVEL_* or SDL_*
    # variable of the shell would change the window).
    env = {"PATH": os.environ.get("PATH", os.defpath), "DISPLAY": display, "SDL_AUDIODRIVER": "dummy"}
    runner = subprocess.Popen(["./quarvel", "--max-frames", "20000", "--input-script", "window.txt",
                               "demo_game.bin"], cwd=work, env=env,
                              stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "window_err.txt"), "w"))

    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                 ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint),
                                 ctypes.POINTER(ctypes.c_uint), ctypes.POINTER(ctypes.c_uint)]

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]

    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        sys.exit("[demo-window-shots] cannot open the Xvfb display")
    root = x11.XDefaultRootWindow(dpy)

    def window():
        """The largest top-level window: the runner's."""
        r, p = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x11.XQueryTree(dpy, root, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids), ctypes.byref(n))
        best = None
        for i in range(n.value):
            rr = ctypes.c_ulong()
            x, y = ctypes.c_int(), ctypes.c_int()
            w, h, b, d = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
            x11.XGetGeometry(dpy, kids[i], ctypes.byref(rr), ctypes.byref(x), ctypes.byref(y), ctypes.byref(w),
                             ctypes.byref(h), ctypes.byref(b), ctypes.byref(d))
            if best is None or w.value * h.value > best[2] * best[3]:
                best = (x.value, y.value, w.value, h.value)
        return best

    def key(name, hold=0.08):
        code = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(name.encode()))
        xtst.XTestFakeKeyEvent(dpy, code, 1, 0)
        x11.XFlush(dpy)
        time.sleep(hold)
        xtst.XTestFakeKeyEvent(dpy, code, 0, 0)
        x11.XFlush(dpy)
        time.sleep(0.4)

    def shot(path):
        x, y, w, h = window()
        img = x11.XGetImage(dpy, root, x, y, w, h, 0xFFFFFFFF, 2).contents
        raw = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        # Scale to 640 wide by whole steps (the window is a multiple of 320),
        # where the menus' small print still reads.
        step = max(1, w // 640)
        rows = []
        for j in range(0, h - h % step, step):
            line = bytearray()
            base = j * img.bytes_per_line
            for i in range(0, w - w % step, step):
                b, g, r = raw[base + 4 * i], raw[base + 4 * i + 1], raw[base + 4 * i + 2]
                line += bytes((r, g, b))
            rows.append(bytes(line))
        width = len(rows[0]) // 3

        def chunk(t, c):
            return struct.pack(">I", len(c)) + t + c + struct.pack(">I", zlib.crc32(t + c) & 0xFFFFFFFF)

        data = b"".join(b"\0" + r for r in rows)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b""))
        print("[demo-window-shots] wrote %s (%dx%d)" % (path, width, len(rows)))

    time.sleep(9)  # into level 1, walking
    key("Shift_L", 0)  # make sure no modifier is stuck
    # Save into slots 1 and 2 (Shift+F1, Shift+F2) so the grid has pictures.
    shift = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(b"Shift_L"))
    for k in ("F1", "F2"):
        xtst.XTestFakeKeyEvent(dpy, shift, 1, 0)
        x11.XFlush(dpy)
        key(k)
        xtst.XTestFakeKeyEvent(dpy, shift, 0, 0)
        x11.XFlush(dpy)
        time.sleep(1.5)
    key("F7")
    time.sleep(1.0)
    shot(os.path.join(out, "savestate_menu.png"))
    key("F7")  # closes the grid (Esc would also quit once it is closed)
    time.sleep(1.0)
    key("F8")
    time.sleep(0.6)
    key("Left")
    key("Left")
    time.sleep(0.6)
    shot(os.path.join(out, "rewind.png"))
    key("F8")
finally:
    if runner is not None:
        runner.send_signal(signal.SIGTERM)
        try:
            runner.wait(5)
        except subprocess.TimeoutExpired:
            runner.kill()
    xvfb.terminate()
    xvfb.wait()
