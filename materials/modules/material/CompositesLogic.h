#pragma once
// The behaviour of the composite materials window (TfrmComposites, "Композиционные материалы"): the material tree
// (only composites and the groups above them while "Показать материалы с учетом композитов" is on), the
// components of the selected material with their content in the composition and in the recipe, the composites the
// material belongs to, and the object the properties and description frames show (the tree's material, or the
// component or composite of the focused row). In edit mode components are added (never one that would make a
// material contain itself), removed and their content edited in the component editor (TfrmComponentEditor), whose
// behaviour is here too. The windows are thin views over these classes.
//
//   TCompositesLogic logic(space);
//   logic.SetNode(node);                          // what the tree selects
//   logic.SetFocusPart(cpSostav); logic.SetComponentRow(0);
//   logic.SetEditMode(true); logic.EditComponent();

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/modules/material/PairPropertiesLogic.h"

namespace materials {

// What has the focus in the window: the tree, the properties page, the composition grid, the recipe grid, the
// member-of grid; anything else is none.
enum TCompositeFocus : int { cpNone = 0, cpTree = 1, cpProperties = 2, cpSostav = 3, cpRecept = 4, cpMemberOf = 5 };

// The window's material tree: the visible groups and materials that are also visible as composites.
TTreeDescription CompositeMaterialTreeDescription();

// The components of a composite material. A material whose components change is queued for the composite marks of
// the next save (the follow-up list "composites").
// Appends the component when it is not yet listed; true when added.
bool AddCompositeMember(om::Object* material, om::Object* component);
// Removes a listed component.
void RemoveCompositeMember(om::Object* material, om::Object* component);
// AddCompositeMember unless the component is the material or has it among its components at any depth; then, with
// showError, "Материал не может прямо или косвенно состоять из самого себя!". True when added.
bool TryAddCompositeMember(om::Object* material, om::Object* component, bool showError);
// Every component of a material, at any depth (each once; a cycle in stored data ends the walk).
std::vector<om::Object*> AllCompositeMembers(om::Object* material);

// The rows of one grid of composite links: the components of a material with their content in the composition
// (ckSostav: "Компонент", "Содержание", "Ед.измерения") or in the recipe (ckRecept), or the composites the
// material belongs to with both contents (ckMemberOf).
class TCompositeRowsModel : public TObjectRowsModel<TComposite> {
    Q_OBJECT
public:
    enum TKind { ckSostav, ckRecept, ckMemberOf };
    explicit TCompositeRowsModel(TKind kind, QObject* parent = nullptr);
    // The rows are read again where they stand (a part's content changed).
    void Repaint();
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TKind kind_;
};

class TCompositesLogic : public QObject {
    Q_OBJECT
public:
    explicit TCompositesLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TCompositesLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TCatalogTreeModel& Tree() { return *tree_; }
    TCompositeRowsModel& Sostav() { return sostav_; }
    TCompositeRowsModel& Recept() { return recept_; }
    TCompositeRowsModel& MemberOf() { return memberOf_; }
    // The property values of the shown object (the properties frame works on this list).
    TExpressionListModel& Properties() { return properties_; }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    QList<QAction*> Actions() const { return actions_.values(); }

    // ---- a run of the window ----
    // The caller's way to show a location in the catalog; true when shown (this window then closes).
    void Prepare(std::function<bool(const QString&)> showInCatalog) { showInCatalog_ = std::move(showInCatalog); }
    void SetStartObject(om::Object* object) { startObject_ = object; }
    // Shown: the applicability mark from the user's configuration, the start object located in the tree.
    void FormShow();
    // Closing: pending changes are written.
    void FormClose();
    // Detached (the object space reloads) the window holds no object; attached it reads the tree again.
    void SetAttached(bool attached);
    // The tree was read again from its roots: its object is selected again where the tree still shows it.
    void TreeReset();

    // ---- what the window reports ----
    void SetNode(const QModelIndex& node);
    QModelIndex Node() const { return node_; }
    om::Object* TreeObject() const;
    TMaterial* TreeMaterial() const;
    void SetFocusPart(int part);
    int FocusPart() const { return focusPart_; }
    // The focused row of the two component grids (they keep one row) and of the member-of grid.
    void SetComponentRow(int row);
    void SetMemberOfRow(int row);
    int ComponentRow() const { return componentRow_; }
    int MemberOfRow() const { return memberOfRow_; }
    // The composite link of the focused grid row (the component grids' while the tree or the properties have the
    // focus are not asked); none when no row is focused.
    TComposite* FocusedComposite() const;
    // What the properties and description frames show.
    om::Object* ShownObject() const { return shown_; }
    QString PathText() const;

    // ---- commands ----
    void SetEditMode(bool on);
    // While the window is open (from its opening to its closing) it is in the edit mode of the window the space
    // serves (the main window's) and follows its changes; its own "Режим редактирования" still switches it.
    void FollowCallerEditMode(bool open) { open ? editModeFollower_.Take() : editModeFollower_.Stop(); }
    bool IsEditMode() const { return editMode_; }
    std::function<bool()> CheckWriteAccess;
    QString EditStateText() const;
    // "Новый компонент": the material choice, each chosen material added to the tree material's components.
    void NewComponent();
    // Adds the materials to the tree material's components (one edit); a material that would make it contain
    // itself is refused with the cycle message. The row of the last one added is focused.
    void AddComponents(const std::vector<om::Object*>& materials);
    // "Удалить компонент": in the component grids the focused component leaves the tree material; in the member-of
    // grid the tree material leaves the focused composite. Both after the question with the two names.
    void DeleteComponent();
    // "Изменить": the component editor on the focused link's composition (composition grid) or recipe part.
    void EditComponent();
    void Inform();           // the tree object
    void InformComponent();  // the focused link's component
    void InformOwner();      // the focused link's composite material
    void LocateComponent();  // "Показать в дереве" of the component grids
    void LocateOwner();      // "Показать в дереве" of the member-of grid
    void ShowInCatalog();
    // Shows a location in the catalog through the caller's way; shown, this window closes.
    bool ShowLocation(const QString& location);
    void CopyPath();
    void SetAbilityChecked(bool on);
    void SetCompositesOnly(bool on);
    bool CompositesOnly() const;
    // The fast search of the box's text in the tree (materials, the visible ones while the applicability mode is
    // on, composites only while the tree shows only them); true when a node was selected.
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);
    // The rows of the grids read again, the focused link kept when it is still there.
    void RefreshRows();
    void UpdateActionStates();
    // The measurement unit the component editor last returned.
    TMeasurementUnit* LastUnit() const { return lastUnit_; }

    // ---- hooks of the window ----
    std::function<void(const QModelIndex&)> OnSelectNode;  // the tree shows and selects the node
    std::function<void()> OnCollapse;                       // collapse, the first node when none is selected
    std::function<void()> OnFocusTree;
    std::function<void(int row)> OnFocusComponentRow;
    std::function<void(int row)> OnFocusMemberOfRow;
    std::function<void()> OnShownChanged;  // the frames follow ShownObject and the edit mode
    std::function<void()> OnStateChanged;  // path bar and status texts
    std::function<void()> OnClose;
    // The material choice of "Новый компонент" (tests replace it): calls `add` with every choice.
    std::function<void(om::Object* start, const std::function<void(const std::vector<om::Object*>&)>& add)>
        ChooseComponents;
    // The component editor on a part, editing; the unit it leaves on the part (the window's own by default).
    std::function<TMeasurementUnit*(TCompositePart* part, TMeasurementUnit* lastUnit)> EditPart;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut = {}, bool checkable = false);
    void Locate(om::Object* object);
    // After the tree was read again: the previous object selected again where it is still shown, else nothing.
    void Reposition(om::Object* previous);
    void UpdateShown();
    void FocusComponent(TComposite* link);

    TCatalogSpace& space_;
    std::unique_ptr<TCatalogTreeModel> tree_;
    QPersistentModelIndex node_;
    om::Object* kept_ = nullptr;  // the tree object while the tree is read again
    TCompositeRowsModel sostav_;
    TCompositeRowsModel recept_;
    TCompositeRowsModel memberOf_;
    TExpressionListModel properties_;
    int focusPart_ = cpNone;
    int componentRow_ = -1;
    int memberOfRow_ = -1;
    om::Object* shown_ = nullptr;
    bool editMode_ = false;
    std::function<bool(const QString&)> showInCatalog_;
    om::Object* startObject_ = nullptr;
    TMeasurementUnit* lastUnit_ = nullptr;
    QHash<QString, QAction*> actions_;
    int deletionListener_ = 0;
    TEditModeFollower editModeFollower_{space_, [this](bool on) {
        if (on != editMode_) SetEditMode(on);
    }};
    TConfigSwitchWatch* abilityWatch_ = nullptr;
};

// ---- the component editor (TfrmComponentEditor, "Изменение") ----
// One part of a link: the content of the component in the composition (kind 0) or the recipe (kind 1). Every change
// is written to the part at once; the window's caller keeps them in one undo block (kept on OK, rolled back
// otherwise).
class TComponentEditorLogic : public QObject {
    Q_OBJECT
public:
    // The value-type items and the basis items.
    enum TValueType { vtSingle = 0, vtRange = 1 };
    enum TBasis { bsNone = -1, bsMass = 0, bsVolume = 1, bsNoContext = 2 };

    TComponentEditorLogic(TCatalogSpace& space, bool editMode, TCompositePart* part, TMeasurementUnit* lastUnit,
                          QObject* parent = nullptr);

    TCompositePart* Part() const { return part_; }
    bool IsEditMode() const { return editMode_; }
    // "Изменение в составе", "Изменение в рецептуре" when editing; the part's kind text when viewing.
    QString Caption() const;
    QString OwnerText() const;
    QString ComponentText() const;

    bool Unknown() const { return unknown_; }
    int ValueType() const { return valueType_; }
    int Basis() const { return basis_; }
    QString MinText() const { return minText_; }
    QString MaxText() const { return maxText_; }
    QString UnitText() const;
    QString MinLabel() const;
    bool MaxVisible() const { return valueType_ == vtRange; }
    // Whether the controls take input: only when editing; the value, its type and the unit not while "Нет данных".
    bool ControlsEnabled() const { return editMode_; }
    bool ValuesEnabled() const { return editMode_ && !unknown_; }
    bool OkEnabled() const { return okEnabled_; }
    // The editor to focus when shown: the value for a part with data, else the no-data box.
    bool FocusValue() const { return editMode_ && !unknown_; }

    void SetUnknown(bool unknown);
    void SetValueType(int type);
    void SetMinText(const QString& text);
    void SetMaxText(const QString& text);
    void SetBasis(int basis);
    // The unit ellipsis: the unit choice starting at the part's unit, or the last unit when it has none.
    void ChooseUnit();
    void SetUnit(TMeasurementUnit* unit);
    TMeasurementUnit* Unit() const;
    // OK: the parsed values, the basis, the value type and the no-data mark written to the part.
    void Accept();

    void InformOwner();
    void InformComponent();

    // The unit choice (tests replace it): the chosen unit, the current one when cancelled.
    std::function<om::Object*(om::Object* current)> SelectUnit;
    std::function<void()> OnChanged;

private:
    void Update();
    void WriteBasis();

    TCatalogSpace& space_;
    bool editMode_;
    TCompositePart* part_;
    TMeasurementUnit* lastUnit_;
    bool unknown_ = false;
    int valueType_ = vtSingle;
    int basis_ = bsNone;
    QString minText_;
    QString maxText_;
    bool okEnabled_ = false;
};

}  // namespace materials
