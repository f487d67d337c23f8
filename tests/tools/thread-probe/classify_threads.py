#!/usr/bin/env python3
# classify_threads.py <log of count_threads.c> [program]: prints "ours N qt M". A
# thread is Qt's (or foreign) when the first frame past the thread plumbing
# (libc, Qt Core's QThread and QThreadPool, libstdc++) lies in Qt's painting,
# network or D-Bus code (the raster painter's pool, the HTTP and DNS
# threads), or when no frame of its stack is of this project's programs and
# libraries (a child such as LibreOffice or node). Either runs none of our
# code, so ThreadSanitizer has nothing of ours to check there; every other
# thread is ours (FFmpeg's and SDL's threads started by our player count).
import re
import sys

QT = re.compile(r'libQt6(Gui|Widgets|Network|DBus|XcbQpa|OpenGL|WebEngine\w*)|libGL|libgallium|swrast|'
                r'libglib|libgio|libdbus|libxcb|libfontconfig|libX11')
PLUMBING = re.compile(r'\((backtrace|pthread_create|__interceptor_\w+)\+|count_threads|libc\.so|libpthread|'
                      r'libQt6Core|libasan|libtsan|libstdc\+\+')
OURS = re.compile(r'spindora|/build/|/tests/' + ('|' + re.escape(sys.argv[2]) if len(sys.argv) > 2 else ''))

stacks, current = [], None
for line in open(sys.argv[1], errors='replace'):
    if line.startswith('== '):
        current = []
        stacks.append(current)
    elif current is not None:
        current.append(line.strip())
ours = qt = 0
for frames in stacks:
    first = next((f for f in frames if not PLUMBING.search(f)), '')
    if QT.search(first) or not any(OURS.search(f) and not PLUMBING.search(f) for f in frames):
        qt += 1
    else:
        ours += 1
print(f'ours {ours} qt {qt}')
