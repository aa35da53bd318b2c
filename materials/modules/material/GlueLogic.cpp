/*
 * Works out which glues join the materials selected in two trees and lets the user add, remove,
 * inspect and search such records. A record is a gluing TAssembly whose member of status 1 refers
 * to the glue, while its other members refer to the glued parts. TGlueLogic turns the tree
 * selection into a list of glue members in Refresh, and the focused member then determines the
 * property list and the action states. TGlueSearchLogic goes the other way, from one glue to its
 * pairs, and sends a chosen pair back through LocatePair. TGlueSourceLogic presents a single
 * record and edits its area.
 */
#include "materials/modules/material/GlueLogic.h"

#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/core/ModuleTools.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <QColor>
#include <QIcon>

#include <algorithm>
#include <set>

namespace materials {

namespace {

// Section names passed to Tr with each caption and message, so texts of the main glue window and
// of the source window are looked up separately.
const QString kGlueLogicSection = QStringLiteral("TfrmMainGlue");
const QString kGlueSourceLogicSection = QStringLiteral("TfrmGlueMembers");

// The object followed by its parent groups, nearest first.
std::vector<om::Object*> glueChainOf(om::Object* object) {
    std::vector<om::Object*> chain;
    if (!object) return chain;
    chain.push_back(object);
    // Climbs the partOf links until a group has no parent. For a material M in group G inside
    // group R the chain is M, G, R, which is what lets a record made for G or R apply to M as
    // well.
    for (om::Object* parent = LinkOf(object, u"partOf"); parent; parent = LinkOf(parent, u"partOf")) chain.push_back(parent);
    return chain;
}

// Returns the first member of status 1, or null when the assembly is null or has no such member,
// so callers have to test the result.
TAssemblyMember* glueMemberOf(TAssembly* assembly) {
    if (!assembly) return nullptr;
    for (TAssemblyMember* member : assembly->members())
        if (member->status() == 1) return member;
    return nullptr;
}

// The glue members of the gluing assemblies the object is a part of.
std::set<TAssemblyMember*> glueMembersOf(om::Object* object) {
    std::set<TAssemblyMember*> found;
    auto* holder = ModelCast<TPropHavingObject>(object);
    if (!holder) return found;
    for (TAssemblyMember* member : holder->assemblyMember()) {
        TAssembly* assembly = member->assembly();
        // A member of status 1 means the object is itself the glue of that record, not a glued
        // part, so the record is skipped here. TGlueSearchLogic::SetGlue looks at exactly the
        // records left out by this test.
        if (!assembly || !assembly->isGluing() || member->status() == 1) continue;
        // The set takes care of repeats: when both parts of a record are the same object, the
        // record is met twice but its glue is stored once.
        if (TAssemblyMember* glue = glueMemberOf(assembly)) found.insert(glue);
    }
    return found;
}

// Collects the referenced objects of the members that are not glue, in the order the assembly
// lists them. PartOf relies on this order to tell side 0 from side 1.
std::vector<om::Object*> glueParts(TAssembly* assembly) {
    std::vector<om::Object*> parts;
    for (TAssemblyMember* member : assembly->members())
        if (member->status() != 1) parts.push_back(member->refPHO());
    return parts;
}

// Accepts null for the member and passes null on to TextOf, so callers can hand over the result of
// glueMemberOf or FocusedGlue directly.
QString glueNameOf(TAssemblyMember* member) { return TextOf(member ? member->refPHO() : nullptr, u"displayValue"); }

}  // namespace

// ---- TGlueListModel ----

QVariant TGlueListModel::data(const QModelIndex& index, int role) const {
    TAssemblyMember* member = MemberAt(index.row());
    // A member may be deleted while it is still listed, until Refresh builds a new list; such a
    // row gives no data instead of reading a deleted object.
    if (!member || member->isDeleted()) return {};
    if (role == Qt::DisplayRole && index.column() == 3) return glueNameOf(member);
    // Columns 0 to 2 carry marks without text, and column 3 holds the name. The tooltips below
    // explain the marks of columns 1 and 2, under the same conditions as the icons.
    if (role == Qt::DecorationRole) {
        if (index.column() == 0 && member->isAbility()) return QIcon(CommonImage(13));
        if (index.column() == 1 && member->isInherited()) return QIcon(CommonImage(20));
        if (index.column() == 2 && member->isDenied()) return QIcon(CommonImage(107));
    }
    if (role == Qt::ToolTipRole) {
        if (index.column() == 1 && member->isInherited()) return Tr(QStringLiteral("Унаследовано от группы"), kGlueLogicSection);
        if (index.column() == 2 && member->isDenied()) return Tr(QStringLiteral("Запрещается"), kGlueLogicSection);
    }
    if (role == Qt::ForegroundRole && member->isInherited()) return QColor(Qt::darkGray);
    return {};
}

QVariant TGlueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 3)
        return Tr(QStringLiteral("Наименование"), kGlueLogicSection);
    return {};
}

// Evaluates the model's GetGluingExtApp operation through the space's interpreter and casts the
// result. AddGlues assigns it to every assembly it creates.
TExtApp* EnsureGluingExtApp(TCatalogSpace& space) {
    return ModelCast<TExtApp>(om::ocl::RuntimeModel::object(om::ocl::GetGluingExtApp(space.Interpreter())));
}

// ---- TGlueLogic ----

TGlueLogic::TGlueLogic(TCatalogSpace& space, QObject* parent)
    : TPropertyModuleLogic(space, kGlueLogicSection, parent), glues_(this), properties_(this) {
    // Index 0 is the left tree and index 1 the right one. Element, Locate and the active tree
    // number use these indices throughout.
    SetTrees(std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvLeft")), this),
             std::make_unique<TCatalogTreeModel>(space, ModuleMaterialTreeDescription(QStringLiteral("btvRight")), this));
    MakeTreeActions();
    Make("ActionFindPair", QStringLiteral("Найти парный объект"))->setVisible(false);
    Make("ActionAddGlue", QStringLiteral("Выбрать клей для материалов..."), QStringLiteral("Ins"));
    Make("ActionDeleteGlue", QStringLiteral("Удалить клей..."), QStringLiteral("Del"));
    Make("ActionGlueSource", QStringLiteral("Информация об источнике назначения..."), QStringLiteral("Alt+Return"));
    Make("ActionGlueInform", QStringLiteral("Подробнее о клее..."));
    Make("ActionGlueShowInCatalog", QStringLiteral("Показать в справочнике"));
    Make("ActionSearchTree", QStringLiteral("Поиск склеиваемых материалов..."), QStringLiteral("Ctrl+F"));
    Make("ActionSearchGlue", QStringLiteral("Поиск склеиваемых материалов..."));
    Make("ActionAbilityOnly", QStringLiteral("Показать с учетом применямости"), {}, true);
    // Checked before the handlers of the three filter actions are attached further down, so
    // setting the initial state does not start a Refresh during construction.
    Make("ActionShowInherited", QStringLiteral("Показать унаследованные"), {}, true)->setChecked(true);
    Make("ActionShowDenied", QStringLiteral("Показать исключенные"), {}, true);
    MakePropertyActions();
    MakeModeActions();
    Make("ActionAbility", QStringLiteral("Показать материалы с учетом применяемости"), {}, true);

    On("ActionFindPair", [this] {
        om::Object* element = Element(activeTree_);
        if (!element) return;
        // Switches between the two trees: 1 - 0 gives 1 and 1 - 1 gives 0. The focus moves to the
        // other tree even if the element could not be located there.
        const int other = 1 - activeTree_;
        const QModelIndex node = trees_[other]->Locate(element);
        if (node.isValid() && OnSelectNode) OnSelectNode(other, node);
        if (OnFocusTree) OnFocusTree(other);
    });
    On("ActionAddGlue", [this] { AddGlue(); });
    On("ActionDeleteGlue", [this] { DeleteGlue(); });
    On("ActionGlueSource", [this] { ShowSource(); });
    On("ActionSearchTree", [this] {
        if (om::Object* element = Element(activeTree_); element && ShowSearch) ShowSearch(element);
    });
    On("ActionSearchGlue", [this] {
        if (TAssemblyMember* glue = FocusedGlue(); glue && glue->refPHO() && ShowSearch) ShowSearch(glue->refPHO());
    });
    On("ActionGlueInform", [this] {
        if (TAssemblyMember* glue = FocusedGlue(); glue && glue->refPHO()) InformObjectByClass(glue->refPHO());
    });
    On("ActionGlueShowInCatalog", [this] {
        if (TAssemblyMember* glue = FocusedGlue(); glue && glue->refPHO())
            ShowInCatalogAndClose(showInCatalog_, TextOf(glue->refPHO(), u"simpleLocation"), OnClose);
    });
    // The three filters are read by Refresh itself through Flag, so toggling one needs nothing
    // more than rebuilding the list.
    for (const char* name : {"ActionAbilityOnly", "ActionShowInherited", "ActionShowDenied"}) On(name, [this] { Refresh(); });
    // Default way to choose a glue, held in a function member so that it can be replaced. It
    // offers single materials without groups, yet returns a list because AddGlues takes one.
    ChooseGlues = [this] {
        TMaterialSelectSettings settings;
        settings.MultiSelect = false;
        settings.AllowGroups = false;
        settings.ShowContinuous = false;
        settings.Caption = Tr(QStringLiteral("Выбор материала"), kGlueLogicSection);
        SelectMaterials(space_, settings);
        return settings.Materials;
    };
    FollowAbilitySwitch();
    // The lists and the clipboard hold plain pointers to model objects. Whatever is deleted, by
    // this window or elsewhere, has to leave them here, otherwise a later repaint or paste would
    // use a dead object.
    WatchDeletions([this](om::Object* object) {
        if (auto* value = ModelCast<TPropValue>(object)) {
            properties_.Forget(value);
            clipboard_.Forget(value);
        } else if (auto* member = ModelCast<TAssemblyMember>(object)) {
            std::vector<TAssemblyMember*> kept = glues_.Members();
            // The list is set again only if the deleted member was in it, which spares the grid a
            // reset for unrelated deletions.
            if (std::erase(kept, member) > 0) glues_.SetMembers(std::move(kept));
        }
    });
}

bool TGlueLogic::Flag(const char* action) const { return Action(QString::fromLatin1(action))->isChecked(); }

void TGlueLogic::FormShow() {
    ShowStartObject();
    Refresh();
}

void TGlueLogic::FormClose() {
    // Pending changes are not written while an undo block is open, since that block may still be
    // rolled back.
    if (TUndoManager* undo = space_.UndoManager(); undo && !undo->InTransaction()) space_.UpdateDatabase();
}

void TGlueLogic::SetAttached(bool attached) {
    if (!attached) {
        // Nothing of the model stays: it is read again after the reload.
        Detach();
        glues_.SetMembers({});
        properties_.SetValues({});
        clipboard_.SetValues({});
        focusedGlue_ = -1;
        selectedProperties_.clear();
    }
    // The trees come before Refresh, which reads the selected elements from them. On detaching,
    // the lists above have already been emptied, so just the action states are left to update.
    for (auto& tree : trees_) tree->SetAttached(attached);
    abilityWatch_->SetAttached(attached);
    if (attached) Refresh();
    else UpdateActionStates();
}

// Grid number 2 stands for the property grid in UpdateActionStates: it decides whether deleting
// applies to properties or to the glue.
void TGlueLogic::SetGridFocus(int grid) {
    gridFocus_ = grid;
    UpdateActionStates();
}

void TGlueLogic::SetFocusedGlue(int row) {
    // Reporting the same row again leaves the property list alone. Without this test the selection
    // of properties would be lost, because RefreshProperties clears it.
    if (focusedGlue_ == row) return;
    focusedGlue_ = row;
    RefreshProperties();
}

TAssemblyMember* TGlueLogic::FocusedGlue() const { return glues_.MemberAt(focusedGlue_); }

void TGlueLogic::SetSelectedProperties(const std::vector<int>& rows) {
    // The rows index the sorted property list as it stands now, so they are valid until
    // RefreshProperties fills the list again and clears them.
    selectedProperties_ = rows;
    UpdateActionStates();
}

// Finds the records made for exactly the two selected objects, ignoring their groups. Refresh
// treats every other record it shows as inherited. The result is empty unless both trees have a
// selection.
std::vector<TAssemblyMember*> TGlueLogic::NativeGlues() const {
    om::Object* left = Element(0);
    om::Object* right = Element(1);
    std::vector<TAssemblyMember*> native;
    if (!left || !right) return native;
    const std::set<TAssemblyMember*> a = glueMembersOf(left);
    const std::set<TAssemblyMember*> b = glueMembersOf(right);
    // set_intersection needs both ranges sorted by the same order; two std::set of the same
    // pointer type provide that.
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(native));
    return native;
}

// Rebuilds the glue list for the current pair. It gathers the glues reachable from each side,
// keeps those found on both, applies the filters, marks the inherited ones, sorts, and then
// restores the focus. With a tree left unselected the list becomes empty. Call it after any change
// to the selection, the filters or the records.
void TGlueLogic::Refresh() {
    // Remembered as a member and not as a row number, because the row can change once the list is
    // filtered and sorted again.
    TAssemblyMember* kept = FocusedGlue();
    om::Object* left = Element(0);
    om::Object* right = Element(1);
    std::vector<TAssemblyMember*> shown;
    if (left && right) {
        const std::vector<om::Object*> leftChain = glueChainOf(left);
        const std::vector<om::Object*> rightChain = glueChainOf(right);
        const bool inherited = Flag("ActionShowInherited");
        std::set<TAssemblyMember*> a, b;
        // With inherited records switched on, every group above the object contributes its glues;
        // otherwise the object alone does. The right side is gathered the same way into b.
        for (om::Object* o : inherited ? leftChain : std::vector<om::Object*>{left}) a.merge(glueMembersOf(o));
        for (om::Object* o : inherited ? rightChain : std::vector<om::Object*>{right}) b.merge(glueMembersOf(o));
        const std::vector<TAssemblyMember*> native = NativeGlues();
        std::vector<om::Object*> related = leftChain;
        related.insert(related.end(), rightChain.begin(), rightChain.end());
        for (TAssemblyMember* member : a) {
            if (!b.contains(member)) continue;
            if (member->isDenied() && !Flag("ActionShowDenied")) continue;
            if (Flag("ActionAbilityOnly") && !member->isAbility()) continue;
            // Both parts of the record lie on the two objects' paths.
            bool onPaths = true;
            // Being in both sets is not enough. If the two materials share group G, a record
            // joining G with an unrelated X is reached from both sides, but X is on neither path,
            // so the record is dropped.
            for (om::Object* part : glueParts(member->assembly()))
                onPaths = onPaths && std::find(related.begin(), related.end(), part) != related.end();
            if (!onPaths) continue;
            // The mark is relative to the pair now selected and is rewritten on each refresh. For
            // a record of group G and material R, it is false when G and R are selected and true
            // when a material inside G is selected with R. DeleteGlue and ShowSource depend on it.
            member->setIsInherited(std::find(native.begin(), native.end(), member) == native.end());
            shown.push_back(member);
        }
        // Denied glues go to the end, and within each half names are compared without regard to
        // case. Without the sort, rows would follow the pointer order of the set, which has no
        // meaning to the user.
        std::stable_sort(shown.begin(), shown.end(), [](TAssemblyMember* x, TAssemblyMember* y) {
            if (x->isDenied() != y->isDenied()) return !x->isDenied();
            return glueNameOf(x).compare(glueNameOf(y), Qt::CaseInsensitive) < 0;
        });
    }
    glues_.SetMembers(std::move(shown));
    // The row is stored before OnFocusGlue runs, so a SetFocusedGlue call with the same row made
    // from that hook returns at once. If the earlier glue is gone, the first row takes the focus;
    // an empty list leaves it negative.
    focusedGlue_ = glues_.RowOf(kept);
    if (focusedGlue_ < 0 && glues_.rowCount() > 0) focusedGlue_ = 0;
    if (OnFocusGlue) OnFocusGlue(focusedGlue_);
    RefreshProperties();
}

void TGlueLogic::RefreshProperties() {
    std::vector<TPropValue*> values;
    if (TAssemblyMember* glue = FocusedGlue(); glue && glue->assembly())
        for (TPropValue* value : glue->assembly()->propValue()) values.push_back(value);
    // Sorts by property name, ignoring case. A value without a definition counts as having an
    // empty name and so comes first; values of equal name keep the order of the assembly.
    std::stable_sort(values.begin(), values.end(), [](TPropValue* a, TPropValue* b) {
        return (a->propDef() ? a->propDef()->name() : QString()).compare(b->propDef() ? b->propDef()->name() : QString(),
                                                                          Qt::CaseInsensitive) < 0;
    });
    properties_.SetValues(std::move(values));
    selectedProperties_.clear();
    UpdateActionStates();
}

// Looks for another live gluing record with the same glue and the same derivedObjectID. Searching
// the glue's own memberships is enough, since a duplicate must share the glue. The area is not
// compared here; callers do that to choose between refusing and replacing.
TAssembly* TGlueLogic::FindDuplicate(TAssembly* assembly) const {
    if (!assembly) return nullptr;
    const QString key = assembly->derivedObjectID();
    TAssemblyMember* glue = glueMemberOf(assembly);
    if (!glue || !glue->refPHO()) return nullptr;
    for (TAssemblyMember* member : glue->refPHO()->assemblyMember()) {
        TAssembly* other = member->assembly();
        // The status test matters because the glue object may also be a glued part in other
        // records, and those do not count.
        if (other && other != assembly && !other->isDeleted() && other->isGluing() && member->status() == 1 &&
            other->derivedObjectID() == key)
            return other;
    }
    return nullptr;
}

// Returns true when the record is unique. Otherwise the given assembly is deleted whatever the
// user answers, so the caller must not use it after a false result.
bool TGlueLogic::CheckDuplicate(TAssembly* assembly) {
    TAssembly* existing = FindDuplicate(assembly);
    if (!existing) return true;
    // The name is read now because the assembly it comes from is deleted below.
    const QString name = glueNameOf(glueMemberOf(assembly));
    if (existing->abilityArea() == assembly->abilityArea()) {
        ShowErrorMessage(Tr(QStringLiteral("\"%1\" - ввод невозможен.\nИнформация о склеиваемости уже существует"),
                            kGlueLogicSection).arg(name));
        space_.RunEdit(Tr(QStringLiteral("Удаление клея"), kGlueLogicSection), [assembly] { assembly->deleteObject(); });
    } else {
        const bool replace = AskWarning(Tr(QStringLiteral("Заменить информацию о склеиваемости\n\"%1\" ? "), kGlueLogicSection).arg(name));
        space_.RunEdit(Tr(QStringLiteral("Замена клея"), kGlueLogicSection), [&] {
            // Areas differ in this branch, so with the values 0 and 1 flipping the existing record
            // gives it the area of the one being removed: existing 0 and new 1 end as a single
            // record with 1.
            if (replace) existing->setAbilityArea(existing->abilityArea() == 1 ? 0 : 1);
            assembly->deleteObject();
        });
    }
    Refresh();
    return false;
}

// Creates one record per chosen object, each in its own undo block, so refusing one does not undo
// those accepted before it. Nothing happens unless both trees have an element that can hold
// properties; chosen objects that cannot are skipped.
void TGlueLogic::AddGlues(const std::vector<om::Object*>& glues) {
    auto* left = ModelCast<TPropHavingObject>(Element(0));
    auto* right = ModelCast<TPropHavingObject>(Element(1));
    if (!left || !right) return;
    for (om::Object* object : glues) {
        auto* glue = ModelCast<TPropHavingObject>(object);
        if (!glue) continue;
        // The record, its source and the duplicate check are one edit block: what is cancelled or would
        // duplicate a record is rolled back and never reaches the database.
        TUndoManager* undo = space_.UndoManager();
        if (undo) undo->Start(Tr(QStringLiteral("Добавление клея"), kGlueLogicSection));
        TAssembly* made = nullptr;
        TAssemblyMember* glueMember = nullptr;
        bool accepted = false;
        TAssembly* existing = nullptr;
        bool sameArea = false;
        QString name;
        try {
            TExtApp* app = EnsureGluingExtApp(space_);
            om::System& system = space_.System();
            made = system.create<TAssembly>();
            made->setExtApp(app);
            for (TPropHavingObject* part : {left, right}) {
                auto* member = system.create<TAssemblyMember>();
                member->setAssembly(made);
                member->setRefPHO(part);
                member->setStatus(0);
            }
            glueMember = system.create<TAssemblyMember>();
            glueMember->setAssembly(made);
            glueMember->setRefPHO(glue);
            glueMember->setStatus(1);
            // The list is rebuilt while the record is still provisional, so that the new glue can
            // have a row to focus behind the source window.
            Refresh();
            if (OnFocusGlue) OnFocusGlue(glues_.RowOf(glueMember));
            // Without a ShowGlueSource hook the record counts as not accepted and is withdrawn.
            accepted = ShowGlueSource && ShowGlueSource(glueMember, true, false);
            // The duplicate, the area comparison and the name are worked out while the new record
            // still exists; after the rollback below it can no longer be asked.
            existing = accepted ? FindDuplicate(made) : nullptr;
            sameArea = existing && existing->abilityArea() == made->abilityArea();
            name = glueNameOf(glueMember);
        } catch (...) {
            // An exception must not leave the undo block open. The list is refreshed too, since it
            // may still show the record just rolled back, and the caller then gets the exception.
            if (undo) undo->RollBack();
            Refresh();
            throw;
        }
        // A record stays if the user accepted it and no duplicate was found. For example, accepted
        // with a duplicate gives false, so it is rolled back and the duplicate is dealt with
        // afterwards.
        const bool keep = accepted && !existing;
        if (undo) {
            if (keep) {
                undo->Commit();
                undo->UpdateDatabase();
            } else {
                undo->RollBack();
            }
        } else if (!keep && !made->isDeleted()) {
            // With no undo manager there is no block to roll back, so the unwanted record is
            // deleted directly.
            made->deleteObject();
        }
        Refresh();
        // The messages come after the block is closed, so no transaction stays open while the user
        // reads them and the replacement below is an edit of its own.
        if (!existing) continue;
        if (sameArea) {
            ShowErrorMessage(Tr(QStringLiteral("\"%1\" - ввод невозможен.\nИнформация о склеиваемости уже существует"),
                                kGlueLogicSection).arg(name));
        } else if (AskWarning(Tr(QStringLiteral("Заменить информацию о склеиваемости\n\"%1\" ? "), kGlueLogicSection).arg(name))) {
            // The new record is already gone; the existing one takes over its area by flipping
            // between 0 and 1.
            space_.RunEdit(Tr(QStringLiteral("Замена клея"), kGlueLogicSection),
                           [existing] { existing->setAbilityArea(existing->abilityArea() == 1 ? 0 : 1); });
            Refresh();
        }
    }
    Refresh();
}

void TGlueLogic::AddGlue() {
    if (!Action(QStringLiteral("ActionAddGlue"))->isEnabled() || !ChooseGlues) return;
    AddGlues(ChooseGlues());
}

// Deletes the whole record and not just the glue member. Inherited records are refused, because
// they were made for a group and removing one would affect other materials too.
void TGlueLogic::DeleteGlue() {
    TAssemblyMember* glue = FocusedGlue();
    if (!editMode_ || !glue || glue->isInherited()) return;
    if (!AskYesNo(Tr(QStringLiteral("Удалить информацию о склеиваемости\n\"%1\" ?"), kGlueLogicSection).arg(glueNameOf(glue))))
        return;
    TAssembly* assembly = glue->assembly();
    space_.RunEdit(Tr(QStringLiteral("Удаление клея"), kGlueLogicSection), [assembly] { assembly->deleteObject(); });
    Refresh();
}

void TGlueLogic::ShowSource() {
    TAssemblyMember* glue = FocusedGlue();
    if (!glue || !ShowGlueSource) return;
    // Taken before the source window opens, so the duplicate check works on the record that was
    // shown. The check runs if the window was accepted and the record could be edited.
    TAssembly* assembly = glue->assembly();
    if (ShowGlueSource(glue, editMode_ && !glue->isInherited(), true) && editMode_ && !glue->isInherited())
        CheckDuplicate(assembly);
    Refresh();
}

// Positions both trees first and refreshes once at the end, so the list is built for the new pair.
// TGlueSearchLogic::Choose ends here.
void TGlueLogic::LocatePair(om::Object* first, om::Object* second) {
    Locate(0, first);
    Locate(1, second);
    Refresh();
}

// ---- joint properties ----

void TGlueLogic::AddProperty() {
    TAssemblyMember* glue = FocusedGlue();
    if (!HasValueDialog(space_) || !editMode_ || !glue) return;
    TPropValue* made = ExecuteValueDialog(space_, 0, nullptr, glue->assembly(), 15, nullptr, -1);
    // The list has to be read again before RowOf can find the value just made.
    RefreshProperties();
    if (made && OnFocusProperty) OnFocusProperty(properties_.RowOf(made));
}

void TGlueLogic::EditProperty() {
    // Edits the first selected row; with no selection the index -1 yields no value and the method
    // returns.
    TPropValue* value = properties_.ValueAt(selectedProperties_.empty() ? -1 : selectedProperties_.front());
    TAssemblyMember* glue = FocusedGlue();
    if (!HasValueDialog(space_) || !editMode_ || !value || !glue) return;
    TPropValue* edited = ExecuteValueDialog(space_, 1, value, glue->assembly(), 15, nullptr, -1);
    // The dialog's result may be a different object from the one passed in, so a clipboard entry
    // for the old value is switched to it.
    ReplaceInClipboard(value, edited);
    RefreshProperties();
}

void TGlueLogic::DeleteProperties() {
    if (!editMode_ || selectedProperties_.empty()) return;
    // Rows are turned into objects before anything is deleted: each deletion reaches the watcher
    // set in the constructor, which changes the list and would shift the remaining row numbers.
    std::vector<TPropValue*> chosen;
    for (int row : selectedProperties_)
        if (TPropValue* value = properties_.ValueAt(row)) chosen.push_back(value);
    if (chosen.empty() || !AskYesNo(Tr(QStringLiteral("Удалить значение свойства?"), kGlueLogicSection))) return;
    space_.RunEdit(Tr(QStringLiteral("Удаление свойств"), kGlueLogicSection), [&] {
        // The test for deleted values covers one that disappears along with another earlier in the
        // loop.
        for (TPropValue* value : chosen)
            if (!value->isDeleted()) value->deleteObject();
    });
    RefreshProperties();
}

void TGlueLogic::CopyProperties() {
    std::vector<TPropValue*> chosen;
    for (int row : selectedProperties_) chosen.push_back(properties_.ValueAt(row));
    CopyToClipboard(chosen, false);
}

void TGlueLogic::PasteRows(const std::vector<int>& rows) {
    TAssemblyMember* glue = FocusedGlue();
    if (!editMode_ || !glue || !glue->assembly() || rows.empty()) return;
    PasteInto(glue->assembly(), rows, Tr(QStringLiteral("Вставка свойств"), kGlueLogicSection));
    RefreshProperties();
}

bool TGlueLogic::CanPasteClipboard() const { return editMode_ && FocusedGlue(); }

// Recomputes visibility and availability of the actions from the selection, focus, edit mode and
// hooks. ActionDeleteGlue requires a grid focus other than 2 and ActionDelete requires 2, so the
// two are never enabled together. Call it whenever one of these inputs changes; OnStateChanged is
// raised last, when all states are set.
void TGlueLogic::UpdateActionStates() {
    const auto set = [this](const char* name, bool visible, bool enabled) { SetActionState(name, visible, enabled); };
    om::Object* active = Element(activeTree_);
    TAssemblyMember* glue = FocusedGlue();
    const bool hasEditor = HasValueDialog(space_);
    set("ActionInform", true, active);
    set("ActionCollapse", true, activeTree_ >= 0);
    set("ActionShowInCatalog", true, active && showInCatalog_);
    set("ActionFindPair", false, active);
    set("ActionAddGlue", editMode_, Element(0) && Element(1) && active && ChooseGlues);
    set("ActionDeleteGlue", editMode_, glue && !glue->isInherited() && gridFocus_ != 2);
    set("ActionGlueSource", true, glue && ShowGlueSource);
    set("ActionGlueInform", true, glue);
    set("ActionSearchTree", true, active && ShowSearch);
    set("ActionSearchGlue", true, glue && ShowSearch);
    set("ActionGlueShowInCatalog", true, glue && showInCatalog_);
    set("ActionAdd", editMode_, glue && hasEditor);
    set("ActionEdit", editMode_, glue && hasEditor && !selectedProperties_.empty());
    set("ActionDelete", editMode_, glue && !selectedProperties_.empty() && gridFocus_ == 2);
    set("ActionCopy", editMode_, !selectedProperties_.empty());
    set("ActionPaste", editMode_, glue && clipboard_.rowCount() > 0);
    set("ActionClipboard", editMode_, true);
    set("ActionClearClipboard", editMode_, clipboard_.rowCount() > 0);
    if (OnStateChanged) OnStateChanged();
}

// ---- TGlueSearchLogic ----

TGlueSearchLogic::TGlueSearchLogic(TGlueLogic& module, om::Object* glue, QObject* parent)
    : QObject(parent), module_(module), properties_(this) {
    auto make = [this](const char* name, const QString& caption, const QString& shortcut, bool checkable = false) {
        QAction* action = MakeModuleAction(this, name, caption, QStringLiteral("TfrmSearchAssembly"), shortcut, checkable);
        actions_.insert(QString::fromLatin1(name), action);
        return action;
    };
    make("ActionSelect", QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));
    make("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    make("ActionShowInCatalog", QStringLiteral("Показать в справочнике"), QStringLiteral("Alt+F"));
    make("ActionCopy", QStringLiteral("Копировать свойства"), QStringLiteral("Ctrl+C"));
    make("ActionClipboard", QStringLiteral("Буфер обмена..."), QStringLiteral("Shift+F3"));
    make("ActionShowProperties", QStringLiteral("Панель Свойства"), {}, true)->setChecked(true);
    make("ActionExit", QStringLiteral("В&ыход"), QStringLiteral("Esc"));
    connect(Action(QStringLiteral("ActionSelect")), &QAction::triggered, this, [this] { Choose(); });
    connect(Action(QStringLiteral("ActionInform")), &QAction::triggered, this, [this] {
        if (om::Object* object = FocusedObject()) InformObjectByClass(object);
    });
    connect(Action(QStringLiteral("ActionShowInCatalog")), &QAction::triggered, this, [this] {
        om::Object* object = FocusedObject();
        if (!object) return;
        // Two windows have to close here: the search window first and then the glue window it was
        // opened from.
        ShowInCatalogAndClose(module_.ShowInCatalogCallback(), TextOf(object, u"simpleLocation"), [this] {
            if (OnClose) OnClose();
            if (module_.OnClose) module_.OnClose();
        });
    });
    connect(Action(QStringLiteral("ActionCopy")), &QAction::triggered, this, [this] {
        // Adds to the values already on the module's clipboard instead of replacing them, and
        // leaves out those present. The module's states are updated afterwards because pasting
        // there depends on the clipboard having rows.
        std::vector<TPropValue*> held = module_.ClipboardValues().Values();
        for (int row : selectedProperties_)
            if (TPropValue* value = properties_.ValueAt(row); value && std::find(held.begin(), held.end(), value) == held.end())
                held.push_back(value);
        module_.ClipboardValues().SetValues(std::move(held));
        module_.UpdateActionStates();
    });
    connect(Action(QStringLiteral("ActionClipboard")), &QAction::triggered, this, [this] {
        if (module_.OnShowClipboard) module_.OnShowClipboard();
    });
    // Setting the focus to the same cell reloads the properties, or empties them when the panel is
    // switched off.
    connect(Action(QStringLiteral("ActionShowProperties")), &QAction::toggled, this, [this] { SetFocused(row_, column_); });
    connect(Action(QStringLiteral("ActionExit")), &QAction::triggered, this, [this] {
        if (OnClose) OnClose();
    });
    // Has to come last: it ends in SetFocused and UpdateActionStates, which look up the actions
    // created above.
    SetGlue(glue);
}

// Collects the gluing records in which the object is the glue, each once, and puts the focus on
// the first pair. An object that cannot hold properties, or null, gives an empty list and row -1.
void TGlueSearchLogic::SetGlue(om::Object* glue) {
    glue_ = glue;
    pairs_.clear();
    if (auto* holder = ModelCast<TPropHavingObject>(glue))
        for (TAssemblyMember* member : holder->assemblyMember())
            if (TAssembly* pair = member->assembly(); pair && member->status() == 1 && pair->isGluing() &&
                                                      std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end())
                pairs_.push_back(pair);
    std::stable_sort(pairs_.begin(), pairs_.end(), [](TAssembly* a, TAssembly* b) {
        // The line feed sorts before printable characters, so pairs are ordered by the first part
        // and then by the second: "Al" with "Zn" comes before "Al2" with "Cu".
        const QString x = TextOf(PartOf(a, 0), u"displayValue") + u'\n' + TextOf(PartOf(a, 1), u"displayValue");
        const QString y = TextOf(PartOf(b, 0), u"displayValue") + u'\n' + TextOf(PartOf(b, 1), u"displayValue");
        return x.compare(y, Qt::CaseInsensitive) < 0;
    });
    // The view learns of the new pairs before the focus is set, so row 0 already refers to the new
    // list.
    if (OnPairsChanged) OnPairsChanged();
    SetFocused(pairs_.empty() ? -1 : 0, 0);
}

// Side 0 is the first member that is not glue and side 1 the second. A record with fewer parts, or
// a side out of range, gives null.
om::Object* TGlueSearchLogic::PartOf(TAssembly* pair, int side) {
    if (!pair) return nullptr;
    const std::vector<om::Object*> parts = glueParts(pair);
    return side >= 0 && side < int(parts.size()) ? parts[size_t(side)] : nullptr;
}

// Brings any input into range: a row outside the list becomes -1 and a column other than 1 becomes
// 0. The property selection is cleared since its rows belonged to the previous pair.
void TGlueSearchLogic::SetFocused(int row, int column) {
    row_ = row >= 0 && row < int(pairs_.size()) ? row : -1;
    column_ = column == 1 ? 1 : 0;
    std::vector<TPropValue*> values;
    // With the panel switched off no values are read, so the list stays empty and copying is
    // disabled with it.
    if (row_ >= 0 && Action(QStringLiteral("ActionShowProperties"))->isChecked())
        for (TPropValue* value : pairs_[size_t(row_)]->propValue()) values.push_back(value);
    std::stable_sort(values.begin(), values.end(), [](TPropValue* a, TPropValue* b) {
        return (a->propDef() ? a->propDef()->name() : QString()).compare(b->propDef() ? b->propDef()->name() : QString(),
                                                                          Qt::CaseInsensitive) < 0;
    });
    properties_.SetValues(std::move(values));
    selectedProperties_.clear();
    UpdateActionStates();
}

void TGlueSearchLogic::SetPropertiesFocused(bool focused) {
    propertiesFocused_ = focused;
    UpdateActionStates();
}

void TGlueSearchLogic::SetSelectedProperties(const std::vector<int>& rows) {
    selectedProperties_ = rows;
    UpdateActionStates();
}

om::Object* TGlueSearchLogic::FocusedObject() const {
    return row_ >= 0 ? PartOf(pairs_[size_t(row_)], column_) : nullptr;
}

void TGlueSearchLogic::Choose() {
    // While the properties have the focus, choosing is ignored, in line with ActionSelect being
    // disabled then.
    if (row_ < 0 || propertiesFocused_) return;
    TAssembly* pair = pairs_[size_t(row_)];
    module_.LocatePair(PartOf(pair, 0), PartOf(pair, 1));
}

// The pair commands and copying exclude each other: the former need the focus outside the
// properties, the latter inside them with at least one row selected.
void TGlueSearchLogic::UpdateActionStates() {
    const bool row = row_ >= 0 && !propertiesFocused_;
    const bool panel = Action(QStringLiteral("ActionShowProperties"))->isChecked();
    Action(QStringLiteral("ActionSelect"))->setEnabled(row);
    Action(QStringLiteral("ActionInform"))->setEnabled(row);
    Action(QStringLiteral("ActionShowInCatalog"))->setEnabled(row && bool(module_.ShowInCatalogCallback()));
    Action(QStringLiteral("ActionCopy"))->setVisible(panel);
    Action(QStringLiteral("ActionClipboard"))->setVisible(panel);
    Action(QStringLiteral("ActionCopy"))->setEnabled(panel && propertiesFocused_ && properties_.rowCount() > 0 &&
                                                     !selectedProperties_.empty());
}

// ---- TGlueSourceLogic ----

TGlueSourceLogic::TGlueSourceLogic(TCatalogSpace& space, TAssemblyMember* glue, bool editable, bool canLocate,
                                   std::function<bool(const QString&)> showInCatalog, QObject* parent)
    : QObject(parent), space_(space), glue_(glue), editable_(editable), canLocate_(canLocate),
      showInCatalog_(std::move(showInCatalog)) {
    // Every member except the given glue becomes a part. The comparison is by object and not by
    // status; with no glue or no assembly the list stays empty and no part is focused.
    if (TAssembly* assembly = glue ? glue->assembly() : nullptr)
        for (TAssemblyMember* member : assembly->members())
            if (member != glue) parts_.push_back(member);
    std::stable_sort(parts_.begin(), parts_.end(), [](TAssemblyMember* a, TAssemblyMember* b) {
        return glueNameOf(a).compare(glueNameOf(b), Qt::CaseInsensitive) < 0;
    });
    inform_ = MakeModuleAction(this, "ActionInform", QStringLiteral("Подробнее о материале..."), kGlueSourceLogicSection,
                               QStringLiteral("F3"));
    show_ = MakeModuleAction(this, "ActionShowInCatalog", QStringLiteral("Показать в справочнике"),
                             kGlueSourceLogicSection, QStringLiteral("Alt+F"));
    connect(inform_, &QAction::triggered, this, [this] {
        if (focused_ >= 0 && parts_[size_t(focused_)]->refPHO()) InformObjectByClass(parts_[size_t(focused_)]->refPHO());
    });
    connect(show_, &QAction::triggered, this, [this] {
        // Repeats the conditions under which the action is enabled, so triggering it directly
        // cannot index the list with -1 or call an empty function.
        if (focused_ < 0 || !canLocate_ || !showInCatalog_) return;
        ShowInCatalogAndClose(showInCatalog_, TextOf(parts_[size_t(focused_)]->refPHO(), u"simpleLocation"), OnLocated);
    });
    focused_ = parts_.empty() ? -1 : 0;
    UpdateActionStates();
}

QString TGlueSourceLogic::GlueText() const { return glueNameOf(glue_); }

QStringList TGlueSourceLogic::PartTexts() const {
    QStringList texts;
    for (TAssemblyMember* member : parts_) texts << glueNameOf(member);
    return texts;
}

// Gives 0 when there is no record, which a caller cannot tell apart from a record whose area is 0.
int TGlueSourceLogic::Area() const { return glue_ && glue_->assembly() ? glue_->assembly()->abilityArea() : 0; }

void TGlueSourceLogic::SetArea(int area) {
    TAssembly* assembly = glue_ ? glue_->assembly() : nullptr;
    // Setting the current value again returns early, so it does not create an edit step that
    // changes nothing.
    if (!editable_ || !assembly || assembly->abilityArea() == area) return;
    space_.RunEdit(Tr(QStringLiteral("Область применения"), kGlueSourceLogicSection),
                   [assembly, area] { assembly->setAbilityArea(area); });
}

void TGlueSourceLogic::SetFocusedPart(int row) {
    // A row outside the list becomes -1, which disables both actions; the handlers index parts_ on
    // the strength of this range.
    focused_ = row >= 0 && row < int(parts_.size()) ? row : -1;
    UpdateActionStates();
}

void TGlueSourceLogic::UpdateActionStates() {
    inform_->setEnabled(focused_ >= 0);
    show_->setEnabled(focused_ >= 0 && canLocate_ && bool(showInCatalog_));
}

}  // namespace materials
