/*
 * Decides from a pattern's owner which field types the pattern may contain and which ready-made
 * attribute expressions can be offered for it. CreateFor turns the owner's model class into a
 * kind, and the constructor fills the items from a fixed table for technical conditions only.
 * Lookups by position and by expression share the indexes of that one item list, which does not
 * change after construction.
 */
#include "materials/properties/EnvironmentList.h"

#include "materials/foundation/Localizer.h"

namespace materials {

namespace {

const TResourceString rsEnvTypoSize{"Типоразмер"};
const TResourceString rsEnvCode{"Код"};
const TResourceString rsEnvTUDocument{"ТУ.Документ"};
const TResourceString rsEnvSortamentName{"Сортамент.Наименование"};
const TResourceString rsEnvSortamentDocument{"Сортамент.Документ"};
const TResourceString rsEnvSortamentShape{"Сортамент.Форма"};
const TResourceString rsEnvMaterialName{"Материал.Наименование"};
const TResourceString rsEnvMaterialDocument{"Материал.Документ"};
const TResourceStringRegistration environmentTexts{
    "Designations",
    {&rsEnvTypoSize, &rsEnvCode, &rsEnvTUDocument, &rsEnvSortamentName, &rsEnvSortamentDocument, &rsEnvSortamentShape,
     &rsEnvMaterialName, &rsEnvMaterialDocument}};

// Holds a pointer to the caption's resource text, so translation waits until a list is
// constructed.
struct TEnvironmentRow {
    int Code;
    const TResourceString* Caption;
    const char* Expression;
};

// The attributes of instance designations, in the order the pattern editor offers them.
const TEnvironmentRow kTechnicalConditionsRows[] = {
    {3, &rsEnvTypoSize, "typoSizeValue.itemValue"},
    {7, &rsEnvCode, "code"},
    {6, &rsEnvTUDocument, "sortamentMaterial.gost_TU.gost.name"},
    {2, &rsEnvSortamentName, "sortamentMaterial.sortament.name"},
    {5, &rsEnvSortamentDocument, "sortamentMaterial.sortament.gost_SORT.gost.name"},
    {8, &rsEnvSortamentShape, "sortamentMaterial.sortament.shape.name"},
    {1, &rsEnvMaterialName, "sortamentMaterial.material.name"},
    {4, &rsEnvMaterialDocument, "sortamentMaterial.material.gost_MAT.gost.name"},
};

}  // namespace

std::unique_ptr<TEnvironmentList> TEnvironmentList::CreateFor(om::Object* owner) {
    // A missing owner or one of another class keeps this kind, which allows no field type and has
    // no items.
    int kind = ekOther;
    if (owner) {
        if (owner->isA(u"GOST_TU")) kind = ekTechnicalConditions;
        else if (owner->isA(u"Sortament")) kind = ekSortament;
        else if (owner->isA(u"Coating")) kind = ekCoating;
    }
    return std::make_unique<TEnvironmentList>(kind);
}

TEnvironmentList::TEnvironmentList(int kind) : kind_(kind) {
    if (kind_ != ekTechnicalConditions) return;
    // Captions are translated here once; after a change of language a new list is needed.
    for (const TEnvironmentRow& row : kTechnicalConditionsRows)
        items_.push_back({row.Code, Tr(*row.Caption), QString::fromLatin1(row.Expression)});
}

// Types 0 and 2 are left to technical conditions, type 5 to sortaments; types 1 and 3 suit all
// three known kinds.
bool TEnvironmentList::AllowsFieldType(int fieldType) const {
    switch (fieldType) {
    case 0:
    case 2: return kind_ == ekTechnicalConditions;
    case 1:
    case 3: return kind_ == ekTechnicalConditions || kind_ == ekSortament || kind_ == ekCoating;
    case 5: return kind_ == ekSortament;
    default: return false;
    }
}

const TEnvironmentItem* TEnvironmentList::ItemAt(int index) const {
    // The range check also covers the -1 of IndexOfExpression, so its result can be passed
    // straight in. The pointer is valid as long as the list lives.
    return index >= 0 && index < Count() ? &items_[size_t(index)] : nullptr;
}

void TEnvironmentList::FillStrings(QStringList& strings) const {
    strings.clear();
    for (const TEnvironmentItem& item : items_) strings << item.Caption;
}

int TEnvironmentList::IndexOfExpression(const QString& text) const {
    // The whole text has to match: "CODE" gives 1, while "code " with a trailing blank gives -1.
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].Expression.compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace materials
