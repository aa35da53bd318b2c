#!/bin/sh
# Ends 0 once the program's main window is shown on the X server and drawn (the windows shown before it, such as
# the designation builder's while a demo catalog is made, do not count).
set -e
"$SUITE_X_WAIT" window "^Библиотека Велмира" >/dev/null
