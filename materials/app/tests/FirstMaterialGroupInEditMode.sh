# Sourced by the scripts that drive the program: a click on the first group of the materials tree, the edit mode
# switched on by mouse from the menu "Сервис" ("Режим редактирования"), and a click on the group again, so that the
# group is selected in edit mode. Places on a 1280x1024 screen; every step waits long enough for a loaded machine.
window=$(xdotool search --sync --onlyvisible --name "Велмира" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
# A click into the materials tree gives it the focus.
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
sleep 2
# The menu "Сервис" on the menu bar, then its command "Режим редактирования".
xdotool mousemove $((X + 293)) $((Y + 8)) click 1
sleep 2
xdotool mousemove $((X + 370)) $((Y + 209)) click 1
sleep 2
xdotool mousemove $((X + 151)) $((Y + 206)) click 1
sleep 2
