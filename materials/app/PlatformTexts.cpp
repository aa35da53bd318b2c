/*
 * Delegates to the shared Qt text installer and returns its result.
 */
#include "materials/app/PlatformTexts.h"

#include "platform/qttexts/QtTexts.h"

namespace materials {

bool InstallPlatformTexts(QCoreApplication&) { return qttexts::InstallQtRussianTexts(); }

}  // namespace materials
