#!/bin/sh
# Drives the program on an X server of its own as a user would: the first group of the materials tree selected in
# edit mode (FirstMaterialGroupInEditMode.sh), then "Новая группа материалов..." by its shortcut Ctrl+Insert. Ends 0
# once the group wizard is shown and drawn.
set -e
. "$(dirname "$0")/FirstMaterialGroupInEditMode.sh"
xdotool key ctrl+Insert
"$SUITE_X_WAIT" window "Добавление группы" >/dev/null
