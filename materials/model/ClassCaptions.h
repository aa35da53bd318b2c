#pragma once
// The captions of the model's classes in the catalog's own language. The model's "displayName" names the classes it
// lists itself and gives "<Class>.displayName" for the rest, to be read through the translation; these are the texts
// of those keys, so that no window, wizard or message shows a raw key.

#include <QString>

namespace om {
class Object;
}

namespace materials {

// The caption of the class named by a key "<Class>.displayName"; the key itself for any other text.
QString ModelClassCaptionText(const QString& text);

// An object as the user knows it: its class's caption ("Группа материалов"; the model's class name for a class
// without one) and, when it has a name, the name in double quotes. A deleted object is named by its class name
// alone unless `deleted` asks for it as it was (what it held when it was deleted); one whose members cannot be read
// is named by what could be read. A name longer than 60 characters is cut short.
QString ObjectCaptionText(om::Object* object, bool deleted = false);

}  // namespace materials
