#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# the material "Ст3пс" reached with the arrow keys, "Избранное..." by its key F6, then "Поиск аналога..." from the
# menu "Сервис" by mouse and "&Найти" by Enter. Ends 0 once the analogs window is shown beside the favourites.
# The program handles clicks and keys in the order they come; the script waits only for the windows and the menu
# each next step needs, never for a time.
set -e
window=$("$SUITE_X_WAIT" window "^Библиотека Велмира")
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
xdotool key Right Down Down Down Right Down Down F6
"$SUITE_X_WAIT" window "^Избранное" >/dev/null
xdotool mousemove $((X + 293)) $((Y + 8)) click 1
"$SUITE_X_WAIT" menu
xdotool mousemove $((X + 370)) $((Y + 163)) click 1
"$SUITE_X_WAIT" window "^Поиск аналога" >/dev/null
xdotool key Return
