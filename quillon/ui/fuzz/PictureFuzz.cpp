// Pictures come from the catalog's folders and from the parts server (previews, part pictures, the trees' icons
// beside their nodes): any bytes read as a picture or as nothing, and a picture that reads goes the way of the
// trees' icons (reduced to 16 x 16, stretched to 96 x 96) and of the previews (scaled) without a crash.

#include "quillon/ui/NodeImages.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace {

int argc = 1;
char name[] = "quillon_picture_fuzz";
char* argv[] = {name, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QGuiApplication* application = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)application;
    // The content tells the format: the one the caller names is no more than a hint.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString error;
    QImage picture = quillon::ReadPicture(buffer, "jpeg", &error);
    if (picture.isNull()) return 0;
    QImage small = picture;
    quillon::ShrinkBitmap(small, 16, 16);
    QImage big = picture;
    (void)quillon::StretchBitmap(big, 96, 96);
    (void)picture.scaled(QSize(200, 150), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return 0;
}
