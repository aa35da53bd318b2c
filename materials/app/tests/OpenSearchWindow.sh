#!/bin/sh
# Drives the program on an X server of its own: a click on the first group of the materials tree, then "Поиск..."
# by its shortcut Ctrl+F. Ends 0 once the search window is shown.
set -e
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
sleep 2
xdotool key ctrl+f
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "^Поиск" >/dev/null 2>&1; then exit 0; fi
    sleep 0.5
done
echo "the search window did not open" >&2
exit 1
