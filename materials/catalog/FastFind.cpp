/*
 * Searches one catalog tree for a text and steps through the hits in display-path order.
 * FastFindInTree hands the search box's text and the selected node's key to TFastFind::Find, where
 * BuildHitList evaluates one OCL expression for the tree's kind and turns the hits into sorted
 * entries. An entry's key holds two paths from the root: object ids, which FastFindNodeByIdPath
 * follows to a node, and display texts, which give the order. The entries stay in the one shared
 * TFastFind until kind, text, method or filter changes, so a further step runs no query.
 * Visibility is tested at each step.
 */
#include "materials/catalog/FastFind.h"

#include "materials/catalog/CatalogTreeModel.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/services/BoldTools.h"
#include "materials/model/services/DatabaseLink.h"
#include "materials/model/space/ObjectSpace.h"

#include "platform/objectmodel/ocl/Semantics.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace materials {

namespace {

constexpr TResourceString rsFastFindNotFound{"Не найдено ни одного объекта, удовлетворяющего условию поиска."};
constexpr TResourceString rsFastFindError{"Быстрый поиск.\n"};
const TResourceStringRegistration fastFindTexts{"FastFind", {&rsFastFindNotFound, &rsFastFindError}};

// The kinds of the document trees an entry of a document hit is placed in.
constexpr int kMaterialDocs = 3, kSortamentDocs = 4, kTUDocs = 5, kAllDocs = 8;

// The display path and identifier path of an entry while it is built.
struct TFastFindPath {
    // Each id is followed by kFastFindLeafMark, root first, so ids 7, 12 and 30 split back into
    // three numbers.
    QString Ids;
    QString Display;
    void AddId(const om::Object* object) { Ids += QString::number(ObjectIdOf(object)) + kFastFindLeafMark; }
    void Then(const QString& text) { Display += kFastFindLeafMark + text + kFastFindEnd; }
    // The first kFastFindEnd parts the ids from the texts: Find reads what stands before it,
    // CompareFastFindKeys what stands after. The texts are upper-cased to agree with
    // FastFindNodeKey.
    QString Key() const { return Ids + kFastFindEnd + Display.toUpper(); }
};

// The path of an object down to itself: its groups (root first), then the object.
bool FastFindPathOf(om::Object* object, TFastFindPath& path) {
    // A null object, such as an unset link passed straight in by AddEntry, leaves the path
    // untouched, and the caller makes no entry.
    if (!object) return false;
    std::vector<om::Object*> groups;
    // partOf leads upwards, so each group found goes to the front of the list and the root ends up
    // first.
    for (om::Object* g = LinkOf(object, u"partOf"); g; g = LinkOf(g, u"partOf")) groups.insert(groups.begin(), g);
    for (om::Object* g : groups) {
        path.AddId(g);
        path.Display += kFastFindGroupMark + TextOf(g, u"name") + kFastFindEnd;
    }
    path.AddId(object);
    // The last level is compared with the text of a tree node, so its source depends on the class;
    // a GOST_Proxy takes it from the document it links to.
    if (IsKindOf(object, u"AbsTreeNode")) path.Display += kFastFindGroupMark + TextOf(object, u"name");
    else if (IsKindOf(object, u"Sortament") || IsKindOf(object, u"Material"))
        path.Display += kFastFindLeafMark + TextOf(object, u"displayValue");
    else if (IsKindOf(object, u"GOST_Proxy"))
        path.Display += kFastFindLeafMark + TextOf(LinkOf(object, u"gost"), u"nameAndTitle");
    else path.Display += kFastFindLeafMark + TextOf(object, u"name");
    path.Display += kFastFindEnd;
    return true;
}

// The text a placed object shows in its tree.
QString DisplayValueOf(om::Object* object) { return TextOf(object, u"displayValue"); }

}  // namespace

// Builds the test for one member. For name and lmFullHit it is name.toUpper=varArgument, so the
// variable must hold upper-case text, which BuildHitList provides.
QString FastFindCondition(const QString& member, TlxLocatorMethod method) {
    switch (method) {
    // Positions count from 1 and the end is included: a three-letter argument is compared with the
    // first three characters.
    case lmBeginFrom: return QStringLiteral("%1.subString(1,varArgument.length).toUpper=varArgument").arg(member);
    case lmContain: return QStringLiteral("%1.regExpMatch(varArgument)").arg(member);
    case lmFullHit: return QStringLiteral("%1.toUpper=varArgument").arg(member);
    default: return QStringLiteral("%1.sqlLikeCaseInsensitive(varArgument)").arg(member);
    }
}

// Returns the query for one kind of tree, or an empty string for an unknown kind, on which
// BuildHitList stops without entries. The query only finds objects; where each one stands in the
// tree is settled afterwards by AddHits.
QString FastFindExpression(int kind, TlxLocatorMethod method, TFastFindFilter filter) {
    const QString N = FastFindCondition(QStringLiteral("name"), method);
    // The condition begins with the member name, so a prefix in a template turns it into
    // navigation: sortament.%2 becomes sortament.displayValue followed by the test.
    const QString D = FastFindCondition(QStringLiteral("displayValue"), method);
    const QString T = FastFindCondition(QStringLiteral("nameAndTitle"), method);
    const bool groups = (filter & ffGroupsOnly) != 0;
    // Kinds whose groups and leaves both match by name share this form; kind 28, for instance,
    // joins SupplierGroup with Supplier.
    auto simple = [&](const char* group, const char* leaf) {
        const QString g = QStringLiteral("%1.allInstances->select(%2)").arg(QString::fromLatin1(group), N);
        return groups ? g : QStringLiteral("(%1)->union(%2.allInstances->select(%3))").arg(g, QString::fromLatin1(leaf), N);
    };
    auto gostGroups = [&](int type) {
        return QStringLiteral("GostGroup.allInstances->select((groupType=%1)and(%2))").arg(type).arg(N);
    };
    switch (kind) {
    case 0:
        if (groups) return QStringLiteral("MaterialGroup.allInstances->select(%1)").arg(N);
        // Below a material, a SortamentMaterial shows its sortament's text, so the sortament is
        // tested here. Kinds 1 and 2 show the material's text there and test the material instead.
        return QStringLiteral("(MaterialGroup.allInstances->select(%1))->union(Material.allInstances->select(%2))"
                              "->union(SortamentMaterial.allInstances->select(sortament.%2))")
            .arg(N, D);
    case 1:
        if (groups) return QStringLiteral("ProcessingGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(ProcessingGroup.allInstances->select(%1))->union(Processing.allInstances->select(%1))"
                              "->union(Sortament.allInstances->select((processing<>nil)and(%2)))"
                              "->union(SortamentMaterial.allInstances->select((sortament.processing<>nil)and(material.%2)))")
            .arg(N, D);
    case 2:
        if (groups) return QStringLiteral("ShapeGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(ShapeGroup.allInstances->select(%1))->union(Shape.allInstances->select(%1))"
                              "->union(Sortament.allInstances->select((shape<>nil)and(%2)))"
                              "->union(SortamentMaterial.allInstances->select((sortament.shape<>nil)and(material.%2)))")
            .arg(N, D);
    case 3:
        if (groups) return gostGroups(1);
        return QStringLiteral("(%1)->union(GOST.allInstances->select((gost_mat<>nil)and(%2)))"
                              "->union(Material.allInstances->select((gost_Mat<>nil)and(%3)))"
                              "->union(SortamentMaterial.allInstances->select(sortament.%3))")
            .arg(gostGroups(1), T, D);
    case 4:
    case 5: {
        // The groupType of the groups in this tree: 2 for kind 4 and 4 for kind 5, while kind 3
        // uses 1.
        const int type = kind == 4 ? 2 : 4;
        if (groups) return gostGroups(type);
        return QStringLiteral("(%1)->union(GOST.allInstances->select((%2<>nil)and(%3)))"
                              "->union(Sortament.allInstances->select(%4))"
                              "->union(SortamentMaterial.allInstances->select(material.%4))")
            .arg(gostGroups(type), kind == 4 ? QStringLiteral("gost_Sort") : QStringLiteral("gost_TU"), T, D);
    }
    case 6:
    case 30:
        // Kind 30 gets the full query even with ffGroupsOnly.
        if (groups && kind == 6) return QStringLiteral("SortamentGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(SortamentGroup.allInstances->select(%1))->union(Sortament.allInstances->select(%2))"
                              "->union(SortamentMaterial.allInstances->select(material.%2))")
            .arg(N, D);
    case 8:
        if (groups) return QStringLiteral("GostGroup.allInstances->select(%1)").arg(N);
        // A SortamentMaterial may stand under a material document, showing its sortament, or under
        // the other documents, showing its material. Either text may therefore match, and AddHits
        // finds out which one did.
        return QStringLiteral("(GostGroup.allInstances->select(%1))->union(GOST.allInstances->select(%2))"
                              "->union(Material.allInstances->select((gost_Mat<>nil)and(%3)))"
                              "->union(Sortament.allInstances->select(%3))"
                              "->union(SortamentMaterial.allInstances->select((sortament.%3)or(material.%3)))")
            .arg(N, T, D);
    case 9: return simple("ContextGroup", "Context");
    case 11:
    case 12:
    case 13:
    case 14:
    case 29: {
        // The domain is an object variable (varDomain), not a formatted id.
        const QString g = QStringLiteral("PropDefGroup.allInstances->select((propDefDomain=varDomain)and(%1))").arg(N);
        if (groups) return g;
        return QStringLiteral("(%1)->union(PropDef.allInstances->select((propDefDomain=varDomain)and(%2)))").arg(g, N);
    }
    case 15: return simple("ShapeGroup", "Shape");
    case 16: return simple("ProcessingGroup", "Processing");
    case 17:
        if (groups) return QStringLiteral("MaterialGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(MaterialGroup.allInstances->select(%1))->union(Material.allInstances->select(%2))").arg(N, D);
    case 19: return simple("CoatingGroup", "Coating");
    case 21:
        if (groups) return QStringLiteral("GostGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(GostGroup.allInstances->select(%1))->union(GOST.allInstances->select(%2))").arg(N, T);
    case 22:
    case 23:
    case 24: {
        const int type = kind == 22 ? 1 : kind == 23 ? 2 : 4;
        if (groups) return gostGroups(type);
        const QString proxy = kind == 22 ? QStringLiteral("gost_mat") : kind == 23 ? QStringLiteral("gost_Sort")
                                                                                    : QStringLiteral("gost_TU");
        return QStringLiteral("(%1)->union(GOST.allInstances->select((%2<>nil)and(%3)))").arg(gostGroups(type), proxy, T);
    }
    case 25:
        if (groups) return QStringLiteral("SortamentGroup.allInstances->select(%1)").arg(N);
        return QStringLiteral("(SortamentGroup.allInstances->select(%1))->union(Sortament.allInstances->select(%2))").arg(N, D);
    case 28: return simple("SupplierGroup", "Supplier");
    default: return {};
    }
}

// Compares two keys level by level on their display texts and returns -1, 0 or 1. The ids are
// skipped, so the key of a selected node, which has none, can be compared with an entry's key.
int CompareFastFindKeys(const QString& a, const QString& b) {
    const QStringList wa = a.mid(a.indexOf(kFastFindEnd) + 1).split(kFastFindEnd, Qt::SkipEmptyParts);
    const QStringList wb = b.mid(b.indexOf(kFastFindEnd) + 1).split(kFastFindEnd, Qt::SkipEmptyParts);
    const qsizetype n = std::min(wa.size(), wb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& x = wa[i];
        const QString& y = wb[i];
        const QChar fx = x.isEmpty() ? QChar() : x[0];
        const QChar fy = y.isEmpty() ? QChar() : y[0];
        // The mark decides before the text, so groups and leaves under one parent form two
        // separate runs.
        if (fx != fy) return fx < fy ? -1 : 1;
        // Texts that OclCompare cannot order count as equal, and the next level decides.
        const int c = om::ocl::OclCompare(om::ocl::Value(x), om::ocl::Value(y)).value_or(0);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    // When one path is the beginning of the other, the shorter comes first: a group precedes what
    // it holds.
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    return 0;
}

// ---- the hit list ----

TFastFind& GetFastFind() {
    // Made on the first call and shared by all callers, so a search with other parameters replaces
    // the list of the previous one.
    static TFastFind fastFind;
    return fastFind;
}

void TFastFind::Reset() {
    entries_.clear();
    filter_ = 0;
    // Find turns kind -1 away, so after a reset its next search cannot match the remembered one
    // and skip the query.
    kind_ = -1;
    method_ = lmContain;
    text_.clear();
    DisableAllSearchButtons();
}

// Tests the flags of the current filter on the object as it is now, so a hit hidden since the
// query is passed over. Two flags concern one class each, ffVisibleAsComposite concerns every
// object, and an evaluation that throws counts as hidden.
bool TFastFind::Passes(TCatalogSpace& space, om::Object* object) const {
    try {
        if ((filter_ & ffVisible) && IsKindOf(object, u"SelectedAbleObject") && !space.Evaluate(QStringLiteral("visible"), object).toBool())
            return false;
        if ((filter_ & ffVisibleAsComposite) && !space.Evaluate(QStringLiteral("visibleAsComposite"), object).toBool())
            return false;
        if ((filter_ & ffCoatingForMaterial) && IsKindOf(object, u"Coating") &&
            !space.Evaluate(QStringLiteral("visibleForMaterial"), object).toBool())
            return false;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the display value of a sortament (or of a material with a material document) matches the search text.
bool TFastFind::Matches(TCatalogSpace& space, om::Object* object) const {
    if (!object) return false;
    // Wildcards are left to the same OCL operation the query uses; the other methods are compared
    // here directly, ignoring case.
    if (method_ == lmSQLLike) {
        om::ocl::Variables vars;
        vars.set(QStringLiteral("varArgument"), om::ocl::Value(text_.toUpper()));
        return space.Evaluate(QStringLiteral("displayValue.sqlLikeCaseInsensitive(varArgument)"), object, vars).toBool();
    }
    if (IsKindOf(object, u"Material") && !LinkOf(object, u"gost_Mat")) return false;
    const QString value = TextOf(object, u"displayValue");
    if (value.isEmpty()) return false;
    switch (method_) {
    case lmBeginFrom: return value.startsWith(text_, Qt::CaseInsensitive);
    case lmContain: return value.contains(text_, Qt::CaseInsensitive);
    default: return value.compare(text_, Qt::CaseInsensitive) == 0;
    }
}

// Makes an entry whose path depends on the object's class and on kind. For documents AddHits
// passes 3, 4 or 5 here, even when the search itself is of kind 8 or 21 to 24. A missing link on
// the way, or a kind that does not place the class, adds nothing.
void TFastFind::AddEntry(TCatalogSpace& space, om::Object* object, int kind) {
    TFastFindPath path;
    // A placed object below the path's end: its text, and its id unless it is the hit (whose id closes the path).
    auto below = [&](om::Object* placed, bool closes) {
        path.Then(DisplayValueOf(placed));
        if (!closes) path.AddId(placed);
    };
    auto finish = [&] {
        // The hit's own id goes last, after those of the objects above it, so the id path ends at
        // the hit.
        path.AddId(object);
        entries_.push_back({path.Key(), object});
    };
    const bool group = IsKindOf(object, u"AbsTreeNode");
    // For these classes the groups and the object itself make up the whole path, whatever the
    // kind.
    if (group || IsKindOf(object, u"Shape") || IsKindOf(object, u"Processing") || IsKindOf(object, u"Supplier") ||
        IsKindOf(object, u"Coating") || IsKindOf(object, u"Context") || IsKindOf(object, u"PropDef") ||
        IsKindOf(object, u"GOST_Proxy")) {
        if (FastFindPathOf(object, path)) entries_.push_back({path.Key(), object});
        return;
    }
    if (IsKindOf(object, u"Material")) {
        if (kind == 0 || kind == 17) {
            if (FastFindPathOf(object, path)) entries_.push_back({path.Key(), object});
        } else if (kind == kMaterialDocs && FastFindPathOf(LinkOf(object, u"gost_Mat"), path)) {
            // The material becomes one more level below its document's proxy: group 5, proxy 9 and
            // material 14 give the ids 5, 9, 14.
            below(object, true);
            finish();
        }
        return;
    }
    if (IsKindOf(object, u"Sortament")) {
        if (kind == 6 || kind == 25 || kind == 30) {
            if (FastFindPathOf(object, path)) entries_.push_back({path.Key(), object});
            return;
        }
        // The link that leads to the parent in this tree. Other kinds leave it null and make no
        // entry; for kind 5 AddHits builds the paths itself.
        const char16_t* via = kind == 1 ? u"processing" : kind == 2 ? u"shape" : kind == kSortamentDocs ? u"gost_SORT" : nullptr;
        if (via && FastFindPathOf(LinkOf(object, via), path)) {
            below(object, true);
            finish();
        }
        return;
    }
    if (IsKindOf(object, u"SortamentMaterial")) {
        om::Object* sortament = LinkOf(object, u"sortament");
        om::Object* material = LinkOf(object, u"material");
        bool placed = false;
        // This switch finds the parent the path starts from; the next one adds the levels between
        // that parent and the hit.
        switch (kind) {
        case 0: placed = FastFindPathOf(material, path); break;
        case 1: placed = FastFindPathOf(LinkOf(sortament, u"processing"), path); break;
        case 2: placed = FastFindPathOf(LinkOf(sortament, u"shape"), path); break;
        case kMaterialDocs: placed = FastFindPathOf(LinkOf(material, u"gost_Mat"), path); break;
        case kSortamentDocs: placed = FastFindPathOf(LinkOf(sortament, u"gost_SORT"), path); break;
        case kTUDocs: placed = FastFindPathOf(LinkOf(object, u"gost_TU"), path); break;
        case 6:
        case 30: placed = FastFindPathOf(sortament, path); break;
        default: break;
        }
        if (!placed) return;
        switch (kind) {
        // The path already ends with the material, so only the sortament's text is added: group 2,
        // material 10 and hit 55 give the ids 2, 10, 55.
        case 0: path.Then(DisplayValueOf(sortament)); break;
        case 6:
        case 30: path.Then(DisplayValueOf(material)); break;
        case kMaterialDocs:
            // The path ends with the document's proxy here, so the material is a level of its own
            // and adds both its text and its id.
            below(material, false);
            path.Then(DisplayValueOf(sortament));
            break;
        default:
            // Kinds 1, 2, 4 and 5 put the sortament between parent and hit: processing 3,
            // sortament 20 and hit 55 give the ids 3, 20, 55, with the material's text last.
            below(sortament, false);
            path.Then(DisplayValueOf(material));
            break;
        }
        finish();
    }
}

// Decides under which parents a query hit appears; one hit may give several entries or none. Hits
// without a special rule go to AddEntry with the kind of the search.
void TFastFind::AddHits(TCatalogSpace& space, om::Object* object) {
    const int kind = kind_;
    const bool documents = kind == 3 || kind == 4 || kind == 5 || kind == 8 || (kind >= 21 && kind <= 24);
    if (documents && IsKindOf(object, u"GOST")) {
        // The entry is made for the proxy, not for the GOST. Kinds 8 and 21 follow all three
        // links, so one document can give three entries, while 22, 23 and 24 follow one each.
        if (kind == 3 || kind == 8 || kind == 21 || kind == 22)
            if (om::Object* p = LinkOf(object, u"gost_Mat")) AddEntry(space, p, kMaterialDocs);
        if (kind == 4 || kind == 8 || kind == 21 || kind == 23)
            if (om::Object* p = LinkOf(object, u"gost_Sort")) AddEntry(space, p, kSortamentDocs);
        if (kind == 5 || kind == 8 || kind == 21 || kind == 24)
            if (om::Object* p = LinkOf(object, u"gost_TU")) AddEntry(space, p, kTUDocs);
        return;
    }
    if ((kind == 4 || kind == 5 || kind == 8) && IsKindOf(object, u"Sortament")) {
        if (kind == 4 || kind == 8) AddEntry(space, object, kSortamentDocs);
        // gost_TU is a link of SortamentMaterial, so AddEntry cannot reach it from a sortament and
        // the paths are built here. asSet keeps a proxy shared by several of them from giving the
        // same entry twice.
        if (kind == 5 || kind == 8) {
            // One entry under every technical-conditions document the sortament is made by.
            for (om::Object* proxy : space.EvaluateList(QStringLiteral("sortamentMaterial.gost_TU->asSet"), object)) {
                TFastFindPath path;
                if (!FastFindPathOf(proxy, path)) continue;
                path.Then(DisplayValueOf(object));
                path.AddId(object);
                entries_.push_back({path.Key(), object});
            }
        }
        return;
    }
    if ((kind == 3 || kind == 8) && IsKindOf(object, u"Material")) {
        AddEntry(space, object, kMaterialDocs);
        return;
    }
    if ((kind == 3 || kind == 4 || kind == 5 || kind == 8) && IsKindOf(object, u"SortamentMaterial")) {
        om::Object* sortament = LinkOf(object, u"sortament");
        om::Object* material = LinkOf(object, u"material");
        // The query of kind 8 accepts a match on either side, so each side is tested again: a
        // matching sortament places the hit under the material's document, a matching material
        // under the other two.
        if ((kind == 3 || kind == 8) && Matches(space, sortament)) AddEntry(space, object, kMaterialDocs);
        if ((kind == 4 || kind == 8) && Matches(space, material)) AddEntry(space, object, kSortamentDocs);
        if ((kind == 5 || kind == 8) && Matches(space, material)) AddEntry(space, object, kTUDocs);
        return;
    }
    AddEntry(space, object, kind);
}

// The links the entries of the trees read for every hit are loaded before the query, one statement each; the
// materials tree also reads the documents of its materials.
void TFastFind::Prefetch(TCatalogSpace& space, int kind, TFastFindFilter filter) {
    // A search for groups alone reads no materials or sortaments, so their links would be loaded
    // for nothing.
    if (filter & ffGroupsOnly) return;
    if (!((kind >= 0 && kind <= 6) || kind == 8)) return;
    om::System& system = space.System();
    try {
        FetchLink(system, space.EvaluateList(QStringLiteral("Material.allInstances"), nullptr), QStringLiteral("gost_Mat"));
        FetchLink(system, space.EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr), QStringLiteral("gost_Sort"));
        if (kind == 0)
            if (const om::ClassInfo* gost = system.typeSystem().classInfo(u"GOST")) EnsureExtent(system, *gost);
    } catch (const std::exception&) {
        // Loading ahead is only an economy; the query loads what it reads.
    }
}

void TFastFind::BuildHitList(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text,
                             TFastFindFilter filter) {
    QString converted = text;
    // The user's wildcards become those of SQL: A*5? is searched as A%5_. This comes before the
    // comparison below because text_ holds the converted form.
    if (method == lmSQLLike) converted.replace(u'*', u'%').replace(u'?', u'_');
    if (kind == kind_ && converted == text_ && method == method_ && filter == filter_) return;
    // Reset clears the fields set below, so it has to come first; AddHits, Matches and Passes read
    // them from the object.
    Reset();
    filter_ = filter;
    kind_ = kind;
    method_ = method;
    text_ = converted;
    Prefetch(space, kind, filter);
    const QString expression = FastFindExpression(kind, method, filter);
    if (expression.isEmpty()) return;
    // The text reaches the expression only as the variable; "contains" is a plain substring, whatever it holds.
    QString argument = converted.toUpper();
    // For example, a.b is upper-cased to A.B and escaped to A\.B, so its dot matches only a dot.
    if (method == lmContain) argument = QRegularExpression::escape(argument);
    om::ocl::Variables vars;
    vars.set(QStringLiteral("varArgument"), om::ocl::Value(argument));
    // These kinds share one expression and differ by the domain: 11 to 14 take domains 0 to 3, and
    // 29 takes 4.
    if ((kind >= 11 && kind <= 14) || kind == 29) {
        TObjectSpace* objectSpace = GetObjectSpace(&space.System());
        om::Object* domain = objectSpace ? objectSpace->GetPropDefDomain(kind == 29 ? 4 : kind - 11) : nullptr;
        vars.set(QStringLiteral("varDomain"), TCatalogSpace::ValueOf(domain));
    }
    // Counts the queries really run; a search answered from the remembered list has returned
    // before this.
    ++queries_;
    for (om::Object* object : space.EvaluateList(expression, nullptr, vars)) {
        try {
            AddHits(space, object);
        } catch (const std::exception&) {
            // A missing link on the way leaves the object without an entry.
        }
    }
    // Find walks this order in both directions, and a stable sort keeps entries with equal display
    // paths in the order they were added.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const TEntry& a, const TEntry& b) { return CompareFastFindKeys(a.Key, b.Key) < 0; });
}

// Returns the ids from the root down to the chosen hit. The list is empty when there is nothing to
// search for, when no hit lies further on, when none is visible and after an error; only the last
// two show a message.
QList<qint64> TFastFind::Find(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text,
                              TlxButtonType mode, const QString& currentKey, TFastFindFilter filter) {
    QList<qint64> result;
    if (text.isEmpty() || kind == -1) return result;
    const TEntry* chosen = nullptr;
    // Kept apart from chosen: when visible hits exist but the step runs past the end, chosen stays
    // null and no message appears.
    bool any = false;
    std::optional<QString> error;
    {
        // The boxes below show with the usual cursor.
        TCursorScope busy;
        try {
            BuildHitList(space, kind, method, text, filter);
            auto passes = [&](const TEntry& e) { return Passes(space, e.Object); };
            const auto first = std::find_if(entries_.begin(), entries_.end(), passes);
            any = first != entries_.end();
            if (any) {
                switch (mode) {
                case btFirst: chosen = &*first; break;
                case btLast: chosen = &*std::find_if(entries_.rbegin(), entries_.rend(), passes); break;
                case btNext:
                    // The current node need not be a hit itself: the first visible entry after its
                    // place is taken. The comparison is strict, so entries with the same display
                    // path as the current node are skipped.
                    for (const TEntry& e : entries_)
                        if ((currentKey.isEmpty() || CompareFastFindKeys(e.Key, currentKey) > 0) && passes(e)) {
                            chosen = &e;
                            break;
                        }
                    break;
                case btPrior:
                    // Without a current node nothing lies before it, whereas btNext then starts at
                    // the first visible hit.
                    if (currentKey.isEmpty()) break;
                    for (auto it = entries_.rbegin(); it != entries_.rend() && !chosen; ++it)
                        if (CompareFastFindKeys(it->Key, currentKey) < 0 && passes(*it)) chosen = &*it;
                    break;
                }
            }
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
    }
    if (error) {
        ShowErrorMessage(Tr(rsFastFindError) + *error);
        return {};
    }
    if (!any) {
        ShowInfoMessage(Tr(rsFastFindNotFound));
        return result;
    }
    // entries_ has not changed since chosen was set, so the pointer still holds. The part of the
    // key before the first kFastFindEnd is split into numbers.
    if (chosen)
        for (const QString& id : chosen->Key.left(chosen->Key.indexOf(kFastFindEnd)).split(kFastFindLeafMark, Qt::SkipEmptyParts))
            result << id.toLongLong();
    return result;
}

// ---- trees ----

QString FastFindNodeKey(TCatalogTreeModel& tree, const QModelIndex& node) {
    if (!node.isValid()) return {};
    QString key;
    // The walk goes from the node up to its root, so each level is put in front of those already
    // found.
    for (QModelIndex n = node; n.isValid(); n = n.parent()) {
        const QChar mark = IsKindOf(tree.ObjectAt(n), u"AbsTreeNode") ? kFastFindGroupMark : kFastFindLeafMark;
        key.prepend(mark + tree.TextAt(n) + kFastFindEnd);
    }
    // The leading kFastFindEnd stands for an empty id part, which lets CompareFastFindKeys read
    // this key like an entry's.
    return (kFastFindEnd + key).toUpper();
}

// Follows the ids down from the root and returns the deepest node reached: if 7 and 12 are found
// but 30 below them is not, the result is the node of 12. The index is invalid if not even the
// first id is found.
QModelIndex FastFindNodeByIdPath(TCatalogTreeModel& tree, const QList<qint64>& ids) {
    QModelIndex reached;
    QModelIndex parent;
    for (qsizetype level = 0; level < ids.size(); ++level) {
        // Asked for before rowCount, because the loop looks only at rows the model already holds.
        if (parent.isValid()) tree.EnsureChildren(parent);
        QModelIndex next;
        for (int row = 0; row < tree.rowCount(parent) && !next.isValid(); ++row) {
            const QModelIndex child = tree.index(row, 0, parent);
            if (ObjectIdOf(tree.ObjectAt(child)) == ids[level]) next = child;
        }
        if (!next.isValid()) break;
        reached = next;
        parent = next;
    }
    return reached;
}

// Carries out one press of a search button. The result tells whether a node was selected or could
// have been; that node may be an ancestor of the hit when the tree does not show the hit itself.
bool FastFindInTree(TCatalogSpace& space, int kind, TCatalogTreeModel& tree, const QModelIndex& selected,
                    const std::function<void(const QModelIndex&)>& selectNode, TlxSearchBoxController& controller,
                    TlxButtonType mode, TFastFindFilter filter) {
    TFastFind& fastFind = GetFastFind();
    // Comes first because both the key of the selected node and the walk along the ids read the
    // model.
    tree.ApplyPendingChanges();
    const QList<qint64> ids = fastFind.Find(space, kind, controller.Methods.Current(), controller.SearchEdit.Text(), mode,
                                            FastFindNodeKey(tree, selected), filter);
    bool found = !ids.isEmpty();
    // The list is tested rather than ids, which are also empty when hits exist but the step ran
    // past the last one.
    if (fastFind.Entries().empty()) {
        controller.DisableButtons(AllButtons);
        return found;
    }
    if (found) {
        const QModelIndex node = FastFindNodeByIdPath(tree, ids);
        found = node.isValid();
        if (found && selectNode) selectNode(node);
    }
    // Everything is enabled first, then the direction that leads nowhere is switched off. Next on
    // the last hit finds nothing, so Next and Last go off while First and Prior stay on.
    controller.EnableButtons(AllButtons);
    switch (mode) {
    case btFirst: controller.DisableButtons(ButtonBit(btFirst) | ButtonBit(btPrior)); break;
    case btPrior:
        if (!found) controller.DisableButtons(ButtonBit(btFirst) | ButtonBit(btPrior));
        break;
    case btNext:
        if (!found) controller.DisableButtons(ButtonBit(btNext) | ButtonBit(btLast));
        break;
    case btLast: controller.DisableButtons(ButtonBit(btNext) | ButtonBit(btLast)); break;
    }
    return found;
}

}  // namespace materials
