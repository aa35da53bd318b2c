#pragma once
// The analog search's building blocks: the sortament instances of given objects by direct SQL (identifiers only,
// loaded block-wise afterwards), and the collectors that find, for one search condition, every object of a kind
// that carries a matching property value itself or inherits it from a group, shape, processing, material or
// sortament above it.
//
//   std::vector<qint64> ids;
//   CollectSortamentExIds(objectSpace, materials, ids, QStringLiteral("Material"));   // blocks of 250, bound ids
//   std::vector<om::Object*> instances;
//   FetchSortamentExOf(objectSpace, shapeGroup, instances, {}, nullptr, {});           // a group: all its leaves
//
//   auto collector = MakeInheritedCollector(QStringLiteral("Sortament"), space);
//   TSearchList holders, found;
//   collector->CollectByCondition(condition, holders);
//   found = holders;
//   collector->AddInheritors(holders, found);

#include "materials/catalog/search/SearchEngine.h"

#include <QString>

#include <memory>
#include <vector>

namespace materials {

class TCustomProgressIndicator;
class TObjectSpace;

// The statement that selects the sortament instances of Count objects of the class, the ids bound in order; empty
// for a class without one (only Sortament, Material, TypoSizeValue, Shape, Processing, GOST_SORT, GOST_Mat and
// GOST_TU have one).
QString SortamentExStatement(const QString& className, int count);

// Appends the ids of the sortament instances of the element: one object of the model class, or a group (all the
// leaves below it at any depth, of the group's leaf class). Nothing is queried for a class without statement.
void CollectSortamentExIds(TObjectSpace& objectSpace, om::Object* element, std::vector<qint64>& ids,
                           const QString& modelClass);
// The same for a list of objects of the model class, in blocks of the fetcher's block size.
void CollectSortamentExIds(TObjectSpace& objectSpace, const std::vector<om::Object*>& list, std::vector<qint64>& ids,
                           const QString& modelClass);
// The sortament instances themselves, loaded block by block (progress under the caption when an indicator is
// given). The model class defaults to the element's own.
void FetchSortamentExOf(TObjectSpace& objectSpace, om::Object* element, std::vector<om::Object*>& result,
                        const QString& caption, TCustomProgressIndicator* progress, const QString& modelClass);
// With `column`, a column of the instances' table (such as "OPTIONS"), that attribute is read with them.
void FetchSortamentExOf(TObjectSpace& objectSpace, const std::vector<om::Object*>& list,
                        std::vector<om::Object*>& result, const QString& caption, TCustomProgressIndicator* progress,
                        const QString& modelClass, const QString& column = {});

// The collector of one kind of searched object.
class TInheritedObjects {
public:
    explicit TInheritedObjects(TCatalogSpace& space) : space_(space) {}
    virtual ~TInheritedObjects() = default;

    // The class of the objects collected, and its caption ("Материалы", "Сортаменты", ...).
    virtual QString ObjectClass() const = 0;
    virtual QString Caption() const = 0;
    // Whether a value held by an object of the class counts (the object class itself, and the classes the kind
    // inherits from).
    virtual bool HandlesClass(const om::Object* holder) const;
    // The holders of the values of the condition's property definition that match it, of the classes handled.
    void CollectByCondition(const TSearchCondition& condition, TSearchList& holders);
    // The objects of the kind that inherit from the holders.
    virtual void AddInheritors(const TSearchList& holders, TSearchList& list) = 0;

protected:
    // The objects of the expression on the list as `self`.
    TSearchList On(const QString& expression, const TSearchList& list) { return EvaluateOnList(space_, expression, list); }

    TCatalogSpace& space_;
};

// The collector of the model class (Material, Sortament, Shape, Processing, SortamentEx, GOST_Proxy); none for
// any other class.
std::unique_ptr<TInheritedObjects> MakeInheritedCollector(const QString& className, TCatalogSpace& space);

}  // namespace materials
