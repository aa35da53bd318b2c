#pragma once
// What the model shows of its objects through the program around it: pictures, plain text, information, the
// localizer and the windows of objects.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

struct PresentationServices : InstalledServices<PresentationServices> {
    // The index of an object's picture in the program's common image list; unset: -1.
    std::function<int(om::Object&)> objectImageIndex;
    // The plain text of a rich-text description; unset: the stored text is taken as it stands.
    std::function<QString(const QByteArray&)> richTextToPlainText;
    // Information for the user; unset: not shown.
    std::function<void(const QString&)> showInformation;
    // The localizer; unset: every text is its own translation (TranslateModelText).
    std::function<QString(const QString&)> translate;
    // The window of an object by the class row of EditObjectByClass and InformObjectByClass (ModelHelpers.h) that
    // the object falls under: the routine of the window the subsystem owning it registered for the row in the
    // program's registry of windows, which opens the object in update (true) or inform (false) mode and answers
    // whether it changed; empty when none is registered. Unset: no object has a window.
    std::function<std::function<bool(om::Object& object, bool update)>(const om::Object& object, const QString& row)>
        objectWindow;
};

// The translation of a text by the installed localizer.
QString TranslateModelText(const QString& text);

}  // namespace materials
