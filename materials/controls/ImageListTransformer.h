#pragma once

#include "materials/controls/ImageList.h"

#include <QPointer>

namespace materials {

enum class TlxImageListTransformMode { tmNone, tmGrayScale };
using enum TlxImageListTransformMode;

// An image list tied to a source list, holding greyed copies of its images for disabled toolbar buttons and
// tree nodes. It follows every change of the source.
class TlxImageListTransformer : public TImageList {
    Q_OBJECT
public:
    explicit TlxImageListTransformer(QObject* owner = nullptr) : TImageList(owner) {}

    TImageList* ImageList() const { return source_; }
    void SetImageList(TImageList* source);
    TlxImageListTransformMode TransformMode() const { return mode_; }
    void SetTransformMode(TlxImageListTransformMode m);
    int SepiaDepth() const { return sepiaDepth_; }
    void SetSepiaDepth(int depth) { sepiaDepth_ = depth; }
    bool Execute() const { return execute_; }
    void SetExecute(bool v) { execute_ = v; }

    // Each pixel becomes grey n = (r + g + b) div 3; a positive Depth then tints it: red n + 2 x Depth and green
    // n + Depth, each at most 255; blue stays n. Transparency is kept.
    static void TransformBitmap(QImage& bitmap, int depth);

private:
    void ApplyTransform();

    QPointer<TImageList> source_;
    TlxImageListTransformMode mode_ = tmNone;
    int sepiaDepth_ = 0;
    bool execute_ = false;
};

}  // namespace materials
