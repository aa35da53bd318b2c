# Sourced by the scripts that drive the program: a click on the first group of the materials tree, the edit mode
# switched on by mouse from the menu "Сервис" ("Режим редактирования"), and a click on the group again, so that the
# group is selected in edit mode. Places on a 1280x1024 screen. The program handles clicks in the order they come;
# the script waits ("$SUITE_X_WAIT") only for the main window and for the menu to open and to close, never for a time.
window=$("$SUITE_X_WAIT" window "^Библиотека Велмира")
eval "$(xdotool getwindowgeometry --shell "$window")"
# A click into the materials tree gives it the focus.
xdotool mousemove $((X + 150)) $((Y + 205)) click 1
xdotool mousemove $((X + 293)) $((Y + 8)) click 1
"$SUITE_X_WAIT" menu
xdotool mousemove $((X + 370)) $((Y + 209)) click 1
"$SUITE_X_WAIT" no-menu
xdotool mousemove $((X + 151)) $((Y + 206)) click 1
