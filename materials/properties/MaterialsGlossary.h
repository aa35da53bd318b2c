#pragma once
// The texts many windows of the program share (duplicate-object questions, captions of selection dialogs, status
// names of sortament instances, error messages), registered with the localizer under "MaterialsGlossary" when the
// program starts, in this order. A window translates one at the moment it shows it: Tr(GlossaryText(mgDocument)).

#include "materials/foundation/Localizer.h"

#include <array>

namespace materials {

enum TGlossaryText : int {
    mgSelectedObject,          // "Выбранный объект"
    mgPropDefExists,           // property already in the group; show it?
    mgContextExists,
    mgGroupExists,
    mgRootGroupExists,
    mgMaterialExists,
    mgCoatingExists,
    mgSortamentExists,
    mgDescriptionSaveError,
    mgCategoryGroupExists,
    mgCategoryExists,
    mgSupplierExists,
    mgObjectExists,            // "%s \"%s\" уже существует!"
    mgSubstituteIsSubstituted,
    mgAlreadySubstitute,
    mgDefinedSizeExists,
    mgDeleteMaterialLink,
    mgDeleteMaterialLinks,
    mgCoatingPatternMissing,
    mgNoObjectsWithProperty,
    mgPropValueExistsReplace,
    mgLikeConditionCharacters,
    mgPatternExists,
    mgDocumentNameMissing,
    mgBlobEditorLoadError,
    mgDeleteSupplierLinks,
    mgInvalidPropValue,
    mgSelectDocumentGroup,
    mgSelectGroup,
    mgSelectDocument,
    mgSelectMaterial,
    mgSelectMaterialOrGroup,
    mgSizeValue,
    mgMeasurementEntity,
    mgPropValues,
    mgDescription,
    mgProgramName,             // "Велмира"
    mgGlossarySystem,
    mgPatternNotSetUp,         // "Не настроен шаблон обозначения!"
    mgCopySuffix,              // "(копия)"
    mgBadFileStructure,
    mgStatusPermitted,         // "Разрешен к применению" (instance status 0)
    mgStatusRestricted,        // "Ограниченно разрешен" (1)
    mgStatusForbidden,         // "Запрещен к применению" (2)
    mgTextCount
};

inline constexpr const char* kMaterialsGlossarySection = "MaterialsGlossary";

const TResourceString& GlossaryText(TGlossaryText text);
// The status name of a sortament instance's status 0, 1 or 2; empty for any other.
QString SortamentExStatusName(int status);
// Registers the texts in their order (start-up calls it; later calls change nothing).
void RegisterMaterialsGlossary();

}  // namespace materials
