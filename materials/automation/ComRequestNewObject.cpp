/*
 * Turns an "objectnew" request into one catalog object. RequestObjectNew reads the class, the
 * dialog flag and, for a dialog, the caller's window, then empties the shared parameter list and
 * runs NewObject inside a single request edit. NewObject picks a maker by class, and the maker
 * declares its own parameters, reads them back by position, rejects duplicates and unfit parents,
 * and creates and links the object. A maker that returns null makes the edit's callback return
 * false. The key is answered when the edit was kept and the object is still alive.
 */
#include "materials/automation/ComRequestNewObject.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/automation/ClientWindows.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"

#include <tuple>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// The placeholder takes the path of the object that already holds the name; instance() passes the
// name of its rejected object instead.
const QString kDuplicate = QStringLiteral("\"%1\". Дубликаты недопустимы.");
const QString kNoTU = QStringLiteral("Отсутствует документ на ТУ.");
const QString kExists = QStringLiteral("%1 уже существует.");
const QString kRootDocumentGroup = QStringLiteral("Нельзя создавать корневую группу документов.");
const QString kParentType = QStringLiteral("Несовместимый тип родительской группы.");
const QString kCodeDuplicate = QStringLiteral("Дубликаты кодов недопустимы.");
const QString kNoMaterials = QStringLiteral("Не определены материалы для изготовления сортамента.");
const QString kNoTypoSize = QStringLiteral("Не определен типоразмер.");

// Serves one request: it keeps references to the evaluator, its parameter list and the class, so
// it must not outlive them. The makers address parameters by the order of declaration, so a
// parameter inserted in the middle shifts each later index given to Items() and fits().
class NewObject {
public:
    NewObject(TComRequestEvaluator& e, const om::ClassInfo& cls) : e_(e), p_(e.Params()), cls_(cls) {}

    // The isA tests also take descendants, such as the several document proxies, while the name
    // tests want exactly that class. A class that matches none yields null without an error, and
    // the request then answers no key.
    om::Object* Run() {
        if (isA(u"AbsTreeNode")) return group();
        if (isA(u"GOST_Proxy")) return document();
        if (cls_.name == u"Material") return material();
        if (isA(u"SortamentMember")) return member();
        if (cls_.name == u"Sortament") return sortament();
        if (cls_.name == u"SortamentEx") return instance();
        return nullptr;
    }

private:
    // A name the type system does not know gives false, so no null class reaches the comparison.
    bool isA(QStringView name) const {
        const om::ClassInfo* base = system().typeSystem().classInfo(name);
        return base && cls_.isA(base);
    }
    om::System& system() const { return *e_.ObjectSpace()->GetSystem(); }
    // ValidateAll leaves the object it looked up in FoundObject; for an optional parameter the
    // makers must expect null there.
    TBOParamObject* object(QStringView className, const QString& name, bool required) {
        TBOParamObject* param = p_.AddObjectParamOfClass(RequestClass(e_, className.toString()), name);
        param->SetRequired(required);
        return param;
    }
    TBOParam* text(const QString& name, bool required) {
        return p_.AddParam(name, required ? kParamRequired : 0, ptText);
    }
    static QString pathOf(om::Object* o) { return o->get(u"path").toString(); }
    // A null or deleted object matches nothing, so the name of a deleted sibling can be used
    // again. Letter case is ignored: "Steel" and "STEEL" collide.
    static bool sameName(om::Object* o, const QString& name) {
        return o && !o->isDeleted() && o->get(u"name").toString().compare(name, Qt::CaseInsensitive) == 0;
    }
    // Returns null so that a maker can report an error and leave in one statement.
    om::Object* fail(int code, const QString& message) {
        p_.AddError(code, message);
        return nullptr;
    }
    // The texts fit the members they are stored in (a longer one would make every later save fail): the
    // parameter's 4 when one does not.
    bool fits(std::initializer_list<std::tuple<int, const char16_t*, const char16_t*>> texts) {
        for (const auto& [index, className, member] : texts) {
            const om::ClassInfo* cls = system().typeSystem().classInfo(className);
            const om::MemberInfo* info = cls ? cls->member(member) : nullptr;
            // A member the type system does not know is held to 255 characters, and a negative
            // length means no limit. With a length of 255, a text of 255 characters passes and one
            // of 256 is refused.
            const int limit = info ? info->length : 255;
            const QString value = p_.Items(index)->Value.toString();
            if (limit >= 0 && value.length() > limit) {
                p_.AddError(4, QStringLiteral("%1. \"%2\" - недопустимое значение атрибута \"%3\"")
                                   .arg(p_.RequestName(), value, p_.Items(index)->Name));
                return false;
            }
        }
        return true;
    }
    // The object's description takes the text; one is made only when the object has none (a replaced one would stay
    // as a row without owner).
    void describe(om::Object* object, const QString& description) {
        // An empty text leaves an earlier description untouched, which matters when document()
        // reuses an existing GOST.
        if (description.isEmpty()) return;
        om::Object* held = object->get(u"description").toObject();
        if (!held || held->isDeleted()) {
            held = system().create(u"Description");
            held->set(u"strings", om::Value(description.toUtf8()));
            object->set(u"description", om::Value(held));
        } else {
            held->set(u"strings", om::Value(description.toUtf8()));
        }
    }

    // Positions: PartOf 0, Name 1, Description 2, propdefdomain 3. All checks come before the
    // create call, so a refused group has made nothing.
    om::Object* group() {
        TBOParamObject* partOf = object(u"AbsTreeNode", QStringLiteral("PartOf"), false);
        text(QStringLiteral("Name"), true);
        text(QStringLiteral("Description"), false);
        // The value counts just for a PropDefGroup without a parent; below a parent the group
        // takes the parent's domain and this number is ignored.
        TBOParam* domainKind = p_.AddParam(QStringLiteral("propdefdomain"), 0, ptInteger);
        domainKind->Default = bo::Variant(0);
        domainKind->SetAllowedValues({bo::Variant(0), bo::Variant(1), bo::Variant(2), bo::Variant(3)});
        if (!p_.ValidateAll() || !fits({{1, u"AbsTreeNode", u"name"}})) return nullptr;
        om::Object* parent = partOf->FoundObject;
        const QString name = p_.Items(1)->Value.toString();
        const QString description = p_.Items(2)->Value.toString();
        const bool gostGroup = cls_.name == u"GostGroup";
        const bool propGroup = cls_.name == u"PropDefGroup";
        // Must stay ahead of the creation below, which reads the parent's groupType for a
        // GostGroup without testing for null.
        if (gostGroup && !parent) return fail(1002, kRootDocumentGroup);
        // A group stands only in a tree of its own kind (a material group under a sortament group would be lost).
        if (parent && &parent->classInfo() != &cls_) return fail(1003, kParentType);
        om::Object* domain = nullptr;
        if (propGroup)
            domain = parent ? parent->get(u"propDefDomain").toObject()
                            : e_.ObjectSpace()->GetPropDefDomain(domainKind->Value.toInt());
        // The names that must differ are those at the same level: the parent's parts when there is
        // a parent, the root groups of the same domain for a root PropDefGroup, and otherwise the
        // root groups of the class. Two domains may therefore each have a root group of the same
        // name.
        std::vector<om::Object*> siblings;
        if (parent) {
            for (om::Object* part : parent->list(u"parts"))
                if (part && part->isA(u"AbsTreeNode")) siblings.push_back(part);
        } else if (propGroup) {
            if (domain) siblings = RequestObjects(e_, QStringLiteral("propDefGroup->select(partOf=nil)"), domain);
        } else {
            siblings = RequestObjects(e_, QStringLiteral("%1.allInstances->select(partOf=nil)").arg(cls_.name), nullptr);
        }
        for (om::Object* sibling : siblings)
            if (sameName(sibling, name)) return fail(5, kDuplicate.arg(pathOf(sibling)));
        om::Object* made = system().create(cls_.name);
        if (propGroup) made->set(u"propDefDomainNative", om::Value(domain));
        // A document group starts with the kind of its parent, which keeps a branch to one kind of
        // document.
        if (gostGroup) made->set(u"options", om::Value(parent->get(u"groupType").toInt()));
        made->set(u"name", om::Value(name));
        describe(made, description);
        if (parent) made->set(u"partOf", om::Value(parent));
        return made;
    }

    // A document is two objects: a GOST with the name, title and address, and a proxy of the
    // requested class that stands in the group. One GOST can serve proxies of different kinds.
    // Positions: PartOf 0, Name 1, Description 2, Designation 3, URL 4.
    om::Object* document() {
        TBOParamObject* partOf = object(u"GostGroup", QStringLiteral("PartOf"), true);
        text(QStringLiteral("Name"), true);
        text(QStringLiteral("Description"), false);
        text(QStringLiteral("Designation"), false);
        text(QStringLiteral("URL"), false);
        if (!p_.ValidateAll() || !fits({{1, u"GOST", u"name"}, {3, u"GOST", u"title"}, {4, u"GOST", u"url"}}))
            return nullptr;
        om::Object* parent = partOf->FoundObject;
        const QString name = p_.Items(1)->Value.toString();
        // The numbers are those compared with the group's groupType: 1 for GOST_Mat, 2 for
        // GOST_SORT, 4 for the remaining proxy class.
        const int kind = cls_.name == u"GOST_Mat" ? 1 : cls_.name == u"GOST_SORT" ? 2 : 4;
        const int groupType = parent->get(u"groupType").toInt();
        // A group typed 1, 2 or 4 takes just that kind, and any other groupType takes all three. A
        // GOST_Mat (1) in a group of type 2 gets error 1003, while in a group of type 0 it is
        // accepted.
        if ((groupType == 1 || groupType == 2 || groupType == 4) && groupType != kind) return fail(1003, kParentType);
        om::Object* gost = nullptr;
        for (om::Object* g : RequestObjects(e_, QStringLiteral("GOST.allInstances"), nullptr))
            if (sameName(g, name)) {
                gost = g;
                break;
            }
        // A GOST of that name is an obstacle only if it already has a live proxy of this kind. One
        // that has a gost_Mat but no gost_Sort is reused when a GOST_SORT is requested, and a
        // deleted proxy counts as none.
        if (gost) {
            const char16_t* member = kind == 1 ? u"gost_Mat" : kind == 2 ? u"gost_Sort" : u"gost_TU";
            om::Object* proxy = gost->get(member).toObject();
            if (proxy && !proxy->isDeleted()) return fail(100, kExists.arg(name));
        } else {
            gost = system().create(u"GOST");
        }
        // A reused GOST is rewritten too: it takes the letter case of the requested name, and its
        // title and address are replaced even by empty texts, whereas an empty description leaves
        // the old one.
        gost->set(u"name", om::Value(name));
        gost->set(u"title", om::Value(p_.Items(3)->Value.toString()));
        describe(gost, p_.Items(2)->Value.toString());
        gost->set(u"url", om::Value(p_.Items(4)->Value.toString()));
        om::Object* proxy = system().create(cls_.name);
        proxy->set(u"name", om::Value(name));
        proxy->set(u"gost", om::Value(gost));
        proxy->set(u"partOf", om::Value(parent));
        return proxy;
    }

    // Positions: PartOf 0, GOST 1, Name 2, Description 3, Code 4, Ability 5.
    om::Object* material() {
        TBOParamObject* partOf = object(u"MaterialGroup", QStringLiteral("PartOf"), true);
        TBOParamObject* gost = object(u"GOST_Mat", QStringLiteral("GOST"), false);
        text(QStringLiteral("Name"), true);
        text(QStringLiteral("Description"), false);
        text(QStringLiteral("Code"), false);
        TBOParam* ability = p_.AddParam(QStringLiteral("Ability"), 0, ptInteger);
        ability->Default = bo::Variant(0);
        ability->SetAllowedValues({bo::Variant(0), bo::Variant(1)});
        if (!p_.ValidateAll() || !fits({{2, u"Material", u"name"}, {4, u"Material", u"code"}})) return nullptr;
        const QString name = p_.Items(2)->Value.toString();
        const QString code = p_.Items(4)->Value.toString();
        om::Object* document = gost->FoundObject;
        // A name must be unique among the materials of the same document, or among those without a
        // document when none is given. The group plays no part, so the same name in another group
        // of the same document is still a duplicate.
        const std::vector<om::Object*> others =
            document ? RequestObjects(e_, QStringLiteral("material"), document)
                     : RequestObjects(e_, QStringLiteral("Material.allInstances->select(gost_Mat=nil)"), nullptr);
        for (om::Object* other : others)
            if (sameName(other, name)) return fail(5, kDuplicate.arg(pathOf(other)));
        // An empty code means the material has none, so any number of materials may go without
        // one; a given code must be free.
        if (!code.isEmpty() && !IsCodeFree(system(), code)) return fail(1004, kCodeDuplicate);
        om::Object* made = system().create(u"Material");
        made->set(u"gost_Mat", om::Value(document));
        made->set(u"name", om::Value(name));
        describe(made, p_.Items(3)->Value.toString());
        made->set(u"partOf", om::Value(partOf->FoundObject));
        made->set(u"code", om::Value(code));
        // A material with a code is always stored with ability 1, whatever was asked: Ability 0
        // with a code gives 1, and Ability 0 without one stays 0.
        made->set(u"ability", om::Value(qint32(code.isEmpty() ? ability->Value.toInt() : 1)));
        return made;
    }

    // Makes a shape or a processing. Positions: PartOf 0, Name 1, Description 2.
    om::Object* member() {
        // The class decides the kind of parent accepted: Shape and its descendants need a
        // ShapeGroup, other members a ProcessingGroup.
        TBOParamObject* partOf = object(isA(u"Shape") ? u"ShapeGroup" : u"ProcessingGroup", QStringLiteral("PartOf"), true);
        text(QStringLiteral("Name"), true);
        text(QStringLiteral("Description"), false);
        if (!p_.ValidateAll() || !fits({{1, u"AbsTreeLeaf", u"name"}})) return nullptr;
        om::Object* parent = partOf->FoundObject;
        const QString name = p_.Items(1)->Value.toString();
        // Subgroups are passed over, so a leaf may share its name with a group beside it.
        for (om::Object* part : parent->list(u"parts"))
            if (part && part->isA(u"AbsTreeLeaf") && sameName(part, name)) return fail(5, kDuplicate.arg(pathOf(part)));
        om::Object* made = system().create(cls_.name);
        made->set(u"name", om::Value(name));
        describe(made, p_.Items(2)->Value.toString());
        made->set(u"partOf", om::Value(parent));
        return made;
    }

    // Positions: PartOf 0, GOST 1, Shape 2, Processing 3, Name 4, Description 5. The size
    // properties and materials are lists nested in the request, so they are read from its
    // attributes directly and not through the parameters.
    om::Object* sortament() {
        TBOParamObject* partOf = object(u"SortamentGroup", QStringLiteral("PartOf"), true);
        TBOParamObject* gost = object(u"GOST_SORT", QStringLiteral("GOST"), true);
        TBOParamObject* shape = object(u"Shape", QStringLiteral("Shape"), false);
        TBOParamObject* processing = object(u"Processing", QStringLiteral("Processing"), false);
        text(QStringLiteral("Name"), true);
        text(QStringLiteral("Description"), false);
        if (!p_.ValidateAll() || !fits({{4, u"Sortament", u"name"}})) return nullptr;
        const QString name = p_.Items(4)->Value.toString();
        om::Object* document = gost->FoundObject;
        om::Object* processingObject = processing->FoundObject;
        // A duplicate has the same document, name and processing. Two sortaments that both lack a
        // processing count as equal in it, and a different shape alone does not tell them apart.
        for (om::Object* other : RequestObjects(e_, QStringLiteral("sortament"), document))
            if (sameName(other, name) && other->get(u"processing").toObject() == processingObject)
                return fail(5, kDuplicate.arg(pathOf(other)));
        auto* made = ModelCast<TSortament>(system().create(u"Sortament"));
        made->set(u"partOf", om::Value(partOf->FoundObject));
        made->set(u"gost_SORT", om::Value(document));
        made->set(u"shape", om::Value(shape->FoundObject));
        made->set(u"processing", om::Value(processingObject));
        made->setName(name);
        describe(made, p_.Items(5)->Value.toString());
        const bo::AttributeCollection& request = *e_.GetRequest()->Attributes();
        // Each item's name is the key of a definition. Unknown keys, definitions of another domain
        // and repeats are skipped without an error.
        if (const bo::AttributePtr defs = request.Find(QStringLiteral("PropDef"))) {
            for (const bo::AttributePtr& item : defs->Attributes()->items()) {
                auto* def = ModelCast<TPropDef>(find(u"PropDef", item->Name()));
                // Only definitions of the sortament sizes' domain.
                if (!def || !def->propDefDomain() || !def->propDefDomain()->get(u"isSortament").toBool())
                    continue;
                bool present = false;
                for (TPropDef* d : made->propDef()) present = present || d == def;
                if (present) continue;
                made->propDef().Add(def);
                // The link's options hold the definition's position in the sortament. It is taken
                // from the count after adding, so skipped items leave no gap: keys A, unknown, B,
                // A give A 0 and B 1.
                const int index = int(made->propDef().Count()) - 1;
                for (om::Object* link : made->list(u"SortamentPropDef"))
                    if (link->get(u"propDef").toObject() == def) link->set(u"options", om::Value(qint32(index)));
            }
        }
        // Each item pairs a material's key, as its name, with the key of its GOST_TU, as its
        // value. An item is skipped when either is not found or the material is already linked.
        if (const bo::AttributePtr materials = request.Find(QStringLiteral("SortamentMaterial"))) {
            for (const bo::AttributePtr& item : materials->Attributes()->items()) {
                auto* material = ModelCast<TMaterial>(find(u"Material", item->Name()));
                om::Object* tu = find(u"GOST_TU", item->AsString());
                if (!material || !tu || FindSortamentMaterial(made, material)) continue;
                made->material().Add(material);
                // The document belongs to the link between sortament and material, which can be
                // looked up only once the material has been added.
                if (TSortamentMaterial* pair = FindSortamentMaterial(made, material)) pair->set(u"gost_TU", om::Value(tu));
            }
        }
        // Counted on the result and not on the request, because a list whose items were all
        // skipped must be refused just like an absent one.
        bool anyMaterial = false;
        for (TMaterial* m : made->material()) anyMaterial = anyMaterial || (m && !m->isDeleted());
        if (!anyMaterial) {
            made->deleteObject();
            return fail(1005, kNoMaterials);
        }
        return made;
    }

    // Makes a sortament instance from a sortament, a material and a size. Positions: Sortament 0,
    // Material 1, GOST 2, Code 3, TypoSizeValue 4.
    om::Object* instance() {
        TBOParamObject* sortamentParam = object(u"Sortament", QStringLiteral("Sortament"), true);
        TBOParamObject* materialParam = object(u"Material", QStringLiteral("Material"), true);
        TBOParamObject* gost = object(u"GOST_TU", QStringLiteral("GOST"), false);
        text(QStringLiteral("Code"), false);
        text(QStringLiteral("TypoSizeValue"), true);
        if (!p_.ValidateAll() || !fits({{3, u"SortamentEx", u"code"}})) return nullptr;
        const QString code = p_.Items(3)->Value.toString();
        if (!code.isEmpty() && !IsCodeFree(system(), code)) return fail(1004, kCodeDuplicate);
        auto* s = ModelCast<TSortament>(sortamentParam->FoundObject);
        auto* m = ModelCast<TMaterial>(materialParam->FoundObject);
        if (!s || !m) return nullptr;
        // A material already linked to the sortament keeps its link and document, and the GOST
        // parameter is then ignored. For a new link the document is required, though the parameter
        // is declared optional.
        TSortamentMaterial* pair = FindSortamentMaterial(s, m);
        if (!pair) {
            if (!gost->FoundObject) return fail(6, kNoTU);
            s->material().Add(m);
            pair = FindSortamentMaterial(s, m);
            if (!pair) return nullptr;
            pair->set(u"gost_TU", om::Value(gost->FoundObject));
        }
        // By now the material may have been linked to the sortament, so a failure from here on
        // relies on the surrounding edit to take that link back.
        TTypoSizeValue* size = s->GetTypoSizeValueByItemValue(p_.Items(4)->Value.toString());
        if (!size) return fail(1006, kNoTypoSize);
        auto* made = system().create<TSortamentEx>();
        made->setSortamentMaterial(pair);
        made->setTypoSizeValue(size);
        // Named after the link and the size are set, so that the derived name is taken from a
        // complete instance.
        made->setName(SortamentExStoredName(made->derivedName()));
        made->setCode(code);
        // A material used in an instance is marked applicable, as material() does for one with a
        // code.
        m->setAbility(1);
        // The search needs the finished instance to compare with, so it comes after creation. The
        // name is copied before the deletion because the message still needs it.
        if (FindDuplicateSortamentEx(made)) {
            const QString name = made->name();
            made->deleteObject();
            return fail(5, kDuplicate.arg(name));
        }
        return made;
    }

    // A key that is not found, names a deleted object or makes the lookup throw a standard
    // exception gives null, so one bad list item is skipped and does not end the request.
    om::Object* find(QStringView className, const QString& key) {
        try {
            om::Object* found = FindObjectByKey(system(), className.toString(), key);
            return found && !found->isDeleted() ? found : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    TComRequestEvaluator& e_;
    TBOParams& p_;
    const om::ClassInfo& cls_;
};

}  // namespace

// Parameters are declared in two rounds: the common ones here, then, once the class is known,
// those of its maker.
void RequestObjectNew(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    TBOParam* show = p.AddParam(QStringLiteral("ShowDialog"), 0, ptBoolean);
    show->Default = bo::Variant(false);
    if (!p.ValidateAll()) return;
    const bool dialog = show->Value.toBool();
    qint64 client = 0;
    // The caller's window is needed only for the editor: a client that wants none need not name one, and one that
    // wants the editor without a window gets nothing made.
    if (dialog) {
        TBOParam* clientParam = p.AddClientParam();
        if (!clientParam->Validate()) return;
        client = clientParam->Value.toInt();
    }
    const om::ClassInfo* cls = p.ClassOf(0);
    // A class missing from the API list or not creatable ends the request with neither an error
    // nor a key.
    TAPIClass* api = cls ? e.APIClasses().FindByName(cls->name) : nullptr;
    TObjectSpace* space = e.ObjectSpace();
    if (!api || !api->GetCreatable() || !space || !space->GetSystem()) return;
    // The makers count positions from 0, so the common parameters must go first. The class, dialog
    // flag and window have already been copied out.
    p.Clear();
    // One edit: what a failed step began (a sortament link, a material's applicability) and what a cancelled editor
    // saw made (a document, its overwritten title) go together.
    om::Object* made = nullptr;
    const bool kept = RunRequestEdit(e, [&] {
        made = NewObject(e, *cls).Run();
        if (!made) return false;
        if (!dialog) return true;
        const TCallerWindowScope scope(client);
        // Without an editor for its class the object stands as made.
        return !HasObjectWindow(made, true) || EditObjectByClass(made);
    });
    // The editor may have deleted the object even though the edit was kept, so its life is tested
    // again before the key is read.
    if (!kept || !made || made->isDeleted()) return;
    e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("ObjectID"))->SetAsString(made->get(u"objectID").toString());
}

}  // namespace materials
