"""Types a query and Enter into the window under the X server of $DISPLAY, through the X test
extension (libXtst), which Xvfb always offers. Used by the screenshot scripts.

    type-search.py QUERY REST_X REST_Y [CLICK_X CLICK_Y]

The pointer first clicks at CLICK (to give a window the keys, where no window manager does),
then rests at REST, away from the lists' rows.
"""
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_ulong]

query = sys.argv[1]
rest = (int(sys.argv[2]), int(sys.argv[3]))
display = x11.XOpenDisplay(None)
if len(sys.argv) == 6:
    xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[4]), int(sys.argv[5]), 0)
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XFlush(display)
    time.sleep(0.3)
xtst.XTestFakeMotionEvent(display, -1, rest[0], rest[1], 0)


def press(name):
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XFlush(display)
    time.sleep(0.05)


# X names these keys by word: a lone "." is no keysym name.
names = {" ": "space", ".": "period"}
for c in query:
    press(names.get(c, c))
press("Return")
