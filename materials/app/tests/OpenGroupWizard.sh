#!/bin/sh
# Drives the program on an X server of its own as a user would: the first group of the materials tree selected in
# edit mode (FirstMaterialGroupInEditMode.sh), then "Новая группа материалов..." by its shortcut Ctrl+Insert. Ends 0
# once the group wizard is shown.
set -e
. "$(dirname "$0")/FirstMaterialGroupInEditMode.sh"
xdotool key ctrl+Insert
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "Добавление группы" >/dev/null 2>&1; then exit 0; fi
    sleep 0.5
done
echo "the group wizard did not open" >&2
exit 1
