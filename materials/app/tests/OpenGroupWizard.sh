#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# the edit mode switched on by mouse from the menu "Сервис" ("Режим редактирования"), a click on the
# group again, then "Новая группа материалов..." by its shortcut Ctrl+Insert. Ends 0 once the group wizard is shown.
# Every step waits long enough for a loaded machine.
set -e
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# A click into the materials tree gives it the focus.
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
sleep 2
# The menu "Сервис" on the menu bar, then its command "Режим редактирования" (places on a 1280x1024 screen).
xdotool mousemove $((X + 293)) $((Y + 8)) click 1
sleep 2
xdotool mousemove $((X + 370)) $((Y + 209)) click 1
sleep 2
xdotool mousemove $((X + 151)) $((Y + 206)) click 1
sleep 2
xdotool key ctrl+Insert
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "Добавление группы" >/dev/null 2>&1; then exit 0; fi
    sleep 0.5
done
echo "the group wizard did not open" >&2
exit 1
