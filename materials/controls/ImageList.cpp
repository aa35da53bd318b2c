/*
 * Stores pictures as ARGB32 copies and emits Changed after each stored change; an index outside
 * the list, or clearing an empty one, emits nothing.
 */
#include "materials/controls/ImageList.h"

namespace materials {

int TImageList::Add(const QImage& image) {
    images_.append(image.convertToFormat(QImage::Format_ARGB32));
    emit Changed();
    return Count() - 1;
}

void TImageList::Replace(int index, const QImage& image) {
    if (index < 0 || index >= Count()) return;
    images_[index] = image.convertToFormat(QImage::Format_ARGB32);
    emit Changed();
}

void TImageList::Clear() {
    if (images_.isEmpty()) return;
    images_.clear();
    emit Changed();
}

}  // namespace materials
