#pragma once
// The dialogs the codification windows share: the deletion of a codification element with the coded objects that
// depend on it (TfrmCodificationDelete), the information of a coded object (TfrmCodificationObjectInfo), the
// template choice (TfrmCodificationSelectTemplate) and the dependents confirmation (TfrmCodificationDependentObjects).

#include "materials/catalog/core/CatalogSpace.h"

#include <QString>

#include <vector>

namespace materials {

// The caption, question and help context of the deletion of an element, by its class.
struct TCodificationDeleteText {
    QString Caption;
    QString Question;
    int HelpContext = 0;
};
TCodificationDeleteText CodificationDeleteText(om::Object* element);
// The coded objects whose code the deletion of the element would change.
std::vector<om::Object*> DependedObjects(TCatalogSpace& space, om::Object* element);
// Deletes the element: a code takes its table entry with it when no code is left there.
void DeleteCodificationElement(om::Object* element);

// The deletion: an element without links after a Yes/No question; one with links after the window of its
// dependents. True when the element was deleted.
bool ExecuteCodificationDelete(TCatalogSpace& space, om::Object* element);
// The dependents window: the objects (by name, "Подробнее..." opens the focused one's window to look at), and OK,
// enabled only with a callback, which runs it for each object, last to first, under a progress bar; or cancel. True
// on OK. An empty list answers true without a window.
bool ConfirmDependentObjects(const std::vector<om::Object*>& objects, const std::function<void(om::Object*)>& each);
// The information of a coded object, with the object's own window behind its button when asked for.
void ShowCodificationObjectInfo(TCatalogSpace& space, om::Object* codificationObject, bool showObjectButton,
                                const QString& proposedName);
// The template choice, starting at a template; none when closed without choosing.
om::Object* SelectCodificationTemplate(TCatalogSpace& space, om::Object* start);

}  // namespace materials
