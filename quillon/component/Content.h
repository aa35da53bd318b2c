#pragma once
// The content model: every catalog tree node loaded from the standard-parts server, the filters over them and
// the catalogues of attribute types and extra parameters, with the fixed OIDs the loading relies on.

#include "quillon/component/Attribute.h"
#include "quillon/component/TreeNodes.h"

#include "platform/bus/Dispatchable.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace quillon {

class ExtraParams;
class FavInstances;
class InstanceHolder;
class ParamTable;
class ServerConnect;
class SISystemState;
class TypesManager;

// Fixed OIDs the catalog loading relies on.
inline constexpr char kRootFolderOID[] = "rxFMPack";
inline constexpr char kUserClassificationOID[] = "UserClassificationPack";
inline constexpr char kTKRRootOID[] = "A86A9_90A393C3458B476D";
inline constexpr char kKTERootOID[] = "BASE_DCEF9A662B9D4B6E";
inline constexpr char kFavoriteRootOID[] = "FAVORITE_ROOT";

// Part types (0-255) found under folders.
using PartTypesSet = AttrTypesSet;
// Candidate classes of a search: (OID, loaded node or null), in the order found.
using ClassList = std::vector<std::pair<QString, AbstractNode*>>;

// Pictures of a node (small and big image indexes), assigned by the browser; without it nodes keep none.
using LoadNodeImagesFunction = std::function<void(AbstractNode& node)>;
void SetLoadNodeImagesFunction(LoadNodeImagesFunction function);

// The content model: one process-wide registry of every tree node loaded from the standard-parts server
// (folders and classes of the standard parts, KTE features, fastener sets, favourites), the process-wide
// prefilter and categories filter, and the catalogues of attribute types and extra parameters. Everything is
// class-level and used from the host's calling thread only.
//
// Nodes stay alive from their creation to GlobalFree: Clear and the delete operations only make them
// unreachable by OID, so that whoever still holds one (the provider keeps the last picked node) holds a live
// object. Server members are called through the session's connection; a session without one raises Error.
class Content {
public:
    // --- Lifecycle (GlobalInit by the first connected provider, GlobalFree by the last one) ----------------
    static void GlobalInit();
    // Saves the favourites (a failure is logged), frees every node and the catalogues.
    static void GlobalFree();
    static bool IsInitialized();
    // Empties the registry, the filters and the loaded flags; the catalogues stay.
    static void Clear();
    // No part, KTE or fastener-set node is loaded (favourites do not count).
    static bool IsEmpty();

    // Sessions using the content: a holder made by a session that goes is handed to another one (or none).
    static void SessionStarted(SISystemState& state);
    static void SessionEnded(SISystemState& state);

    // --- Node registry ----------------------------------------------------------------------------------
    // Makes the node in the kind list of its type and registers it by OID; an OID registered already (in
    // any letter case) keeps finding the earlier node, whose position the new one records. An unknown type
    // logs "Unknown NodeType: <name> (<OID>)" and makes nothing.
    static AbstractNode* AddNode(const QString& oid, const QString& internalName, const QString& parentOID,
                                 quint8 nodeType);
    static int GetNodesCount();
    // By position in OID order (letter case ignored).
    static AbstractNode* GetNode(int index);
    static AbstractNode* GetNodeByOID(const QString& oid);
    // How many times GetNodeByOID has been asked in this process: what walks the registry is held to its work by it.
    static quint64 NodeLookups();
    // The node a "PART:", "KTE:", "NEWLOC:" or "TKR:" location names (the OID up to the first "[").
    static AbstractNode* GetNodeByLocation(const QString& location);
    static bool DelNodeFromLoaded(const QString& oid);
    // Favourites are marked deleted with their subtree first; nothing goes to the server.
    static bool DelNode(AbstractNode& node, SISystemState& state);
    // The folder must load its content again; a folder loaded on demand (type 8) drops its fastener sets.
    static void DelChilds(const QString& parentOID);
    // The node type a folder or class with these OIDs gets (0 when its parent is not loaded yet).
    static quint8 GetTypeByOID(const QString& oid, const QString& parentOID, bool isClass);
    // False when the folder is the node itself or lies below it (or the test fails).
    static bool CanMoveNode(const QString& nodeOID, const QString& parentOID);
    // Moves a class or folder to another folder on the server and here; a failure logs "Error in Cut/Paste".
    static void MoveNode(const QString& nodeOID, const QString& parentOID, SISystemState& state);
    static void SetClassName(AbstractNode& node, const QString& name, SISystemState& state);
    static void SetFolderName(AbstractNode& node, const QString& name, SISystemState& state);
    static QString GetObjectName(const QString& oid, SISystemState& state);

    // --- Kind lists and catalogues (made on first use) -----------------------------------------------------
    static quillon::PartInstances& GetPartInstances();
    static quillon::KTEInstances& GetKTEInstances();
    static quillon::TKRInstances& GetTKRInstances();
    static quillon::FavInstances& GetFavInstances();
    // The attribute-type catalogue, asked of the server (member 306) on first use.
    static quillon::TypesManager& GetTypesManager(SISystemState& state);
    static void GetAllAttrTypes(SISystemState& state);
    // The extra-parameter catalogue, asked of the server (member 328) on first use.
    static quillon::ExtraParams& GetExtraParams(SISystemState& state);
    static void ClearExtraParams();

    // --- Catalog loading (once per Clear each) ----------------------------------------------------------
    // Folders (member 311) in passes, a folder after its parent; folders under no loaded parent stay out.
    static void GetAllFolders(SISystemState& state);
    // Standard (326) and user (327) classes, each under the folder of its parent index.
    static void GetNXClasses(SISystemState& state);
    static void GetUserClasses(SISystemState& state);

    // --- Favourites ---------------------------------------------------------------------------------------
    // Builds the favourites tree from the favourites file; a damaged line is logged and named to the user (see
    // TakeFavoritesNotice), and the lines after it are read.
    static void LoadFavorite();
    // Writes the favourites file (temporary file renamed into place); raises Error when it can't. What another
    // session wrote into the file since this one read it is kept, and taken into this session's favourites: true
    // when that changed them (the browser then shows them anew). Damaged lines of the file are written back as
    // they are, after the rest, and numbered around.
    static bool SaveFavorite();
    static void ClearFavorite();
    static QString FavoritesFileName();
    // What the browser is to tell the user of the favourites file since the last call (a file too large to load,
    // set aside; damaged lines, which are not loaded and stay in the file as they are), once; empty when nothing.
    static QString TakeFavoritesNotice();

    // --- Filters -------------------------------------------------------------------------------------------
    static void SetPreFilter(const QString& prefilter);
    static void ClearPrefilter();
    static const QString& PreFilter();
    static void SetCategoriesFilter(const QString& categoriesFilter);
    static const QString& CategoriesFilter();

    // --- Instantiation (the class data of one node) ----------------------------------------------------------
    // A holder for the session's document kind and the current prefilter (a KTE class ignores the prefilter);
    // asks the server only when there is none, it is stale or Force; then derived data, extra values and
    // attribute types, each only after the one before succeeded.
    static bool InstantizeNode(AbstractNode* node, SISystemState& state, bool force);
    // The key arguments and a new holder; false, logged, when the request failed or the holder can't be made.
    static bool GetPartClass(AbstractNode* node, SISystemState& state);
    static bool GetDerived(AbstractNode* node, SISystemState& state);
    static bool GetExtraValuedParams(AbstractPartNode& node, SISystemState& state);
    static bool GetAttrTypes(AbstractNode* node, SISystemState& state);
    static bool GetAttrTypes(const QString& oid, SISystemState& state);
    // Table number ortNumber again with the table's free values.
    static bool ReGetOrt(AbstractNode* node, ParamTable& table, SISystemState& state, int ortNumber);
    // Every table named in the free-value text ("table^%&column^%&value^%&" groups) again.
    static bool ReGetWholePartClass(AbstractNode* node, SISystemState& state, const QString& freeValsCommaText);
    // Fills the holder's attributes from a location and selects the rows they describe.
    static bool FillParamsFromLocation(AbstractNode* node, SISystemState& state, const QString& location);

    // --- Method and placement ---------------------------------------------------------------------------
    // The server's method answer for the holder's typo-size; null, logged, on failure, whose reason goes to
    // `failure` when given (a window tells it the user).
    static bus::Reference GetMethod(InstanceHolder& holder, SISystemState& state, const QString& fileFormat,
                                    std::exception_ptr* failure = nullptr);
    static bus::Reference GetMethod(const QString& oid, const QString& fileFormat, SISystemState& state);
    // The KTE class's placement type, asked once; -1 after a logged failure.
    static int GetPlacement(KTENode& node, SISystemState& state);
    // The prefilter of a KTE positioning result: its placement parameters "[name][value]" CR as
    // "[ВАНТРЕЛ 3D][Placement] [name]=value" conditions; empty for placement type 2 or no parameters.
    static QString GetPrefilterFormKTELocation(int command, const QString& location);

    // --- Class queries -----------------------------------------------------------------------------------
    // Whether the class has typo-sizes under the constraint; location := the first of them ("NEWLOC:") and
    // the class is filled from it. The prefilter is empty afterwards.
    static bool ClassHasInstancesWithConstraint(AbstractNode* node, const QString& constraint, SISystemState& state,
                                                QString& location);
    // The designation of the class's standard document: its derived "DocDesignation", else from its name
    // ("ГОСТ ..." / "ОСТ ..." up to the second blank or "(").
    static bool GetDocDesignation(AbstractNode* node, SISystemState& state, QString& searchingGost);
    static void GetPartTypesInFolders(const QString& foldersCommonIDs, SISystemState& state, PartTypesSet& types);
    static void GetClassesForFC(PartTypeId searchPartType, const AttrTypesSet& searchAttrTypes, ClassList& classes,
                                SISystemState& state);
    static QString FindUserParts(const QString& folderOIDs, const QString& condition, SISystemState& state);

    // --- Extra-parameter values of a class ----------------------------------------------------------------
    static bool AddExtraValuedParam(const QString& classID, const QString& parName, const QString& parValue,
                                    SISystemState& state);
    static bool UpExtraValuedParam(const QString& classID, const QString& parName, const QString& parValue,
                                   SISystemState& state);
    static bool DelExtraValuedParam(const QString& classID, const QString& parName, SISystemState& state);

    // The icons of a node, through the browser's function when it has installed one.
    static void LoadNodeImages(AbstractNode& node);
    // The session's server connection; raises Error when it has none.
    static ServerConnect& ConnectionOf(SISystemState& state);
};

// Registers the content model's stores with the live objects (column order, last applied parameters, the
// content, in that order), gives the server connection its node lookup, and loads the recently inserted
// items; the unloading of the component saves them. Called once when the component is first used.
void InstallContentModel();

}  // namespace quillon
