/*
 * Supplies the rows, headers and cell texts of the definition list without touching a widget.
 * Refresh evaluates a query in the space and keeps the resulting object pointers; the lookups by
 * row and by object work on that list, so they find nothing until Refresh has run.
 */
#include "materials/catalog/searchwindow/SelectExternalPropDefLogic.h"

#include "materials/foundation/Localizer.h"

#include <algorithm>

namespace materials {

namespace {
constexpr TResourceString rsExtPropName{"Наименование"};
constexpr TResourceString rsExtPropUnit{"Ед.изм."};
constexpr TResourceString rsExtPropType{"Тип"};
constexpr TResourceString rsExtPropCategory{"Категория"};
const TResourceStringRegistration selectExternalPropDefTexts{
    "SelectExternalPropDef", {&rsExtPropName, &rsExtPropUnit, &rsExtPropType, &rsExtPropCategory}};
}  // namespace

TSelectExternalPropDefLogic::TSelectExternalPropDefLogic(TCatalogSpace& space) : space_(space) {}

void TSelectExternalPropDefLogic::Refresh() {
    // The query goes through the categories, so a definition that belongs to none is not listed.
    // Its order by name becomes the row order.
    rows_ = space_.EvaluateList(QStringLiteral("ExternalPropDefCategory.allInstances.externalPropDef->orderby(name)"),
                                nullptr);
}

om::Object* TSelectExternalPropDefLogic::Definition(int row) const {
    // The sign is tested before the cast, since -1 as a size_t would be a huge index.
    return row >= 0 && row < RowCount() ? rows_[size_t(row)] : nullptr;
}

int TSelectExternalPropDefLogic::RowOf(om::Object* definition) const {
    const auto it = std::find(rows_.begin(), rows_.end(), definition);
    // A null definition answers -1 before the search result is looked at.
    return definition && it != rows_.end() ? int(it - rows_.begin()) : -1;
}

QStringList TSelectExternalPropDefLogic::Headers() {
    return {Tr(rsExtPropName), Tr(rsExtPropUnit), Tr(rsExtPropType), Tr(rsExtPropCategory)};
}

QString TSelectExternalPropDefLogic::Cell(int row, int column) const {
    om::Object* definition = Definition(row);
    if (!definition) return {};
    // A definition the classifier no longer answers for shows empty cells rather than failing the grid.
    try {
        switch (column) {
        case colName: return TextOf(definition, u"name");
        case colUnit: return TextOf(definition, u"MUnitDesignation");
        case colType: return TextOf(definition, u"propTypeStr");
        case colCategory: return TextOf(LinkOf(definition, u"category"), u"name");
        default: return {};
        }
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace materials
