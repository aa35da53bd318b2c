#pragma once
// The captions of the model's classes in the catalog's own language. The model's "displayName" names the classes it
// lists itself and gives "<Class>.displayName" for the rest, to be read through the translation; these are the texts
// of those keys, so that no window, wizard or message shows a raw key.

#include <QString>

namespace materials {

// The caption of the class named by a key "<Class>.displayName"; the key itself for any other text.
QString ModelClassCaptionText(const QString& text);

}  // namespace materials
