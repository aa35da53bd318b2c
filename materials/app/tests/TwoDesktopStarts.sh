#!/bin/sh
# Users start the program from their desktops at the same moment on one catalog with "--demo", each with folders of
# their own, and close it with "Файл" > "Выход" (the menu by mouse, its command by the keys Down and Return) once its
# main window shows. What comes while the program still loads the demo catalog may be lost, so the user tries again
# until the program has ended (at most two minutes each). Ends 0 when every program ended with 0. Arguments: the
# program, the connection string, one folder per user (with home, data, config, cache and run in it).
program=$1
connection=$2
shift 2
pids=
for folder in "$@"; do
    HOME=$folder/home XDG_DATA_HOME=$folder/data XDG_CONFIG_HOME=$folder/config XDG_CACHE_HOME=$folder/cache \
        XDG_RUNTIME_DIR=$folder/run "$program" --demo --database "$connection" &
    pids="$pids $!"
done
for pid in $pids; do
    xdotool search --sync --all --onlyvisible --pid "$pid" --name "^Библиотека Велмира$" >/dev/null
    for attempt in $(seq 1 120); do
        kill -0 "$pid" 2>/dev/null || break
        # The window is looked up at each try: the one found first may have been replaced by then.
        window=$(xdotool search --all --onlyvisible --pid "$pid" --name "^Библиотека Велмира$" | head -n 1)
        [ -n "$window" ] && xdotool windowraise "$window" 2>/dev/null || { sleep 1; continue; }
        eval "$(xdotool getwindowgeometry --shell "$window")"
        xdotool mousemove $((X + 15)) $((Y + 8)) click 1
        sleep 1
        xdotool key Down Return
        sleep 1
    done
done
status=0
for pid in $pids; do
    wait "$pid" || status=$?
done
exit $status
