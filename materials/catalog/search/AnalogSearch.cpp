/*
 * Finds instances of SortamentEx that depend on other catalog objects, and gathers the objects
 * that inherit a property value from its holders. The first half turns a list of objects, or a
 * tree node, into SQL that joins down to the SORTAMENTEX table, then loads the rows through the
 * object space. The second half holds collectors: CollectByCondition finds the holders of matching
 * values, and AddInheritors expands those holders into the objects below them. The SortamentEx
 * collector joins the halves by expanding its holders with the SQL functions.
 */
#include "materials/catalog/search/AnalogSearch.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/model/ModelCast.h"
#include "materials/services/DatabaseLink.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"

#include <algorithm>

namespace materials {

namespace {

// The templates by class; %1 receives the select list, %2 the placeholders of the ids.
struct TInstanceTemplate {
    const char16_t* Class;
    const char* Text;
};
// Every chain of joins ends at SORTAMENTEX, so an object without such instances yields no row. The
// key is not always a class of the passed objects: the three GOST keys all start from GOST_PROXY
// and differ in the column that refers to it. Shape and Processing likewise share SORTAMENTMEMBER
// and differ in the SORTAMENT column joined. Adding an entry here is enough to make HasStatement
// accept its key.
const TInstanceTemplate kInstanceTemplates[] = {
    {u"Sortament",
     "SELECT %1 FROM SORTAMENT, SORTAMENTMATERIAL, SORTAMENTEX WHERE (SORTAMENT.BOLD_ID IN (%2)) AND "
     "(SORTAMENTMATERIAL.SORTAMENT=SORTAMENT.BOLD_ID) AND (SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"Material",
     "SELECT %1 FROM MATERIAL, SORTAMENTMATERIAL, SORTAMENTEX WHERE (MATERIAL.BOLD_ID IN (%2)) AND "
     "(SORTAMENTMATERIAL.MATERIAL=MATERIAL.BOLD_ID) AND (SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"TypoSizeValue",
     "SELECT %1 FROM TYPOSIZEVALUE, SORTAMENTEX WHERE (TYPOSIZEVALUE.BOLD_ID IN (%2)) AND "
     "(SORTAMENTEX.TYPOSIZEVALUE=TYPOSIZEVALUE.BOLD_ID)"},
    {u"Shape",
     "SELECT %1 FROM SORTAMENTMEMBER, SORTAMENT, SORTAMENTMATERIAL, SORTAMENTEX WHERE (SORTAMENTMEMBER.BOLD_ID IN "
     "(%2)) AND (SORTAMENT.SHAPE=SORTAMENTMEMBER.BOLD_ID) AND (SORTAMENTMATERIAL.SORTAMENT=SORTAMENT.BOLD_ID) AND "
     "(SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"Processing",
     "SELECT %1 FROM SORTAMENTMEMBER, SORTAMENT, SORTAMENTMATERIAL, SORTAMENTEX WHERE (SORTAMENTMEMBER.BOLD_ID IN "
     "(%2)) AND (SORTAMENT.PROCESSING=SORTAMENTMEMBER.BOLD_ID) AND (SORTAMENTMATERIAL.SORTAMENT=SORTAMENT.BOLD_ID) "
     "AND (SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"GOST_SORT",
     "SELECT %1 FROM GOST_PROXY, SORTAMENT, SORTAMENTMATERIAL, SORTAMENTEX WHERE (GOST_PROXY.BOLD_ID IN (%2)) AND "
     "(SORTAMENT.GOST_SORT=GOST_PROXY.BOLD_ID) AND (SORTAMENTMATERIAL.SORTAMENT=SORTAMENT.BOLD_ID) AND "
     "(SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"GOST_Mat",
     "SELECT %1 FROM GOST_PROXY, MATERIAL, SORTAMENTMATERIAL, SORTAMENTEX WHERE (GOST_PROXY.BOLD_ID IN (%2)) AND "
     "(MATERIAL.GOST_MAT=GOST_PROXY.BOLD_ID) AND (SORTAMENTMATERIAL.MATERIAL=MATERIAL.BOLD_ID) AND "
     "(SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
    {u"GOST_TU",
     "SELECT %1 FROM GOST_PROXY, SORTAMENTMATERIAL, SORTAMENTEX WHERE (GOST_PROXY.BOLD_ID IN (%2)) AND "
     "(SORTAMENTMATERIAL.GOST_TU=GOST_PROXY.BOLD_ID) AND (SORTAMENTEX.SORTAMENTMATERIAL=SORTAMENTMATERIAL.BOLD_ID)"},
};

// Callers test the result for null before they use it.
const om::ClassInfo* ClassNamed(om::System& system, const QString& name) {
    return system.typeSystem().classInfo(name);
}

// Asks for one id because a count of zero gives an empty statement even for a known class.
bool HasStatement(const QString& className) { return !SortamentExStatement(className, 1).isEmpty(); }

}  // namespace

namespace {

// The statement of the class selecting the given columns of the instances for `count` bound ids.
QString InstanceStatement(const QString& className, int count, const QString& columns) {
    // An empty IN () list is not valid SQL, so no ids means no statement. Callers take an empty
    // string as "nothing to run".
    if (count <= 0) return QString();
    for (const TInstanceTemplate& t : kInstanceTemplates) {
        if (className.compare(QString::fromUtf16(t.Class), Qt::CaseInsensitive) != 0) continue;
        QStringList marks;
        for (int i = 0; i < count; ++i) marks << QStringLiteral("?");
        // Both arguments go in with one call, so a percent sign inside the column list is not
        // taken for a placeholder. A count of 3 puts ?,?,? in the IN list, and exactly three
        // values must then be bound.
        return QString::fromUtf8(t.Text).arg(columns, marks.join(u','));
    }
    return QString();
}

}  // namespace

QString SortamentExStatement(const QString& className, int count) {
    return InstanceStatement(className, count, QStringLiteral("SORTAMENTEX.BOLD_ID"));
}

// Appends to ids without clearing or removing repeats; FetchSortamentExByIds does that later. All
// keys go into the one statement of modelClass, so the list should hold objects that this key
// describes. An unknown class or an object space without persistence leaves ids as they were.
void CollectSortamentExIds(TObjectSpace& objectSpace, const std::vector<om::Object*>& list, std::vector<qint64>& ids,
                           const QString& modelClass) {
    if (list.empty() || !HasStatement(modelClass) || !objectSpace.Persistence()) return;
    // Null, new and deleted objects are dropped here. If none remain, the loop below does not run
    // and no query is sent.
    std::vector<qint64> keys;
    for (om::Object* o : list)
        if (o && !o->isNew() && !o->isDeleted()) keys.push_back(o->dbId());
    // Limits how many placeholders one statement carries. With 250 keys and a block of 100, the
    // loop binds 100, 100 and 50 values. The block must be above zero, or from would not advance.
    const size_t block = size_t(TOSFetcher(&objectSpace).BlockSize());
    for (size_t from = 0; from < keys.size(); from += block) {
        const size_t to = std::min(keys.size(), from + block);
        QVariantList values;
        for (size_t i = from; i < to; ++i) values << keys[i];
        // The identifiers are bound, never pasted into the text.
        QSqlQuery query = objectSpace.Persistence()->Select(SortamentExStatement(modelClass, int(values.size())), values);
        while (query.next()) ids.push_back(query.value(0).toLongLong());
    }
}

// For a tree node the given modelClass is ignored: the node names its own leaf class, and the
// leaves below it are used in its place. Any other element is handled as a list of one under
// modelClass.
void CollectSortamentExIds(TObjectSpace& objectSpace, om::Object* element, std::vector<qint64>& ids,
                           const QString& modelClass) {
    if (!element) return;
    if (element->isA(u"AbsTreeNode")) {
        om::System& system = element->objectSystem();
        auto* node = ModelCast<TAbsTreeNode>(element);
        const QString leafName = node ? node->leafClassID() : QString();
        const om::ClassInfo* leaf = leafName.isEmpty() ? nullptr : ClassNamed(system, leafName);
        // Checked before the leaves are fetched, so a tree whose leaf class has no statement costs
        // no loading.
        if (!leaf || !HasStatement(leafName) || !objectSpace.Persistence()) return;
        std::vector<om::Object*> leaves;
        TObjectSpaceTool(&objectSpace).FetchChildren(element->classInfo(), *leaf, ffLeaves, true, element, leaves);
        CollectSortamentExIds(objectSpace, leaves, ids, leafName);
        return;
    }
    CollectSortamentExIds(objectSpace, std::vector<om::Object*>{element}, ids, modelClass);
}

namespace {

// The sortament instances of the ids, each once, loaded block by block.
void FetchSortamentExByIds(TObjectSpace& objectSpace, std::vector<qint64>& ids, std::vector<om::Object*>& result,
                           const QString& caption, TCustomProgressIndicator* progress, const QString& column = {}) {
    if (ids.empty()) return;
    // std::unique drops only neighbouring repeats, so the ids must be sorted first: 7, 3, 7
    // becomes 3, 7. The caller's vector is changed in place.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    TOSFetcher(&objectSpace).FetchByIds(QStringLiteral("SORTAMENTEX"), result, caption, progress, ids, column);
}

}  // namespace

void FetchSortamentExOf(TObjectSpace& objectSpace, const std::vector<om::Object*>& list,
                        std::vector<om::Object*>& result, const QString& caption, TCustomProgressIndicator* progress,
                        const QString& modelClass, const QString& column) {
    // The presence of a progress indicator picks the route. Without one, rows are selected
    // directly by the joined statement; with one, the ids are collected first and the instances
    // are then fetched by id, with the caption and progress passed along.
    if (!progress) {
        // Nothing to show between the two steps: the instances come with the statement that finds them.
        if (list.empty() || !HasStatement(modelClass) || !objectSpace.Persistence()) return;
        std::vector<qint64> keys;
        for (om::Object* o : list)
            if (o && !o->isNew() && !o->isDeleted()) keys.push_back(o->dbId());
        // The fetcher supplies the column list and the number of ids, and the lambda builds the
        // matching statement, so its placeholders agree with the keys being bound.
        TOSFetcher(&objectSpace).FetchRowsOf(
            QStringLiteral("SORTAMENTEX"),
            [&](const QString& columns, int count) { return InstanceStatement(modelClass, count, columns); }, keys,
            result, column);
        return;
    }
    std::vector<qint64> ids;
    CollectSortamentExIds(objectSpace, list, ids, modelClass);
    FetchSortamentExByIds(objectSpace, ids, result, caption, progress, column);
}

// Takes the two-step route even without a progress indicator, because a tree node must first be
// resolved to its leaves.
void FetchSortamentExOf(TObjectSpace& objectSpace, om::Object* element, std::vector<om::Object*>& result,
                        const QString& caption, TCustomProgressIndicator* progress, const QString& modelClass) {
    if (!element) return;
    std::vector<qint64> ids;
    // An empty modelClass falls back to the element's own class name. That name matters only for
    // an element that is not a tree node.
    CollectSortamentExIds(objectSpace, element, ids, modelClass.isEmpty() ? element->classInfo().name : modelClass);
    FetchSortamentExByIds(objectSpace, ids, result, caption, progress);
}

// ---- collectors ----

bool TInheritedObjects::HandlesClass(const om::Object* holder) const { return IsKindOf(holder, ObjectClass()); }

// Adds only the holders of matching values; objects that inherit from them come from
// AddInheritors. Values are filtered before their links are fetched, so holders are loaded just
// for the values that match.
void TInheritedObjects::CollectByCondition(const TSearchCondition& condition, TSearchList& holders) {
    if (!condition.PropDef) return;
    TSearchList values = space_.ListOf(condition.PropDef, u"values");
    FetchObjects(space_.System(), values);
    // Runs from the back so that an erase shifts only entries already tested. The loop over
    // holders below does the same.
    for (int i = int(values.size()) - 1; i >= 0; --i)
        if (!condition.MatchesValue(values[size_t(i)])) values.erase(values.begin() + i);
    FetchLink(space_.System(), values, QStringLiteral("propHavingObject"));
    for (int i = int(values.size()) - 1; i >= 0; --i) {
        om::Object* holder = LinkOf(values[size_t(i)], u"propHavingObject");
        if (!holder || !HandlesClass(holder)) values.erase(values.begin() + i);
    }
    // A holder with two matching values appears twice in this list, hence AddUnique at the end.
    TSearchList found;
    for (om::Object* v : values) found.push_back(LinkOf(v, u"propHavingObject"));
    FetchObjects(space_.System(), found);
    AddUnique(holders, found);
}

namespace {

// Materials, shapes, processings, and the tree part of documents and sortaments: the leaves below holder groups.
class TAbsTreeObjects : public TInheritedObjects {
public:
    TAbsTreeObjects(TCatalogSpace& space, QString objectClass, QString groupClass, QString caption)
        : TInheritedObjects(space), object_(std::move(objectClass)), group_(std::move(groupClass)),
          caption_(std::move(caption)) {}
    QString ObjectClass() const override { return object_; }
    QString GroupClass() const { return group_; }
    QString Caption() const override { return caption_; }
    // Accepts groups as well as the objects, since a value set on a group reaches the leaves below
    // it.
    bool HandlesClass(const om::Object* holder) const override {
        return IsKindOf(holder, object_) || IsKindOf(holder, group_);
    }
    // Expands only the holders that are groups. A holder that is itself a leaf adds nothing here.
    void AddInheritors(const TSearchList& holders, TSearchList& list) override {
        TSearchList groups;
        for (om::Object* h : holders)
            if (IsKindOf(h, group_)) groups.push_back(h);
        if (groups.empty()) return;
        om::System& system = space_.System();
        TObjectSpace* objectSpace = GetObjectSpace(&system);
        const om::ClassInfo* g = ClassNamed(system, group_);
        const om::ClassInfo* o = ClassNamed(system, object_);
        // Loads the leaves of all groups together before the expression walks them. The local
        // vector is not the result: the list is filled by the expression below, which also runs
        // when this condition fails.
        if (objectSpace && objectSpace->GetSystem() == &system && objectSpace->Persistence() && g && o) {
            std::vector<om::Object*> leaves;
            TObjectSpaceTool(objectSpace).FetchChildrenOfList(*g, *o, ffLeaves, true, groups, leaves);
        }
        // For materials the expression reads
        // self->filterOnType(MaterialGroup).allMembers->filterOnType(Material).
        AddUnique(list, On(QStringLiteral("self->filterOnType(%1).allMembers->filterOnType(%2)").arg(group_, object_),
                           groups));
    }

private:
    QString object_, group_, caption_;
};

// The collected objects are proxies while the holders are documents, so this class overrides both
// the holder test and the expansion.
class TGostObjects : public TAbsTreeObjects {
public:
    explicit TGostObjects(TCatalogSpace& space)
        : TAbsTreeObjects(space, QStringLiteral("GOST_Proxy"), QStringLiteral("GostGroup"), QStringLiteral("Документы")) {}
    // Values are held by documents and document groups, not by their proxies.
    bool HandlesClass(const om::Object* holder) const override {
        return IsKindOf(holder, u"GOST") || IsKindOf(holder, u"GostGroup");
    }
    void AddInheritors(const TSearchList& holders, TSearchList& list) override {
        TAbsTreeObjects::AddInheritors(holders, list);
        // The base call covers the proxies below document groups; this step goes from a document
        // that holds the value to its own proxy.
        AddUnique(list, On(QStringLiteral("self->filterOnType(GOST).gost_Proxy"), holders));
    }
};

bool ShapeOrProcessing(const om::Object* holder) {
    return IsKindOf(holder, u"Shape") || IsKindOf(holder, u"ShapeGroup") || IsKindOf(holder, u"Processing") ||
           IsKindOf(holder, u"ProcessingGroup");
}

// A sortament can also inherit through its shape or processing, so holders of those kinds and
// their groups are accepted too.
class TSortamentObjects : public TAbsTreeObjects {
public:
    explicit TSortamentObjects(TCatalogSpace& space)
        : TAbsTreeObjects(space, QStringLiteral("Sortament"), QStringLiteral("SortamentGroup"),
                          QStringLiteral("Сортаменты")) {}
    bool HandlesClass(const om::Object* holder) const override {
        return TAbsTreeObjects::HandlesClass(holder) || ShapeOrProcessing(holder);
    }
    void AddInheritors(const TSearchList& holders, TSearchList& list) override {
        TAbsTreeObjects::AddInheritors(holders, list);
        // The first expression takes shapes and processings that hold the value themselves, the
        // second those found below a holding tree node. The same sortament can come from several
        // routes, so each result passes through AddUnique.
        AddUnique(list, On(QStringLiteral("self->filterOnType(SortamentMember).sortaments"), holders));
        AddUnique(list, On(QStringLiteral("self->filterOnType(AbsTreeNode).allMembers->filterOnType(SortamentMember)"
                                             ".sortaments"),
                              holders));
    }
};

// Reaches its instances by SQL rather than by walking the model, starting from materials,
// sortaments, shapes, processings and their groups.
class TSortamentExObjects : public TInheritedObjects {
public:
    explicit TSortamentExObjects(TCatalogSpace& space) : TInheritedObjects(space) {}
    QString ObjectClass() const override { return QStringLiteral("SortamentEx"); }
    QString Caption() const override { return QStringLiteral("Экз.сортаментов"); }
    bool HandlesClass(const om::Object* holder) const override {
        return IsKindOf(holder, u"SortamentEx") || IsKindOf(holder, u"Sortament") ||
               IsKindOf(holder, u"SortamentGroup") || ShapeOrProcessing(holder) || IsKindOf(holder, u"Material") ||
               IsKindOf(holder, u"MaterialGroup");
    }
    // A holder that is already a SortamentEx passes HandlesClass but is not expanded, as nothing
    // below it is sought.
    void AddInheritors(const TSearchList& holders, TSearchList& list) override {
        om::System& system = space_.System();
        TObjectSpace* objectSpace = GetObjectSpace(&system);
        // Unlike the tree collectors, this one has no expression to fall back on: without an
        // object space of the same system it adds nothing.
        if (!objectSpace || objectSpace->GetSystem() != &system) return;
        for (const char* cls : {"Material", "Sortament", "Shape", "Processing"}) {
            const QString name = QString::fromLatin1(cls);
            // Holders are split by class because each class has its own statement, and one fetch
            // takes a single class name.
            const TSearchList objects = On(QStringLiteral("self->filterOnType(%1)").arg(name), holders);
            std::vector<om::Object*> instances;
            FetchSortamentExOf(*objectSpace, objects, instances, QString(), nullptr, name);
            AddUnique(list, instances);
            for (om::Object* group : On(QStringLiteral("self->filterOnType(%1Group)").arg(name), holders)) {
                instances.clear();
                // The empty class name is deliberate: MaterialGroup and its like have no template,
                // so the instances are found through the leaf class that the group reports as a
                // tree node.
                FetchSortamentExOf(*objectSpace, group, instances, QString(), nullptr, QString());
                AddUnique(list, instances);
            }
        }
    }

};

}  // namespace

// Returns null for a class without a collector, group names such as MaterialGroup included, so the
// caller must test the result. Names are compared without regard to case. The collector works on
// the given space, which must outlive it.
std::unique_ptr<TInheritedObjects> MakeInheritedCollector(const QString& className, TCatalogSpace& space) {
    auto is = [&](const char* name) { return className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("Material"))
        return std::make_unique<TAbsTreeObjects>(space, QStringLiteral("Material"), QStringLiteral("MaterialGroup"),
                                                 QStringLiteral("Материалы"));
    if (is("Shape"))
        return std::make_unique<TAbsTreeObjects>(space, QStringLiteral("Shape"), QStringLiteral("ShapeGroup"),
                                                 QStringLiteral("Формы"));
    if (is("Processing"))
        return std::make_unique<TAbsTreeObjects>(space, QStringLiteral("Processing"), QStringLiteral("ProcessingGroup"),
                                                 QStringLiteral("Обработки"));
    if (is("Sortament")) return std::make_unique<TSortamentObjects>(space);
    if (is("SortamentEx")) return std::make_unique<TSortamentExObjects>(space);
    if (is("GOST_Proxy")) return std::make_unique<TGostObjects>(space);
    return nullptr;
}

}  // namespace materials
