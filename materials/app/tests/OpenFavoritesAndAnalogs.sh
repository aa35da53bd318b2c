#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# the material "Ст3пс" reached with the arrow keys, "Избранное..." by its key F6, then "Поиск аналога..." from the
# menu "Сервис" by mouse and "&Найти" by Enter. Ends 0 once the analogs window is shown beside the favourites.
# Every step waits long enough for a loaded machine.
set -e
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
sleep 2
# "Стали" opened, its third subgroup opened, its second material.
for key in Right Down Down Down Right Down Down; do
    xdotool key $key
    sleep 0.5
done
sleep 1
xdotool key F6
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "^Избранное" >/dev/null 2>&1; then break; fi
    sleep 0.5
done
xdotool search --onlyvisible --name "^Избранное" >/dev/null 2>&1 || { echo "the favourites did not open" >&2; exit 1; }
sleep 1
# The menu "Сервис" on the menu bar, then its command "Поиск аналога..." (places on a 1280x1024 screen).
xdotool mousemove $((X + 293)) $((Y + 8)) click 1
sleep 2
xdotool mousemove $((X + 370)) $((Y + 163)) click 1
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "^Поиск аналога" >/dev/null 2>&1; then
        sleep 1
        xdotool key Return
        sleep 3
        exit 0
    fi
    sleep 0.5
done
echo "the analogs window did not open" >&2
exit 1
