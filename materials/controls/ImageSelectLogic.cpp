/*
 * Decides what the picker shows and what becomes its picture. showsImages_ switches between the
 * image list and the stored picture, and itemIndex_ moves with it: 0 for a picture, -1 otherwise.
 * A new picture, be it from a file, a list item or clearing, goes through SetPicture, which turns
 * the view back to the picture and runs OnViewChanged.
 */
#include "materials/controls/ImageSelectLogic.h"

#include "platform/pictures/Pictures.h"

#include "materials/controls/ImageList.h"

namespace materials {

void TlxImageSelectLogic::SetOptions(TlxImageSelectOptions o) {
    options_ = o;
    if (!(o & soComboBox)) SetImages(nullptr);
    Changed();
}

void TlxImageSelectLogic::SetImages(TImageList* images) {
    images_ = images;
    showsImages_ = true;
    itemIndex_ = -1;
    Changed();
}

bool TlxImageSelectLogic::ComboButtonEnabled() const { return images_ && images_->Count() > 0; }

void TlxImageSelectLogic::SetPicture(const QImage& image) {
    picture_ = image.isNull() ? QImage() : image.copy();
    ShowPicture();
}

void TlxImageSelectLogic::ShowPicture() {
    showsImages_ = false;
    itemIndex_ = IsEmpty() ? -1 : 0;
    Changed();
}

bool TlxImageSelectLogic::DropDown() {
    if (!showsImages_ && ComboButtonEnabled()) {
        showsImages_ = true;
        itemIndex_ = -1;
        Changed();
    }
    return (options_ & soComboBox) && showsImages_ && ComboButtonEnabled();
}

void TlxImageSelectLogic::CloseUp(int chosen) {
    // An index outside the list counts as nothing picked, and an existing picture then comes back
    // on show.
    if (chosen >= 0 && images_ && chosen < images_->Count()) SetPicture(images_->Image(chosen));
    else if (!IsEmpty()) ShowPicture();
}

bool TlxImageSelectLogic::CanCloseOn(const QString& fileName) {
    const QImage scratch = suite::pictures::ReadPicture(fileName);
    // An unreadable file passes, so that FileChosen can report it in LoadError.
    if (scratch.isNull()) return true;
    bool canClose = scratch.width() == 16 && scratch.height() == 16;
    // The handler may overrule the size test either way.
    if (OnCanSelect) OnCanSelect(canClose);
    return canClose;
}

void TlxImageSelectLogic::FileChosen(const QString& fileName) {
    loadError_.clear();
    const QImage loaded = suite::pictures::ReadPicture(fileName);
    if (!loaded.isNull()) SetPicture(loaded);
    else loadError_ = QStringLiteral("Не удалось загрузить изображение из файла \"%1\".").arg(fileName);
    if (OnSelect) OnSelect();
}

void TlxImageSelectLogic::Clear() {
    SetPicture(QImage());
    if (OnClear) OnClear();
}

}  // namespace materials
