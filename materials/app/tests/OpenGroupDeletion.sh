#!/bin/sh
# Drives the program on an X server of its own as a user would: the first group of the materials tree selected in
# edit mode (FirstMaterialGroupInEditMode.sh), then "Удалить объект" by its key Delete. Ends 0 once the deletion
# check of the group is shown and drawn.
set -e
. "$(dirname "$0")/FirstMaterialGroupInEditMode.sh"
xdotool key Delete
"$SUITE_X_WAIT" window "Удаление группы" >/dev/null
