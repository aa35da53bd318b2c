#!/bin/sh
# Drives the program on an X server of its own as a user would: a click into the materials tree, then F1
# ("Содержание"). No help file ships, so a box says so; it is named as the program ("Велмира"), as every box of the
# program is and as the box of a second start is, not "Велмира — Библиотека Велмира". Ends 0 once a window of that
# very name is shown and drawn.
set -e
window=$("$SUITE_X_WAIT" window "^Библиотека Велмира$")
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
xdotool key F1
"$SUITE_X_WAIT" window "^Велмира$" >/dev/null
