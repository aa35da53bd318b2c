#pragma once
// Saved-object references as the catalog windows exchange them: a tree kind and the chain of objects from a tree
// root to the object, as text "<kind>;<Class>:<key>;...^<Class>:<key>" (the last part marked with "^"; the
// location strings of the model, "<kind>;<Class>:<key>", read the same way). Keys are objectIDs, "P<id>",
// "M<identity>" or "EK_<key>", looked up as values, never formatted into an expression.

#include "materials/catalog/core/CatalogSpace.h"

#include <QString>

#include <vector>

namespace materials {

struct TReferencePart {
    QString ClassName;
    QString Key;
};

class TCatalogReference {
public:
    TCatalogReference() = default;
    // Parses a text; a text without a kind separator has kind -1 and no chain.
    static TCatalogReference FromText(const QString& text);
    // The reference of an object for a tree kind: its path of tree objects (groups are found again through their
    // parents, so only the object itself stands for them).
    static TCatalogReference FromChain(TCatalogSpace& space, int kind, const std::vector<om::Object*>& chain);

    int Kind() const { return kind_; }
    const std::vector<TReferencePart>& Parts() const { return parts_; }
    bool IsEmpty() const { return parts_.empty(); }
    // The empty text for an empty chain.
    QString Text() const;

    // The objects of the chain, looked up in the space; a part that names nothing gives none.
    std::vector<om::Object*> Resolve(TCatalogSpace& space) const;
    // The chain as the trees show it: a material and a sortament next to each other become their pair.
    static std::vector<om::Object*> WithPairs(TCatalogSpace& space, const std::vector<om::Object*>& chain);

private:
    int kind_ = -1;
    std::vector<TReferencePart> parts_;
};

// The key an object is found by again.
QString ReferenceKeyOf(TCatalogSpace& space, om::Object* object);
// The object that the key names in the class; none when there is none.
om::Object* FindReferencedObject(TCatalogSpace& space, const QString& className, const QString& key);

}  // namespace materials
