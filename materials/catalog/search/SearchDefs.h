#pragma once
// The numbering of the condition search: what is searched (object types, also the context types of the trees a
// search runs in), by what (search types) and how (operations), with the texts of each. Condition files store these
// numbers.

#include <QString>

#include <utility>
#include <vector>

namespace materials {

enum TSearchObjectType : int {
    sotMaterials = 0,
    sotSortaments = 1,
    sotProcessings = 2,
    sotShapes = 3,
    sotDocuments = 4,
    sotSortamentEx = 5,
    sotMaterialPairs = 6,
    sotExternal = 7,
};

enum TSearchType : int {
    stPropValue = 0,
    stName = 1,
    stDescription = 2,
    stCode = 3,
    stDefinedSize = 4,
    stExternalName = 5,
    stDocumentTitle = 6,
    stStatus = 7,
};

// Text operations: 0 full match, 1 begins with, 2 contains, -1 an SQL LIKE pattern.
enum TSearchTextOperation : int { toFullHit = 0, toBeginFrom = 1, toContain = 2, toSQLLike = -1 };

// The search types offered for an object type, in list order: (caption, search type).
std::vector<std::pair<QString, int>> FillSearchTypes(int objectType);
// The position of a search type in its object type's list; 0 when the list does not hold it.
int SearchTypeIndex(int objectType, int searchType);
// "Материалы" .. "Объекты внешней классификации"; empty above 7 (the low seven bits count).
QString ObjectTypeCaption(int objectType);
// "Равно", "Не равно", "Больше", "Меньше", "Не больше", "Не меньше"; empty out of range.
QString NumericOperationCaption(int operation);
// "Равно", "Не равно", "содержит", "не содержит"; empty out of range.
QString EnumOperationCaption(int operation);
// "=", "<>", ">", "<", "<=", ">=".
QString OperationSymbol(int operation);

// The texts of the search windows and of condition presentations.
enum TSearchText : int {
    stxName, stxDesignation, stxDescription, stxCode, stxFullHit, stxBeginFrom, stxContains, stxSqlLike, stxPartial,
    stxStatus, stxTypeNotSearchable, stxCondition, stxStopSearch, stxDeleteCondition, stxDeleteConditions, stxSearch,
    stxNoResults, stxBadFile,
};
QString SearchText(TSearchText text);

}  // namespace materials
