#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# the edit mode switched on from the menu "Сервис" (Alt+Е, past "Поиск...", the one command before it that can be
# chosen in read mode), a click on the
# group again, then "Новая группа материалов..." by its shortcut Ctrl+Insert. Ends 0 once the group wizard is shown.
# Every step waits long enough for a loaded machine.
set -e
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The first node of the tree lies below the five tab buttons.
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
sleep 2
xdotool key --clearmodifiers alt+Cyrillic_ie
sleep 2
xdotool key Down
sleep 1
xdotool key Return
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
