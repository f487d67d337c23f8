#!/usr/bin/env python3
"""Drives a program on an X server the way a rider would: mouse clicks, keys
and typed text through the XTEST extension, and screenshots through FFmpeg's
x11grab. For trying the program by hand under Xvfb, e.g.

    Xvfb :57 -screen 0 1600x1200x24 &
    DISPLAY=:57 build/release/bin/spindora simulate &
    scripts/x-drive.py --display :57 shot /tmp/start.png
    scripts/x-drive.py --display :57 click 412 300 type "Hill repeats" key Return

Commands run in the order given; "wait S" rests S seconds between them.
  click X Y | dclick X Y | rclick X Y | move X Y | drag X1 Y1 X2 Y2
  key NAME (X keysym names, "+" joins modifiers: ctrl+s, shift+Tab, Return)
  down NAME | up NAME (holds a key, e.g. "down ctrl click 100 200 up ctrl": Ctrl + click)
  type TEXT | wait SECONDS | shot FILE.png | size
"""
import argparse
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

SHIFTED = {'~': 'asciitilde', '!': 'exclam', '@': 'at', '#': 'numbersign', '$': 'dollar',
           '%': 'percent', '^': 'asciicircum', '&': 'ampersand', '*': 'asterisk',
           '(': 'parenleft', ')': 'parenright', '_': 'underscore', '+': 'plus',
           '{': 'braceleft', '}': 'braceright', '|': 'bar', ':': 'colon', '"': 'quotedbl',
           '<': 'less', '>': 'greater', '?': 'question'}
PLAIN = {' ': 'space', '-': 'minus', '=': 'equal', '[': 'bracketleft', ']': 'bracketright',
         '\\': 'backslash', ';': 'semicolon', "'": 'apostrophe', ',': 'comma', '.': 'period',
         '/': 'slash', '`': 'grave', '\n': 'Return', '\t': 'Tab'}
MODIFIERS = {'ctrl': 'Control_L', 'shift': 'Shift_L', 'alt': 'Alt_L', 'super': 'Super_L'}


def load(name):
    path = ctypes.util.find_library(name)
    if not path:
        sys.exit(f"x-drive: lib{name} is missing (scripts/setup-deps.sh installs it)")
    return ctypes.CDLL(path)


class XServer:
    def __init__(self, display):
        self.x11 = load('X11')
        self.xtst = load('Xtst')
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        for f in ('XFlush', 'XCloseDisplay', 'XDefaultScreen'):
            getattr(self.x11, f).argtypes = [ctypes.c_void_p]
        for f in ('XDisplayWidth', 'XDisplayHeight'):
            getattr(self.x11, f).argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.name = display
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            sys.exit(f"x-drive: can't open display {display}")
        self.screen = self.x11.XDefaultScreen(self.dpy)

    def size(self):
        return (self.x11.XDisplayWidth(self.dpy, self.screen),
                self.x11.XDisplayHeight(self.dpy, self.screen))

    def flush(self, rest=0.03):
        self.x11.XFlush(self.dpy)
        time.sleep(rest)  # lets the program see one event before the next

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, self.screen, x, y, 0)
        self.flush()

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, 0)
        self.flush()

    def click(self, x, y, number=1, times=1):
        self.move(x, y)
        for _ in range(times):
            self.button(number, True)
            self.button(number, False)

    def drag(self, x1, y1, x2, y2):
        self.move(x1, y1)
        self.button(1, True)
        steps = 10
        for i in range(1, steps + 1):
            self.move(x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
        self.button(1, False)

    def keycode(self, keysym_name):
        keysym = self.x11.XStringToKeysym(keysym_name.encode())
        code = self.x11.XKeysymToKeycode(self.dpy, keysym) if keysym else 0
        if not code:
            sys.exit(f"x-drive: no key for '{keysym_name}'")
        return code

    def key(self, combo):
        names = combo.split('+') if combo != '+' else ['plus']
        codes = [self.keycode(MODIFIERS.get(n.lower(), n)) for n in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 1, 0)
            self.flush(0.01)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.dpy, c, 0, 0)
            self.flush(0.01)

    def hold(self, name, down):
        self.xtst.XTestFakeKeyEvent(self.dpy, self.keycode(MODIFIERS.get(name.lower(), name)),
                                    1 if down else 0, 0)
        self.flush()

    def type(self, text):
        for ch in text:
            if ch in PLAIN:
                self.key(PLAIN[ch])
            elif ch in SHIFTED:
                self.key('shift+' + SHIFTED[ch])
            elif ch.isupper():
                self.key('shift+' + ch.lower())
            else:
                self.key(ch)

    def shot(self, path):
        w, h = self.size()
        result = subprocess.run(['ffmpeg', '-v', 'error', '-y', '-f', 'x11grab', '-video_size',
                                 f'{w}x{h}', '-i', self.name, '-frames:v', '1', path],
                                stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            sys.exit(f"x-drive: the screenshot {path} failed")


def run(server, words):
    arity = {'click': 2, 'dclick': 2, 'rclick': 2, 'move': 2, 'drag': 4, 'key': 1, 'type': 1,
             'wait': 1, 'shot': 1, 'size': 0, 'down': 1, 'up': 1}
    i = 0
    while i < len(words):
        command = words[i]
        if command not in arity:
            sys.exit(f"x-drive: unknown command '{command}'")
        args = words[i + 1:i + 1 + arity[command]]
        if len(args) < arity[command]:
            sys.exit(f"x-drive: '{command}' needs {arity[command]} arguments")
        i += 1 + arity[command]
        if command in ('click', 'dclick', 'rclick', 'move', 'drag'):
            nums = [int(a) for a in args]
            if command == 'move':
                server.move(*nums)
            elif command == 'drag':
                server.drag(*nums)
            else:
                server.click(*nums, number=3 if command == 'rclick' else 1,
                             times=2 if command == 'dclick' else 1)
        elif command == 'key':
            server.key(args[0])
        elif command in ('down', 'up'):
            server.hold(args[0], command == 'down')
        elif command == 'type':
            server.type(args[0])
        elif command == 'wait':
            time.sleep(float(args[0]))
        elif command == 'shot':
            server.shot(args[0])
        elif command == 'size':
            print('%dx%d' % server.size())


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--display', default=os.environ.get('DISPLAY', ':0'))
    parser.add_argument('commands', nargs='+')
    options = parser.parse_args()
    run(XServer(options.display), options.commands)


if __name__ == '__main__':
    main()
