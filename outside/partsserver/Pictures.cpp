/*
 * Draws simple pictures for the catalog's classes and the joint types and stores each in three
 * files. EnsurePictures passes every picture path with its shape name to writePictureSet, which
 * checks the path, works out the names of the variants and calls drawShape only if a file is
 * missing. The shape is drawn once, and all missing files of the set come from that one image. A
 * failure is remembered in the result but does not stop the remaining pictures.
 */
#include "outside/partsserver/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace outside::partsserver {

namespace {

// Side of the square canvas in pixels. The coordinates in drawShape and the "s96" in the file name
// are written out for this size and do not follow a change here.
constexpr int kBig = 96;

// Draws slanted strokes 4 pixels apart, each leaning 2 pixels to the right. From 56 to 86 the
// strokes start at 56, 60 and so on to 84, and the last one ends exactly at 86.
void threadHatch(QPainter& painter, int x0, int x1, int top, int bottom) {
    for (int x = x0; x < x1; x += 4)
        painter.drawLine(x, top, x + 2, bottom);
}

// The first corner lies at angle 0, straight to the right, so the hexagon has flat sides at top
// and bottom. With radius 38 around (48, 48) it reaches from x = 10 to x = 86.
QPolygonF hexagon(QPointF centre, double radius) {
    QPolygonF polygon;
    for (int i = 0; i < 6; ++i) {
        const double angle = std::numbers::pi / 3 * i;
        polygon << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return polygon;
}

// A side or face view of the shape, grey on white with black outlines.
QImage drawShape(const QString& shape) {
    QImage image(kBig, kBig, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the background must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(QColor(170, 170, 170));
    if (shape == QLatin1String("bolt")) {
        // Head on the left, shank to the right of it, with the thread hatched over the shank's
        // last 30 pixels.
        painter.drawRect(8, 28, 16, 40);
        painter.drawRect(24, 40, 62, 16);
        threadHatch(painter, 56, 86, 40, 56);
    } else if (shape == QLatin1String("nut")) {
        painter.drawPolygon(hexagon(QPointF(48, 48), 38));
        // Holes are not cut out but painted over in white, so the outer outline has to be drawn
        // first.
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(48, 48), 16, 16);
    } else if (shape == QLatin1String("washer") || shape == QLatin1String("spring")) {
        painter.drawEllipse(QPointF(48, 48), 40, 40);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(48, 48), 20, 20);
        // The slanted line crosses the right side of the ring and is all that tells a spring from
        // a washer.
        if (shape == QLatin1String("spring"))
            painter.drawLine(66, 40, 90, 36);
    } else if (shape == QLatin1String("stud")) {
        painter.drawRect(6, 40, 84, 16);
        threadHatch(painter, 6, 30, 40, 56);
        threadHatch(painter, 60, 90, 40, 56);
    } else if (shape == QLatin1String("eyebolt")) {
        painter.drawEllipse(QPointF(48, 26), 22, 22);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(48, 26), 12, 12);
        // The brush is still white from the eye's opening and must go back to grey for the shank.
        // The ring ends at y = 26 + 22 = 48, where the shank starts.
        painter.setBrush(QColor(170, 170, 170));
        painter.drawRect(40, 48, 16, 42);
        threadHatch(painter, 40, 56, 60, 90);
    } else if (shape == QLatin1String("hole") || shape == QLatin1String("thole")) {
        painter.drawRect(6, 30, 84, 36);
        painter.setBrush(Qt::white);
        painter.drawRect(36, 30, 24, 36);
        if (shape == QLatin1String("thole")) {
            threadHatch(painter, 36, 40, 30, 66);
            threadHatch(painter, 56, 60, 30, 66);
        }
    } else if (shape.startsWith(QLatin1String("joint-"))) {
        // A fastener joint: two clamped plates in section with the fastener through them.
        painter.setBrush(QColor(210, 210, 210));
        painter.drawRect(10, 34, 76, 14);
        // Screw and stud end inside the lower plate, so it is drawn deeper, from 48 to 78, and
        // their shanks stop at 70. For the others it ends at 62 and the shank comes out below.
        painter.drawRect(10, 48, 76, shape == QLatin1String("joint-screw") || shape == QLatin1String("joint-stud") ? 30 : 14);
        painter.setBrush(QColor(150, 150, 150));
        if (shape == QLatin1String("joint-eyebolt")) {
            painter.drawEllipse(QPointF(48, 18), 14, 14);
            painter.setBrush(Qt::white);
            painter.drawEllipse(QPointF(48, 18), 7, 7);
            painter.setBrush(QColor(150, 150, 150));
            painter.drawRect(42, 32, 12, 40);
        } else if (shape == QLatin1String("joint-stud")) {
            painter.drawRect(42, 14, 12, 56);
            painter.drawRect(34, 20, 28, 10);
        } else {
            painter.drawRect(34, 20, 28, 14);
            painter.drawRect(42, 34, 12, shape == QLatin1String("joint-screw") ? 36 : 46);
            if (shape == QLatin1String("joint-bolt"))
                painter.drawRect(34, 64, 28, 12);
        }
    } else {
        // Any other shape name, an empty one included, gets a plain block with a bevelled corner,
        // so a class is not left without a picture.
        QPainterPath block;
        block.moveTo(10, 80);
        block.lineTo(10, 16);
        block.lineTo(66, 16);
        block.lineTo(86, 36);
        block.lineTo(86, 80);
        block.closeSubpath();
        painter.drawPath(block);
    }
    return image;
}

// The picture at the relative path with its small and big variants; files already there are kept.
bool writePictureSet(const QDir& storage, QString relative, const QString& shape) {
    // Slashes are unified first so that the search for ".." sees every step of the path.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A skipped path counts as success. A ".." step is refused even where the path would end
    // inside the folder.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return true;
    const QFileInfo picture(storage.filePath(relative));
    // Only the last suffix is cut off: "a.b.jpg" has the stem "a.b".
    const QString stem = picture.dir().filePath(picture.completeBaseName());
    const QString small = stem + QStringLiteral("s16.bmp");
    const QString big = stem + QStringLiteral("s96.jpg");
    if (picture.exists() && QFileInfo::exists(small) && QFileInfo::exists(big))
        return true;
    if (!QDir().mkpath(picture.path()))
        return false;
    bool written = true;
    const QImage image = drawShape(shape);
    // Without a format argument Qt picks the format by the file's suffix. The save stands before
    // `&& written`, here and below, so that it runs even after an earlier failure.
    if (!picture.exists())
        written = image.save(picture.filePath()) && written;
    if (!QFileInfo::exists(big))
        written = image.save(big, "JPG") && written;
    if (!QFileInfo::exists(small))
        written = image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(small, "BMP") && written;
    return written;
}

}  // namespace

// Classes may share a picture path; the first one's shape is then drawn, as later ones find the
// files in place.
bool EnsurePictures(const Catalog& catalog, const QString& storageFolder) {
    bool written = true;
    const QDir storage(storageFolder);
    for (const PartClass& part : catalog.classes)
        written = writePictureSet(storage, part.picture, part.shape) && written;
    // The pictures of the joint types, which saved fastener sets name.
    static const char* const joints[][2] = {{"Bolt", "joint-bolt"}, {"Screw", "joint-screw"},
                                            {"Stud", "joint-stud"}, {"Eye_Bolt", "joint-eyebolt"}};
    for (const auto& [name, shape] : joints)
        written = writePictureSet(storage,
                                  QStringLiteral("Pictures/Tkr/Norvex_") + QLatin1String(name) +
                                      QStringLiteral("_Connection.jpg"),
                                  QLatin1String(shape)) &&
                  written;
    return written;
}

}  // namespace outside::partsserver
