/*
 * Offers the parts catalogue to automation clients as a tree of small objects called by member
 * number. A call enters through the shared base, which checks the number and evens out failures,
 * and the object's own switch then works on the content model. Two entry objects made by the
 * factory at the end lead to folders, classes and searches; a class leads on to its instances,
 * parameter grids and derived attributes. Entry, folder and class objects refer to one session
 * state that must outlive them, while instance objects stop working once their class is fetched
 * anew.
 */
#include "quillon/component/ApiObjects.h"

#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/ExtraParams.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SearchManager.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "platform/bus/Error.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SystemLog.h"

#include <initializer_list>
#include <memory>
#include <utility>

namespace quillon {

namespace api {

using bus::Arguments;
using bus::Variant;

// Pairs a member's name with its number; the name is a bare pointer, so it has to be a literal or
// live as long.
struct Member {
    const char* name;
    int dispid;
};

// The base of every API object: one interface, its members by number and name, and the failure convention.
class DualInterfaceStub : public bus::Dispatchable {
public:
    // Property reads and method calls are treated alike, as the call kind is ignored. Whatever
    // `call` throws is replaced by one fixed text, so the messages of the errors thrown below
    // don't reach the client.
    Variant Invoke(int dispid, bus::CallKind, Arguments& args) final {
        // The derived switches rely on this check: several serve their last member in `default`,
        // so an unlisted number would otherwise be answered as that member. A new member must
        // therefore be added to the constructor's list as well as to the switch.
        if (!hasMember(dispid))
            throw bus::Error(QStringLiteral("Unknown member %1").arg(dispid));
        try {
            return call(dispid, args);
        } catch (...) {
            throw bus::Error(QLatin1String(kApiFailure));
        }
    }
    // Accepts the object's own interface and IUnknown, in any letter case.
    bool Supports(const QString& interfaceId) final {
        return interfaceId.compare(QLatin1String(iid_), Qt::CaseInsensitive) == 0 ||
               interfaceId.compare(QLatin1String(kIUnknownId), Qt::CaseInsensitive) == 0;
    }
    // Names are matched without regard to case; -1 means there is no such member.
    int DispidOfName(const QString& name) final {
        for (const Member& member : members_)
            if (name.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0)
                return member.dispid;
        return -1;
    }

protected:
    // The interface id is kept as a pointer and not copied, so it must outlive the object.
    DualInterfaceStub(const char* iid, std::initializer_list<Member> members) : iid_(iid), members_(members) {}
    virtual Variant call(int dispid, Arguments& args) = 0;

    // Members ask for arguments by position, so a missing one fails at the moment it is read, and
    // surplus ones go unnoticed.
    static const Variant& arg(const Arguments& args, std::size_t index) {
        if (index >= args.size())
            throw Error(QStringLiteral("Missing argument"));
        return args[index];
    }
    static QString text(const Arguments& args, std::size_t index) { return arg(args, index).toString(); }
    static int number(const Arguments& args, std::size_t index) { return arg(args, index).toInt(); }
    // An index argument within 0..count-1.
    static int index(const Arguments& args, std::size_t position, int count) {
        // With a count of 3 the values 0, 1 and 2 pass and 3 throws; with a count of 0 no value
        // passes.
        const int value = number(args, position);
        if (value < 0 || value >= count)
            throw Error(QStringLiteral("Index out of range"));
        return value;
    }

private:
    bool hasMember(int dispid) const {
        for (const Member& member : members_)
            if (member.dispid == dispid)
                return true;
        return false;
    }

    const char* iid_;
    std::vector<Member> members_;
};

// Builds a new object for each request and wraps it in a reference that shares ownership. The
// parent keeps no pointer to it, so asking twice gives two separate objects.
template <typename T, typename... A>
Variant make(A&&... arguments) {
    return Variant(bus::Reference(std::make_shared<T>(std::forward<A>(arguments)...)));
}

// A node the content model still lists (deleted nodes live on unreachable).
bool stillListed(AbstractNode& node) {
    // Compares addresses and not ids: a node whose id now leads to another node, or to none, does
    // not count as listed.
    return Content::GetNodeByOID(node.OID()) == &node;
}

// --- Typo-size objects --------------------------------------------------------------------------------------

// What the typo-size and derived-attribute objects hold: the class node (alive for the process) and the holder or
// derived data it had when they were made; a class fetched anew has others, and the objects over the old ones fail.
template <typename T, quint64 (AbstractPartNode::*Generation)() const>
class NodeDataRef {
public:
    // The generation is read at the moment of construction. Copies carry the same number, which
    // lets a child object expire together with the one that made it.
    NodeDataRef(AbstractPartNode& node, T* data) : node_(&node), data_(data), generation_((node.*Generation)()) {}
    // Goes before each use of the data. The pointer may be stale once the generation has moved on,
    // so the number is compared before anything is dereferenced; null data fails in the same way.
    T& data() const {
        if (!data_ || (node_->*Generation)() != generation_)
            throw Error(QStringLiteral("The class was fetched anew"));
        return *data_;
    }
    AbstractPartNode& node() const { return *node_; }

private:
    AbstractPartNode* node_;
    T* data_;
    quint64 generation_;
};
using HolderRef = NodeDataRef<InstanceHolder, &AbstractPartNode::HolderGeneration>;
using DerivedRef = NodeDataRef<DerivedData, &AbstractPartNode::DerivedGeneration>;

class ApiAttribute final : public DualInterfaceStub {
public:
    ApiAttribute(const DerivedRef& derived, int index)
        : DualInterfaceStub(kIParamId, {{"DisplayName", 201}, {"DisplayValue", 202}, {"ExtendedName", 203}}),
          derived_(derived), index_(index) {}

protected:
    Variant call(int dispid, Arguments&) override {
        const DerivedData& data = derived_.data();
        // The index was checked when the object was made, but the number of attributes is read
        // again, since the same derived data may hold fewer by now.
        if (index_ >= data.AttrCount())
            throw Error(QStringLiteral("The class was fetched anew"));
        const Attribute& attribute = data.GetAttr(index_);
        switch (dispid) {
        case 201: return attribute.DisplayName(true);
        case 202: return TranslateDataString(attribute.Value());
        // Only 203 gets here; it gives the internal name untranslated, unlike the two cases above.
        default: return attribute.InternalName();
        }
    }

private:
    DerivedRef derived_;
    int index_;
};

class ApiDerivedAttributes final : public DualInterfaceStub {
public:
    ApiDerivedAttributes(AbstractPartNode& node, DerivedData& data)
        : DualInterfaceStub(kIDerivedAttributesId, {{"DerParamCount", 201}, {"DerParam", 202}}), derived_(node, &data) {}

protected:
    Variant call(int dispid, Arguments& args) override {
        const DerivedData& data = derived_.data();
        if (dispid == 201)
            return data.AttrCount();
        // Passes on its own reference and doesn't make a new one, so the attribute is tied to the
        // generation this list was made for.
        return make<ApiAttribute>(derived_, index(args, 0, data.AttrCount()));
    }

private:
    DerivedRef derived_;
};

// One parameter table seen by its index in the holder. Filters and the selected row are kept in
// the table itself, so two grid objects over the same index affect each other.
class ApiParamGrid final : public DualInterfaceStub {
public:
    ApiParamGrid(const HolderRef& holder, int table)
        : DualInterfaceStub(kIParamGridId, {{"ParamCount", 201}, {"ParamDisplayName", 202}, {"PGRowCount", 203},
                                            {"PGRow", 204}, {"FixParam", 205}, {"UnFixParam", 206},
                                            {"GetParamPossibleValues", 207}, {"SelectRow", 208},
                                            {"IsPGRowBanned", 209}, {"IsPGRowVisible", 210}, {"PGDisplayName", 211}}),
          holder_(holder), table_(table) {
        // The grid shows the table under its current filters.
        this->table().GenerateTable();
    }

protected:
    // Looked up again on each call, not stored, so the generation check runs before any table is
    // touched.
    ParamTable& table() const { return holder_.data().GetPT(table_); }

    Variant call(int dispid, Arguments& args) override {
        ParamTable& t = table();
        switch (dispid) {
        case 201: return t.ColCount();
        case 202: return TranslateDataString(t.GetColName(index(args, 0, t.ColCount())));
        case 203: return t.RowCount();
        // A row travels as one text: its internal values in column order with character 1 between
        // them. Three cells "10", "25" and "A" give "10", the separator, "25", the separator, "A".
        case 204: {
            const PTRow& row = t.GetRow(index(args, 0, t.RowCount()));
            QStringList values;
            for (int col = 0; col < row.ColCount(); ++col)
                values.append(row.GetInternalValue(col));
            return values.join(QChar(1));
        }
        case 205: return fix(t, index(args, 0, t.ColCount()), text(args, 1));
        // Releasing a column is the same operation with "*" as the filter, and the answer likewise
        // tells whether the table now holds it.
        case 206: return fix(t, index(args, 0, t.ColCount()), QStringLiteral("*"));
        // The values go out as one quoted list, so a value that contains a comma stays in one
        // piece.
        case 207: return CommaText(t.GetPossibleFilters(index(args, 0, t.ColCount())));
        case 208:
            // The selection comes first because SetParamsToIH is given no row. The pointer refers
            // to the row inside the table, not to a copy.
            t.SetSelectedRow(&t.GetRow(index(args, 0, t.RowCount())));
            t.SetParamsToIH();
            return {};
        case 209:
            // Called only for its range check: a wrong row number fails, while each existing row
            // is answered with false.
            index(args, 0, t.RowCount());
            return false;
        case 210: return t.IsRowVisible(index(args, 0, t.RowCount()));
        default: return TranslateDataString(t.OrtName());
        }
    }

private:
    // Sets the column's filter when it differs (the table decides whether it takes the value), regenerates the
    // table and tells whether the filter now is the value.
    static bool fix(ParamTable& t, int col, const QString& value) {
        // The filter is touched only when it differs, yet the table is generated in both cases,
        // and the comparison comes last because the table may have refused the value.
        if (t.GetFilter(col) != value)
            t.SetFilter(col, value);
        t.GenerateTable();
        return t.GetFilter(col) == value;
    }

    HolderRef holder_;
    int table_;
};

class ApiInstances final : public DualInterfaceStub {
public:
    // Takes the holder the node has now. ApiClass makes this object only after it has seen a
    // holder; with a null one each call would fail in data().
    explicit ApiInstances(AbstractPartNode& node)
        : DualInterfaceStub(kIInstancesId, {{"ParamGridCount", 201}, {"ParamGrid", 202}, {"CreateLocation", 203},
                                            {"GetDerivedAttributes", 204}}),
          holder_(node, node.GetInstanceHolder()) {}

protected:
    Variant call(int dispid, Arguments& args) override {
        InstanceHolder& holder = holder_.data();
        switch (dispid) {
        case 201: return holder.PTCount();
        case 202: return make<ApiParamGrid>(holder_, index(args, 0, holder.PTCount()));
        case 203:
            // The argument chooses one of three location texts by number. Other numbers give an
            // empty text and not a failure.
            switch (number(args, 0)) {
            case 0: return holder.BigLocation();
            case 1: return holder.SmallLocation();
            case 42: return holder.NewLocation();
            default: return QString();
            }
        // The derived data is tied to the node's derived generation as it is at this call, which
        // is counted apart from the holder's.
        default: return make<ApiDerivedAttributes>(holder_.node(), holder.GetDerivedData());
        }
    }

private:
    HolderRef holder_;
};

// --- Folders and classes ------------------------------------------------------------------------------------

class ApiClass final : public DualInterfaceStub {
public:
    // Holds references to the node and the session, so both must live as long as the client keeps
    // the object.
    ApiClass(AbstractPartNode& node, SISystemState& state)
        : DualInterfaceStub(kInxClassId, {{"DisplayName", 201}, {"ClassDescription", 202}, {"IsBanned", 203},
                                          {"Instances", 204}, {"GetPositioning", 205}, {"Has2D", 206}, {"Has3D", 207},
                                          {"nxClassID", 208}, {"ImagePath", 209}, {"ParentFolderID", 210},
                                          {"BanClass", 211}, {"UnBanClass", 212}}),
          node_(node), state_(state) {}

protected:
    Variant call(int dispid, Arguments& args) override {
        switch (dispid) {
        case 201: return TranslateDataString(node_.InternalName());
        case 202: return TranslateDataString(node_.Description());
        case 203: return false;
        case 204: {
            // The document and the filter are put in place before the class is instantiated. The
            // document id stays in the shared session state, so later calls on other objects see
            // it too.
            state_.DocumentID = text(args, 1);
            Content::SetPreFilter(text(args, 0));
            // Three outcomes: an object when there are instances, nil when the class yields none,
            // and a failed call when the connection is lost.
            if (!Content::InstantizeNode(&node_, state_, false) || !node_.GetInstanceHolder()) {
                // A class the server could not be asked about is no class without instances.
                if (Content::ConnectionOf(state_).Lost)
                    throw Error(QStringLiteral("The standard-parts server can't be reached"));
                return {};
            }
            return make<ApiInstances>(node_);
        }
        case 205: {
            auto* kte = dynamic_cast<KTENode*>(&node_);
            // The type is checked besides the cast, since only classes of this kind have a
            // placement; other nodes answer with an empty text.
            if (!kte || node_.NodeType() != ntKTEClass)
                return QString();
            // Must run before the next line, which reads the placement from the node. The result
            // is the name, a CR and the parameters; the CR is there even when both parts are
            // empty.
            Content::GetPlacement(*kte, state_);
            return kte->PlacementName + QChar(13) + kte->PlacementParams;
        }
        // Only a lone "-" means there is no method; any other code, an empty one included, answers
        // true.
        case 206: return node_.MethodCode2D != QLatin1String("-");
        case 207: return node_.MethodCode3D != QLatin1String("-");
        case 208: return node_.OID();
        case 209: return node_.ImageFile;
        case 210: return node_.ParentOID();
        default: return {};  // banning is not kept
        }
    }

private:
    AbstractPartNode& node_;
    SISystemState& state_;
};

class ApiClassCollection final : public DualInterfaceStub {
public:
    // The list is a snapshot: classes added or moved later do not change the count or the
    // positions of a collection already handed out.
    ApiClassCollection(std::vector<AbstractNode*> nodes, SISystemState& state)
        : DualInterfaceStub(kIClassCollectionId, {{"Count", 201}, {"nxClass", 202}}), nodes_(std::move(nodes)), state_(state) {}

protected:
    Variant call(int dispid, Arguments& args) override {
        if (dispid == 201)
            return int(nodes_.size());
        // An index out of range or a node that is not a part node fails the call, whereas the
        // folder collection answers nil for a bad index.
        auto* node = dynamic_cast<AbstractPartNode*>(nodes_[std::size_t(index(args, 0, int(nodes_.size())))]);
        if (!node)
            throw Error(QStringLiteral("Not a class"));
        return make<ApiClass>(*node, state_);
    }

private:
    std::vector<AbstractNode*> nodes_;
    SISystemState& state_;
};

// The nodes of a kind list whose parent is the folder and whose type is the one asked for.
template <typename List>
void collectChildren(const List& list, const QString& folderID, quint8 nodeType, std::vector<AbstractNode*>& into) {
    for (int i = 0; i < list.Count(); ++i) {
        AbstractNode& node = list.GetNode(i);
        // Takes direct children only; deeper levels are reached by asking a child folder in turn.
        // The parent and type tests come first, so the lookup by id runs only for nodes that
        // match.
        if (node.NodeType() == nodeType && node.ParentOID() == folderID && stillListed(node))
            into.push_back(&node);
    }
}

// Starts blank and has to be filled by one of the two methods below before it is handed out. It
// copies the node's texts and ids and keeps no pointer to it, so a later rename or move does not
// show in it.
class ApiFolder final : public DualInterfaceStub {
public:
    explicit ApiFolder(SISystemState& state)
        : DualInterfaceStub(kIFolderId, {{"DisplayName", 201}, {"Description", 202}, {"IsBanned", 203},
                                         {"FolderCollection", 204}, {"ClassCollection", 205}, {"FolderID", 206},
                                         {"ParentFolderID", 207}, {"BanFolder", 208}, {"UnBanFolder", 209}}),
          state_(state) {}

    void Fill(AbstractNode& node) {
        type_ = node.NodeType();
        id_ = node.OID();
        parentID_ = node.ParentOID();
        description_ = TranslateDataString(node.Description());
        displayName_ = TranslateDataString(node.InternalName());
    }
    // The root is described here without a node. It gets the part folder type, and its fixed id is
    // what lets folders() recognise it.
    void FillAsRoot() {
        description_ = QStringLiteral("-");
        displayName_ = CatalogTitle();
        type_ = ntPartFolder;
        id_ = QLatin1String(kRootFolderOID);
        parentID_.clear();
    }

protected:
    Variant call(int dispid, Arguments&) override {
        switch (dispid) {
        case 201: return TranslateDataString(displayName_);
        case 202: return TranslateDataString(description_);
        case 203: return false;
        case 204: return folders();
        case 205: {
            std::vector<AbstractNode*> nodes;
            // The root counts as a part folder, so classes directly below it are looked for among
            // the parts only.
            if (type_ == ntPartFolder)
                collectChildren(Content::GetPartInstances(), id_, ntPartClass, nodes);
            else if (type_ == ntKTEFolder)
                collectChildren(Content::GetKTEInstances(), id_, ntKTEClass, nodes);
            return make<ApiClassCollection>(std::move(nodes), state_);
        }
        case 206: return id_;
        case 207: return parentID_;
        default: return {};  // banning is not kept
        }
    }

private:
    Variant folders() const;

    quint8 type_ = 0;
    QString id_;
    QString parentID_;
    QString description_;
    QString displayName_;
    SISystemState& state_;
};

class ApiFolderCollection final : public DualInterfaceStub {
public:
    ApiFolderCollection(std::vector<AbstractNode*> nodes, SISystemState& state)
        : DualInterfaceStub(kIFolderCollectionId, {{"Count", 201}, {"Folder", 202}}), nodes_(std::move(nodes)), state_(state) {}

protected:
    Variant call(int dispid, Arguments& args) override {
        if (dispid == 201)
            return int(nodes_.size());
        // Out of range, or a folder that can't be described: nil, and the call succeeds.
        try {
            const int ind = number(args, 0);
            if (ind < 0 || ind >= int(nodes_.size()))
                return {};
            auto folder = std::make_shared<ApiFolder>(state_);
            // The folder is described at the moment it is asked for, from the node found when the
            // collection was made.
            folder->Fill(*nodes_[std::size_t(ind)]);
            return Variant(bus::Reference(std::move(folder)));
        } catch (const std::exception&) {
            return {};
        }
    }

private:
    std::vector<AbstractNode*> nodes_;
    SISystemState& state_;
};

// Defined down here because it needs the complete ApiFolderCollection, which in turn makes
// ApiFolder objects.
Variant ApiFolder::folders() const {
    std::vector<AbstractNode*> nodes;
    if (type_ == ntPartFolder)
        collectChildren(Content::GetPartInstances(), id_, ntPartFolder, nodes);
    // A second test and not an `else`, because the root passes both: it lists the part folders
    // first, then the KTE ones. A part folder below it passes only the first test, a KTE folder
    // only the second.
    if (type_ == ntKTEFolder || id_ == QLatin1String(kRootFolderOID))
        collectChildren(Content::GetKTEInstances(), id_, ntKTEFolder, nodes);
    return make<ApiFolderCollection>(std::move(nodes), state_);
}

// --- Entry objects ------------------------------------------------------------------------------------------

// The classes below the root that meet the rules, in the order found.
Variant searchClasses(SISystemState& state, FindConditer& conditer, FindListner& listener, const QString& root) {
    // An advanced search can be started repeatedly with the same listener, so earlier hits are
    // dropped first. The listener's callback must already be set on the conditer.
    listener.ClearResults();
    conditer.StartScan(root, true, false);
    // The collection holds its own vector, so it stays usable after the listener is gone or has
    // been cleared for another search.
    return make<ApiClassCollection>(listener.FindedNodes(), state);
}

// Collects rules over several calls and then searches with them. The rules stay after a search, so
// the next one uses them again unless they are cleared.
class ApiAdvancedFind final : public DualInterfaceStub {
public:
    explicit ApiAdvancedFind(SISystemState& state)
        : DualInterfaceStub(kIAdvancedFindId, {{"AddFindRule", 201}, {"ClearFindRules", 202}, {"StartSearch", 203},
                                               {"AddFindRuleForUserAttr", 204}}),
          state_(state), conditer_(state) {
        conditer_.SetSCallBack(nullptr, listener_.CallBack());
    }

protected:
    Variant call(int dispid, Arguments& args) override {
        switch (dispid) {
        case 201: {
            // Both type numbers are cut to their low byte before the cast: 101 stays 101, while
            // 258 becomes 2.
            auto attribute = std::make_unique<SearchAttribute>(PartTypeId(number(args, 0) & 0xFF), satIndexAttr,
                                                               AttrTypeId(number(args, 1) & 0xFF));
            // The rule is owned here and the conditer gets the bare pointer. Each rule has its own
            // allocation, so the pointers hold when the vector grows.
            conditions_.push_back(std::make_unique<FindCondition>(std::move(attribute), number(args, 2), text(args, 3)));
            conditer_.AddCondition(conditions_.back().get());
            return {};
        }
        case 202:
            // The conditer lets go of its pointers first; the other way round it would for a
            // moment point at destroyed rules.
            conditer_.ClearConditions();
            conditions_.clear();
            return {};
        case 203: return searchClasses(state_, conditer_, listener_, text(args, 0));
        default: return {};  // rules on user attributes are not searched
        }
    }

private:
    SISystemState& state_;
    // Declared before the listener and the conditer, and so destroyed after both; the bare
    // pointers handed to the conditer stay valid while it is being destroyed.
    std::vector<std::unique_ptr<FindCondition>> conditions_;
    FindListner listener_;
    FindConditer conditer_;
};

class ApiUserData final : public DualInterfaceStub {
public:
    explicit ApiUserData(SISystemState& state)
        : DualInterfaceStub(kIUserDataId, {{"CreateFolder", 202}, {"DeleteElement", 203}, {"CreatePart", 204},
                                           {"GetDescription", 205}, {"SetDescription", 206}, {"GetPartMass", 207},
                                           {"SetPartMass", 208}, {"SetPartImage", 209}, {"SetPart2DMethodFile", 210},
                                           {"SetPart3DMethodFile", 211}, {"SetPartBOMSection", 212},
                                           {"GetPartRealizations", 213}, {"SetPartRealization", 214},
                                           {"GetUserAttrsList", 215}, {"GetPartBOMSection", 216}, {"SetFolderName", 217},
                                           {"MoveElement", 218}, {"IsPartNameUnique", 219}, {"IsFolderNameUnique", 220}}),
          state_(state) {
        // Fetches the user classes as soon as the object is made, so a move can find them in the
        // content.
        Content::GetUserClasses(state_);
    }

protected:
    Variant call(int dispid, Arguments& args) override {
        switch (dispid) {
        case 218: {
            const QString element = text(args, 0), destination = text(args, 1);
            // Asked before the move, so a refused one leaves the content as it was: -1 means not
            // allowed, 0 means that the move was carried out.
            if (!Content::CanMoveNode(element, destination))
                return -1;
            Content::MoveNode(element, destination, state_);
            return 0;
        }
        case 217: return -3;
        case 207: return 0.0;
        case 219:
        case 220: return false;
        case 202: case 204: case 205: case 209: case 210: case 211: case 213: case 215: case 216: return QString();
        default: return {};
        }
    }

private:
    SISystemState& state_;
};

class ApiCommonData final : public DualInterfaceStub {
public:
    explicit ApiCommonData(SISystemState& state)
        : DualInterfaceStub(kICommonDataId, {{"FindByName", 201}, {"FindByDesignation", 202}, {"FindByConstraint", 203},
                                             {"FindByAttrs", 204}, {"InitUserData", 205}, {"SetFindOptions", 206},
                                             {"ClassByID", 208}, {"FolderByID", 209}}),
          state_(state) {
        // The folders and classes are fetched before the first call, because the members below
        // look nodes up in the content by id and scan it.
        Content::GetAllFolders(state_);
        Content::GetNXClasses(state_);
    }

protected:
    Variant call(int dispid, Arguments& args) override {
        switch (dispid) {
        // The search root is argument 1 here, since no part type is passed; in the next two
        // members the part type is argument 1 and the root argument 2.
        case 201: return find(0, satName, 101, bcContainStr, text(args, 0), text(args, 1));
        case 202: return find(PartTypeId(number(args, 1) & 0xFF), satDesignation, 102, bcMatchMask, text(args, 0), text(args, 2));
        case 203: return find(PartTypeId(number(args, 1) & 0xFF), satConstraint, 255, bcConstraint, text(args, 0), text(args, 2));
        case 204: return make<ApiAdvancedFind>(state_);
        case 205: return make<ApiUserData>(state_);
        case 206:
            // Stored in the session state that the other objects refer to, so it applies beyond
            // this object.
            state_.DocumentID = text(args, 0);
            return {};
        case 208: return classByID(text(args, 0));
        default: return folderByID(text(args, 0));
        }
    }

private:
    // Runs a search with one rule. The listener, conditer and rule are locals, which is enough
    // because the scan and the copying of its hits are over before the return.
    Variant find(PartTypeId partType, SearchAttrType sat, AttrTypeId attrType, int condition, const QString& argument,
                 const QString& root) {
        FindListner listener;
        FindConditer conditer(state_);
        conditer.SetSCallBack(nullptr, listener.CallBack());
        const FindCondition rule(std::make_unique<SearchAttribute>(partType, sat, attrType), condition, argument);
        conditer.AddCondition(&rule);
        return searchClasses(state_, conditer, listener, root);
    }
    Variant classByID(const QString& id) {
        try {
            // An unknown id, or one that belongs to a folder, gives nil and not a failure, so
            // clients can probe for ids. An exception is logged with the id and also ends in nil.
            auto* node = dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(id));
            if (!node || (node->NodeType() != ntPartClass && node->NodeType() != ntKTEClass))
                return {};
            return make<ApiClass>(*node, state_);
        } catch (...) {
            SystemLogFatal(QStringLiteral("API ClassByID Error. ID: ") + id);
            return {};
        }
    }
    Variant folderByID(const QString& id) {
        auto folder = std::make_shared<ApiFolder>(state_);
        // An empty id means the root, which is filled without a lookup. Any other id must belong
        // to a folder of either kind; a class or an unknown id gives nil.
        if (id.isEmpty()) {
            folder->FillAsRoot();
        } else {
            AbstractNode* node = Content::GetNodeByOID(id);
            if (!node || (node->NodeType() != ntPartFolder && node->NodeType() != ntKTEFolder))
                return {};
            folder->Fill(*node);
        }
        return Variant(bus::Reference(std::move(folder)));
    }

    SISystemState& state_;
};

class ApiNxSystem final : public DualInterfaceStub {
public:
    explicit ApiNxSystem(SISystemState& state) : DualInterfaceStub(kInxSystemId, {{"SetExtraAttrs", 201}}), state_(state) {}

protected:
    Variant call(int, Arguments& args) override {
        // The whole text is read before anything is sent: an item without a code sends nothing.
        const std::vector<ExtraAttrItem> items = ParseExtraAttrs(text(args, 0));
        // Read before the first request, so a call that lacks this argument fails without having
        // changed anything on the server.
        const bool deleteOthers = arg(args, 1).toBool();
        ExtraParams& params = Content::GetExtraParams(state_);
        // The list as it was at the start; the requests do not change it.
        std::vector<ExtraParam> known;
        // Copies the parameters themselves and not the pointers, so the comparisons below don't
        // depend on what happens to the session's list.
        for (const auto& param : params.Params)
            known.push_back(*param);
        ServerConnect& server = Content::ConnectionOf(state_);
        for (const ExtraAttrItem& item : items) {
            const ExtraParam* stored = nullptr;
            for (const ExtraParam& param : known)
                if (param.ID.compare(item.code, Qt::CaseInsensitive) == 0) {
                    // Points into `known`, which is not changed after it has been filled, so the
                    // pointer holds for the rest of this pass.
                    stored = &param;
                    break;
                }
            // A code not yet known is added, and a known one is updated only when its name or
            // value list differs beyond letter case. With "Coat" stored under A1, an item "COAT"
            // under a1 with the same list sends nothing, while "Finish" sends an update. The type
            // is not compared.
            if (!stored)
                server.AddExtraParamDesc(item.name, item.code, item.dataList, 0, item.type);
            else if (stored->InternalName.compare(item.name, Qt::CaseInsensitive) != 0 ||
                     stored->DataList.compare(item.dataList, Qt::CaseInsensitive) != 0)
                server.UpExtraParamDesc(stored->DBIndex, item.name, item.dataList);
        }
        // Deletes each known attribute whose code the text does not name, by the same comparison
        // without case. An empty text has no items, so together with this flag it deletes the
        // whole known list.
        if (deleteOthers)
            for (const ExtraParam& param : known) {
                bool listed = false;
                for (const ExtraAttrItem& item : items)
                    listed = listed || item.code.compare(param.ID, Qt::CaseInsensitive) == 0;
                if (!listed)
                    server.DelExtraParamDesc(param.DBIndex);
            }
        return {};
    }

private:
    SISystemState& state_;
};

}  // namespace api

// Also serves as the display name of the root folder.
QString CatalogTitle() {
    return TranslateInterfaceString(QStringLiteral("Стандартные изделия"));
}

// Items are separated by CR and hold name, type word, value list and code, with "|" between them.
// "Coat|T|FreeValue|A1" gives the name "Coat", an empty value list and the code "A1";
// "Coat|T|x|A1" keeps "x" as its list.
std::vector<ExtraAttrItem> ParseExtraAttrs(const QString& text) {
    std::vector<ExtraAttrItem> items;
    for (const QString& item : text.split(QChar(13), Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(QLatin1Char('|'));
        ExtraAttrItem parsed;
        // value() gives an empty text for a field that isn't there, so a short item is not an
        // access out of range but ends at the check for the code. Fields after the fourth are
        // ignored.
        parsed.name = fields.value(0);
        parsed.type = ServerCodeOfTypeWord(fields.value(1));
        parsed.dataList = fields.value(2) == QLatin1String("FreeValue") ? QString() : fields.value(2);
        parsed.code = fields.value(3);
        // One item without a code rejects the whole text, and the items already parsed are dropped
        // with it.
        if (parsed.code.isEmpty())
            throw Error(QStringLiteral("The extra attribute \"%1\" has no code").arg(item));
        items.push_back(std::move(parsed));
    }
    return items;
}

// Joins values with commas so that they can be told apart again: the values M8, a b and 5" become
// M8,"a b","5""". An empty list gives an empty text, while a list of one empty value gives a pair
// of quotes.
QString CommaText(const QStringList& values) {
    QStringList parts;
    for (const QString& value : values) {
        // Quotes are needed for an empty value and for one with a comma, a quote, a space or a
        // control character; others go out bare.
        bool quote = value.isEmpty();
        for (const QChar c : value)
            quote = quote || c.unicode() <= u' ' || c == u',' || c == u'"';
        parts.append(quote ? QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                                 QLatin1Char('"')
                           : value);
    }
    return parts.join(QLatin1Char(','));
}

ApiObjectFactory AutomationApiFactory() {
    // Each call makes a new entry object, and making the first kind fetches folders and classes.
    // The state is taken by reference and must outlive the objects made from it.
    return {[](SISystemState& state) { return bus::Reference(std::make_shared<api::ApiCommonData>(state)); },
            [](SISystemState& state) { return bus::Reference(std::make_shared<api::ApiNxSystem>(state)); }};
}

}  // namespace quillon
