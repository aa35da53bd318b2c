// A library a host loads that shows Qt's dialogs: it installs Qt's Russian texts as every such library of the suite
// does, and goes again when the host unloads it.
#include "platform/qttexts/QtTexts.h"

extern "C" __attribute__((visibility("default"))) bool InstallTextsOfLibrary() {
    return qttexts::InstallQtRussianTexts();
}
