// Any bytes as a picture: decoded within the budget, and within what its bytes may hold, or refused, never more.
#include "platform/pictures/Pictures.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

int argc = 1;
char name[] = "suite_pictures_fuzz";
char* argv[] = {name, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QGuiApplication* application = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)application;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QImage picture = suite::pictures::ReadPicture(bytes);
    const qint64 pixels = qint64(picture.width()) * picture.height();
    if (pixels > std::min(suite::pictures::kMaxPixels,
                           std::max(suite::pictures::kFreePixels, qint64(size) * suite::pictures::kPixelsPerByte)))
        __builtin_trap();
    return 0;
}
