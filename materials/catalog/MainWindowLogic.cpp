// The main window's own state: the tabs and their trees, the current object and the views that follow it, the
// focused control, the edit mode and the settings kept between sessions. The commands of its menus are in the
// MainWindow*.cpp files beside it.
#include "materials/catalog/MainWindowLogic.h"

#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/foundation/Registry.h"

namespace materials {

namespace {

// Indexed by TMainTab, as are the two tables below, so a new tab needs its entry at the same
// position in each. Tab 4 (mtGost), for example, reads "Документы", tkGostMat and ackGostTree.
const char* const kTabCaptions[mtCount] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы",
                                           "Внешний классификатор"};
const int kTabKinds[mtCount] = {tkMaterial, tkSortament, tkProcessing, tkShape, tkGostMat, tkLegacy};
// The active control kind of each tab's tree.
const int kTabControlKinds[mtCount] = {ackMaterialTree, ackSortamentTree, ackProcessingTree, ackShapeTree,
                                       ackGostTree, ackLegacyTree};

}  // namespace

// Builds the models first, then the actions, then the links between the lists, and only then
// computes the panels and action states, because those last steps read the check marks of actions
// and the state of the lists.
TMainWindowLogic::TMainWindowLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      summary_(space, QStringLiteral("partners")),
      definedSizes_(space, QStringLiteral("propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)")),
      substitutes_(space, QStringLiteral("substitutesSubstitution->select(substitutes.visible)->orderby(substitutes.name)")),
      properties_(space, QStringLiteral("inhPropValue->orderby(propDef.name)")),
      typoSizes_(space),
      instances_(space) {
    trees_[mtMaterial] = std::make_unique<TCatalogTreeModel>(space, MaterialTreeDescription(), this);
    trees_[mtSortament] = std::make_unique<TCatalogTreeModel>(space, SortamentTreeDescription(), this);
    trees_[mtProcessing] = std::make_unique<TCatalogTreeModel>(space, ProcessingTreeDescription(), this);
    trees_[mtShape] = std::make_unique<TCatalogTreeModel>(space, ShapeTreeDescription(), this);
    trees_[mtGost] = std::make_unique<TCatalogTreeModel>(space, GostTreeDescription(), this);
    trees_[mtLegacy] = std::make_unique<TCatalogTreeModel>(space, LegacyTreeDescription(), this);
    // The tab number is captured by value, so each model goes on building references for its own
    // tab after the loop has ended.
    for (int tab = 0; tab < mtCount; ++tab)
        trees_[size_t(tab)]->ReferenceOf = [this, tab](const QModelIndex& node) { return NodeReference(tab, node); };

    // Both columns choose their text by the class of the row. A SortamentEx row reads "Код" with
    // its code, a CodificationObject row shows its display name with fullCode, and other rows show
    // displayName with displayValue.
    summary_.SetColumns({
        {QStringLiteral("Параметр"), {}, [](om::Object* o) {
             return IsTypeOf(o, u"SortamentEx") ? QStringLiteral("Код") : TextOf(o, u"displayName");
         }},
        {QStringLiteral("Значение"), {}, [](om::Object* o) {
             if (IsTypeOf(o, u"SortamentEx")) return TextOf(o, u"code");
             if (IsTypeOf(o, u"CodificationObject")) return TextOf(o, u"fullCode");
             return TextOf(o, u"displayValue");
         }}});
    definedSizes_.SetColumns(PropertyValueColumns(QStringLiteral("Наименование")));
    properties_.SetColumns(PropertyValueColumns(QStringLiteral("Свойство")));
    substitutes_.SetColumns({{QString(), QStringLiteral("substitutes.nameAndDocument"), {}}});

    CloneWindow = [](TCatalogSpace& on, om::Object* source) { return CloneObject(on, source); };
    // Has to come before the lookups below: the frames receive their action lists here, and
    // UpdatePanelsForTab reads the check mark of ActionViewSummary.
    CreateActions();
    typoSizes_.SetActionList(ActionList(QStringLiteral("ActionListTypoSizes")));
    instances_.SetActionList(ActionList(QStringLiteral("ActionListSortamentEx")));
    instances_.SetSelectAction(Action(QStringLiteral("ActionSelectExt")));
    // References followed from the instance list go through the window's own Navigate, with no
    // calling object.
    instances_.Locate = [this](const QString& reference) { return Navigate(nullptr, reference); };
    instances_.SetTypoSizes(&typoSizes_);
    // The focused typo-size drives two views, the instance list and the defined sizes.
    // ShowCurrentObject makes the same two assignments itself after it changes the pair.
    typoSizes_.OnFocusedChanged = [this](om::Object* typoSize) {
        instances_.SetTypoSizeValue(typoSize);
        definedSizes_.SetRoot(typoSize);
    };
    // With another control focused the current object stays as it is and the views are only told
    // to re-read. While ShowCurrentObject runs even that is held back, since it notifies once at
    // its end.
    instances_.OnCurrentChanged = [this](om::Object* instance) {
        // With the typo-sizes or the instances focused the panes show the current instance; without one they
        // go back to what the tree shows, never keeping an instance the list no longer holds.
        if (controlKind_ == ackTypoSizes || controlKind_ == ackSortamentEx)
            SetCurrentObject(instance ? instance : CurrentOfNode(selected_[size_t(activeTab_)]));
        else if (OnCurrentChanged && !showing_)
            OnCurrentChanged();
        UpdateActionStates();
    };
    // The returned id is kept because the destructor needs it to take the listener off again; the
    // callback captures this window.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
    connect(&GetClipBoard(), &TProgramClipboard::CountChanged, this, [this](int count) {
        UpdateActionStates();
        emit ClipboardCountChanged(count);
    });
    GetClipBoard().Attach(&space.System());
    // The glossary commands follow the link's availability as the bus tells it.
    connect(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged, this, [this] { UpdateActionStates(); });
    // The commands of the windows other subsystems registered, now and whenever the registry changes.
    SyncRegisteredWindows();
    // Passing this as the context object makes Qt drop the connection when the window is
    // destroyed, so the lambda cannot run on a dead window.
    connect(&space_.Extensions(), &TExtensionRegistry::Changed, this, [this] { SyncRegisteredWindows(); });

    // Until this is set, SetActiveTab only stores the tab number and touches no panel, tree or
    // action.
    initialised_ = true;
    UpdateCategoryFilterState();
    UpdatePanelsForTab();
    UpdateActionStates();
}

// The space and the clipboard are reached by reference here, so both have to outlive the window.
// The listener goes first, so no deletion is reported to a window that is being taken down.
TMainWindowLogic::~TMainWindowLogic() {
    space_.RemoveDeletionListener(deletionListener_);
    GetClipBoard().Detach(&space_.System());
}

// The grids have let go of the object already (they listen first); what the window keeps follows.
void TMainWindowLogic::Forget(om::Object* object) {
    // The pointers are compared, not followed. The cut object and the number of the tree it was
    // cut from form a pair and are reset together, with -1 for no tree.
    if (object == cutObject_) {
        cutObject_ = nullptr;
        cutTree_ = -1;
    }
    if (object == summaryRow_) summaryRow_ = nullptr;
    if (object == currentMaterial_) currentMaterial_ = nullptr;
    // Going through SetCurrentObject also empties the summary and property lists, which have the
    // object as their root, and tells the views.
    if (object == currentObject_) SetCurrentObject(nullptr);
}

// The index is not checked here or in the lookups below; callers pass 0 to mtCount - 1.
QString TMainWindowLogic::TabCaption(int tab) { return QString::fromUtf8(kTabCaptions[tab]); }
int TMainWindowLogic::TabImage(int tab) {
    static const int images[mtCount] = {72, 31, 26, 73, 85, 48};
    return images[tab];
}
int TMainWindowLogic::TabKind(int tab) { return kTabKinds[tab]; }
int TMainWindowLogic::TabControlKind(int tab) { return kTabControlKinds[tab]; }

// ---- trees and the current object ----

void TMainWindowLogic::SetActiveTab(int tab) {
    // A tab number out of range leaves the active tab as it was.
    if (tab < 0 || tab >= mtCount) return;
    activeTab_ = tab;
    if (!initialised_) return;
    UpdatePanelsForTab();
    // This shows the node remembered for the tab, and SelectNode then adds captions, current
    // material and substitutes. On the classifier tab SelectNode returns before ShowCurrentObject,
    // so there this call is the one that refreshes the panes. Both rely on activeTab_ being set
    // already.
    ActiveControlChanged(kTabControlKinds[tab]);
    SelectNode(tab, selected_[size_t(tab)]);
}

void TMainWindowLogic::SetTabVisible(int tab, bool visible) {
    tabVisible_[size_t(tab)] = visible;
    // Hiding the tab in front moves the window to the materials tab; hiding another one leaves the
    // active tab alone.
    if (!visible && activeTab_ == tab) SetActiveTab(mtMaterial);
    if (OnPanelsChanged) OnPanelsChanged();
}

int TMainWindowLogic::NeighbourTab(int step) const {
    // Only the sign of step counts: -3 moves like -1, and 0 moves forward.
    const int direction = step < 0 ? -1 : 1;
    // Adding mtCount keeps the remainder from going negative: from tab 0 backwards, (0 - 1 + 6) %
    // 6 = 5. The walk ends when it comes round to the active tab.
    for (int tab = (activeTab_ + direction + mtCount) % mtCount; tab != activeTab_;
         tab = (tab + direction + mtCount) % mtCount)
        if (tabVisible_[size_t(tab)]) return tab;
    return activeTab_;
}

void TMainWindowLogic::UpdatePanelsForTab() {
    const bool legacy = activeTab_ == mtLegacy;
    panels_.LegacyBox = false;
    panels_.SortamentEx = !legacy;
    panels_.TypoSizes = !legacy;
    panels_.Prototype = legacy;
    // The summary needs both its menu toggle and a tab other than the classifier. It is worked out
    // anew on each tab change, so the toggle survives a visit to the classifier tab.
    panels_.Summary = Action(QStringLiteral("ActionViewSummary"))->isChecked() && !legacy;
    if (OnPanelsChanged) OnPanelsChanged();
}

void TMainWindowLogic::ApplyViewToggles() {
    panels_.ToolBar = Action(QStringLiteral("ActionViewToolBar"))->isChecked();
    panels_.StatusBar = Action(QStringLiteral("ActionViewStatusBar"))->isChecked();
    panels_.Properties = Action(QStringLiteral("ActionViewProperties"))->isChecked();
    panels_.SelectedBar = Action(QStringLiteral("ActionViewSelected"))->isChecked();
    panels_.SearchBar = Action(QStringLiteral("ActionViewFind"))->isChecked();
    // Comes last because it works out the summary panel, the one toggle not copied above, and then
    // notifies the host once for all the changes.
    UpdatePanelsForTab();
}

// Turns a node into the object that commands and panes work on. A SortamentMaterial node is a
// pair, and the answer is the side it links to: the sortament on the materials tab, the material
// on the sortament, shape and processing tabs. Other nodes stand for themselves.
om::Object* TMainWindowLogic::GetNodeSubject(int tab, const QModelIndex& node) {
    om::Object* o = Tree(tab).ObjectAt(node);
    if (!IsKindOf(o, u"SortamentMaterial")) return o;
    bool material = tab == mtSortament || tab == mtShape || tab == mtProcessing;
    // In the documents tree the side depends on the root above the node: groupType 1 gives the
    // sortament, another value the material.
    if (tab == mtGost) material = IntOf(Tree(tab).ObjectAt(Tree(tab).RootOf(node)), u"groupType") != 1;
    return LinkOf(o, material ? u"material" : u"sortament");
}

// Objects that are not a PropHavingObject still become current, but leave the summary and the
// properties empty.
void TMainWindowLogic::SetCurrentObject(om::Object* object) {
    currentObject_ = object;
    summary_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
    properties_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
    // While a node is being shown the views hear once, when every pane has followed.
    if (OnCurrentChanged && !showing_) OnCurrentChanged();
}

// The node must belong to the active tab's tree, as it is resolved with activeTab_. An invalid
// node gives nullptr, which clears the panes.
om::Object* TMainWindowLogic::CurrentOfNode(const QModelIndex& node) {
    om::Object* subject = node.isValid() ? GetNodeSubject(activeTab_, node) : nullptr;
    if (IsKindOf(subject, u"PropHavingObject")) return subject;
    if (IsKindOf(subject, u"ClassificationLeaf")) return LinkOf(subject, u"protoType");
    return nullptr;
}

// Makes all panes follow one node of the active tree. The calls below can come back into this
// window through the lists' callbacks, so showing_ holds the notifications until the end.
void TMainWindowLogic::ShowCurrentObject(const QModelIndex& node) {
    // A nested call finds showing_ already set; it then leaves both the flag and the final
    // notification to the outermost one.
    const bool outer = !showing_;
    showing_ = true;
    om::Object* current = CurrentOfNode(node);
    SetCurrentObject(current);
    // The node's own object is needed beside its subject: for a pair, current is the material or
    // the sortament, while the two lists want the pair itself. For other nodes pair is null.
    om::Object* own = Tree(activeTab_).ObjectAt(node);
    om::Object* pair = IsKindOf(own, u"SortamentMaterial") ? own : nullptr;
    // The instance list takes the pair first: the typo-size list hands it its focused typo-size.
    instances_.SetSortamentMaterial(pair);
    typoSizes_.SetSortamentMaterial(pair);
    // Set directly, so the instances and the defined sizes match the focused typo-size even if the
    // list did not report a change of focus.
    instances_.SetTypoSizeValue(typoSizes_.GetFocused());
    definedSizes_.SetRoot(typoSizes_.GetFocused());
    selectedPath_ = Tree(activeTab_).PathOf(node);
    // Done after the pair is set. It covers a plain sortament node, where pair is null, as well as
    // a pair whose subject is the sortament.
    if (IsKindOf(current, u"Sortament")) typoSizes_.SetSortament(current);
    if (!outer) return;
    showing_ = false;
    if (OnCurrentChanged) OnCurrentChanged();
}

void TMainWindowLogic::SetCaptionsForSubject(om::Object* subject) {
    struct Captions {
        const char16_t* cls;
        const char* update;
        const char* remove;
        const char* inform;
    };
    // The first row whose class matches by IsKindOf wins, so a class derived from another in the
    // table has to stand above it to get its own captions. A subject that matches no row leaves
    // the former captions in place.
    static const Captions table[] = {
        {u"MaterialGroup", "Изменить группу материалов...", "Удалить группу материалов", "Подробнее о группе материалов..."},
        {u"Material", "Изменить материал...", "Удалить материал", "Подробнее о материале..."},
        {u"SortamentGroup", "Изменить группу сортаментов...", "Удалить группу сортаментов", "Подробнее о группе сортаментов..."},
        {u"Sortament", "Изменить сортамент...", "Удалить сортамент", "Подробнее о сортаменте..."},
        {u"SortamentEx", "Изменить экземпляр сортамента...", "Удалить экземпляр сортамента", "Подробнее об экземпляре сортамента..."},
        {u"ProcessingGroup", "Изменить группу обработок...", "Удалить группу обработок", "Подробнее о группе обработок..."},
        {u"Processing", "Изменить обработку...", "Удалить обработку", "Подробнее об обработке..."},
        {u"Shape", "Изменить форму...", "Удалить форму", "Подробнее о форме..."},
        {u"ShapeGroup", "Изменить группу форм...", "Удалить группу форм", "Подробнее о группе форм..."},
        {u"GOST_Proxy", "Изменить документ...", "Удалить документ", "Подробнее о документе..."},
        {u"GOST", "Изменить документ...", "Удалить документ", "Подробнее о документе..."},
        {u"GostGroup", "Изменить группу документов...", "Удалить группу документов", "Подробнее о группе документов..."}};
    for (const Captions& c : table) {
        if (!IsKindOf(subject, c.cls)) continue;
        for (const auto& [name, text] : {std::pair{"ActionUpdate", c.update}, std::pair{"ActionDelete", c.remove},
                                         std::pair{"ActionInform", c.inform}}) {
            QAction* a = Action(QString::fromLatin1(name));
            a->setText(QString::fromUtf8(text));
            a->setToolTip(a->text());
        }
        return;
    }
}

void TMainWindowLogic::SetNewCaptionsForKind(int kind) {
    // Ordered by TActiveControlKind, not by tab: documents are kind 2 and so sit at index 1,
    // though their tab number is 4.
    static const char* const pairs[6][2] = {{"Новая группа материалов...", "Новый материал..."},
                                            {"Новая группа документов...", "Новый документ..."},
                                            {"Новая группа сортаментов...", "Новый сортамент..."},
                                            {"Новая группа форм...", "Новая форма..."},
                                            {"Новая группа обработок...", "Новая обработка..."},
                                            {"Новая группа классификации...", "Новый объект классификации..."}};
    // Kinds 1 to 6 are the trees; for other controls the captions of the last tree stay.
    if (kind < 1 || kind > 6) return;
    Action(QStringLiteral("ActionNewTreeNode"))->setText(QString::fromUtf8(pairs[kind - 1][0]));
    Action(QStringLiteral("ActionNewTreeLeaf"))->setText(QString::fromUtf8(pairs[kind - 1][1]));
}

void TMainWindowLogic::SelectNode(int tab, const QModelIndex& node) {
    // Stored for a tab in the background too, so that SetActiveTab can show the node when that tab
    // comes to the front.
    selected_[size_t(tab)] = node;
    notice_.clear();
    if (tab != activeTab_) return;
    // On the classifier tab the property grid follows the node, and a group or an empty selection
    // clears it. The captions, the current material and the substitutes are left alone.
    if (tab == mtLegacy) {
        om::Object* subject = GetNodeSubject(tab, node);
        legacyProperties_->SetLeaf(subject && subject->isA(u"ClassificationLeaf") ? subject : nullptr);
        UpdateActionStates();
        return;
    }
    ShowCurrentObject(node);
    // Cleared first, so a node without a material also empties the substitutes and hides their
    // panel. A pair on the sortament tab does count as a material, since GetNodeSubject resolves
    // it to one.
    currentMaterial_ = nullptr;
    if (node.isValid()) {
        om::Object* subject = GetNodeSubject(tab, node);
        SetCaptionsForSubject(subject);
        if (IsKindOf(subject, u"Material")) currentMaterial_ = subject;
    }
    substitutes_.SetRoot(currentMaterial_);
    panels_.Substitutes = currentMaterial_ != nullptr;
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
}

// The stored selection is cleared before the host is asked to deselect, so code that runs inside
// the hook already finds no selected node.
void TMainWindowLogic::Collapse() {
    selected_[size_t(activeTab_)] = QPersistentModelIndex();
    if (OnSelectNode) OnSelectNode(activeTab_, QModelIndex());
    ShowCurrentObject(QModelIndex());
    UpdateActionStates();
}

// ---- focus ----

void TMainWindowLogic::ActiveControlChanged(int kind) {
    controlKind_ = kind;
    // A range test, which relies on the six tree kinds staying consecutive in TActiveControlKind.
    treeActive_ = kind >= ackMaterialTree && kind <= ackLegacyTree;
    typoSizes_.SetActive(kind == ackTypoSizes);
    instances_.SetActive(kind == ackSortamentEx);
    instances_.SetTypoSizesActive(kind == ackTypoSizes);
    panels_.AdditionalInfo = true;
    if (treeActive_) SetNewCaptionsForKind(kind);
    if (kind == ackLegacyTree || kind == ackLegacyGrid) panels_.AdditionalInfo = false;
    // Focus decides whose object the panes show: the instance grid puts its current instance
    // there, and a tree puts back what its selected node stands for. Focusing another control
    // leaves the current object alone here.
    if (kind == ackSortamentEx && instances_.GetCurrent()) SetCurrentObject(instances_.GetCurrent());
    if (treeActive_) ShowCurrentObject(selected_[size_t(activeTab_)]);
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
}

void TMainWindowLogic::SetSizesTabActive(bool on) {
    sizesTabActive_ = on;
    UpdateActionStates();
}

// ---- edit mode ----

bool TMainWindowLogic::IsEditMode() const { return Action(QStringLiteral("ActionEditMode"))->isChecked(); }

QString TMainWindowLogic::EditStateText() const {
    return IsEditMode() ? QStringLiteral("Редактирование") : QStringLiteral("Чтение");
}

// The check mark of ActionEditMode is the mode itself, with no separate flag beside it, so asking
// for the state it already shows does nothing.
void TMainWindowLogic::SetEditMode(bool on) {
    if (on == IsEditMode()) return;
    // Only switching on is probed; switching off always goes through. With no probe set, switching
    // on is allowed.
    if (on && CheckWriteAccess && !CheckWriteAccess()) return;  // the probe has shown its own message
    Action(QStringLiteral("ActionEditMode"))->setChecked(on);
    try {
        legacyProperties_->SetEditAllowed(on);
        typoSizes_.SetEditMode(on);
        instances_.SetEditMode(on);
    } catch (const std::exception&) {
        // A frame that fails to follow keeps its state; the switch goes on.
    }
    panels_.SortPropValuesBar = on;
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
    // The windows opened from this one (the modules, the suppliers) follow.
    space_.SetEditMode(on);
    // Sent last, when the actions, the panels and the space have already switched, so receivers
    // see the new mode everywhere.
    emit EditModeChanged(on);
}

// ---- settings ----

namespace {
// The action names are also the names of the stored values, as in "ActionViewFind.Checked", so
// renaming an action loses its saved state. ActionEditMode is not listed, and the edit mode is
// therefore not carried over by these two functions.
const char* const kCheckedSettings[] = {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties",
                                        "ActionViewSummary", "ActionViewSelected", "ActionViewFind", "ActionAbilityOnly"};
}

void TMainWindowLogic::LoadSettings(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kCheckedSettings) {
        QAction* a = Action(QString::fromLatin1(name));
        // A value that was not stored counts as on, so a first start shows all the bars.
        const bool value = registry.ReadBool(QString::fromLatin1(name) + QStringLiteral(".Checked"), true);
        // QAction signals a toggle only when the mark really changes. If the stored value equals
        // the present mark no signal comes, so the ability mode is applied by a direct call.
        if (a->isChecked() != value) a->setChecked(value);
        else if (QByteArray(name) == "ActionAbilityOnly") ApplyAbilityMode(value);
    }
    // Run once after the loop, when all the marks have their stored values.
    ApplyViewToggles();
}

void TMainWindowLogic::SaveSettings(TCustomRegistry& registry) {
    // Must stay the same key as in LoadSettings, or the saved values are not found again.
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kCheckedSettings)
        registry.WriteBool(QString::fromLatin1(name) + QStringLiteral(".Checked"),
                           Action(QString::fromLatin1(name))->isChecked());
    registry.Flush();
}

}  // namespace materials
