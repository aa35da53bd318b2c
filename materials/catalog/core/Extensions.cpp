/*
 * Looks up what subsystems registered with a catalog space and passes the request on. Nothing
 * registered gives false or null, never an error, so callers can use the answer to hide or disable
 * a command.
 */
#include "materials/catalog/core/Extensions.h"

namespace materials {

bool OpenRegistered(QStringView id, TOpenRequest& request) {
    IWindowOpener* opener = request.Space.Extensions().Find<IWindowOpener>(id);
    return opener && opener->Open(request);
}

bool HasOpener(const TCatalogSpace& space, QStringView id, const om::Object* start) {
    const IWindowOpener* opener = space.Extensions().Find<IWindowOpener>(id);
    return opener && opener->Accepts(start);
}

om::Object* PickRegistered(QStringView id, TPickRequest& request) {
    IObjectPicker* picker = request.Space.Extensions().Find<IObjectPicker>(id);
    return picker ? picker->Pick(request) : nullptr;
}

IPropertyPanelProvider* PropertyPanels(const TCatalogSpace& space) {
    // Asked by kind and not by id, so a provider may register under any id.
    return space.Extensions().First<IPropertyPanelProvider>();
}

IObjectDeletion* ObjectDeletion(const TCatalogSpace& space) {
    return space.Extensions().Find<IObjectDeletion>(extid::Deletion);
}

}  // namespace materials
