#include "quillon/component/Content.h"

#include "quillon/component/ActiveConnections.h"
#include "quillon/component/AttributeSequence.h"
#include "quillon/component/BrowserWindow.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/ContentServices.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/RowSet.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TypesManager.h"

#include "platform/bus/Invoke.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include "platform/files/KeepAside.h"
#include "platform/files/ReplacingFile.h"
#include "platform/files/WriteLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace quillon {

namespace {

// Server members of the catalog.
constexpr int kEntityMember = 17, kDataFolderMember = 18, kCommitMember = 16, kAttrTypesMember = 306,
              kFoldersMember = 311, kMoveFolderMember = 319, kMoveClassMember = 320, kUpdateClassMember = 322,
              kUpdateFolderMember = 324, kClassesMember = 326, kUserClassesMember = 327;
// Entity members: name (put), description, picture; a class's and a folder's set-parent member.
constexpr int kEntityName = 1, kEntitySetName = 2, kEntityDescription = 4, kEntityPicture = 8, kClassSetParent = 10,
              kFolderSetParent = 3;
constexpr char kClassificationNodeInterface[] = "{894EE57B-B3FB-5A3B-8CBC-EFA67CF81DD3}";
// The fixed 2D and 3D method codes sent with a class's new name.
constexpr char kRename2DMethod[] = "BASE_A7F0AD867BEC4A57";
constexpr char kRename3DMethod[] = "BASE_F1FB68A47112403E";

struct LoadedEntry {
    QString key;  // the OID case-folded
    AbstractNode* node;
};

struct ContentState {
    bool initialized = false;
    std::vector<LoadedEntry> loaded;
    std::unique_ptr<PartInstances> parts;
    std::unique_ptr<KTEInstances> ktes;
    std::unique_ptr<TKRInstances> tkrs;
    std::unique_ptr<FavInstances> favs;
    // The favourites file's lines as this session last read or wrote them: what another session changed since is
    // told from what this one changed by them.
    QStringList favoritesBase;
    // A favourites file refused at loading that could not be set aside: no save may write over it.
    QString refusedFavorites;
    // What the user is to be told of the favourites file (a refused one), once.
    QString favoritesNotice;
    // Lists Clear let go of: their nodes live on until GlobalFree, as callers may still hold them.
    std::vector<std::unique_ptr<PartInstances>> oldParts;
    std::vector<std::unique_ptr<KTEInstances>> oldKtes;
    std::vector<std::unique_ptr<FavInstances>> oldFavs;
    std::unique_ptr<TypesManager> types;
    std::unique_ptr<ExtraParams> extra;
    QString prefilter;
    QString categories;
    bool foldersLoaded = false;
    bool classesLoaded = false;
    bool userClassesLoaded = false;
    std::vector<SISystemState*> sessions;
};

ContentState& content() {
    static ContentState state;
    return state;
}

LoadNodeImagesFunction& nodeImages() {
    static LoadNodeImagesFunction function;
    return function;
}

// What the typo-size model asks of the content: lookups and the fetches, through the session that made the
// holder (a holder without a session fetches nothing).
class ContentModelServices final : public ContentServices {
public:
    AbstractNode* GetNodeByOID(const QString& oid) override { return Content::GetNodeByOID(oid); }
    bool GetDerived(AbstractPartNode& node, SISystemState* state) override {
        return state && Content::GetDerived(&node, *state);
    }
    bool GetExtraValuedParams(AbstractPartNode& node, SISystemState* state) override {
        return state && Content::GetExtraValuedParams(node, *state);
    }
    bool ReGetOrt(AbstractPartNode& node, ParamTable& table, SISystemState* state, int ortNumber) override {
        return state && Content::ReGetOrt(&node, table, *state, ortNumber);
    }
};

ContentModelServices& services() {
    static ContentModelServices instance;
    return instance;
}

std::vector<LoadedEntry>::iterator findLoaded(const QString& key) {
    auto& loaded = content().loaded;
    return std::lower_bound(loaded.begin(), loaded.end(), key,
                            [](const LoadedEntry& entry, const QString& k) { return entry.key < k; });
}

std::vector<RowSetRow> rowSetOf(SISystemState& state, int member, std::initializer_list<bus::Variant> args = {}) {
    return ReadRowSet(bus::call(Content::ConnectionOf(state).server(), member, args).toString());
}

// A picture file of the server: its folder and the file's path below it, "/" between them and in them.
QString serverPath(QString folder, QString file) {
    if (file.isEmpty())
        return {};
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty())
        return file;
    return folder.endsWith(QLatin1Char('/')) ? folder + file : folder + QLatin1Char('/') + file;
}

template <typename Visit>
void forEachPartNode(Visit visit) {
    ContentState& state = content();
    const auto parts = [&](const PartInstances* list) {
        for (int i = 0; list && i < list->Count(); ++i)
            visit(list->GetNode(i));
    };
    const auto ktes = [&](const KTEInstances* list) {
        for (int i = 0; list && i < list->Count(); ++i)
            visit(list->GetNode(i));
    };
    parts(state.parts.get());
    ktes(state.ktes.get());
    ktes(state.tkrs.get());
    for (const auto& list : state.oldParts)
        parts(list.get());
    for (const auto& list : state.oldKtes)
        ktes(list.get());
}

}  // namespace

ServerConnect& Content::ConnectionOf(SISystemState& state) {
    if (!state.ServerConnection)
        throw Error(QStringLiteral("Нет соединения с сервером стандартных изделий"));
    return *state.ServerConnection;
}

void SetLoadNodeImagesFunction(LoadNodeImagesFunction function) {
    nodeImages() = std::move(function);
}

void Content::LoadNodeImages(AbstractNode& node) {
    if (nodeImages())
        nodeImages()(node);
}

// --- Lifecycle -----------------------------------------------------------------------------------------------

void Content::GlobalInit() {
    ContentState& state = content();
    // Set up once: a second call while it lives must not take the nodes from those that use them.
    if (state.initialized)
        return;
    state.loaded.clear();
    state.types.reset();
    state.extra.reset();
    state.initialized = true;
    SetContentServices(&services());
}

void Content::GlobalFree() {
    ContentState& state = content();
    if (!state.initialized)
        return;
    try {
        SaveFavorite();
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN SAVE FAVORITE: ") + MessageOf(error));
    }
    Clear();
    state.oldParts.clear();
    state.oldKtes.clear();
    state.oldFavs.clear();
    state.types.reset();
    state.extra.reset();
    state.sessions.clear();
    state.initialized = false;
    SetContentServices(nullptr);
}

bool Content::IsInitialized() {
    return content().initialized;
}

void Content::Clear() {
    ContentState& state = content();
    state.prefilter.clear();
    state.categories.clear();
    if (state.parts)
        state.oldParts.push_back(std::move(state.parts));
    if (state.ktes)
        state.oldKtes.push_back(std::move(state.ktes));
    if (state.tkrs)
        state.oldKtes.push_back(std::move(state.tkrs));
    if (state.favs)
        state.oldFavs.push_back(std::move(state.favs));
    state.loaded.clear();
    state.foldersLoaded = state.classesLoaded = state.userClassesLoaded = false;
}

bool Content::IsEmpty() {
    return GetPartInstances().Count() == 0 && GetTKRInstances().Count() == 0 && GetKTEInstances().Count() == 0;
}

void Content::SessionStarted(SISystemState& state) {
    auto& sessions = content().sessions;
    if (std::find(sessions.begin(), sessions.end(), &state) == sessions.end())
        sessions.push_back(&state);
}

void Content::SessionEnded(SISystemState& state) {
    auto& sessions = content().sessions;
    sessions.erase(std::remove(sessions.begin(), sessions.end(), &state), sessions.end());
    SISystemState* heir = sessions.empty() ? nullptr : sessions.front();
    forEachPartNode([&](AbstractPartNode& node) {
        if (InstanceHolder* holder = node.GetInstanceHolder(); holder && holder->State() == &state)
            holder->SetState(heir);
    });
}

// --- Registry ------------------------------------------------------------------------------------------------

AbstractNode* Content::AddNode(const QString& oid, const QString& internalName, const QString& parentOID,
                               quint8 nodeType) {
    AbstractNode* node = nullptr;
    switch (nodeType) {
    case ntPartClass:
    case ntPartFolder: node = &GetPartInstances().Add(oid, internalName, parentOID, nodeType); break;
    case ntKTEClass:
    case ntKTEFolder: node = &GetKTEInstances().Add(oid, internalName, parentOID, nodeType); break;
    case ntTKR:
    case ntTKRFolder:
    case ntTKRLazyFolder: node = &GetTKRInstances().Add(oid, internalName, parentOID, nodeType); break;
    case ntFavorite:
    case ntFavoriteFolder: node = &GetFavInstances().Add(oid, internalName, parentOID, nodeType); break;
    default:
        SystemLogWarning(QStringLiteral("Unknown NodeType: ") + internalName + QStringLiteral(" (") + oid + QLatin1Char(')'));
        return nullptr;
    }
    const QString key = oid.toCaseFolded();
    auto& loaded = content().loaded;
    const auto at = findLoaded(key);
    node->NodeIndex = int(at - loaded.begin());
    if (at == loaded.end() || at->key != key)
        loaded.insert(at, LoadedEntry{key, node});
    return node;
}

int Content::GetNodesCount() {
    return int(content().loaded.size());
}

AbstractNode* Content::GetNode(int index) {
    return content().loaded[std::size_t(index)].node;
}

namespace {

std::atomic<quint64> nodeLookups{0};

}  // namespace

quint64 Content::NodeLookups() {
    return nodeLookups.load(std::memory_order_relaxed);
}

AbstractNode* Content::GetNodeByOID(const QString& oid) {
    nodeLookups.fetch_add(1, std::memory_order_relaxed);
    const QString key = oid.toCaseFolded();
    const auto at = findLoaded(key);
    return at != content().loaded.end() && at->key == key ? at->node : nullptr;
}

AbstractNode* Content::GetNodeByLocation(const QString& location) {
    for (const char* prefix : {"PART:", "KTE:", "NEWLOC:", "TKR:"}) {
        QString oid;
        if (ExtractBetween(QLatin1String(prefix), QStringLiteral("["), location, oid))
            return GetNodeByOID(oid);
    }
    return nullptr;
}

bool Content::DelNodeFromLoaded(const QString& oid) {
    const QString key = oid.toCaseFolded();
    const auto at = findLoaded(key);
    if (at == content().loaded.end() || at->key != key)
        return false;
    content().loaded.erase(at);
    return true;
}

bool Content::DelNode(AbstractNode& node, SISystemState& state) {
    (void)state;
    if (node.NodeType() == ntFavorite || node.NodeType() == ntFavoriteFolder)
        GetFavInstances().Del(node);
    node.Deleted = true;
    return DelNodeFromLoaded(node.OID());
}

void Content::DelChilds(const QString& parentOID) {
    AbstractNode* parent = GetNodeByOID(parentOID);
    if (!parent)
        return;
    parent->HasLoadedImage = false;
    if (parent->NodeType() != ntTKRLazyFolder)
        return;
    TKRInstances& sets = GetTKRInstances();
    for (int i = 0; i < sets.Count(); ++i) {
        KTENode& child = sets.GetNode(i);
        if (child.ParentOID() != parentOID)
            continue;
        child.Deleted = true;
        DelNodeFromLoaded(child.OID());
    }
}

quint8 Content::GetTypeByOID(const QString& oid, const QString& parentOID, bool isClass) {
    const QLatin1String root(kRootFolderOID);
    if (oid == root)
        return ntPartFolder;
    const AbstractNode* parent = GetNodeByOID(parentOID);
    const int t = parent ? parent->NodeType() : 0;
    quint8 type = 0;
    if (parentOID == root) {
        if (oid == QLatin1String(kUserClassificationOID))
            type = 0;
        else if (oid == QLatin1String(kTKRRootOID))
            type = ntTKRFolder;
        else if (oid == QLatin1String(kKTERootOID))
            type = ntKTEFolder;
        else
            type = ntPartFolder;
    } else if (parentOID == QLatin1String(kTKRRootOID) || t == ntTKR || t == ntTKRFolder || t == ntTKRLazyFolder) {
        type = ntTKRFolder;
    } else if (parentOID == QLatin1String(kKTERootOID) || t == ntKTEClass || t == ntKTEFolder) {
        type = ntKTEFolder;
    } else if (t == ntPartClass || t == ntPartFolder) {
        type = ntPartFolder;
    }
    if (isClass && type != 0)
        --type;  // a folder type's class: 2 -> 1, 4 -> 3, 6 -> 5
    return type;
}

bool Content::CanMoveNode(const QString& nodeOID, const QString& parentOID) {
    try {
        return !IsNodeInFolderNode(nodeOID, GetNodeByOID(parentOID));
    } catch (const std::exception&) {
        return false;
    }
}

void Content::MoveNode(const QString& nodeOID, const QString& parentOID, SISystemState& state) {
    try {
        ServerConnect& connection = Content::ConnectionOf(state);
        const bus::Reference server = connection.server();
        const bus::Reference entity = bus::get(server, kEntityMember, {nodeOID}).toObject();
        const bus::Reference parentEntity = bus::get(server, kEntityMember, {parentOID}).toObject();
        if (!parentEntity || !bus::supports(parentEntity, QLatin1String(kClassificationNodeInterface)))
            return;
        AbstractNode* node = GetNodeByOID(nodeOID);
        if (!node || !entity)
            throw Error(QStringLiteral("\"%1\" is not loaded").arg(nodeOID));
        node->SetParentOID(parentOID);
        const auto parentIndex = [&] {
            const AbstractNode* parent = GetNodeByOID(parentOID);
            if (!parent)
                throw Error(QStringLiteral("Folder \"%1\" is not loaded").arg(parentOID));
            return parent->IndexID;
        };
        if (bus::supports(entity, QLatin1String(kIGMClassInterface))) {
            bus::put(entity, kClassSetParent, bus::Variant(parentEntity));
            bus::call(server, kMoveClassMember, {node->IndexID, parentIndex()});
            InstantizeNode(node, state, false);
            const auto* part = dynamic_cast<AbstractPartNode*>(node);
            const InstanceHolder* holder = part ? part->GetInstanceHolder() : nullptr;
            if (!holder)
                throw Error(QStringLiteral("Class \"%1\" has no typo-size").arg(nodeOID));
            connection.SetParentFolderForExtraParams(node->ParentOID(), holder->SmallLocation());
        } else if (bus::supports(entity, QLatin1String(kClassificationNodeInterface))) {
            bus::put(entity, kFolderSetParent, bus::Variant(parentEntity));
            bus::call(server, kMoveFolderMember, {node->IndexID, parentOID});
        }
    } catch (const std::exception&) {
        SystemLogFatal(QStringLiteral("Error in Cut/Paste"));
    }
}

void Content::SetClassName(AbstractNode& node, const QString& name, SISystemState& state) {
    node.SetInternalName(name);
    const bus::Reference server = Content::ConnectionOf(state).server();
    const bus::Reference entity = bus::get(server, kEntityMember, {node.OID()}).toObject();
    if (!entity)
        return;
    if (!bus::supports(entity, QLatin1String(kIGMClassInterface)))
        throw Error(QStringLiteral("Interface not supported: \"%1\" is no part class").arg(node.OID()));
    bus::put(entity, kEntitySetName, node.NodeType() == ntTKR ? GetTKRInstances().GenerateTKRName(name) : name);
    bus::call(server, kCommitMember);
    const QString picture = bus::get(entity, kEntityPicture).toString();
    const QString description = bus::get(entity, kEntityDescription).toString();
    const QString entityName = bus::get(entity, kEntityName).toString();
    const auto* part = dynamic_cast<const AbstractPartNode*>(&node);
    bus::call(server, kUpdateClassMember,
              {node.IndexID, part ? int(part->PartType) : 0, node.OID(), entityName, description, node.ParentOID(),
               QString::fromLatin1(kRename2DMethod), QString::fromLatin1(kRename3DMethod), picture});
}

void Content::SetFolderName(AbstractNode& node, const QString& name, SISystemState& state) {
    node.SetInternalName(name);
    const bus::Reference server = Content::ConnectionOf(state).server();
    const bus::Reference entity = bus::get(server, kEntityMember, {node.OID()}).toObject();
    if (!entity || !bus::supports(entity, QLatin1String(kClassificationNodeInterface)))
        return;
    bus::put(entity, kEntitySetName, name);
    bus::call(server, kCommitMember);
    const QString description = bus::get(entity, kEntityDescription).toString();
    const QString entityName = bus::get(entity, kEntityName).toString();
    bus::call(server, kUpdateFolderMember, {node.IndexID, node.OID(), node.ParentOID(), entityName, description});
}

QString Content::GetObjectName(const QString& oid, SISystemState& state) {
    return Content::ConnectionOf(state).GetObjectName(oid);
}

// --- Kind lists and catalogues -------------------------------------------------------------------------------

PartInstances& Content::GetPartInstances() {
    auto& list = content().parts;
    if (!list)
        list = std::make_unique<PartInstances>();
    return *list;
}

KTEInstances& Content::GetKTEInstances() {
    auto& list = content().ktes;
    if (!list)
        list = std::make_unique<KTEInstances>();
    return *list;
}

TKRInstances& Content::GetTKRInstances() {
    auto& list = content().tkrs;
    if (!list)
        list = std::make_unique<TKRInstances>();
    return *list;
}

FavInstances& Content::GetFavInstances() {
    auto& list = content().favs;
    if (!list)
        list = std::make_unique<FavInstances>();
    return *list;
}

TypesManager& Content::GetTypesManager(SISystemState& state) {
    if (!content().types) {
        content().types = std::make_unique<TypesManager>();
        GetAllAttrTypes(state);
    }
    return *content().types;
}

void Content::GetAllAttrTypes(SISystemState& state) {
    if (!content().types)
        content().types = std::make_unique<TypesManager>();
    content().types->Fill(bus::call(Content::ConnectionOf(state).server(), kAttrTypesMember, {QString()}).toString());
}

ExtraParams& Content::GetExtraParams(SISystemState& state) {
    auto& extra = content().extra;
    if (!extra) {
        auto made = std::make_unique<ExtraParams>();
        made->Fill(Content::ConnectionOf(state).GetExtraParams());
        extra = std::move(made);
    }
    return *extra;
}

void Content::ClearExtraParams() {
    content().extra.reset();
}

// --- Catalog loading -----------------------------------------------------------------------------------------

void Content::GetAllFolders(SISystemState& state) {
    if (content().foldersLoaded)
        return;
    const std::vector<RowSetRow> rows = rowSetOf(state, kFoldersMember);
    std::vector<const RowSetRow*> pending;
    for (const RowSetRow& row : rows)
        pending.push_back(&row);
    // A folder may come before its parent: each pass adds the folders whose parent an earlier pass added.
    for (bool added = true; added;) {
        added = false;
        for (auto at = pending.begin(); at != pending.end();) {
            const RowSetRow& row = **at;
            const quint8 type = GetTypeByOID(row.Text(1), row.Text(3), false);
            if (type == 0) {
                ++at;
                continue;
            }
            const int indexID = row.Int(0);
            AbstractNode* node = AddNode(row.Text(1), row.Text(4), row.Text(3), type);
            node->ImageFile.clear();
            LoadNodeImages(*node);
            node->SetDescription(row.Text(2));
            node->IndexID = indexID;
            node->Expanded = false;
            at = pending.erase(at);
            added = true;
        }
    }
    content().foldersLoaded = true;
}

namespace {

void loadClasses(SISystemState& state, int member) {
    const std::vector<RowSetRow> rows = rowSetOf(state, member);
    // The parent of a class is the first loaded folder (in OID order) of its parent's index.
    QHash<int, QString> folders;
    for (int i = 0; i < Content::GetNodesCount(); ++i) {
        const AbstractNode* node = Content::GetNode(i);
        if (IsFolderType(node->NodeType()) && !folders.contains(node->IndexID))
            folders.insert(node->IndexID, node->OID());
    }
    const QString pictures = bus::get(Content::ConnectionOf(state).server(), kDataFolderMember).toString();
    for (const RowSetRow& row : rows) {
        const int indexID = row.Int(0);
        const int partType = row.Int(1);
        const QString parentOID = folders.value(row.Int(5));
        const int hasMaterial = row.Int(9);
        const int hasCovering = row.Int(10);
        const quint8 type = Content::GetTypeByOID(row.Text(2), parentOID, true);
        auto* node = dynamic_cast<AbstractPartNode*>(Content::AddNode(row.Text(2), row.Text(4), parentOID, type));
        if (!node)
            continue;
        node->ImageFile = serverPath(pictures, row.Text(8));
        node->Expanded = false;
        node->HasLoadedImage = false;
        if (parentOID == QLatin1String(kRootFolderOID))
            Content::LoadNodeImages(*node);
        node->SetDescription(row.Text(3));
        node->IndexID = indexID;
        node->MethodCode2D = row.Text(6);
        node->MethodCode3D = row.Text(7);
        node->PartType = static_cast<PartTypeId>(partType);
        node->HasMaterial = hasMaterial;
        node->HasCovering = hasCovering;
    }
}

}  // namespace

void Content::GetNXClasses(SISystemState& state) {
    if (content().classesLoaded)
        return;
    loadClasses(state, kClassesMember);
    content().classesLoaded = true;
}

void Content::GetUserClasses(SISystemState& state) {
    if (content().userClassesLoaded)
        return;
    loadClasses(state, kUserClassesMember);
    content().userClassesLoaded = true;
}

// --- Filters -------------------------------------------------------------------------------------------------

void Content::SetPreFilter(const QString& prefilter) {
    content().prefilter = prefilter;
}

void Content::ClearPrefilter() {
    content().prefilter.clear();
}

const QString& Content::PreFilter() {
    return content().prefilter;
}

void Content::SetCategoriesFilter(const QString& categoriesFilter) {
    content().categories = categoriesFilter;
}

const QString& Content::CategoriesFilter() {
    return content().categories;
}

// --- Favourites ----------------------------------------------------------------------------------------------

namespace {

const QChar kFieldMark(1);
const QChar kLocationMark(2);

bool isKnownTargetType(int type) {
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 11: case 12: return true;
    default: return false;
    }
}

int favoriteNumber(const QString& text, const char* what) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a valid %2").arg(text, QLatin1String(what)));
    return number;
}

// The favourites' numbers in the file as its lines are taken in: the first node of each number, as FindNodeByNum
// finds it, without searching the list again for every line.
using FavoriteNumbers = QHash<int, const FavoriteNode*>;

void loadFavoriteLine(QString line, FavoriteNumbers& numbers) {
    const QString name = CutField(line, QString(kFieldMark));
    QString location = CutField(line, QString(kFieldMark));
    const int flags = favoriteNumber(CutField(line, QString(kFieldMark)), "favourite kind");
    const int number = favoriteNumber(CutField(line, QString(kFieldMark)), "favourite number");
    const int parentNumber = favoriteNumber(CutField(line, QString(kFieldMark)), "favourite folder number");
    const QString imageFile = line;
    location.replace(kLocationMark, kFieldMark);

    QString parentOID = QLatin1String(kFavoriteRootOID);
    if (parentNumber >= 0) {
        const FavoriteNode* parent = numbers.value(parentNumber);
        if (!parent)
            throw Error(QStringLiteral("Favourite folder %1 is not listed before its content").arg(parentNumber));
        parentOID = parent->OID();
    }
    const bool folder = flags % 2 != 0;
    const int targetType = isKnownTargetType(flags / 2) ? flags / 2 : 0;
    auto* node = static_cast<FavoriteNode*>(
        Content::AddNode(CreateGuidString(), name, parentOID, folder ? ntFavoriteFolder : ntFavorite));
    node->FavNumber = number;
    if (!numbers.contains(number))
        numbers.insert(number, node);
    node->HasLoadedImage = folder;
    if (folder)
        Content::LoadNodeImages(*node);
    node->Location = location;
    if (folder || targetType != 0) {
        node->FavNodeType = static_cast<quint8>(targetType);
        node->ImageFile = imageFile;
        return;
    }
    // The target tells what the favourite points at and its picture.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    const qsizetype bracket = location.indexOf(QLatin1Char('['), colon + 1);
    const QString targetOID = colon < 0 ? QString() : location.mid(colon + 1, bracket < 0 ? -1 : bracket - colon - 1);
    if (const AbstractNode* target = Content::GetNodeByOID(targetOID)) {
        node->FavNodeType = target->NodeType();
        node->ImageFile = target->ImageFile;
    }
}

// One line of the favourites file as a merge sees it: the line's fields, and the key that names the same favourite
// or folder in every session's file (the numbers are renewed at every save): its folders' names from the root, its
// kind, its name and, for a favourite, its location.
struct FavoriteLine {
    QString name, location, flags, image;
    int number = 0, parent = -1;
    bool folder = false;
    QString key, folderPath;  // folderPath: the names of the folders it is in, and its own name for a folder
    QString parentPath;
};

// The lines of a file as a merge sees them: those that read, in their order with their keys, and the damaged ones
// (a field that is no number, a folder number no line before names: the content of a damaged folder too), as written.
struct FavoriteFile {
    std::vector<FavoriteLine> lines;
    QStringList damaged;
};

FavoriteFile favoriteLines(const QStringList& lines) {
    FavoriteFile out;
    QHash<int, QString> pathOf;  // a number -> the path of the first line of it
    pathOf.insert(0, QString());
    for (const QString& text : lines) {
        try {
            QString line = text;
            FavoriteLine f;
            f.name = CutField(line, QString(kFieldMark));
            f.location = CutField(line, QString(kFieldMark));
            f.flags = CutField(line, QString(kFieldMark));
            f.number = favoriteNumber(CutField(line, QString(kFieldMark)), "favourite number");
            f.parent = favoriteNumber(CutField(line, QString(kFieldMark)), "favourite folder number");
            f.image = line;
            f.folder = favoriteNumber(f.flags, "favourite kind") % 2 != 0;
            if (f.parent >= 0 && !pathOf.contains(f.parent))
                throw Error(QStringLiteral("Favourite folder %1 is not listed before its content").arg(f.parent));
            f.parentPath = f.parent < 0 ? QString() : pathOf.value(f.parent);
            f.folderPath = f.parentPath + kFieldMark + f.name;
            f.key = (f.folder ? QStringLiteral("F") : QStringLiteral("R")) + f.folderPath +
                    (f.folder ? QString() : kLocationMark + f.location);
            // As the loading finds a folder by its number: the first line of that number, whatever its kind.
            if (!pathOf.contains(f.number))
                pathOf.insert(f.number, f.folderPath);
            out.lines.push_back(std::move(f));
        } catch (const Error&) {
            out.damaged.append(text);
        }
    }
    return out;
}

// The numbers the damaged lines give as their own or their folder's: the lines that read are numbered around them, so
// that no damaged line comes to name another folder than the one it named (the content of a damaged folder would
// otherwise load into whatever folder took its number).
QSet<int> damagedNumbers(const QStringList& damaged) {
    QSet<int> numbers;
    for (QString line : damaged) {
        for (int field = 0; field < 3; ++field)  // name, location, flags
            CutField(line, QString(kFieldMark));
        for (int field = 0; field < 2; ++field) {  // its number, its folder's
            bool ok = false;
            const int number = CutField(line, QString(kFieldMark)).trimmed().toInt(&ok, 10);
            if (ok && number > 0)
                numbers.insert(number);
        }
    }
    return numbers;
}

// The next number after `number` that no damaged line holds.
int nextFreeNumber(int number, const QSet<int>& reserved) {
    do
        ++number;
    while (reserved.contains(number));
    return number;
}

// The file another session wrote since this one read it, with this session's changes made over it: what this
// session removed (or renamed, or moved: its old key) goes, unless it is a folder that still holds what the other
// session put there; what it added comes after the rest of its folder, its folders made where the other session
// removed them. Every folder precedes what it holds; numbers are renewed.
QStringList mergeFavoriteLines(const QStringList& base, const QStringList& mine, const QStringList& theirs,
                               const QSet<int>& reserved) {
    const std::vector<FavoriteLine> baseLines = favoriteLines(base).lines, mineLines = favoriteLines(mine).lines,
                                    theirLines = favoriteLines(theirs).lines;
    QSet<QString> before, now;
    for (const FavoriteLine& f : baseLines)
        before.insert(f.key);
    for (const FavoriteLine& f : mineLines)
        now.insert(f.key);
    const auto removed = [&](const FavoriteLine& f) { return before.contains(f.key) && !now.contains(f.key); };
    const auto under = [](const FavoriteLine& f, const QString& folderPath) {
        return f.parentPath == folderPath || f.parentPath.startsWith(folderPath + kFieldMark);
    };
    std::vector<FavoriteLine> kept;
    for (const FavoriteLine& f : theirLines)
        if (!removed(f))
            kept.push_back(f);
    std::vector<FavoriteLine> result;
    QSet<QString> held;
    for (const FavoriteLine& f : theirLines) {
        const bool stays = !removed(f) || (f.folder && std::any_of(kept.begin(), kept.end(), [&](const FavoriteLine& k) {
                                               return under(k, f.folderPath);
                                           }));
        if (stays && !held.contains(f.key)) {
            result.push_back(f);
            held.insert(f.key);
        }
    }
    for (const FavoriteLine& f : mineLines)
        if (!before.contains(f.key) && !held.contains(f.key)) {
            result.push_back(f);
            held.insert(f.key);
        }
    // Folders that what stays needs and the other session removed: this session's own.
    QSet<QString> folders;
    for (const FavoriteLine& f : result)
        if (f.folder)
            folders.insert(f.folderPath);
    for (size_t i = 0; i < result.size(); ++i)
        if (!result[i].parentPath.isEmpty() && !folders.contains(result[i].parentPath))
            for (const FavoriteLine& f : mineLines)
                if (f.folder && f.folderPath == result[i].parentPath) {
                    result.push_back(f);
                    folders.insert(f.folderPath);
                    break;
                }
    // In tree order: each folder, then what it holds, in the order gathered.
    QHash<QString, std::vector<const FavoriteLine*>> byParent;
    for (const FavoriteLine& f : result)
        byParent[folders.contains(f.parentPath) ? f.parentPath : QString()].push_back(&f);
    QStringList lines;
    int number = 0;
    const std::function<void(const QString&, int)> write = [&](const QString& path, int parent) {
        for (const FavoriteLine* f : byParent.value(path)) {
            const int own = number = nextFreeNumber(number, reserved);
            QString location = f->location;
            location.replace(kFieldMark, kLocationMark);
            lines.append(f->name + kFieldMark + location + kFieldMark + f->flags + kFieldMark + QString::number(own) +
                         kFieldMark + QString::number(parent) + kFieldMark + f->image);
            if (f->folder)
                write(f->folderPath, own);
        }
    };
    write(QString(), 0);  // the root's number
    return lines;
}

// This session takes the merged lines as its own, so that its next save starts from them and the browser shows
// them: a line this session wrote keeps its node (and so its identity, its tree item and whatever holds it), a line
// of another session gets a new node, and a node whose line the merge left out is deleted. `written` holds the node
// of each of `mine`'s lines.
void adoptFavoriteLines(const QStringList& mine, const std::vector<FavoriteNode*>& written, const QStringList& merged) {
    const FavoriteFile mineFile = favoriteLines(mine), mergedFile = favoriteLines(merged);
    // Both are this session's lines and the merge of them: every line reads.
    if (!mineFile.damaged.isEmpty() || !mergedFile.damaged.isEmpty())
        return;
    const std::vector<FavoriteLine>& mineLines = mineFile.lines;
    const std::vector<FavoriteLine>& mergedLines = mergedFile.lines;
    QMultiHash<QString, FavoriteNode*> byKey;
    for (std::size_t i = mineLines.size(); i-- > 0;)
        byKey.insert(mineLines[i].key, written[i]);
    FavInstances& favs = Content::GetFavInstances();
    // The merged numbers name the folders while the lines are taken in; no earlier number may answer for them.
    for (int i = 0; i < favs.Count(); ++i)
        if (favs.GetNode(i).OID() != QLatin1String(kFavoriteRootOID))
            favs.GetNode(i).FavNumber = -1;
    QSet<const FavoriteNode*> kept;
    FavoriteNumbers numbers{{0, favs.FindNodeByNum(0)}};
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const FavoriteLine& line = mergedLines[std::size_t(i)];
        FavoriteNode* node = byKey.take(line.key);
        if (!node) {
            loadFavoriteLine(merged[i], numbers);
            continue;
        }
        const FavoriteNode* parent = line.parent < 0 ? nullptr : numbers.value(line.parent);
        node->SetParentOID(parent ? parent->OID() : QLatin1String(kFavoriteRootOID));
        node->FavNumber = line.number;
        if (!numbers.contains(line.number))
            numbers.insert(line.number, node);
        kept.insert(node);
    }
    for (FavoriteNode* node : written)
        if (!kept.contains(node)) {
            node->Deleted = true;
            Content::DelNodeFromLoaded(node->OID());
        }
}

}  // namespace

QString Content::FavoritesFileName() {
    return GetAppDataPath() + QLatin1String(kFavoritesFileName);
}

namespace {

// Why a favourites file is too large to be loaded (empty when it is not): a file of that size or that many entries
// is no user's bookmarks but damage, and taking it in would hold the window for minutes.
QString favoritesOversize(const QString& file, const QStringList* lines) {
    const qint64 bytes = QFileInfo(file).size();
    if (bytes > kFavoritesMaxBytes)
        return TranslateInterfaceString(QStringLiteral("%1 МБ, допустимо не более %2 МБ"))
            .arg((bytes + (1 << 20) - 1) >> 20)
            .arg(kFavoritesMaxBytes >> 20);
    if (lines && lines->size() > kFavoritesMaxEntries)
        return TranslateInterfaceString(QStringLiteral("%1 записей, допустимо не более %2"))
            .arg(lines->size())
            .arg(kFavoritesMaxEntries);
    return {};
}

// A favourites file too large to load is set aside whole under its write lock, and the user is told; one that cannot
// be moved stays, and no save of this run writes over it.
void refuseFavorites(const QString& file, const QString& why) {
    const suite::files::WriteLock lock(file);
    const QString kept = lock.held() ? suite::files::KeepAside(file) : QString();
    QString text;
    if (kept.isEmpty()) {
        content().refusedFavorites = file;
        text = TranslateInterfaceString(QStringLiteral("Файл избранного \"%1\" слишком велик (%2) и не загружен. "
                                                       "Изменения избранного не будут сохранены."))
                   .arg(file, why);
    } else {
        text = TranslateInterfaceString(QStringLiteral("Файл избранного \"%1\" слишком велик (%2) и не загружен. "
                                                       "Он сохранен как \"%3\", избранное начато заново."))
                   .arg(file, why, kept);
    }
    SystemLogWarning(text);
    content().favoritesNotice = text;
}

// What the user is told of damaged lines of the favourites file: their numbers in the file and names, and that they
// stay in the file as they are. `another`: lines another program wrote since this session read the file.
QString damagedFavoritesNotice(const QString& file, const QStringList& lines, const QStringList& damaged, bool another) {
    constexpr int kListed = 10;
    QStringList named;
    qsizetype from = 0;
    for (const QString& line : damaged) {
        const qsizetype at = lines.indexOf(line, from);
        from = at < 0 ? from : at + 1;
        if (named.size() == kListed)
            break;
        QString name = line.section(kFieldMark, 0, 0).simplified();
        if (name.size() > 40)
            name = name.left(39) + QChar(0x2026);
        named.append(QStringLiteral("%1 («%2»)").arg(at < 0 ? QStringLiteral("?") : QString::number(at + 1), name));
    }
    QString list = named.join(QStringLiteral(", "));
    if (damaged.size() > kListed)
        list += TranslateInterfaceString(QStringLiteral(" и еще %1")).arg(damaged.size() - kListed);
    const QString text = another ? QStringLiteral("В файл избранного \"%1\" другой программой записаны поврежденные "
                                                  "строки: %2. Они не прочитаны и оставлены в файле как есть.")
                                 : QStringLiteral("В файле избранного \"%1\" повреждены строки: %2. Они не загружены и "
                                                  "оставлены в файле как есть; остальное избранное загружено.");
    return TranslateInterfaceString(text).arg(file, list);
}

}  // namespace

QString Content::TakeFavoritesNotice() {
    return std::exchange(content().favoritesNotice, QString());
}

void Content::LoadFavorite() {
    try {
        // The old favourites leave the registry before they go.
        ClearFavorite();
        auto* root = static_cast<FavoriteNode*>(AddNode(QLatin1String(kFavoriteRootOID), QStringLiteral("Избранное"),
                                                        QStringLiteral("NULL"), ntFavoriteFolder));
        root->FavNumber = 0;
        root->FavNodeType = ntFavoriteFolder;
        root->ImageFile.clear();
        root->HasLoadedImage = true;
        root->Expanded = true;
        LoadNodeImages(*root);
        root->Location = QStringLiteral("folder");
        const QString file = FavoritesFileName();
        content().favoritesBase.clear();
        content().refusedFavorites.clear();
        if (!QFile::exists(file)) {
            SystemLogEvent(QStringLiteral("LOAD FAVORITE: FILE DOES NOT EXISTS"));
            return;
        }
        if (const QString why = favoritesOversize(file, nullptr); !why.isEmpty())
            return refuseFavorites(file, why);
        QStringList lines = ReadUnicodeOrAnsiLines(file);
        if (const QString why = favoritesOversize(file, &lines); !why.isEmpty())
            return refuseFavorites(file, why);
        content().favoritesBase = std::move(lines);
        FavoriteNumbers numbers{{0, root}};
        // A damaged line is told and kept in the file; the lines after it are read.
        QStringList damaged;
        for (const QString& line : content().favoritesBase) {
            try {
                loadFavoriteLine(line, numbers);
            } catch (const Error& error) {
                SystemLogFatal(QStringLiteral("ERROR IN LOAD FAVORITE: ") + MessageOf(error));
                damaged.append(line);
            }
        }
        if (!damaged.isEmpty())
            content().favoritesNotice = damagedFavoritesNotice(file, content().favoritesBase, damaged, false);
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN LOAD FAVORITE: ") + MessageOf(error));
    }
}

bool Content::SaveFavorite() {
    if (!content().favs)
        return false;
    FavInstances& favs = *content().favs;
    // Folders go before what they hold (a move may have put a favourite into a folder made after it); the
    // numbers follow the written order.
    std::vector<FavoriteNode*> order;
    std::set<const FavoriteNode*> placed;
    const std::function<void(FavoriteNode&, int)> place = [&](FavoriteNode& node, int depth) {
        if (placed.count(&node))
            return;
        auto* parent = dynamic_cast<FavoriteNode*>(GetNodeByOID(node.ParentOID()));
        if (parent && parent != &node && depth < favs.Count())
            place(*parent, depth + 1);
        if (placed.insert(&node).second)
            order.push_back(&node);
    };
    for (int i = 0; i < favs.Count(); ++i)
        place(favs.GetNode(i), 0);
    // The damaged lines this session keeps hold their numbers.
    QStringList& base = content().favoritesBase;
    const QStringList damagedBefore = favoriteLines(base).damaged;
    const QSet<int> reserved = damagedNumbers(damagedBefore);
    int number = -1;
    for (FavoriteNode* node : order)
        node->FavNumber = number = number < 0 ? 0 : nextFreeNumber(number, reserved);
    QStringList lines;
    std::vector<FavoriteNode*> written;
    for (FavoriteNode* listed : order) {
        FavoriteNode& node = *listed;
        if (node.Deleted || node.OID() == QLatin1String(kFavoriteRootOID))
            continue;
        written.push_back(&node);
        int flags = 1;
        if (node.NodeType() != ntFavoriteFolder) {
            const int target = isKnownTargetType(node.FavNodeType) ? node.FavNodeType : 0;
            flags = !node.ImageFile.isEmpty() && QFile::exists(node.ImageFile) ? 2 * target : 0;
        }
        // A favourite whose folder is gone is kept under the root rather than lost with all after it.
        const auto* parent = dynamic_cast<const FavoriteNode*>(GetNodeByOID(node.ParentOID()));
        const int parentNumber = parent ? parent->FavNumber : -1;
        QString location = node.Location;
        location.replace(kFieldMark, kLocationMark);
        lines.append(node.InternalName() + kFieldMark + location + kFieldMark + QString::number(flags) + kFieldMark +
                     QString::number(node.FavNumber) + kFieldMark + QString::number(parentNumber) + kFieldMark +
                     node.ImageFile);
    }
    // Several sessions keep one file: under its write lock, what another session wrote since this one read it is
    // read back and this session's changes are made over it.
    const QString file = FavoritesFileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const suite::files::WriteLock lock(file);
    if (!lock.held())
        throw Error(QStringLiteral("Can't lock file \"%1\": %2").arg(file, lock.refusal()));
    if (content().refusedFavorites == file)
        throw Error(TranslateInterfaceString(QStringLiteral("Файл избранного \"%1\" слишком велик и не загружен: "
                                                            "записать его заново значит потерять его"))
                        .arg(file));
    bool othersChanges = false;
    // The damaged lines of the file stay in it as they are, after the rest: this session could not read them, so it
    // changed none of them.
    QStringList damaged = damagedBefore;
    if (QFile::exists(file)) {
        // Another session's file too large to merge is not written over either.
        if (const QString why = favoritesOversize(file, nullptr); !why.isEmpty())
            throw Error(TranslateInterfaceString(QStringLiteral("Файл избранного \"%1\" слишком велик (%2)")).arg(file, why));
        const QStringList theirs = ReadUnicodeOrAnsiLines(file);
        if (theirs != base) {
            damaged = favoriteLines(theirs).damaged;
            const QStringList merged = mergeFavoriteLines(base, lines, theirs, damagedNumbers(damaged));
            othersChanges = merged != lines;
            if (othersChanges)
                adoptFavoriteLines(lines, written, merged);
            lines = merged;
            QStringList added = damaged;
            for (const QString& known : damagedBefore)
                added.removeOne(known);
            if (!added.isEmpty()) {
                content().favoritesNotice = damagedFavoritesNotice(file, theirs, added, true);
                SystemLogWarning(content().favoritesNotice);
            }
        }
    }
    lines += damaged;
    // Nothing is written that the next loading would refuse.
    qint64 bytes = 2;
    for (const QString& line : lines)
        bytes += 2 * (line.size() + 2);
    if (bytes > kFavoritesMaxBytes || lines.size() > kFavoritesMaxEntries)
        throw Error(TranslateInterfaceString(QStringLiteral("Избранное слишком велико для файла (%1 записей, %2 МБ; "
                                                            "допустимо не более %3 записей и %4 МБ)"))
                        .arg(lines.size())
                        .arg((bytes + (1 << 20) - 1) >> 20)
                        .arg(kFavoritesMaxEntries)
                        .arg(kFavoritesMaxBytes >> 20));
    WriteUtf16Lines(file, lines);
    base = lines;
    return othersChanges;
}

void Content::ClearFavorite() {
    FavInstances& favs = GetFavInstances();
    for (int i = 0; i < favs.Count(); ++i)
        if (GetNodeByOID(favs.GetNode(i).OID()) == &favs.GetNode(i))
            DelNodeFromLoaded(favs.GetNode(i).OID());
    favs.Clear();
}

// --- Favourites list -----------------------------------------------------------------------------------------

FavoriteNode& FavInstances::Add(const QString& oid, const QString& internalName, const QString& parentOID,
                                quint8 nodeType) {
    FNodes.push_back(std::make_unique<FavoriteNode>(oid, internalName, parentOID, nodeType));
    return *FNodes.back();
}

FavoriteNode* FavInstances::FindNodeByNum(int number) const {
    for (const auto& node : FNodes)
        if (node->FavNumber == number)
            return node.get();
    return nullptr;
}

bool FavInstances::Del(AbstractNode& node) {
    node.Deleted = true;
    bool hadChild = false;
    // Breadth first over the subtree; a node is handled once, whatever the parent links say.
    std::vector<QString> folders{node.OID()};
    QSet<const AbstractNode*> handled{&node};
    for (std::size_t f = 0; f < folders.size(); ++f)
        for (const auto& child : FNodes) {
            if (child->ParentOID() != folders[f] || handled.contains(child.get()))
                continue;
            if (f == 0)
                hadChild = true;
            handled.insert(child.get());
            child->Deleted = true;
            folders.push_back(child->OID());
        }
    return hadChild;
}

// --- Installation ---------------------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> GUIForms::DerivedAttributesOf(AbstractPartNode* node) {
    std::vector<std::pair<QString, QString>> attributes;
    InstanceHolder* holder = node ? node->GetInstanceHolder() : nullptr;
    if (!holder)
        return attributes;
    const DerivedData& derived = holder->GetDerivedData();
    for (int i = 0; i < derived.AttrCount(); ++i)
        attributes.emplace_back(derived.GetAttr(i).InternalName(), derived.GetAttr(i).Value());
    return attributes;
}

namespace {

// A store's own failure must neither stop a provider's start nor leave its destruction by an exception.
void guarded(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN %1: ").arg(QLatin1String(what)) + MessageOf(error));
    }
}

}  // namespace

void InstallContentModel() {
    RegisterProcessStore({kAttributeSequenceStore, QStringLiteral("AttributeSequenceManager"),
                          [] { guarded("TAttributeSequenceManager.GlobalInit", [] { AttributeSequenceManager::GlobalInit(); }); },
                          [] { AttributeSequenceManager::GlobalFree(); }});
    RegisterProcessStore({kLastAppliedParamsStore, QStringLiteral("LastAppliedParams"),
                          [] { guarded("TLastAppliedParams.GlobalInit", LastAppliedParams::GlobalInit); },
                          [] { guarded("TLastAppliedParams.GlobalFree", LastAppliedParams::GlobalFree); }});
    RegisterProcessStore({kContentStore, QStringLiteral("Content"), Content::GlobalInit,
                          [] { guarded("TContent.GlobalFree", Content::GlobalFree); }});
    SetNodeByOIDFunction([](const QString& oid) -> AbstractPartNode* {
        if (!Content::IsInitialized())
            throw Error(QStringLiteral("No content model"));
        return dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(oid));
    });
    LastInsertedStorage::LoadFromReg();
}

}  // namespace quillon
