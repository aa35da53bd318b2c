#pragma once
// Plugs the property-definition windows into the catalog: the wizard of a definition as its window by class (what
// "Изменить..." and "Подробнее..." open), and as extensions of the catalog's windows (Extensions.h): the
// description frame as the description page of every object wizard, the object report "report" behind every
// wizard's "Показать отчет", the manager behind the main window's "Свойства..." ("propdefs") and the suppliers
// window's "Свойства производителей/поставщиков..." ("propdefs.suppliers"), the definition chooser of the search
// ("propdef"), the new defined size of a sortament ("propdef.sortament") and the field editor of the
// designation-pattern editor.

#include "materials/catalog/core/Extensions.h"

#include <QStringView>

namespace materials {

namespace extid {
// The opener of the definitions' manager, the description page of the object wizards, the field editor of
// designation patterns.
inline constexpr QStringView PropDefs = u"propdefs";
inline constexpr QStringView DescriptionPage = u"page.description";
inline constexpr QStringView FieldDefEditor = u"fielddef";
}  // namespace extid

// Registered while the object lives; the windows by class go with it too.
class TPropDefWindows {
public:
    explicit TPropDefWindows(TExtensionRegistry& registry);
    TPropDefWindows(const TPropDefWindows&) = delete;
    TPropDefWindows& operator=(const TPropDefWindows&) = delete;

private:
    TExtensionSet extensions_;
};

}  // namespace materials
