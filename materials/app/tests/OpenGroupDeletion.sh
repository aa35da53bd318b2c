#!/bin/sh
# Drives the program on an X server of its own as a user would: the first group of the materials tree selected in
# edit mode (FirstMaterialGroupInEditMode.sh), then "Удалить объект" by its key Delete. Ends 0 once the group's
# deletion check shows its contents; the picture is taken of it.
set -e
. "$(dirname "$0")/FirstMaterialGroupInEditMode.sh"
xdotool key Delete
for attempt in $(seq 1 40); do
    if xdotool search --onlyvisible --name "Удаление группы" >/dev/null 2>&1; then sleep 1; exit 0; fi
    sleep 0.5
done
echo "the group's deletion check did not open" >&2
exit 1
