/*
 * Rebuilds a derived image list whenever its source list emits Changed, another source is set or
 * the mode is set. The source is only read: its images are greyed in tmGrayScale mode and added
 * here in the same order, so an index means the same image in both lists. Listeners get one
 * Changed for a whole rebuild.
 */
#include "materials/controls/ImageListTransformer.h"

#include <algorithm>

namespace materials {

void TlxImageListTransformer::TransformBitmap(QImage& bitmap, int depth) {
    if (bitmap.format() != QImage::Format_ARGB32 && bitmap.format() != QImage::Format_RGB32)
        bitmap = bitmap.convertToFormat(bitmap.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb p = line[x];
            // With depth 20, a pixel of 90, 120, 150 gives n = 120 and becomes 160, 140, 120.
            const int n = (qRed(p) + qGreen(p) + qBlue(p)) / 3;
            int r = n, g = n;
            if (depth > 0) {
                // The sums saturate: an 8-bit sum that wrapped becomes 255.
                r = std::min(255, n + 2 * depth);
                g = std::min(255, n + depth);
            }
            line[x] = qRgba(r, g, n, qAlpha(p));
        }
    }
}

void TlxImageListTransformer::SetImageList(TImageList* source) {
    if (source == source_) return;
    // Drops both connections at once, so the old source can no longer rebuild or empty this list.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &TImageList::Changed, this, &TlxImageListTransformer::ApplyTransform);
        connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            Clear();
        });
        ApplyTransform();
    } else {
        Clear();
    }
}

void TlxImageListTransformer::SetTransformMode(TlxImageListTransformMode m) {
    mode_ = m;
    ApplyTransform();
}

void TlxImageListTransformer::ApplyTransform() {
    if (!source_) return;
    // Clear and Add each emit Changed; unblocked, they would show listeners a half-built list.
    QSignalBlocker quiet(this);
    Clear();
    for (int i = 0; i < source_->Count(); ++i) {
        QImage image = source_->Image(i);
        if (mode_ == tmGrayScale) TransformBitmap(image, sepiaDepth_);
        Add(image);
    }
    quiet.unblock();
    emit Changed();
}

}  // namespace materials
