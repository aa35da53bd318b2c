#pragma once
// Saved-object references: where an object is shown (which tree, through which chain of objects) in a text of
// object keys that survives a reload of the object space.
//
//   auto ref = TSavedObject::CreateFromObject(instance, 6);     // [sortament, material, instance]
//   QString text = ref->GetAsText();                            // "6;Sortament:V…;Material:V…^SortamentEx:V…"
//   auto back = TSavedObject::CreateFromText(system, text);     // the chain found again, up to a missing link
//   om::Object* o = ResolveObjectReference(system, text);       // follows a moved object and repairs the text

#include "materials/model/BusinessModel.h"

#include <memory>
#include <vector>

namespace materials {

class TSavedObject {
public:
    // The chain of an object in the tree of `kind`. In the technical-conditions tree (kind 5) a sortament or a
    // sortament material is reached through the tree node it was taken from: `nodeParent` and `nodeGrandparent`
    // are the objects of that node's parent and grandparent.
    static std::unique_ptr<TSavedObject> CreateFromObject(om::Object* object, int kind,
                                                          om::Object* nodeParent = nullptr,
                                                          om::Object* nodeGrandparent = nullptr);
    // Reads a reference text; the chain ends at the first part whose object is not found.
    static std::unique_ptr<TSavedObject> CreateFromText(om::System& system, const QString& text);

    // The reference text; the empty text for an empty chain.
    QString GetAsText() const;
    om::Object* GetObject() const { return Items.empty() ? nullptr : Items.back(); }
    om::Object* GetItem(int index) const;
    om::Object* FindItemOfClass(QStringView className) const;
    void ReplaceItem(om::Object* oldObject, om::Object* newObject);
    // The trees show a material's sortaments, and a sortament's materials, as their sortament-material links.
    void RepointToTreeLinks();
    // A name for messages.
    QString GetDisplayName() const;

    std::vector<om::Object*> Items;
    int Kind = -1;
    const om::ClassInfo* LastClass = nullptr;  // null: the base class of all objects
    QString Text;

private:
    bool lastIsAssemblyMember() const;
};

// The text of a member of a coating assembly: "18;<class>:<coated>;Coating:<id>;PropDef:<id>^CoatingEx:<id>";
// empty when the member's coating data are incomplete.
QString CoatingMemberLocation(om::Object* member);

// The object a reference text names. When the object has moved since the text was written, the object is answered
// and the text replaced by its current location. None when the last part names no object.
om::Object* ResolveObjectReference(om::System& system, QString& text);

}  // namespace materials
