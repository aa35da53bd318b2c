#!/bin/sh
# Users start the program from their desktops at the same moment on one catalog with "--demo", each with folders of
# their own, and close it with "Файл" > "Выход" (the menu by mouse, its command by the keys Down and Return) as its
# main window shows, whichever comes first. Ends 0 when every program ended with 0. Arguments: the program, the
# connection string, one folder per user (with home, data, config, cache and run in it). $SUITE_X_WAIT waits for the
# windows and menus.
set -e
program=$1
connection=$2
shift 2
for folder in "$@"; do
    HOME=$folder/home XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config XDG_CACHE_HOME=$folder/cache \
        XDG_RUNTIME_DIR=$folder/run "$program" --demo --database "$connection" &
done
status=0
for folder in "$@"; do
    # The window shown is one of a program still running: each program is waited for to its end before the next.
    # A program that waits for the catalog while the other loads the demo shows its window later than a minute on a
    # loaded machine: the wait is made again, three minutes at most.
    window=$("$SUITE_X_WAIT" window "^Библиотека Велмира$" || "$SUITE_X_WAIT" window "^Библиотека Велмира$" ||
        "$SUITE_X_WAIT" window "^Библиотека Велмира$")
    pid=$(xdotool getwindowpid "$window")
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool windowraise "$window" mousemove $((X + 15)) $((Y + 8)) click 1
    "$SUITE_X_WAIT" menu
    xdotool key Down Return
    wait "$pid" || status=$?
done
exit $status
