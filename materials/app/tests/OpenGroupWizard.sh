#!/bin/sh
# Drives the program on an X server of its own as a user would: a click on the first group of the materials tree,
# the edit mode switched on from the menu "Сервис" (Alt+Е; its first command that can be chosen), a click on the
# group again, then "Новая группа материалов..." by its shortcut Ctrl+Insert. Ends 0 once the group wizard is shown.
# A loaded machine may be slow to follow: the last two steps are tried again a few times.
set -e
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# The first node of the tree lies below the five tab buttons.
xdotool mousemove --sync $((X + 150)) $((Y + 205)) click 1
sleep 1
xdotool key --clearmodifiers alt+Cyrillic_ie
sleep 1
xdotool key Return
sleep 1
for try in 1 2 3; do
    xdotool mousemove --sync $((X + 150)) $((Y + 205)) click 1
    sleep 1
    xdotool key ctrl+Insert
    for attempt in 1 2 3 4 5 6 7 8 9 10; do
        if xdotool search --onlyvisible --name "Добавление группы" >/dev/null 2>&1; then exit 0; fi
        sleep 0.5
    done
done
echo "the group wizard did not open" >&2
exit 1
