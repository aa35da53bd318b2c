/*
 * Turns a node's image file into indexes in two shared picture lists, and works out the dots of
 * the wait indicator. LoadNodeImages gives a node without a file a built-in picture; otherwise it
 * looks in a cache keyed by path and checked by modification time, and calls loadPictures on a
 * miss. loadPictures reads the pictures beside the file or reduces the jpg itself, then appends
 * them to the lists, so the cache keeps indexes, not pixels. Lists and cache are static state used
 * without a lock, so calls must not overlap between threads. The indicator is independent: its
 * timer drives Advance, which signals Redraw.
 */
#include "quillon/ui/NodeImages.h"

#include "quillon/component/Favorites.h"
#include "quillon/component/TreeNodes.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <cmath>

namespace quillon {

// --- Picture lists ------------------------------------------------------------------------------------------

int ImageList::Add(const QImage& image) {
    // The proportions are not kept: a 32 x 16 picture in a 16 list is squeezed to half its width.
    // A null image would still be appended and take an index, so callers test for null first.
    QImage sized = image.size() == QSize(size_, size_)
                       ? image
                       : image.scaled(size_, size_, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    images_.push_back(sized.convertToFormat(QImage::Format_ARGB32));
    return int(images_.size()) - 1;
}

QImage ImageList::Image(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return images_[std::size_t(index)];
}

QIcon ImageList::Icon(int index) const {
    const QImage image = Image(index);
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

void ImageList::Truncate(int count) {
    // A negative count, or one not below the current size, changes nothing, so the list can't grow
    // with null pictures.
    if (count >= 0 && count < Count())
        images_.resize(std::size_t(count));
}

namespace {

// The built-in pictures, drawn at any size: a sheet (item), a closed and an open folder, a star (favourite)
// and a folder with a star.
void drawSheet(QPainter& p, double s) {
    // Shapes are fractions of the side s, and pens have a floor of one pixel: s / 16 gives 1 at
    // size 16 and 6 at size 96, while s / 24 would fall below 1 at size 16.
    p.setPen(QPen(QColor(90, 90, 90), std::max(1.0, s / 16)));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(s * 0.2, s * 0.08, s * 0.6, s * 0.84));
    p.setPen(QPen(QColor(120, 140, 170), std::max(1.0, s / 24)));
    for (int i = 1; i <= 4; ++i)
        p.drawLine(QPointF(s * 0.3, s * (0.15 + 0.15 * i)), QPointF(s * 0.7, s * (0.15 + 0.15 * i)));
}

void drawFolder(QPainter& p, double s, bool open) {
    p.setPen(QPen(QColor(150, 110, 20), std::max(1.0, s / 16)));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(s * 0.08, s * 0.18, s * 0.36, s * 0.14));
    // The body is painted after the tab and covers its lower edge, so the two read as one outline.
    p.drawRect(QRectF(s * 0.08, s * 0.28, s * 0.84, s * 0.58));
    if (open) {
        p.setBrush(QColor(250, 220, 120));
        QPolygonF flap;
        flap << QPointF(s * 0.2, s * 0.45) << QPointF(s * 0.98, s * 0.45) << QPointF(s * 0.86, s * 0.86)
             << QPointF(s * 0.08, s * 0.86);
        p.drawPolygon(flap);
    }
}

// Ten corners, 36 degrees apart, alternate between the radius r and 0.45 r. The first is at -90
// degrees, which is straight up because y grows downwards. Only the pen width depends on s.
void drawStar(QPainter& p, double s, double cx, double cy, double r) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 == 0 ? r : r * 0.45;
        star << QPointF(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    p.setPen(QPen(QColor(170, 100, 0), std::max(1.0, s / 24)));
    p.setBrush(QColor(255, 200, 30));
    p.drawPolygon(star);
}

QImage builtIn(int index, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before anything is drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The case numbers are list indexes and must agree with the constants in TreeImages.
    switch (index) {
    case 0: drawSheet(p, s); break;
    case 1: drawFolder(p, s, false); break;
    case 2: drawFolder(p, s, true); break;
    case 3: drawStar(p, s, s / 2, s / 2, s * 0.45); break;
    default:
        drawFolder(p, s, false);
        drawStar(p, s, s * 0.68, s * 0.62, s * 0.3);
        break;
    }
    return image;
}

// Drops transparency and yields three bytes a pixel, the layout ShrinkBitmap indexes as 3 * x + c.
// A null image stays null.
QImage toRgb24(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

}  // namespace

QImage ReadPicture(QIODevice& device, const char* format, QString* error) {
    return suite::pictures::ReadPicture(device, format, error);
}

QImage ReadPicture(const QString& file, const char* format, QString* error) {
    return suite::pictures::ReadPicture(file, format, error);
}

TreeImages::TreeImages() {
    // Both lists are filled in step, so a built-in index means the same picture in either. These
    // take 0 to 4, and the first picture from a file gets 5.
    for (int i = 0; i < kBuiltInCount; ++i) {
        small_.Add(builtIn(i, 16));
        big_.Add(builtIn(i, 96));
    }
}

TreeImages& TreeImages::Get() {
    static TreeImages images;
    return images;
}

// --- Small routines -----------------------------------------------------------------------------------------

bool IsJpgFile(const QString& fileName) {
    // Compares letters only, not the dot: "a.JPG" passes, while "a.jpeg" ends in "peg" and does
    // not.
    return fileName.right(3).toLower() == QLatin1String("jpg");
}

QString StripExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.left(dot);
}

int RoundHalfUp(double x) {
    const double whole = std::floor(x);
    return int(whole) + (x - whole >= 0.5 ? 1 : 0);
}

int ToNodeType(int code) {
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 11: case 12: return code;
    default: return 0;
    }
}

// Each target pixel is the average of a box of source pixels. Boxes include both ends and so share
// their edges: reducing 4 columns to 2 averages columns 0 to 2, then 2 to 3. A null picture or a
// size that is not positive leaves the bitmap as it was.
void ShrinkBitmap(QImage& bitmap, int width, int height) {
    const QImage source = toRgb24(bitmap);
    if (source.isNull() || width <= 0 || height <= 0)
        return;
    QImage target(width, height, QImage::Format_RGB888);
    const double rowsPer = double(source.height()) / height;
    const double colsPer = double(source.width()) / width;
    // Box ends are held to the last valid index, which keeps the inclusive loops below inside the
    // source.
    const double lastRow = source.height() - 1;
    const double lastCol = source.width() - 1;
    double rowStart = 0;
    for (int i = 0; i < height; ++i) {
        const double rowEnd = std::min(rowStart + rowsPer, lastRow);
        double colStart = 0;
        // Rows are addressed through scanLine because QImage pads them to a multiple of four
        // bytes.
        uchar* out = target.scanLine(i);
        for (int j = 0; j < width; ++j) {
            const double colEnd = std::min(colStart + colsPer, lastCol);
            long sum[3] = {0, 0, 0};
            long count = 0;
            for (int y = RoundHalfUp(rowStart); y <= RoundHalfUp(rowEnd); ++y) {
                const uchar* line = source.constScanLine(y);
                for (int x = RoundHalfUp(colStart); x <= RoundHalfUp(colEnd); ++x) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += line[3 * x + c];
                    ++count;
                }
            }
            for (int c = 0; c < 3; ++c)
                out[3 * j + c] = uchar(count ? RoundHalfUp(double(sum[c]) / double(count)) : 0);
            colStart = colEnd;
        }
        rowStart = rowEnd;
    }
    bitmap = target;
}

// Takes the nearest source pixel without averaging. The bitmap is assigned only on success, so a
// false result leaves it unchanged.
bool StretchBitmap(QImage& bitmap, int width, int height) {
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return false;
    QImage stretched = toRgb24(bitmap).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (stretched.isNull())
        return false;
    bitmap = stretched;
    return true;
}

// --- Node pictures ------------------------------------------------------------------------------------------

namespace {

// Pictures read once per file: many classes share one picture file.
struct LoadedPictures {
    // Index 0 is the built-in item picture, so a size that could not be loaded falls back to it.
    int small = 0;
    int big = 0;
    qint64 stamp = 0;
};

std::map<QString, LoadedPictures>& picturesByFile() {
    static std::map<QString, LoadedPictures> cache;
    return cache;
}

// For "valve.jpg" it tries "valves16.bmp" and "valves96.jpg" in the same folder first, and uses
// the jpg itself for whichever size is still null. Other file types have no such fallback.
LoadedPictures loadPictures(const QString& file) {
    const QFileInfo info(file);
    const QString folder = info.absolutePath();
    const QString base = StripExtension(info.fileName());
    QImage small;
    QImage big;
    const QString smallFile = folder + QLatin1Char('/') + base + QLatin1String("s16.bmp");
    if (QFile::exists(smallFile))
        small = ReadPicture(smallFile, "bmp");
    const QString bigFile = folder + QLatin1Char('/') + base + QLatin1String("s96.jpg");
    if (QFile::exists(bigFile))
        big = toRgb24(ReadPicture(bigFile, "jpeg"));
    // Testing the picture rather than the file's existence means a companion that is there but
    // can't be read also leads here.
    if (small.isNull() && IsJpgFile(file)) {
        small = ReadPicture(file, "jpeg");
        if (!small.isNull())
            ShrinkBitmap(small, 16, 16);
    }
    if (big.isNull() && IsJpgFile(file)) {
        big = ReadPicture(file, "jpeg");
        if (!big.isNull() && !StretchBitmap(big, 96, 96))
            big = QImage();
    }
    LoadedPictures loaded;
    TreeImages& lists = TreeImages::Get();
    if (!small.isNull())
        loaded.small = lists.Small().Add(small.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    if (!big.isNull()) {
        // The exact size matters, since the frame uses fixed coordinates: strips 2 pixels wide at
        // 0 and at 94 end at 96.
        big = toRgb24(big.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        QPainter frame(&big);
        frame.fillRect(0, 0, 96, 2, Qt::black);
        frame.fillRect(0, 94, 96, 2, Qt::black);
        frame.fillRect(0, 0, 2, 96, Qt::black);
        frame.fillRect(94, 0, 2, 96, Qt::black);
        // The painter must let go of the picture before the list copies it.
        frame.end();
        loaded.big = lists.Big().Add(big);
    }
    return loaded;
}

}  // namespace

void LoadNodeImages(AbstractNode& node) {
    // Set before the early return, so nodes that end up with a built-in picture are marked as
    // well.
    node.HasLoadedImage = true;
    const QString& file = node.ImageFile;
    // One look at the file answers whether it is there, its full name and its time.
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile()) {
        int image = IsFolderType(node.NodeType()) ? TreeImages::kFolderImage : TreeImages::kItemImage;
        if (node.NodeType() == ntFavorite) {
            const auto* favorite = dynamic_cast<const FavoriteNode*>(&node);
            // A favourite pointing to a folder gets the starred folder; one pointing to a
            // favourites folder, or to an item, keeps the choice made from its own type.
            if (favorite && IsFolderType(favorite->FavNodeType) && favorite->FavNodeType != ntFavoriteFolder)
                image = TreeImages::kFavoriteFolderImage;
        }
        node.SImage = node.BImage = image;
        return;
    }
    const QString key = info.absoluteFilePath();
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
    auto& cache = picturesByFile();
    auto found = cache.find(key);
    // Any difference in time counts, so a file replaced by an older copy is read again. Failed
    // loads are cached too, and are not retried until the time changes.
    if (found == cache.end() || found->second.stamp != stamp) {
        LoadedPictures loaded = loadPictures(file);
        loaded.stamp = stamp;
        // Replaces the cache entry only. The earlier pictures stay in the lists, so indexes
        // already held by other nodes remain valid.
        found = cache.insert_or_assign(key, loaded).first;
    }
    node.SImage = found->second.small;
    node.BImage = found->second.big;
}

// --- Wait indicator ------------------------------------------------------------------------------------------

WaitIndicator::WaitIndicator() {
    // Four steps of 25 ms make a cycle of 100 ms and 45 degrees, so a full turn takes 800 ms.
    timer_.setInterval(25);
    connect(&timer_, &QTimer::timeout, this, &WaitIndicator::Advance);
}

void WaitIndicator::Start(int x, int y) {
    centre_ = QPoint(x, y);
    orbit_ = x == 15 ? 10 : 16;
    angle_ = 0;
    step_ = 0;
    // Must be cleared before Advance, which at step 0 would otherwise obey an earlier stop and
    // return without drawing. The direct call shows the first dots, at 45 degrees and step 1,
    // without waiting for the timer.
    stopping_ = false;
    Advance();
    timer_.start();
}

void WaitIndicator::Stop() {
    // Between cycles the timer stops at once. Stopped at step 2, it still runs steps 3 and 4, and
    // the tick after that ends it; IsRunning stays true until then.
    stopping_ = true;
    if (step_ == 0 || step_ == 4)
        timer_.stop();
}

void WaitIndicator::Advance() {
    if (step_ == 0 || step_ == 4) {
        // The stop is seen once a cycle, before the angle moves on.
        if (stopping_) {
            timer_.stop();
            return;
        }
        angle_ = (angle_ + 45) % 360;
        step_ = 1;
    } else {
        ++step_;
    }
    emit Redraw();
}

std::vector<WaitIndicator::Dot> WaitIndicator::DotsOf(int angle, int step) const {
    struct Spec {
        int back;
        int radius1;
        Dot::Colour colour1;
        int radius2;
        Dot::Colour colour2;
    };
    // Each step handles the dot a further 45 degrees behind the angle. A spot drawn in step 1 at
    // angle 90 comes up in step 2 of the next cycle, as 135 - 45. The larger circle is listed
    // first so that the smaller one, drawn over it, leaves a ring or a reduced dot.
    static const Spec specs[4] = {{0, 5, Dot::Black, 4, Dot::ButtonFace},
                                  {45, 5, Dot::ButtonFace, 4, Dot::Black},
                                  {90, 4, Dot::ButtonFace, 3, Dot::Black},
                                  {135, 4, Dot::Gray, 3, Dot::ButtonFace}};
    // Before the first Start the step is 0, so there is nothing to draw.
    if (step < 1 || step > 4)
        return {};
    const Spec& spec = specs[step - 1];
    const double phi = (angle - spec.back) * M_PI / 180.0;
    // Rounded to the nearest integer, ties to even.
    const int dx = int(std::nearbyint(std::cos(phi) * orbit_));
    const int dy = int(std::nearbyint(std::sin(phi) * orbit_));
    // Subtracting the offsets puts angle 0 to the left of the centre and 90 above it, so the dots
    // run clockwise. With orbit 16 and 45 degrees, 11.3 rounds to 11 and the dot lies 11 left and
    // 11 up.
    const QPoint centre(centre_.x() - dx, centre_.y() - dy);
    return {Dot{centre, spec.radius1, spec.colour1}, Dot{centre, spec.radius2, spec.colour2}};
}

}  // namespace quillon
