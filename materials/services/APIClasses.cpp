/*
 * Keeps sets of business class entries with flag bits, and a process-wide stack of such sets whose
 * top one decides which classes count as enabled. A new set fills itself from the table of
 * defaults; a caller then changes flags on its entries, pushes it to make it current and pops it
 * when done. Pushing, popping and asking for the current set first make sure the default set
 * exists, so the stack is not empty when it is read. The stack holds plain pointers, so a pushed
 * set must stay alive until it is popped.
 */
#include "materials/services/APIClasses.h"

#include <QHash>

#include <vector>

namespace materials {

namespace {

struct DefaultAPIClass {
    const char16_t* name;
    quint8 flags;
};

// The flags are sums of the kAPIFlag masks: 7 is listed, enabled and creatable (1 + 2 + 4), 4 is
// creatable alone. With untouched defaults a class marked 4, such as "GOST", is therefore not
// enabled.
const DefaultAPIClass kDefaultAPIClasses[] = {
    {u"Material", 7},        {u"MaterialGroup", 7},       {u"Shape", 7},          {u"ShapeGroup", 7},
    {u"Processing", 7},      {u"ProcessingGroup", 7},     {u"Sortament", 7},      {u"SortamentGroup", 7},
    {u"SortamentEx", 7},     {u"GOST_Mat", 7},            {u"GOST_SORT", 7},      {u"GOST_TU", 7},
    {u"GostGroup", 7},       {u"ClassificationLeaf", 7},  {u"ClassificationNode", 7}, {u"Context", 7},
    {u"ContextGroup", 7},    {u"PropDef", 7},             {u"PropDefGroup", 7},   {u"CoatingEx", 7},
    {u"CoatingGroup", 7},    {u"GOST", 4},                {u"SortamentMaterial", 4}, {u"TypoSizeValue", 4},
    {u"PropDefEnumItem", 4}, {u"PropValue", 4},           {u"Substitution", 4},
};

// Captions do not depend on the sets: "Supplier" has one here though the default table has no
// entry for it.
const QHash<QString, QString>& ClassCaptions() {
    static const QHash<QString, QString> captions{
        {QStringLiteral("Material"), QStringLiteral("Материал")},
        {QStringLiteral("MaterialGroup"), QStringLiteral("Группа материалов")},
        {QStringLiteral("Shape"), QStringLiteral("Форма")},
        {QStringLiteral("ShapeGroup"), QStringLiteral("Группа форм")},
        {QStringLiteral("Processing"), QStringLiteral("Обработка")},
        {QStringLiteral("ProcessingGroup"), QStringLiteral("Группа обработок")},
        {QStringLiteral("Sortament"), QStringLiteral("Сортамент")},
        {QStringLiteral("SortamentGroup"), QStringLiteral("Группа сортаментов")},
        {QStringLiteral("SortamentEx"), QStringLiteral("Экземпляр сортамента")},
        {QStringLiteral("GOST_Mat"), QStringLiteral("Документ на материал")},
        {QStringLiteral("GOST_SORT"), QStringLiteral("Документ на сортамент")},
        {QStringLiteral("GOST_TU"), QStringLiteral("Документ на обработку")},
        {QStringLiteral("GOST_Proxy"), QStringLiteral("Документ")},
        {QStringLiteral("GOST"), QStringLiteral("Документ")},
        {QStringLiteral("GostGroup"), QStringLiteral("Группа документов")},
        {QStringLiteral("ClassificationLeaf"), QStringLiteral("Объект внешней классификации")},
        {QStringLiteral("ClassificationNode"), QStringLiteral("Группа внешней классификации")},
        {QStringLiteral("Context"), QStringLiteral("Контекст")},
        {QStringLiteral("ContextGroup"), QStringLiteral("Группа контекстов")},
        {QStringLiteral("PropDefDomain"), QStringLiteral("Область определения свойств")},
        {QStringLiteral("PropDef"), QStringLiteral("Свойство")},
        {QStringLiteral("PropDefGroup"), QStringLiteral("Группа свойств")},
        {QStringLiteral("MeasurementEntity"), QStringLiteral("Измеряемая сущность")},
        {QStringLiteral("MeasurementUnit"), QStringLiteral("Единица измерения")},
        {QStringLiteral("Substitution"), QStringLiteral("Заменитель")},
        {QStringLiteral("CompositePart"), QStringLiteral("Состав композита")},
        {QStringLiteral("Coating"), QStringLiteral("Покрытие")},
        {QStringLiteral("CoatingEx"), QStringLiteral("Покрытие")},
        {QStringLiteral("CoatingGroup"), QStringLiteral("Группа покрытий")},
        {QStringLiteral("SupplierGroup"), QStringLiteral("Группа производителей/поставщиков")},
        {QStringLiteral("Supplier"), QStringLiteral("Производитель/поставщик")},
    };
    return captions;
}

std::vector<TAPIElements*>& APIElementsStack() {
    static std::vector<TAPIElements*> stack;
    return stack;
}

// Made and pushed on first use; stays at the bottom of the stack for the life of the process.
TAPIElements& DefaultAPIElementsSet() {
    // The initialiser of a static runs once, so the set is inserted a single time however often
    // this is called. It starts without type information, which SetAPIElementsTypeInfo supplies
    // later.
    static TAPIElements* set = [] {
        static TAPIElements instance;
        APIElementsStack().insert(APIElementsStack().begin(), &instance);
        return &instance;
    }();
    return *set;
}

}  // namespace

TAPIElement::TAPIElement(TAPIElements* owner) : m_owner(owner) {}

TAPIClass::TAPIClass(TAPIElements* owner, quint8 flags, const QString& businessClass)
    : TAPIElement(owner), m_class(businessClass), m_flags(flags) {}

// The name is looked up on each call through the owner's type information, so it follows a later
// SetTypeInfo. Without an owner or type information it is the class name as given.
QString TAPIClass::GetName() const {
    return TAPIElements::GetClassExpressionName(Owner() ? Owner()->TypeInfo() : nullptr, m_class);
}

// The flag is a bit position (TAPIClassFlag), not a kAPIFlag mask. Clearing acfEnabled (1) on
// flags 7 gives 7 & ~2 = 5; passing the mask 4 for creatable would touch bit 16 instead.
void TAPIClass::SetFlag(int flag, bool value) {
    const quint8 bit = quint8(1u << flag);
    m_flags = value ? quint8(m_flags | bit) : quint8(m_flags & ~bit);
}

QString TAPIClass::GetClassCaption(const QString& businessClass) {
    const auto& captions = ClassCaptions();
    auto it = captions.find(businessClass);
    // A class without a caption gets the prefix: "PropValue" becomes "TPropValue".
    return it != captions.end() ? *it : u'T' + businessClass;
}

TAPIElements::TAPIElements(const om::TypeSystem* typeInfo) : m_typeInfo(typeInfo) {
    for (const DefaultAPIClass& entry : kDefaultAPIClasses) AddClass(QString::fromUtf16(entry.name), entry.flags);
}

std::unique_ptr<TAPIElements> TAPIElements::CreateFrom(const TAPIElements& source) {
    return std::make_unique<TAPIElements>(source.m_typeInfo);
}

// Entries are held by pointer, so the returned one stays valid while the list grows. Duplicates
// are not checked; the find methods give the first match.
TAPIClass* TAPIElements::AddClass(const QString& businessClass, quint8 flags) {
    m_items.push_back(std::make_unique<TAPIClass>(this, flags, businessClass));
    return m_items.back().get();
}

TAPIClass* TAPIElements::FindByClass(const QString& businessClass) const {
    for (const auto& item : m_items)
        if (item->BusinessClass() == businessClass) return item.get();
    return nullptr;
}

TAPIClass* TAPIElements::FindByName(const QString& name) const {
    for (const auto& item : m_items)
        if (item->GetName().compare(name, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

void TAPIElements::SetFlagAll(int flag, bool value) {
    for (const auto& item : m_items) item->SetFlag(flag, value);
}

// An entry counts only when it has all bits of the mask: flags 4 do not match mask 6. A mask of 0
// counts every entry.
int TAPIElements::CountWithFlags(quint8 mask) const {
    int count = 0;
    for (const auto& item : m_items)
        if ((item->Flags() & mask) == mask) ++count;
    return count;
}

QString TAPIElements::GetClassExpressionName(const om::TypeSystem* typeInfo, const QString& businessClass) {
    if (typeInfo)
        if (const om::ClassInfo* cls = typeInfo->classInfo(businessClass)) return cls->name;
    return businessClass;
}

void TAPIElements::Push() {
    // The default set must be in place before this one is added, or the stack would have no fixed
    // bottom.
    DefaultAPIElementsSet();
    APIElementsStack().push_back(this);
}

TAPIElements* PopAPIElements() {
    DefaultAPIElementsSet();
    auto& stack = APIElementsStack();
    // The default set never leaves the bottom of the stack.
    if (stack.size() <= 1) return nullptr;
    TAPIElements* top = stack.back();
    stack.pop_back();
    return top;
}

TAPIElements* GetCurrentAPIElements() {
    DefaultAPIElementsSet();
    return APIElementsStack().back();
}

TAPIElements* GetDefaultAPIElements() { return &DefaultAPIElementsSet(); }

// Changes the default set alone; a set made earlier by CreateFrom keeps the pointer it was given.
void SetAPIElementsTypeInfo(const om::TypeSystem* typeInfo) { DefaultAPIElementsSet().SetTypeInfo(typeInfo); }

bool IsAPIClassEnabled(const QString& businessClass) {
    const TAPIElements* current = GetCurrentAPIElements();
    // A set with nothing enabled means no restriction. Once a single entry is enabled the set
    // becomes a filter, and a class without an entry is refused.
    if (current->CountWithFlags(kAPIFlagEnabled) == 0) return true;
    const TAPIClass* entry = current->FindByClass(businessClass);
    return entry && entry->GetEnabled();
}

}  // namespace materials
