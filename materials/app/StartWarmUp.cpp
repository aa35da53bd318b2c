#include "materials/app/StartWarmUp.h"

#include "materials/model/BusinessModel.h"

#include <QBuffer>
#include <QByteArray>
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

}  // namespace

TStartWarmUp::TStartWarmUp()
    : thread_([] {
          loadImagePlugins();
          (void)BusinessTypeSystem();
      }) {}

TStartWarmUp::~TStartWarmUp() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace materials
