/*
 * Holds the texts of the condition search and maps the numbers of object types, search types and
 * operations to them. The captions are constants registered in one group, and the functions
 * translate them with Tr at the moment of the call. SearchTypeItems is the one table of what can
 * be searched by for an object type; FillSearchTypes and SearchTypeIndex both read it, so a
 * position from one fits the list from the other. The caption functions index small arrays
 * directly with the number, so the order inside each array is part of the numbering and has to
 * change together with it.
 */
#include "materials/catalog/search/SearchDefs.h"

#include "materials/foundation/Localizer.h"

namespace materials {

namespace {

constexpr TResourceString rsSdMaterials{"Материалы"};
constexpr TResourceString rsSdSortaments{"Сортаменты"};
constexpr TResourceString rsSdProcessings{"Обработки"};
constexpr TResourceString rsSdShapes{"Формы"};
constexpr TResourceString rsSdDocuments{"Документы"};
constexpr TResourceString rsSdSortamentEx{"Экземпляры сортамента"};
constexpr TResourceString rsSdPairs{"Пары материалов"};
constexpr TResourceString rsSdExternal{"Объекты внешней классификации"};
constexpr TResourceString rsSdName{"(Наименование)"};
constexpr TResourceString rsSdDesignation{"(Обозначение)"};
constexpr TResourceString rsSdDescription{"(Описание)"};
constexpr TResourceString rsSdCode{"(Код)"};
// The %s of this and the following patterns is still in the text that SearchText returns; whoever
// shows the text has to fill it in.
constexpr TResourceString rsSdFullHit{"Полностью совпадает с \"%s\""};
constexpr TResourceString rsSdBeginFrom{"Начинается с \"%s\""};
constexpr TResourceString rsSdContains{"Содержит \"%s\""};
constexpr TResourceString rsSdSqlLike{"SQLLike \"%s\""};
constexpr TResourceString rsSdPartial{"(частичное вхождение)"};
constexpr TResourceString rsSdStatus{"Статус = \"%s\""};
constexpr TResourceString rsSdEqual{"Равно"};
constexpr TResourceString rsSdNotEqual{"Не равно"};
constexpr TResourceString rsSdGreater{"Больше"};
constexpr TResourceString rsSdLess{"Меньше"};
constexpr TResourceString rsSdNotGreater{"Не больше"};
constexpr TResourceString rsSdNotLess{"Не меньше"};
constexpr TResourceString rsSdOpFull{"По&лное совпадение"};
constexpr TResourceString rsSdOpBegin{"На&чинается с ..."};
constexpr TResourceString rsSdOpContain{"... со&держится ..."};
constexpr TResourceString rsSdByValue{"значению свойства"};
constexpr TResourceString rsSdByName{"наименованию объекта"};
constexpr TResourceString rsSdByDesignation{"обозначению"};
constexpr TResourceString rsSdByDescription{"назначению (описанию) объекта"};
constexpr TResourceString rsSdByMaterialCode{"коду материала"};
constexpr TResourceString rsSdByInstanceCode{"коду экземпляра сортамента"};
constexpr TResourceString rsSdByExternalCode{"коду объекта внешней классификации"};
constexpr TResourceString rsSdBySize{"определяемому размеру"};
constexpr TResourceString rsSdByStatus{"статусу"};
constexpr TResourceString rsSdSetContains{"Содержит"};
constexpr TResourceString rsSdSetNotContains{"Не содержит"};
constexpr TResourceString rsSdContainsLower{"содержит"};
constexpr TResourceString rsSdNotContainsLower{"не содержит"};
constexpr TResourceString rsSdTypeNotSearchable{"Данный тип свойства не применяется для поиска!"};
constexpr TResourceString rsSdCondition{"Условие поиска"};
constexpr TResourceString rsSdStop{"Остановить поиск?"};
constexpr TResourceString rsSdDeleteOne{"Удалить условие поиска?"};
constexpr TResourceString rsSdDeleteMany{"Удалить условия поиска?"};
constexpr TResourceString rsSdSearch{"Поиск"};
constexpr TResourceString rsSdNoResults{"Поиск не дал результатов"};
constexpr TResourceString rsSdBadFile{"Неправильная структура файла!"};
// The registration keeps to the addresses of the constants above, all 48 of them; a new text has
// to be added both as a constant and in this list.
const TResourceStringRegistration searchDefsTexts{
    "SearchDefs",
    {&rsSdMaterials, &rsSdSortaments, &rsSdProcessings, &rsSdShapes, &rsSdDocuments, &rsSdSortamentEx, &rsSdPairs,
     &rsSdExternal, &rsSdName, &rsSdDesignation, &rsSdDescription, &rsSdCode, &rsSdFullHit, &rsSdBeginFrom,
     &rsSdContains, &rsSdSqlLike, &rsSdPartial, &rsSdStatus, &rsSdEqual, &rsSdNotEqual, &rsSdGreater, &rsSdLess,
     &rsSdNotGreater, &rsSdNotLess, &rsSdOpFull, &rsSdOpBegin, &rsSdOpContain, &rsSdByValue, &rsSdByName,
     &rsSdByDesignation, &rsSdByDescription, &rsSdByMaterialCode, &rsSdByInstanceCode, &rsSdByExternalCode,
     &rsSdBySize, &rsSdByStatus, &rsSdSetContains, &rsSdSetNotContains, &rsSdContainsLower, &rsSdNotContainsLower,
     &rsSdTypeNotSearchable, &rsSdCondition, &rsSdStop, &rsSdDeleteOne, &rsSdDeleteMany, &rsSdSearch, &rsSdNoResults,
     &rsSdBadFile}};

// One row of a search type list: the caption not yet translated, and the number that stands for it
// in a condition.
struct TSearchTypeItem {
    const TResourceString* Caption;
    int SearchType;
};

// Gives the rows in the order the list shows them. Just the low seven bits of the type count, so
// 130 (128 + 2) gives the rows of processings. A number without a case gives an empty list.
std::vector<TSearchTypeItem> SearchTypeItems(int objectType) {
    switch (objectType & 127) {
    case sotMaterials:
        return {{&rsSdByName, stName}, {&rsSdByDescription, stDescription}, {&rsSdByValue, stPropValue},
                {&rsSdByMaterialCode, stCode}};
    case sotSortaments:
    case sotProcessings:
    case sotShapes:
        return {{&rsSdByName, stName}, {&rsSdByDescription, stDescription}, {&rsSdByValue, stPropValue}};
    // For documents stName is captioned as the designation, while the caption of the name belongs
    // to stDocumentTitle. Swapping the two would change what conditions search by, although the
    // list would look the same.
    case sotDocuments:
        return {{&rsSdByDesignation, stName}, {&rsSdByName, stDocumentTitle}, {&rsSdByDescription, stDescription},
                {&rsSdByValue, stPropValue}};
    case sotSortamentEx:
        return {{&rsSdByName, stName}, {&rsSdByInstanceCode, stCode}, {&rsSdByValue, stPropValue},
                {&rsSdBySize, stDefinedSize}, {&rsSdByStatus, stStatus}};
    // A pair is offered the property value alone, so its list has one row at index 0.
    case sotMaterialPairs: return {{&rsSdByValue, stPropValue}};
    // Objects of the external classification have their own name type, stExternalName; stName does
    // not occur in their list.
    case sotExternal:
        return {{&rsSdByName, stExternalName}, {&rsSdByValue, stPropValue}, {&rsSdByExternalCode, stCode}};
    default: return {};
    }
}

}  // namespace

// An unknown object type gives an empty vector, not an error.
std::vector<std::pair<QString, int>> FillSearchTypes(int objectType) {
    std::vector<std::pair<QString, int>> items;
    for (const TSearchTypeItem& item : SearchTypeItems(objectType)) items.emplace_back(Tr(*item.Caption), item.SearchType);
    return items;
}

// A linear search in the same rows that FillSearchTypes returns. The position of one search type
// differs between object types: stCode is at 3 for materials, at 1 for sortament instances and at
// 2 for external objects. A result of 0 is ambiguous, since it means either the first row or a
// type the list does not hold.
int SearchTypeIndex(int objectType, int searchType) {
    const std::vector<TSearchTypeItem> items = SearchTypeItems(objectType);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].SearchType == searchType) return int(i);
    return 0;
}

QString ObjectTypeCaption(int objectType) {
    static const TResourceString* const captions[] = {&rsSdMaterials, &rsSdSortaments,  &rsSdProcessings, &rsSdShapes,
                                                      &rsSdDocuments, &rsSdSortamentEx, &rsSdPairs,       &rsSdExternal};
    // The mask also makes the index non-negative, so the upper bound is the one check needed: 130
    // gives 2, and -1 gives 127 and so an empty text.
    const int type = objectType & 127;
    return type < 8 ? Tr(*captions[type]) : QString();
}

QString NumericOperationCaption(int operation) {
    // The position is the operation number, in the same order as the symbols in OperationSymbol: 4
    // is "not greater" and "<=", 5 is "not less" and ">=".
    static const TResourceString* const captions[] = {&rsSdEqual, &rsSdNotEqual,   &rsSdGreater,
                                                      &rsSdLess,  &rsSdNotGreater, &rsSdNotLess};
    return operation >= 0 && operation < 6 ? Tr(*captions[operation]) : QString();
}

// Shares numbers 0 and 1 with the numeric operations but not the rest: 2 is "contains" here and
// "greater" there. The kind of the property therefore has to be known before a caption function is
// chosen.
QString EnumOperationCaption(int operation) {
    static const TResourceString* const captions[] = {&rsSdEqual, &rsSdNotEqual, &rsSdContainsLower,
                                                      &rsSdNotContainsLower};
    return operation >= 0 && operation < 4 ? Tr(*captions[operation]) : QString();
}

QString OperationSymbol(int operation) {
    // The symbols are plain ASCII and are not translated, so they are the same in each language.
    static const char* const symbols[] = {"=", "<>", ">", "<", "<=", ">="};
    return operation >= 0 && operation < 6 ? QString::fromLatin1(symbols[operation]) : QString();
}

QString SearchText(TSearchText text) {
    // The order must follow TSearchText exactly, 18 entries for 18 values. The index is not
    // checked, so a value added to the enumeration without an entry here would read past the
    // array.
    static const TResourceString* const texts[] = {
        &rsSdName,      &rsSdDesignation, &rsSdDescription, &rsSdCode,      &rsSdFullHit,   &rsSdBeginFrom,
        &rsSdContains,  &rsSdSqlLike,     &rsSdPartial,     &rsSdStatus,    &rsSdTypeNotSearchable,
        &rsSdCondition, &rsSdStop,        &rsSdDeleteOne,   &rsSdDeleteMany, &rsSdSearch,   &rsSdNoResults,
        &rsSdBadFile};
    return Tr(*texts[text]);
}

}  // namespace materials
