#include "materials/app/StartWarmUp.h"

#include "materials/model/BusinessModel.h"

#include <QFontDatabase>

namespace materials {

namespace {

// Reads the system's fonts (fontconfig's configuration and the families it lists), which the first text the main
// window measures would otherwise wait for; Qt's font database is shared by the threads and locked.
void readFonts() { (void)QFontDatabase::families(); }

}  // namespace

TStartWarmUp::TStartWarmUp()
    : thread_([] {
          // The types first: the main thread needs them when it opens the catalog, and would otherwise build
          // them itself while this thread still reads the fonts.
          (void)BusinessTypeSystem();
          readFonts();
      }) {}

TStartWarmUp::~TStartWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace materials
