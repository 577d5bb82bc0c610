# Real pointer and keyboard input through the X server's XTest extension, for
# windows that WebDriver cannot reach (a host's child web views draw their own
# GTK widgets, and WebDriver's synthetic input only goes to the automated view).
# Usage: x-input.py click X Y | x-input.py type TEXT (letters and digits only)
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the X display")


def settle():
    x11.XFlush(display)
    time.sleep(0.05)


if sys.argv[1] == "click":
    xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[2]), int(sys.argv[3]), 0)
    settle()
    for press in (1, 0):
        xtst.XTestFakeButtonEvent(display, 1, press, 0)
        settle()
elif sys.argv[1] == "type":
    for char in sys.argv[2]:
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(char.encode()))
        for press in (1, 0):
            xtst.XTestFakeKeyEvent(display, code, press, 0)
            settle()
else:
    sys.exit("usage: x-input.py click X Y | type TEXT")
x11.XCloseDisplay(display)
