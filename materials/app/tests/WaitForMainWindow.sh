#!/bin/sh
# Ends 0 once the program's main window is shown on the X server (the windows shown before it, such as the
# designation builder's while a demo catalog is made, do not count).
set -e
xdotool search --sync --onlyvisible --name "Велмира" >/dev/null
