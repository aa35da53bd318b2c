// Saves the favourites of the data folder named by QUILLON_SAVE_LOOP_DATA again and again until it is killed:
// the writer that a test kills in the middle of a save.

#include "quillon/component/Content.h"

#include <QtGlobal>

int main() {
    qputenv("XDG_DATA_HOME", qgetenv("QUILLON_SAVE_LOOP_DATA"));
    quillon::Content::GlobalInit();
    quillon::Content::LoadFavorite();
    for (;;)
        quillon::Content::SaveFavorite();
}
