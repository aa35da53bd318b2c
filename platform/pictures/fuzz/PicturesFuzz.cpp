// Any bytes as a picture of each format the suite reads: decoded within the budget or refused, never more.
#include "platform/pictures/Pictures.h"

#include <QGuiApplication>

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
    for (const char* format : {static_cast<const char*>(nullptr), "bmp", "png", "gif", "jpeg"}) {
        const QImage picture = suite::pictures::ReadPicture(bytes, format);
        if (!picture.isNull() && qint64(picture.width()) * picture.height() > suite::pictures::kMaxPixels) __builtin_trap();
    }
    return 0;
}
