#pragma once

#include "materials/controls/ImageList.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

namespace materials {


enum TlxImageSelectOption : unsigned { soComboBox = 1, soSelect = 2, soClear = 4 };
using TlxImageSelectOptions = unsigned;

// The behaviour of the image picker: one 16 x 16 picture, loaded from a bitmap file, cleared, or picked from
// an image list. The picker shows either that list (while picking) or its own list holding the picture.
class TlxImageSelectLogic {
public:
    TlxImageSelectOptions Options() const { return options_; }
    // Shows the buttons the options name; without soComboBox the image list is dropped.
    void SetOptions(TlxImageSelectOptions o);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* images);
    const QImage& Picture() const { return picture_; }
    // A copy of the image; a null image clears the picture.
    void SetPicture(const QImage& image);
    bool IsEmpty() const { return picture_.height() == 0; }

    // What the combo shows: the image list (while picking) or the picture.
    bool ShowsImages() const { return showsImages_; }
    int ItemIndex() const { return itemIndex_; }
    bool ComboButtonVisible() const { return options_ & soComboBox; }
    bool ComboButtonEnabled() const;
    bool SelectButtonVisible() const { return options_ & soSelect; }
    bool ClearButtonVisible() const { return options_ & soClear; }
    bool ClearButtonEnabled() const { return !IsEmpty(); }

    // The user opens the list; true when it may open.
    bool DropDown();
    // The list closed with item Chosen of Images picked (-1: none).
    void CloseUp(int chosen);
    // Whether the file dialog may close on this file: a 16 x 16 bitmap, or one that cannot be read, and then
    // OnCanSelect has the last word on a readable one.
    bool CanCloseOn(const QString& fileName);
    // The dialog ended with this file: it becomes the picture when it can be read; OnSelect either way.
    void FileChosen(const QString& fileName);
    // Why the last chosen file gave no picture; empty when it loaded.
    const QString& LoadError() const { return loadError_; }
    void Clear();

    std::function<void()> OnSelect;
    std::function<void()> OnClear;
    std::function<void(bool& canClose)> OnCanSelect;
    std::function<void()> OnViewChanged;

private:
    void ShowPicture();
    void Changed() const {
        if (OnViewChanged) OnViewChanged();
    }

    TlxImageSelectOptions options_ = soSelect | soClear;
    QPointer<TImageList> images_;
    QImage picture_;
    bool showsImages_ = false;
    QString loadError_;
    int itemIndex_ = -1;
};

}  // namespace materials
