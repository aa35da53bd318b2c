#include "materials/app/StartWarmUp.h"

#include "materials/model/BusinessModel.h"

#include <QBuffer>
#include <QByteArray>
#include <QFontDatabase>
#include <QImageReader>

namespace materials {

namespace {

// Asks every image format plugin whether it reads a picture (the first bytes of a PNG): Qt's reader loads each
// plugin to ask it, once for the process; the plugins are the main thread's afterwards.
void loadImagePlugins() {
    QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QBuffer buffer(&signature);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    (void)reader.canRead();
}

// Reads the system's fonts (fontconfig's configuration and the families it lists), which the first text the main
// window measures would otherwise wait for; Qt's font database is shared by the threads and locked.
void readFonts() { (void)QFontDatabase::families(); }

}  // namespace

TStartWarmUp::TStartWarmUp()
    : thread_([] {
          readFonts();
          loadImagePlugins();
          (void)BusinessTypeSystem();
      }) {}

TStartWarmUp::~TStartWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace materials
