#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# then "Поиск..." by its shortcut Ctrl+F. Ends 0 once the search window is shown and drawn.
set -e
window=$("$SUITE_X_WAIT" window "^Библиотека Велмира")
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
xdotool key ctrl+f
"$SUITE_X_WAIT" window "^Поиск" >/dev/null
