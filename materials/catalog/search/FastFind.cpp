#include "materials/catalog/search/FastFind.h"

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/BoldTools.h"
#include "materials/services/DatabaseLink.h"
#include "materials/space/ObjectSpace.h"

#include "platform/objectmodel/ocl/Semantics.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

namespace materials {

namespace {

constexpr TResourceString rsFastFindNotFound{"Не найдено ни одного объекта, удовлетворяющего условию поиска."};
constexpr TResourceString rsFastFindHidden{"Объекты, удовлетворяющие условию поиска (%d шт.), не показаны в дереве.\nПричина:"};
constexpr TResourceString rsFastFindError{"Быстрый поиск.\n"};
const TResourceStringRegistration fastFindTexts{"FastFind", {&rsFastFindNotFound, &rsFastFindHidden, &rsFastFindError}};

// The kinds of the document trees an entry of a document hit is placed in.
constexpr int kMaterialDocs = 3, kSortamentDocs = 4, kTUDocs = 5, kAllDocs = 8;

// The display path and identifier path of an entry while it is built.
struct TFastFindPath {
    QString Ids;
    QString Display;
    void AddId(const om::Object* object) { Ids += QString::number(ObjectIdOf(object)) + kFastFindLeafMark; }
    void Then(const QString& text) { Display += kFastFindLeafMark + text + kFastFindEnd; }
    QString Key() const { return Ids + kFastFindEnd + Display.toUpper(); }
};

// The path of an object down to itself: its groups (root first), then the object.
bool FastFindPathOf(om::Object* object, TFastFindPath& path) {
    if (!object) return false;
    std::vector<om::Object*> groups;
    for (om::Object* g = LinkOf(object, u"partOf"); g; g = LinkOf(g, u"partOf")) groups.insert(groups.begin(), g);
    for (om::Object* g : groups) {
        path.AddId(g);
        path.Display += kFastFindGroupMark + TextOf(g, u"name") + kFastFindEnd;
    }
    path.AddId(object);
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

QString FastFindCondition(const QString& member, TlxLocatorMethod method) {
    switch (method) {
    case lmBeginFrom: return QStringLiteral("%1.subString(1,varArgument.length).toUpper=varArgument").arg(member);
    case lmContain: return QStringLiteral("%1.regExpMatch(varArgument)").arg(member);
    case lmFullHit: return QStringLiteral("%1.toUpper=varArgument").arg(member);
    default: return QStringLiteral("%1.sqlLikeCaseInsensitive(varArgument)").arg(member);
    }
}

namespace {

// How the database narrows the objects one part of a search expression tests: by their name; by their display
// value (a material's or sortament's name and its document's name); by a document's name and title; or a
// sortament-material link by the display value of its sortament, of its material or of either. Nothing: the whole
// extent is tested.
enum class TFastFindNarrowing { Nothing, Name, Display, Title, SortamentDisplay, MaterialDisplay, EitherDisplay };

// One part of a search expression: the objects of a class that pass a condition.
struct TFastFindPart {
    QString Class;
    QString Condition;
    TFastFindNarrowing Narrowing;
    QString Text(const QString& source) const { return QStringLiteral("%1->select(%2)").arg(source, Condition); }
    QString Extent() const { return Class + QStringLiteral(".allInstances"); }
};

// The parts of the search expression of a tree kind, united in order.
std::vector<TFastFindPart> FastFindParts(int kind, TlxLocatorMethod method, TFastFindFilter filter) {
    using N = TFastFindNarrowing;
    const QString n = FastFindCondition(QStringLiteral("name"), method);
    const QString d = FastFindCondition(QStringLiteral("displayValue"), method);
    const QString t = FastFindCondition(QStringLiteral("nameAndTitle"), method);
    const bool groups = (filter & ffGroupsOnly) != 0;
    auto part = [](const char* cls, const QString& condition, N narrowing) {
        return TFastFindPart{QString::fromLatin1(cls), condition, narrowing};
    };
    auto gostGroups = [&](int type) {
        return part("GostGroup", QStringLiteral("(groupType=%1)and(%2)").arg(type).arg(n), N::Name);
    };
    // A group and, unless only groups are searched, the leaves after it.
    auto withLeaves = [&](TFastFindPart group, std::vector<TFastFindPart> leaves) {
        std::vector<TFastFindPart> parts{std::move(group)};
        if (!groups) parts.insert(parts.end(), leaves.begin(), leaves.end());
        return parts;
    };
    auto simple = [&](const char* group, const char* leaf) {
        return withLeaves(part(group, n, N::Name), {part(leaf, n, N::Name)});
    };
    switch (kind) {
    case 0:
        return withLeaves(part("MaterialGroup", n, N::Name),
                          {part("Material", d, N::Display),
                           part("SortamentMaterial", QStringLiteral("sortament.") + d, N::SortamentDisplay)});
    case 1:
    case 2: {
        const bool processings = kind == 1;
        const QString member = processings ? QStringLiteral("processing") : QStringLiteral("shape");
        return withLeaves(
            part(processings ? "ProcessingGroup" : "ShapeGroup", n, N::Name),
            {part(processings ? "Processing" : "Shape", n, N::Name),
             part("Sortament", QStringLiteral("(%1<>nil)and(%2)").arg(member, d), N::Display),
             part("SortamentMaterial", QStringLiteral("(sortament.%1<>nil)and(material.%2)").arg(member, d),
                  N::MaterialDisplay)});
    }
    case 3:
        return withLeaves(gostGroups(1),
                          {part("GOST", QStringLiteral("(gost_mat<>nil)and(%1)").arg(t), N::Title),
                           part("Material", QStringLiteral("(gost_Mat<>nil)and(%1)").arg(d), N::Display),
                           part("SortamentMaterial", QStringLiteral("sortament.") + d, N::SortamentDisplay)});
    case 4:
    case 5:
        return withLeaves(
            gostGroups(kind == 4 ? 2 : 4),
            {part("GOST", QStringLiteral("(%1<>nil)and(%2)").arg(kind == 4 ? QStringLiteral("gost_Sort") : QStringLiteral("gost_TU"), t),
                  N::Title),
             part("Sortament", d, N::Display),
             part("SortamentMaterial", QStringLiteral("material.") + d, N::MaterialDisplay)});
    case 6:
    case 30: {
        // The materials' sortaments are searched in full even for groups only.
        std::vector<TFastFindPart> leaves{part("Sortament", d, N::Display),
                                          part("SortamentMaterial", QStringLiteral("material.") + d, N::MaterialDisplay)};
        if (kind == 30) leaves.insert(leaves.begin(), part("SortamentGroup", n, N::Name));
        return kind == 30 ? leaves : withLeaves(part("SortamentGroup", n, N::Name), leaves);
    }
    case 8:
        return withLeaves(part("GostGroup", n, N::Name),
                          {part("GOST", t, N::Title),
                           part("Material", QStringLiteral("(gost_Mat<>nil)and(%1)").arg(d), N::Display),
                           part("Sortament", d, N::Display),
                           part("SortamentMaterial", QStringLiteral("(sortament.%1)or(material.%1)").arg(d),
                                N::EitherDisplay)});
    case 9: return simple("ContextGroup", "Context");
    case 11:
    case 12:
    case 13:
    case 14:
    case 29: {
        // The domain is an object variable (varDomain), not a formatted id.
        const QString inDomain = QStringLiteral("(propDefDomain=varDomain)and(%1)").arg(n);
        return withLeaves(part("PropDefGroup", inDomain, N::Name), {part("PropDef", inDomain, N::Name)});
    }
    case 15: return simple("ShapeGroup", "Shape");
    case 16: return simple("ProcessingGroup", "Processing");
    case 17: return withLeaves(part("MaterialGroup", n, N::Name), {part("Material", d, N::Display)});
    case 19: return simple("CoatingGroup", "Coating");
    case 21: return withLeaves(part("GostGroup", n, N::Name), {part("GOST", t, N::Title)});
    case 22:
    case 23:
    case 24: {
        const QString proxy = kind == 22 ? QStringLiteral("gost_mat") : kind == 23 ? QStringLiteral("gost_Sort")
                                                                                    : QStringLiteral("gost_TU");
        return withLeaves(gostGroups(kind == 22 ? 1 : kind == 23 ? 2 : 4),
                          {part("GOST", QStringLiteral("(%1<>nil)and(%2)").arg(proxy, t), N::Title)});
    }
    case 25: return withLeaves(part("SortamentGroup", n, N::Name), {part("Sortament", d, N::Display)});
    case 28: return simple("SupplierGroup", "Supplier");
    default: return {};
    }
}

// The parts united: the first in parentheses when others follow.
QString UniteParts(const std::vector<TFastFindPart>& parts, const std::vector<QString>& sources) {
    if (parts.empty()) return {};
    if (parts.size() == 1) return parts[0].Text(sources[0]);
    QString expression = QStringLiteral("(%1)").arg(parts[0].Text(sources[0]));
    for (size_t i = 1; i < parts.size(); ++i) expression += QStringLiteral("->union(%1)").arg(parts[i].Text(sources[i]));
    return expression;
}

// How a name is matched in memory for a search method.
TTextMatch NameMatchOf(TlxLocatorMethod method) {
    switch (method) {
    case lmBeginFrom: return TTextMatch::BeginsWith;
    case lmContain: return TTextMatch::Contains;
    case lmFullHit: return TTextMatch::Equal;
    default: return TTextMatch::Like;
    }
}

// How the database narrows a value made of a name, a blank and a second text (a document's name, a document's title)
// that a search text must match as a whole: the name matching any of the patterns, or the second text holding the
// given part. "Contains": the text inside the name, or else inside the second text or reaching into it, where the
// second text holds what follows the text's last blank (the text itself without a blank). "Begins" and "full hit":
// the name begins with (equals) the text, or the name is the part before one of its blanks. SQL LIKE: the name
// matches the pattern, or begins with what precedes its first blank or wildcard. Nothing narrows where that part is
// empty.
struct TTwoPartNarrowing {
    std::vector<std::pair<TTextMatch, QString>> Name;
    QString Second;  // empty: the second text is not searched
    bool Narrows = true;
};

TTwoPartNarrowing TwoPartNarrowingOf(TlxLocatorMethod method, const QString& text) {
    TTwoPartNarrowing narrowing;
    std::vector<qsizetype> blanks;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u' ') blanks.push_back(i);
    narrowing.Name.push_back({NameMatchOf(method), text});
    switch (method) {
    case lmContain:
        if (blanks.empty()) {
            narrowing.Second = text;
        } else if (blanks.back() + 1 < text.size()) {
            narrowing.Second = text.mid(blanks.back() + 1);
        } else {
            // A text ending with a blank: inside the second text, or reaching into it from a name holding its first word.
            narrowing.Second = text;
            narrowing.Name.push_back({TTextMatch::Contains, text.left(blanks.front())});
            narrowing.Narrows = blanks.front() > 0;
        }
        break;
    case lmBeginFrom:
    case lmFullHit:
        for (qsizetype blank : blanks) narrowing.Name.push_back({TTextMatch::Equal, text.left(blank)});
        narrowing.Narrows = blanks.empty() || blanks.front() > 0;
        break;
    default: {
        qsizetype end = 0;
        while (end < text.size() && text[end] != u' ' && text[end] != u'%' && text[end] != u'_') ++end;
        if (end < text.size()) narrowing.Name = {{TTextMatch::BeginsWith, text.left(end)}};
        narrowing.Narrows = end > 0;
        break;
    }
    }
    return narrowing;
}

// The candidates of every part of a search, narrowed by the database where the text allows it (a superset of the
// objects the part's condition accepts, in the order of their extent), with the links the conditions read loaded
// ahead, a statement for each.
class TFastFindCandidates {
public:
    TFastFindCandidates(TCatalogSpace& space, TlxLocatorMethod method, const QString& text)
        : space_(space), system_(space.System()), method_(method), text_(text) {}

    std::vector<om::Object*> Of(const TFastFindPart& part) {
        using N = TFastFindNarrowing;
        std::optional<std::vector<om::Object*>> narrowed;
        switch (part.Narrowing) {
        case N::Name: narrowed = ByText(part.Class, u"name", NameMatchOf(method_), text_); break;
        case N::Display: narrowed = Display(part.Class); break;
        case N::Title: narrowed = Title(); break;
        case N::SortamentDisplay: narrowed = Links(Display(QStringLiteral("Sortament"))); break;
        case N::MaterialDisplay: narrowed = Links(Display(QStringLiteral("Material"))); break;
        case N::EitherDisplay: {
            std::optional<std::vector<om::Object*>> sortaments = Display(QStringLiteral("Sortament"));
            std::optional<std::vector<om::Object*>> materials = Display(QStringLiteral("Material"));
            if (sortaments && materials) {
                sortaments->insert(sortaments->end(), materials->begin(), materials->end());
                narrowed = Links(sortaments);
            }
            break;
        }
        case N::Nothing: break;
        }
        std::vector<om::Object*> candidates = narrowed ? std::move(*narrowed) : space_.EvaluateList(part.Extent(), nullptr);
        LoadWhatTheConditionReads(part.Narrowing, candidates);
        return candidates;
    }

private:
    // One statement for each class, text and way of matching, however many parts ask (the documents of materials
    // and of sortaments).
    std::vector<om::Object*> ByText(const QString& cls, QStringView attribute, TTextMatch match, const QString& text) {
        const QString key = QStringLiteral("%1.%2/%3/%4").arg(cls, attribute).arg(int(match)).arg(text);
        if (const auto it = asked_.find(key); it != asked_.end()) return it->second;
        const om::ClassInfo* info = system_.typeSystem().classInfo(cls);
        std::vector<om::Object*> found;
        if (info) found = TextCandidates(system_, *info, attribute, match, text, TTextCase::Full);
        asked_[key] = found;
        return found;
    }
    // Objects by the names the narrowing names.
    std::vector<om::Object*> ByNames(const QString& cls, const TTwoPartNarrowing& narrowing) {
        std::vector<om::Object*> found;
        for (const auto& [match, text] : narrowing.Name) AddUnique(found, ByText(cls, u"name", match, text));
        return found;
    }
    // Materials and sortaments by their display value: the name, and the document's name.
    std::optional<std::vector<om::Object*>> Display(const QString& cls) {
        const TTwoPartNarrowing narrowing = TwoPartNarrowingOf(method_, text_);
        if (!narrowing.Narrows) return std::nullopt;
        std::vector<om::Object*> found = ByNames(cls, narrowing);
        if (narrowing.Second.isEmpty()) return United(std::move(found), {});
        const bool materials = cls == u"Material";
        std::vector<om::Object*> documents = ByText(QStringLiteral("GOST"), u"name", TTextMatch::Contains, narrowing.Second);
        if (documents.empty()) return United(std::move(found), {});
        FetchLink(system_, documents, QStringLiteral("gost_Proxy"));
        std::vector<om::Object*> proxies;
        for (om::Object* document : documents)
            for (om::Object* proxy : space_.ListOf(document, u"gost_Proxy"))
                if (IsKindOf(proxy, materials ? u"GOST_Mat" : u"GOST_SORT")) proxies.push_back(proxy);
        const QString held = materials ? QStringLiteral("material") : QStringLiteral("sortament");
        FetchLink(system_, proxies, held);
        std::vector<om::Object*> more;
        for (om::Object* proxy : proxies) {
            const std::vector<om::Object*> objects = space_.ListOf(proxy, held);
            more.insert(more.end(), objects.begin(), objects.end());
        }
        return United(std::move(found), more);
    }
    // Documents by their name and title.
    std::optional<std::vector<om::Object*>> Title() {
        const TTwoPartNarrowing narrowing = TwoPartNarrowingOf(method_, text_);
        if (!narrowing.Narrows) return std::nullopt;
        std::vector<om::Object*> found = ByNames(QStringLiteral("GOST"), narrowing);
        if (narrowing.Second.isEmpty()) return United(std::move(found), {});
        return United(std::move(found), ByText(QStringLiteral("GOST"), u"title", TTextMatch::Contains, narrowing.Second));
    }
    // The sortament-material links of the sortaments and materials.
    std::optional<std::vector<om::Object*>> Links(const std::optional<std::vector<om::Object*>>& ends) {
        if (!ends) return std::nullopt;
        FetchLink(system_, *ends, QStringLiteral("sortamentMaterial"));
        std::vector<om::Object*> links;
        for (om::Object* end : *ends) {
            const std::vector<om::Object*> own = space_.ListOf(end, u"sortamentMaterial");
            links.insert(links.end(), own.begin(), own.end());
        }
        return United({}, links);
    }
    static std::vector<om::Object*> United(std::vector<om::Object*> list, const std::vector<om::Object*>& more) {
        AddUnique(list, more);
        SortInExtentOrder(list);
        return list;
    }
    // The document of a material or sortament with its name, and the ends of a link.
    void LoadDocuments(const std::vector<om::Object*>& objects, const QString& proxy) {
        FetchLink(system_, objects, proxy);
        std::vector<om::Object*> proxies;
        for (om::Object* o : objects)
            if (om::Object* p = LinkOf(o, proxy)) proxies.push_back(p);
        FetchLink(system_, proxies, QStringLiteral("gost"));
    }
    void LoadWhatTheConditionReads(TFastFindNarrowing narrowing, const std::vector<om::Object*>& candidates) {
        using N = TFastFindNarrowing;
        if (candidates.empty()) return;
        switch (narrowing) {
        case N::Display:
            LoadDocuments(candidates, IsKindOf(candidates.front(), u"Material") ? QStringLiteral("gost_Mat")
                                                                               : QStringLiteral("gost_SORT"));
            break;
        case N::SortamentDisplay:
        case N::MaterialDisplay:
        case N::EitherDisplay: {
            FetchLink(system_, candidates, QStringLiteral("sortament"));
            FetchLink(system_, candidates, QStringLiteral("material"));
            std::vector<om::Object*> sortaments, materials;
            for (om::Object* link : candidates) {
                if (om::Object* s = LinkOf(link, u"sortament")) sortaments.push_back(s);
                if (om::Object* m = LinkOf(link, u"material")) materials.push_back(m);
            }
            LoadDocuments(sortaments, QStringLiteral("gost_SORT"));
            LoadDocuments(materials, QStringLiteral("gost_Mat"));
            break;
        }
        default: break;
        }
    }

    TCatalogSpace& space_;
    om::System& system_;
    TlxLocatorMethod method_;
    QString text_;
    std::map<QString, std::vector<om::Object*>> asked_;
};

// The groups above the hits (and above the material and sortament of a link hit), level by level, a statement
// for each, before their entries walk the paths up to the root.
void LoadPathsOf(TCatalogSpace& space, const std::vector<om::Object*>& hits) {
    om::System& system = space.System();
    std::vector<om::Object*> level;
    std::vector<om::Object*> links;
    for (om::Object* o : hits) {
        if (IsKindOf(o, u"SortamentMaterial")) links.push_back(o);
        else level.push_back(o);
    }
    FetchLink(system, links, QStringLiteral("sortament"));
    FetchLink(system, links, QStringLiteral("material"));
    for (om::Object* link : links)
        for (const char16_t* end : {u"sortament", u"material"})
            if (om::Object* o = LinkOf(link, end)) level.push_back(o);
    std::unordered_set<om::Object*> seen(level.begin(), level.end());
    for (int depth = 0; !level.empty() && depth < 64; ++depth) {
        FetchLink(system, level, QStringLiteral("partOf"));
        std::vector<om::Object*> parents;
        for (om::Object* o : level)
            if (o->classInfo().member(u"partOf"))
                if (om::Object* parent = LinkOf(o, u"partOf"); parent && seen.insert(parent).second) parents.push_back(parent);
        level = std::move(parents);
    }
}

}  // namespace

QString FastFindExpression(int kind, TlxLocatorMethod method, TFastFindFilter filter) {
    const std::vector<TFastFindPart> parts = FastFindParts(kind, method, filter);
    std::vector<QString> sources;
    for (const TFastFindPart& part : parts) sources.push_back(part.Extent());
    return UniteParts(parts, sources);
}

int CompareFastFindKeys(const QString& a, const QString& b) {
    const QStringList wa = a.mid(a.indexOf(kFastFindEnd) + 1).split(kFastFindEnd, Qt::SkipEmptyParts);
    const QStringList wb = b.mid(b.indexOf(kFastFindEnd) + 1).split(kFastFindEnd, Qt::SkipEmptyParts);
    const qsizetype n = std::min(wa.size(), wb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString& x = wa[i];
        const QString& y = wb[i];
        const QChar fx = x.isEmpty() ? QChar() : x[0];
        const QChar fy = y.isEmpty() ? QChar() : y[0];
        if (fx != fy) return fx < fy ? -1 : 1;
        const int c = om::ocl::OclCompare(om::ocl::Value(x), om::ocl::Value(y)).value_or(0);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    return 0;
}

// ---- the hit list ----

TFastFind& GetFastFind() {
    static TFastFind fastFind;
    return fastFind;
}

namespace {

// The fast finds that hold a hit list of a catalog space, told when a space ends.
std::vector<TFastFind*>& followers() {
    static std::vector<TFastFind*> all;
    return all;
}

}  // namespace

TFastFind::~TFastFind() { Unfollow(); }

void TFastFind::Forget() {
    entries_.clear();
    filter_ = 0;
    kind_ = -1;
    method_ = lmContain;
    text_.clear();
}

void TFastFind::Reset() {
    Forget();
    DisableAllSearchButtons();
}

void TFastFind::Follow(TCatalogSpace& space) {
    // A search repeated after a reload, or on the space of another start, must not walk the objects of the last one.
    static const bool toldOfEnds = [] {
        TCatalogSpace::AddEndHandler([](TCatalogSpace& ending) {
            for (TFastFind* find : std::vector<TFastFind*>(followers()))
                if (find->space_ == &ending) {
                    find->Unfollow();
                    find->Forget();
                }
        });
        return true;
    }();
    (void)toldOfEnds;
    if (space_ == &space) return;
    Unfollow();
    space_ = &space;
    followers().push_back(this);
    detachListener_ = space.AddDetachListener([this] { Reset(); });
    deletionListener_ = space.AddDeletionListener(
        [this](om::Object* object) { std::erase_if(entries_, [object](const TEntry& e) { return e.Object == object; }); });
}

void TFastFind::Unfollow() {
    if (!space_) return;
    space_->RemoveDetachListener(detachListener_);
    space_->RemoveDeletionListener(deletionListener_);
    space_ = nullptr;
    std::erase(followers(), this);
}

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

void TFastFind::AddEntry(om::Object* object, int kind) {
    TFastFindPath path;
    // A placed object below the path's end: its text, and its id unless it is the hit (whose id closes the path).
    auto below = [&](om::Object* placed, bool closes) {
        path.Then(DisplayValueOf(placed));
        if (!closes) path.AddId(placed);
    };
    auto finish = [&] {
        path.AddId(object);
        entries_.push_back({path.Key(), object});
    };
    const bool group = IsKindOf(object, u"AbsTreeNode");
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
        case 0: path.Then(DisplayValueOf(sortament)); break;
        case 6:
        case 30: path.Then(DisplayValueOf(material)); break;
        case kMaterialDocs:
            below(material, false);
            path.Then(DisplayValueOf(sortament));
            break;
        default:
            below(sortament, false);
            path.Then(DisplayValueOf(material));
            break;
        }
        finish();
    }
}

void TFastFind::AddHits(TCatalogSpace& space, om::Object* object) {
    const int kind = kind_;
    const bool documents = kind == 3 || kind == 4 || kind == 5 || kind == 8 || (kind >= 21 && kind <= 24);
    if (documents && IsKindOf(object, u"GOST")) {
        if (kind == 3 || kind == 8 || kind == 21 || kind == 22)
            if (om::Object* p = LinkOf(object, u"gost_Mat")) AddEntry(p, kMaterialDocs);
        if (kind == 4 || kind == 8 || kind == 21 || kind == 23)
            if (om::Object* p = LinkOf(object, u"gost_Sort")) AddEntry(p, kSortamentDocs);
        if (kind == 5 || kind == 8 || kind == 21 || kind == 24)
            if (om::Object* p = LinkOf(object, u"gost_TU")) AddEntry(p, kTUDocs);
        return;
    }
    if ((kind == 4 || kind == 5 || kind == 8) && IsKindOf(object, u"Sortament")) {
        if (kind == 4 || kind == 8) AddEntry(object, kSortamentDocs);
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
        AddEntry(object, kMaterialDocs);
        return;
    }
    if ((kind == 3 || kind == 4 || kind == 5 || kind == 8) && IsKindOf(object, u"SortamentMaterial")) {
        om::Object* sortament = LinkOf(object, u"sortament");
        om::Object* material = LinkOf(object, u"material");
        if ((kind == 3 || kind == 8) && Matches(space, sortament)) AddEntry(object, kMaterialDocs);
        if ((kind == 4 || kind == 8) && Matches(space, material)) AddEntry(object, kSortamentDocs);
        if ((kind == 5 || kind == 8) && Matches(space, material)) AddEntry(object, kTUDocs);
        return;
    }
    AddEntry(object, kind);
}

void TFastFind::BuildHitList(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text,
                             TFastFindFilter filter) {
    QString converted = text;
    if (method == lmSQLLike) converted.replace(u'*', u'%').replace(u'?', u'_');
    if (&space == space_ && kind == kind_ && converted == text_ && method == method_ && filter == filter_) return;
    Reset();
    Follow(space);
    filter_ = filter;
    kind_ = kind;
    method_ = method;
    text_ = converted;
    const std::vector<TFastFindPart> parts = FastFindParts(kind, method, filter);
    if (parts.empty()) return;
    // The text reaches the expression only as the variable; "contains" is a plain substring, whatever it holds.
    QString argument = converted.toUpper();
    if (method == lmContain) argument = QRegularExpression::escape(argument);
    om::ocl::Variables vars;
    vars.set(QStringLiteral("varArgument"), om::ocl::Value(argument));
    if ((kind >= 11 && kind <= 14) || kind == 29) {
        TObjectSpace* objectSpace = GetObjectSpace(&space.System());
        om::Object* domain = objectSpace ? objectSpace->GetPropDefDomain(kind == 29 ? 4 : kind - 11) : nullptr;
        vars.set(QStringLiteral("varDomain"), TCatalogSpace::ValueOf(domain));
    }
    // From a database each part tests only the objects whose stored texts may match, each a variable of its own;
    // in memory alone every object of the class.
    std::vector<QString> sources;
    const bool stored = GetObjectFetcher(space.System()) != nullptr;
    TFastFindCandidates candidates(space, method, converted);
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!stored) {
            sources.push_back(parts[i].Extent());
            continue;
        }
        const QString name = QStringLiteral("varCandidates%1").arg(i);
        vars.set(name, SearchListValue(candidates.Of(parts[i])));
        sources.push_back(name);
    }
    ++queries_;
    const std::vector<om::Object*> hits = space.EvaluateList(UniteParts(parts, sources), nullptr, vars);
    if (stored) LoadPathsOf(space, hits);
    for (om::Object* object : hits) {
        try {
            AddHits(space, object);
        } catch (const std::exception&) {
            // A missing link on the way leaves the object without an entry.
        }
    }
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const TEntry& a, const TEntry& b) { return CompareFastFindKeys(a.Key, b.Key) < 0; });
}

QList<qint64> TFastFind::Find(TCatalogSpace& space, int kind, TlxLocatorMethod method, const QString& text,
                              TlxButtonType mode, const QString& currentKey, TFastFindFilter filter) {
    QList<qint64> result;
    if (text.isEmpty() || kind == -1) return result;
    const TEntry* chosen = nullptr;
    bool any = false;
    std::optional<QString> error;
    {
        // The boxes below show with the usual cursor.
        TCursorScope busy;
        try {
            // The statements of one search share one read of the catalog.
            const std::shared_ptr<void> reading = ReadTogether(space.System());
            BuildHitList(space, kind, method, text, filter);
            auto passes = [&](const TEntry& e) { return Passes(space, e.Object); };
            const auto first = std::find_if(entries_.begin(), entries_.end(), passes);
            any = first != entries_.end();
            if (any) {
                switch (mode) {
                case btFirst: chosen = &*first; break;
                case btLast: chosen = &*std::find_if(entries_.rbegin(), entries_.rend(), passes); break;
                case btNext:
                    for (const TEntry& e : entries_)
                        if ((currentKey.isEmpty() || CompareFastFindKeys(e.Key, currentKey) > 0) && passes(e)) {
                            chosen = &e;
                            break;
                        }
                    break;
                case btPrior:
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
        ShowInfoMessage(NothingShownText());
        return result;
    }
    if (chosen)
        for (const QString& id : chosen->Key.left(chosen->Key.indexOf(kFastFindEnd)).split(kFastFindLeafMark, Qt::SkipEmptyParts))
            result << id.toLongLong();
    return result;
}

QString TFastFind::NothingShownText() const {
    // Objects that match but that the caller's filter hides are named by what hides them: a user who looks for a
    // material he has just made learns that a mode hides it, not that it is missing.
    std::set<int> asked;
    if (filter_ & ffVisible) asked.insert({nfrAbility, nfrCategories});
    if (filter_ & ffVisibleAsComposite) asked.insert(nfrComposites);
    QStringList reasons;
    std::unordered_set<om::Object*> hidden;
    for (const TEntry& entry : entries_) {
        if (!IsLiving(entry.Object) || !hidden.insert(entry.Object).second) continue;
        try {
            for (const QString& reason : NotFoundReasons(*entry.Object, asked))
                if (!reasons.contains(reason)) reasons << reason;
        } catch (const std::exception&) {
            // An object whose state cannot be read names no reason.
        }
    }
    if (reasons.isEmpty()) return Tr(rsFastFindNotFound);
    QString text = Tr(rsFastFindHidden).replace(QLatin1String("%d"), QString::number(hidden.size()));
    for (const QString& reason : reasons) text += QStringLiteral("\n- ") + reason;
    return text;
}

// ---- trees ----

QString FastFindNodeKey(TCatalogTreeModel& tree, const QModelIndex& node) {
    if (!node.isValid()) return {};
    QString key;
    for (QModelIndex n = node; n.isValid(); n = n.parent()) {
        const QChar mark = IsKindOf(tree.ObjectAt(n), u"AbsTreeNode") ? kFastFindGroupMark : kFastFindLeafMark;
        key.prepend(mark + tree.TextAt(n) + kFastFindEnd);
    }
    return (kFastFindEnd + key).toUpper();
}

QModelIndex FastFindNodeByIdPath(TCatalogTreeModel& tree, const QList<qint64>& ids) {
    QModelIndex reached;
    QModelIndex parent;
    for (qsizetype level = 0; level < ids.size(); ++level) {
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

bool FastFindInTree(TCatalogSpace& space, int kind, TCatalogTreeModel& tree, const QModelIndex& selected,
                    const std::function<void(const QModelIndex&)>& selectNode, TlxSearchBoxController& controller,
                    TlxButtonType mode, TFastFindFilter filter) {
    TFastFind& fastFind = GetFastFind();
    tree.ApplyPendingChanges();
    const QList<qint64> ids = fastFind.Find(space, kind, controller.Methods.Current(), controller.SearchEdit.Text(), mode,
                                            FastFindNodeKey(tree, selected), filter);
    bool found = !ids.isEmpty();
    if (fastFind.Entries().empty()) {
        controller.DisableButtons(AllButtons);
        return found;
    }
    if (found) {
        const QModelIndex node = FastFindNodeByIdPath(tree, ids);
        found = node.isValid();
        if (found && selectNode) selectNode(node);
    }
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
