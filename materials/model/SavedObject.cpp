// Saved-object references.

#include "materials/model/SavedObject.h"

#include "materials/foundation/Exception.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"

#include "platform/objectmodel/ocl/ObjectLookup.h"

namespace materials {

namespace {

// Turns a chain of model objects into a text of "class:key" parts and back. savedChain picks the
// chain by kind, CreateFromObject stores it, and GetAsText writes it with the kind in front and
// the last part after '^'. CreateFromText looks the parts up again through savedFindPart and stops
// at the first one not found, so Items may be shorter than the text; LastClass and the kept Text
// then carry what the chain cannot. ResolveObjectReference checks the end of that chain against
// the object its last part names. The chain holds plain pointers, and nothing here deletes them.
om::Object* savedSortamentOf(om::Object* link) { return link ? link->get(u"sortament").toObject() : nullptr; }
om::Object* savedMaterialOf(om::Object* link) { return link ? link->get(u"material").toObject() : nullptr; }
om::Object* savedMember(om::Object* object, const char16_t* member) {
    return object ? object->get(member).toObject() : nullptr;
}

// An object whose class has no place in the tree of `kind` gives an empty chain. An entry may be
// null when a member along the way is not set, so readers of Items test entries before using them.
std::vector<om::Object*> savedChain(om::Object* o, int kind, om::Object* nodeParent, om::Object* nodeGrandparent) {
    if (!o) return {};
    if (o->isA(u"AbsTreeNode")) return {o};
    const bool isSM = o->isA(u"SortamentMaterial");
    const bool isEx = o->isA(u"SortamentEx");
    // For an object that is neither a link nor an instance sm stays null, and the helpers pass
    // that null on to material and sortament.
    om::Object* sm = isSM ? o : (isEx ? savedMember(o, u"sortamentMaterial") : nullptr);
    om::Object* material = savedMaterialOf(sm);
    om::Object* sortament = savedSortamentOf(sm);
    switch (kind) {
    case 0:
        if (o->isA(u"Material")) return {o};
        // The order tells which object contains which: here the material comes first, while kinds
        // 1, 2, 4, 5 and 6 put the sortament before the material. RepointToTreeLinks depends on
        // this order.
        if (isSM) return {material, sortament};
        if (isEx) return {material, sortament, o};
        break;
    case 1:
    case 2: {
        // Kinds 1 and 2 build the same chain and differ only in the class and the member that lead
        // it.
        const char16_t* leafClass = kind == 1 ? u"Processing" : u"Shape";
        const char16_t* role = kind == 1 ? u"processing" : u"shape";
        if (o->isA(leafClass)) return {o};
        if (o->isA(u"Sortament")) return {savedMember(o, role), o};
        if (isSM) return {savedMember(sortament, role), sortament, material};
        if (isEx) return {savedMember(sortament, role), sortament, material, o};
        break;
    }
    case 3:
        if (o->isA(u"GOST_Mat")) return {o};
        if (o->isA(u"Material")) return {savedMember(o, u"gost_Mat"), o};
        if (isSM) return {savedMember(material, u"gost_Mat"), material, sortament};
        if (isEx) return {savedMember(material, u"gost_Mat"), material, sortament, o};
        break;
    case 4:
        if (o->isA(u"GOST_SORT")) return {o};
        if (o->isA(u"Sortament")) return {savedMember(o, u"gost_SORT"), o};
        if (isSM) return {savedMember(sortament, u"gost_SORT"), sortament, material};
        if (isEx) return {savedMember(sortament, u"gost_SORT"), sortament, material, o};
        break;
    case 5:
        if (o->isA(u"GOST_TU")) return {o};
        if (o->isA(u"Sortament")) return {nodeParent, o};
        // A link takes its upper two entries from the tree node as given. An instance ignores both
        // node arguments and reads the document from its link instead.
        if (isSM) return {nodeGrandparent, nodeParent, material};
        if (isEx) return {savedMember(sm, u"gost_TU"), sortament, material, o};
        break;
    case 6:
        if (o->isA(u"Sortament")) return {o};
        if (isSM) return {sortament, material};
        if (isEx) return {sortament, material, o};
        break;
    case 7: return {o};
    case 18:
        if (auto* member = ModelCast<TAssemblyMember>(o)) {
            TAssembly* assembly = member->assembly();
            TExtApp* app = assembly ? assembly->extApp() : nullptr;
            TPropDefEnumItem* item = member->enumItem();
            // The member counts only when its assembly belongs to the coating application and its
            // enum item has a property definition, which CoatingMemberLocation needs as well.
            if (app && app->objectID() == QString::fromUtf16(om::ocl::kCoatingExtAppId) && item && item->propDef()) return {o};
        }
        break;
    case 19:
        if (o->isA(u"Coating")) return {o};
        break;
    default: break;
    }
    return {};
}

// The key of an object in a reference: its objectID (an outside classifier element's own "EK_" identifier).
QString savedKeyOf(om::Object* object) {
    if (auto* element = ModelCast<TClassificationElement>(object)) return element->objectID();
    if (auto* identified = ModelCast<TIDAbleObject>(object)) return identified->objectID();
    return QString();
}

// Makes the same two casts as savedKeyOf, so GetAsText can leave out an entry that has no key
// instead of writing an empty one.
bool savedHasKey(om::Object* object) {
    return ModelCast<TClassificationElement>(object) || ModelCast<TIDAbleObject>(object);
}

// Reading a reference never fails: a key the lookup refuses (an "M"/"P" key that is no number) names nothing.
om::Object* savedFindPart(om::System& system, const QString& className, const QString& key) {
    try {
        return FindObjectByKey(system, className, key);
    } catch (const EMaterialsError&) {
        return nullptr;
    }
}

}  // namespace

QString CoatingMemberLocation(om::Object* object) {
    auto* member = ModelCast<TAssemblyMember>(object);
    TAssembly* assembly = member ? member->assembly() : nullptr;
    TPropDefEnumItem* item = member ? member->enumItem() : nullptr;
    if (!assembly || !item || !item->propDef()) return QString();
    om::Object* coating = nullptr;
    om::Object* coated = nullptr;
    // The first coating and the first object of another class win; later members of either sort
    // are ignored, as are members without a referenced object.
    for (TAssemblyMember* part : assembly->members()) {
        om::Object* ref = part->refPHO();
        if (!ref) continue;
        if (!coating && ref->isA(u"Coating")) coating = ref;
        else if (!coated && !ref->isA(u"Coating")) coated = ref;
    }
    if (!coating || !coated) return QString();
    // The first arg call fills in the kind, and the second fills the five remaining places in one
    // pass, so a "%2" inside a name or key is not mistaken for a place.
    return QStringLiteral("%1;%2:%3;Coating:%4;PropDef:%5^CoatingEx:%6")
        .arg(18)
        .arg(coated->classInfo().name, static_cast<TBusinessClassesRoot*>(coated)->derivedObjectID(),
             static_cast<TCoating*>(coating)->objectID(), item->propDef()->objectID(), member->derivedObjectID());
}

// LastClass and Text keep their defaults here, so GetAsText has only an empty Text to fall back on
// when a coating member's location cannot be built.
std::unique_ptr<TSavedObject> TSavedObject::CreateFromObject(om::Object* object, int kind, om::Object* nodeParent,
                                                             om::Object* nodeGrandparent) {
    auto saved = std::make_unique<TSavedObject>();
    saved->Kind = kind;
    saved->Items = savedChain(object, kind, nodeParent, nodeGrandparent);
    return saved;
}

std::unique_ptr<TSavedObject> TSavedObject::CreateFromText(om::System& system, const QString& text) {
    auto saved = std::make_unique<TSavedObject>();
    saved->Text = text;
    QString rest = text;
    // Both separators count the same when reading; position alone marks the last part.
    // "6;Sortament:V1;Material:V2^SortamentEx:V3" gives kind 6 and three parts.
    rest.replace(u'^', u';');
    const qsizetype first = rest.indexOf(u';');
    // A text without a separator keeps Kind at -1 and Items empty, even when it is a number such
    // as "6".
    if (first < 0) return saved;
    bool numeric = false;
    const int kind = rest.left(first).trimmed().toInt(&numeric);
    // A kind that is no number becomes -1, but the parts after it are still read.
    saved->Kind = numeric ? kind : -1;
    const QStringList parts = rest.mid(first + 1).split(u';');
    QString lastClassName;
    bool lastFound = false;
    for (const QString& part : parts) {
        const qsizetype colon = part.indexOf(u':');
        lastClassName = colon >= 0 ? part.left(colon) : QString();
        om::Object* found = colon >= 0 ? savedFindPart(system, lastClassName, part.mid(colon + 1)) : nullptr;
        lastFound = found && !found->isDeleted();
        // Stopping here keeps Items an unbroken beginning of the chain and leaves lastClassName at
        // the part that failed. A part without a colon is not looked up and ends the chain too.
        if (!lastFound) break;
        saved->Items.push_back(found);
    }
    // True only when the loop ran to its end, because a failed part breaks out at once. Items then
    // holds at least one object, since split returns at least one part.
    if (lastFound) {
        saved->LastClass = &saved->Items.back()->classInfo();
    } else {
        const om::TypeSystem& types = system.typeSystem();
        if (lastClassName.compare(u"ClassificationNode", Qt::CaseInsensitive) == 0 ||
            lastClassName.compare(u"ClassificationLeaf", Qt::CaseInsensitive) == 0)
            saved->LastClass = types.classInfo(lastClassName);
        else if (lastClassName.compare(u"CoatingEx", Qt::CaseInsensitive) == 0)
            saved->LastClass = types.classInfo(u"AssemblyMember");
    }
    return saved;
}

bool TSavedObject::lastIsAssemblyMember() const {
    return LastClass && LastClass->name.compare(u"AssemblyMember", Qt::CaseInsensitive) == 0;
}

QString TSavedObject::GetAsText() const {
    // An empty chain has no text to give.
    if (Items.empty()) return QString();
    QString text = QString::number(Kind);
    for (size_t i = 0; i + 1 < Items.size(); ++i)
        if (savedHasKey(Items[i])) text += u';' + Items[i]->classInfo().name + u':' + savedKeyOf(Items[i]);
    om::Object* last = Items.back();
    // A coating member's text replaces what was built above. When the chain was cut before the
    // member, no location can be built from its end, and the text it was read from is given back
    // unchanged.
    if ((last && last->isA(u"AssemblyMember")) || lastIsAssemblyMember()) {
        const QString member = CoatingMemberLocation(last);
        return member.isEmpty() ? Text : member;
    }
    if (savedHasKey(last)) text += u'^' + last->classInfo().name + u':' + savedKeyOf(last);
    return text;
}

// A negative index or one past the end gives null, the same answer as for a null entry.
om::Object* TSavedObject::GetItem(int index) const {
    return index >= 0 && size_t(index) < Items.size() ? Items[size_t(index)] : nullptr;
}

om::Object* TSavedObject::FindItemOfClass(QStringView className) const {
    for (om::Object* item : Items)
        if (item && item->isA(className)) return item;
    return nullptr;
}

// Replaces the first match only and does nothing when there is none. A null oldObject matches a
// null entry.
void TSavedObject::ReplaceItem(om::Object* oldObject, om::Object* newObject) {
    for (om::Object*& item : Items)
        if (item == oldObject) {
            item = newObject;
            return;
        }
}

void TSavedObject::RepointToTreeLinks() {
    auto* sortament = static_cast<TSortament*>(FindItemOfClass(u"Sortament"));
    auto* material = static_cast<TMaterial*>(FindItemOfClass(u"Material"));
    TSortamentMaterial* link = FindSortamentMaterial(sortament, material);
    if (!link) return;
    // The object replaced is the lower one of the pair. In kind 6, [sortament, material] becomes
    // [sortament, link]; in kind 0, [material, sortament] becomes [material, link]. An instance
    // after the pair stays the last item.
    if (Kind == 0 || Kind == 3) ReplaceItem(sortament, link);
    else if (Kind == 1 || Kind == 2 || Kind == 4 || Kind == 5 || Kind == 6) ReplaceItem(material, link);
}

QString TSavedObject::GetDisplayName() const {
    if (Items.empty()) return QString();
    om::Object *instance = nullptr, *proxy = nullptr, *processing = nullptr, *member = nullptr;
    om::Object *material = nullptr, *sortament = nullptr;
    for (om::Object* item : Items) {
        if (!item) continue;
        if (item->isA(u"SortamentEx")) instance = item;
        if (item->isA(u"ExtObjectProxy")) proxy = item;
        if (item->isA(u"Processing")) processing = item;
        if (item->isA(u"AssemblyMember")) member = item;
        // A link fills both the material and the sortament role, and a later item overrides an
        // earlier one in the same role.
        if (item->isA(u"Material") || item->isA(u"SortamentMaterial")) material = item;
        if (item->isA(u"Sortament") || item->isA(u"SortamentMaterial")) sortament = item;
    }
    om::Object* last = Items.back();
    const auto nameAndDocument = [](om::Object* o) { return o ? o->get(u"nameAndDocument").toString() : QString(); };
    if (instance) return instance->get(u"name").toString();
    if (proxy) return proxy->get(u"Name").toString();
    // With both roles filled, only a material or sortament at the end of the chain gives its name;
    // another last item gives an empty name.
    if (material && sortament)
        return last && (last->isA(u"Material") || last->isA(u"Sortament")) ? nameAndDocument(last) : QString();
    if (material && !lastIsAssemblyMember()) return last && last->isA(u"Material") ? nameAndDocument(last) : QString();
    if (!sortament) {
        if (processing) return processing->get(u"name").toString();
        if (member) return member->get(u"designation").toString();
        om::Object* first = Items.front();
        if (first && !lastIsAssemblyMember()) {
            if (first->isA(u"NameAbleObject")) return first->get(u"displayValue").toString();
            if (first->isA(u"ClassificationLeaf")) return first->get(u"designation").toString();
            if (first->isA(u"ClassificationNode")) return first->get(u"name").toString();
            return QString();
        }
        // Reached with a null first item or a coating reference whose member was not found; only
        // the latter gets the "not found" text.
        return lastIsAssemblyMember() ? QStringLiteral("[Объект не найден]") : QString();
    }
    return last && last->isA(u"Sortament") ? nameAndDocument(last) : QString();
}

om::Object* ResolveObjectReference(om::System& system, QString& text) {
    // The last part names the object: its class and key.
    QString normalized = text;
    normalized.replace(u'^', u';');
    const QString lastPart = normalized.mid(normalized.lastIndexOf(u';') + 1);
    const qsizetype colon = lastPart.indexOf(u':');
    const QString className = colon >= 0 ? lastPart.left(colon) : lastPart;
    const QString key = colon >= 0 ? lastPart.mid(colon + 1) : QString();
    const bool classifier = className.compare(u"ClassificationNode", Qt::CaseInsensitive) == 0 ||
                            className.compare(u"ClassificationLeaf", Qt::CaseInsensitive) == 0;
    om::Object* keyObject = nullptr;
    // Classifier elements are not looked up by their last part; the object the whole chain leads
    // to is the answer for them.
    if (!classifier) {
        keyObject = savedFindPart(system, className, key);
        if (!keyObject || keyObject->isDeleted()) return nullptr;
    }
    om::Object* pathObject = TSavedObject::CreateFromText(system, text)->GetObject();
    // When both ways lead to the same object, the text is still current and stays as it is.
    if (classifier || keyObject == pathObject) return pathObject;
    if (keyObject->isA(u"SelectedAbleObject")) {
        // The key found an object the chain does not lead to, so the caller's text is overwritten
        // with the object's present location.
        text = keyObject->get(u"simpleLocation").toString();
        return keyObject;
    }
    // An object that is not a SelectedAbleObject gives no new text, so the answer is the end of
    // the chain, which may be an earlier object of it or null.
    return pathObject;
}

}  // namespace materials
