/*
 * Drives a multi-page tree manager for property definitions and their groups without touching
 * widgets: it builds the trees from object expressions, owns the command actions and reports to
 * the window through hooks. Commands work on Selected(), which resolves the selected index in the
 * current page's tree, so page and selection must change together. UpdateActions recomputes what
 * is allowed from the selection, the settings and the clipboard, and runs after changes to any of
 * them here. For a modal editing session the order is Started, then commands, then Select or
 * Confirm to mark acceptance, then CanClose, which commits or rolls back the undo block.
 */
#include "materials/propdefs/PropDefManagerLogic.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/propdefs/PropDefLinks.h"
#include "materials/propdefs/PropDefTexts.h"
#include "materials/propdefs/PropDefWizard.h"

namespace materials {

namespace {

constexpr TResourceString rsPdmCaption{"Свойства"};
constexpr TResourceString rsPdmSelectCaption{"Выбор свойства"};
constexpr TResourceString rsPdmCommon{"Общие свойства"};
constexpr TResourceString rsPdmSortament{"Свойства сортаментов"};
constexpr TResourceString rsPdmDesignation{"Свойства для обозначений"};
constexpr TResourceString rsPdmCoating{"Свойства покрытий"};
constexpr TResourceString rsPdmSupplier{"Свойства производителей/поставщиков"};
constexpr TResourceString rsPdmCopied{"Скопировано объектов : %d"};
const TResourceStringRegistration propDefManagerTexts{
    "TfrmPropDefManager",
    {&rsPdmCaption, &rsPdmSelectCaption, &rsPdmCommon, &rsPdmSortament, &rsPdmDesignation, &rsPdmCoating,
     &rsPdmSupplier, &rsPdmCopied}};

QString Text(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmPropDefManager")); }

// The object space's domain wins; the fixed table is used both without an object space and when
// that space returns none. The kind indexes kPropDefDomains unchecked, so it must be 0 to 4.
om::Object* DomainObject(TCatalogSpace& space, int kind) {
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System()))
        if (om::Object* domain = objectSpace->GetPropDefDomain(kind)) return domain;
    // A catalog without an object space finds (or makes) its fixed domains itself.
    const TPropDefDomainFix& fix = kPropDefDomains[size_t(kind)];
    return EnsurePropDefDomain(space.System(), GuidToIdentifier(QString::fromLatin1(fix.Guid)),
                               QString::fromUtf8(fix.Name));
}

// Matches by object identity, probing the kinds in order. A null or unknown domain gives -1, which
// callers must test before using the result as a page index.
int DomainKindOf(TCatalogSpace& space, om::Object* domain) {
    for (int kind = 0; kind < kPropDefPageCount; ++kind)
        if (domain && DomainObject(space, kind) == domain) return kind;
    return -1;
}

// Definitions listed under a group: visible ones only on the common page.
QString DefinitionsExpression(int page, const QString& coatingFilter) {
    if (page == pdCommon)
        return QStringLiteral("parts->filterOnType(PropDef)->\rselect(name<>'_invisible_')->\rselect(visible)->orderby(name)");
    // The filter text is inserted as a whole select condition. With an empty filter the step
    // becomes select(true), which keeps all the definitions and leaves the expression valid.
    if (page == pdCoating)
        return QStringLiteral("parts->filterOnType(PropDef)->\rselect(name<>'_invisible_')->\rselect(%1)->orderby(name)")
            .arg(coatingFilter.isEmpty() ? QStringLiteral("true") : coatingFilter);
    return QStringLiteral("parts->filterOnType(PropDef)->\rselect(name<>'_invisible_')->orderby(name)");
}

}  // namespace

// Assigning a fresh value also drops callbacks, the dock host and object pointers left from an
// earlier use.
void InitPropDefManagerSettings(TPropDefManagerSettings& settings) { settings = TPropDefManagerSettings{}; }

TTreeDescription PropDefTreeDescription(int page, om::Object* domain, om::Object* rootGroup,
                                        const QString& coatingFilter) {
    TTreeDescription t;
    t.Name = QStringLiteral("btvPropDef%1").arg(page);
    // FastFind passes the same number for the page, so tree and quick search agree on the kind:
    // page 2 gives 13, while the supplier page gives 29.
    t.Kind = TPropDefManagerLogic::FastFindKind(page);
    const QString groups = page == pdCommon ? QStringLiteral("parts->filterOnType(PropDefGroup)->orderby(name)")
                                            : QStringLiteral("parts->filterOnType(PropDefGroup)->select(true)->orderby(name)");
    const QString definitions = DefinitionsExpression(page, coatingFilter);
    // RootGroup counts only on the common page; the other pages start from their domain even when
    // it is set. The group itself gets no node: its subgroups and direct definitions form the top
    // level, hence the union of both expressions.
    if (rootGroup && page == pdCommon) {
        t.RootObject = rootGroup;
        t.RootExpression = QStringLiteral("%1->union(%2)").arg(groups, definitions);
    } else {
        t.RootObject = domain;
        // Only groups without a parent are roots. Nested groups come in through the subgroups part
        // below, and without the partOf condition they would be listed at the top as well.
        t.RootExpression = QStringLiteral("propDefGroup->select(partOf=nil)->orderby(name)");
    }
    TTreePart subgroups;
    subgroups.Expression = groups;
    TTreePart leaves;
    leaves.Expression = definitions;
    // The order of the parts puts subgroups before definitions inside a group. PropDef is given no
    // parts, which makes it a leaf.
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("PropDefGroup"), QStringLiteral("PropDefGroup"),
                                              {subgroups, leaves}, QStringLiteral("name")});
    t.Descriptions.push_back(TNodeDescription{QStringLiteral("PropDef"), QStringLiteral("PropDef"), {}, QStringLiteral("name")});
    return t;
}

// A coating filter narrows the choice further: types 0 and 2 join the disabled 3, 4 and 5, so of
// the types 0 to 5 only 1 can still be created.
std::set<int> DisabledPropTypesOfPage(int page, const QString& coatingFilter) {
    if (page == pdCoating) return coatingFilter.isEmpty() ? std::set<int>{3, 4, 5} : std::set<int>{0, 2, 3, 4, 5};
    return DisabledPropTypesOfDomain(page);
}

TPropDefManagerLogic::TPropDefManagerLogic(TCatalogSpace& space, const TPropDefManagerSettings& settings,
                                           QObject* parent)
    : QObject(parent), space_(space), settings_(settings) {
    for (int page = 0; page < kPropDefPageCount; ++page) {
        // Domains are resolved for hidden pages too, but trees are built only for visible ones.
        // Tree() therefore returns null for a hidden page.
        domains_[size_t(page)] = DomainObject(space_, page);
        if (!PageVisible(page)) continue;
        const QString filter = page == pdCoating ? settings_.CoatingFilter : QString();
        trees_[size_t(page)] = std::make_unique<TCatalogTreeModel>(
            space_, PropDefTreeDescription(page, domains_[size_t(page)], settings_.RootGroup, filter));
    }
    // The start page is the lowest visible one: Domains = 0b10100 starts on page 2. With no bit of
    // a known page set, page_ stays 0 and has no tree.
    for (int page = 0; page < kPropDefPageCount; ++page)
        if (PageVisible(page)) {
            page_ = page;
            break;
        }
    // Current overrides the start page only if its own domain's page is shown. Nothing is selected
    // here; that takes a later Locate or ShowObject.
    if (settings_.Current)
        if (const int kind = DomainKindOf(space_, LinkOf(settings_.Current, u"propDefDomain")); kind >= 0 && PageVisible(kind))
            page_ = kind;

    // AllowCreate opens just the two "new" commands; changing, deleting and cutting still need
    // Editable.
    const bool create = settings_.Editable || settings_.AllowCreate;
    BindAction(Make("ActionSelect", Text("Выбрать"), QStringLiteral("Ctrl+Return")), this, [this] {
        if (Select() && OnClose) OnClose();
    });
    BindAction(Make("ActionNewPropDefGroup", Text("Новая группа..."), QStringLiteral("Ctrl+Ins")), this, [this] { NewGroup(); });
    BindAction(Make("ActionNewPropDef", Text("Новое свойство..."), QStringLiteral("Ins")), this, [this] { NewPropDef(); });
    BindAction(Make("ActionUpdate", Text("Изменить..."), QStringLiteral("F4")), this, [this] { Update(); });
    BindAction(Make("ActionDelete", Text("Удалить"), QStringLiteral("Del")), this, [this] { Delete(); });
    BindAction(Make("ActionInform", Text("Подробнее..."), QStringLiteral("F3")), this, [this] { Inform(); });
    BindAction(Make("ActionObjectsInfo", Text("Объекты с указанным свойством"), QStringLiteral("Alt+F3")), this,
               [this] { ObjectsInfo(); });
    BindAction(Make("ActionCopy", Text("Копировать"), QStringLiteral("Ctrl+C")), this, [this] { Copy(); });
    BindAction(Make("ActionCut", Text("Вырезать"), QStringLiteral("Ctrl+X")), this, [this] { Cut(); });
    BindAction(Make("ActionPaste", Text("Вставить"), QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    // The hook is tested when the command runs, not when it is bound, because the window can set
    // it only after this constructor has returned.
    BindAction(Make("ActionClipBoardInfo", Text("Буфер обмена..."), QStringLiteral("Shift+F3")), this, [this] {
        if (OnClipBoardWindow) OnClipBoardWindow();
    });
    BindAction(Make("ActionCollapse", Text("Свернуть дерево"), QStringLiteral("F5")), this, [this] {
        if (OnCollapse) OnCollapse();
    });
    // The category assignment of the selected group or definition; never enabled without its window.
    connect(Make("ActionCategoriesManager", Text("Назначение категорий..."), {}), &QAction::triggered, this, [this] {
        if (om::Object* selected = Selected()) {
            TOpenRequest request(space_);
            request.Start = selected;
            request.Editable = settings_.Editable;
            OpenRegistered(extid::CategoriesAssign, request);
        }
    });
    // These visibilities depend on settings alone and are set once. Those that also depend on the
    // current page are set in UpdateActions, which in turn reads the visibility of the two "new"
    // actions as the permission to create.
    Action(QStringLiteral("ActionSelect"))->setVisible(settings_.SelectionMode);
    Action(QStringLiteral("ActionNewPropDefGroup"))->setVisible(create);
    Action(QStringLiteral("ActionNewPropDef"))->setVisible(create);
    Action(QStringLiteral("ActionUpdate"))->setVisible(settings_.Editable);
    Action(QStringLiteral("ActionDelete"))->setVisible(settings_.Editable);
    Action(QStringLiteral("ActionObjectsInfo"))->setVisible(!Docked() && !settings_.SearchInToolbar);
    Action(QStringLiteral("ActionCut"))->setVisible(settings_.Editable);
    // A default that can be replaced from outside. It reads settings_.Icon at the time of the
    // call.
    ShowLinks = [this](om::Object* propDef, bool deleteMode, int helpContext) {
        ShowPropDefLinks(space_, propDef, deleteMode, helpContext, settings_.Icon);
    };
    // The cut object and the selection let go of what is deleted.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        // cut_ is a plain pointer and the deletion may come from elsewhere in the program, so it
        // is cleared here before CanPasteCut or Paste can use it again.
        if (object == cut_) cut_ = nullptr;
    });
    GetClipBoard().Attach(&space_.System());
    // Must come after all the Make calls: UpdateActions looks actions up by name and uses the
    // results without a null check.
    UpdateActions();
}

// The listener captures this, so it has to be removed before the object goes. Detach pairs with
// the Attach in the constructor.
TPropDefManagerLogic::~TPropDefManagerLogic() {
    space_.RemoveDeletionListener(deletionListener_);
    GetClipBoard().Detach(&space_.System());
}

// The name serves as object name and as key in actions_, so it must be unique and spelled as in
// the lookups. The action is a child of this object, which deletes it.
QAction* TPropDefManagerLogic::Make(const char* name, const QString& caption, const QString& shortcut) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    actions_[action->objectName()] = action;
    return action;
}

// An unknown name gives null rather than an error; callers inside this class rely on names made in
// the constructor.
QAction* TPropDefManagerLogic::Action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Counts only the five known pages, so higher bits of Domains have no effect: 0b00101 gives 2.
int TPropDefManagerLogic::VisiblePageCount() const {
    int count = 0;
    for (int page = 0; page < kPropDefPageCount; ++page) count += PageVisible(page) ? 1 : 0;
    return count;
}

QString TPropDefManagerLogic::PageCaption(int page) {
    // Indexed by page, so the order must follow TPropDefDomainKind.
    static const TResourceString* const captions[] = {&rsPdmCommon, &rsPdmSortament, &rsPdmDesignation, &rsPdmCoating,
                                                      &rsPdmSupplier};
    return page >= 0 && page < kPropDefPageCount ? Tr(*captions[page]) : QString();
}

// A hidden or out-of-range page is ignored. Otherwise the selection is dropped, even if the page
// is already current, because an index belongs to the tree of one page.
void TPropDefManagerLogic::SetCurrentPage(int page) {
    if (page < 0 || page >= kPropDefPageCount || !PageVisible(page)) return;
    page_ = page;
    selected_ = QPersistentModelIndex();
    UpdateActions();
}

QString TPropDefManagerLogic::WindowCaption() const {
    if (settings_.SelectionMode) return Tr(rsPdmSelectCaption);
    // One page shown for a definition: the window is named after its domain.
    if (settings_.Current && VisiblePageCount() == 1) {
        const QString name = TextOf(domains_[size_t(page_)], u"name");
        if (!name.isEmpty()) return name;
    }
    return Tr(rsPdmCaption);
}

QString TPropDefManagerLogic::RootPath() const { return TextOf(settings_.RootGroup, u"path"); }

int TPropDefManagerLogic::HelpContext() const {
    if (settings_.SelectionMode) return 803;
    // Any HelpKind other than 1 or 2 falls back to 27; selection mode has already taken precedence
    // above.
    return settings_.HelpKind == 1 ? 824 : settings_.HelpKind == 2 ? 925 : 27;
}

// The node must belong to the current page's tree, so switch the page first. The handler hears of
// the change with kind 2 before the actions are refreshed, and its answer in handled is ignored
// here.
void TPropDefManagerLogic::SetSelected(const QModelIndex& node) {
    selected_ = node;
    if (settings_.OnAction) {
        int handled = 0;
        settings_.OnAction(2, Selected(), handled);
    }
    UpdateActions();
}

om::Object* TPropDefManagerLogic::Selected() const {
    TCatalogTreeModel* tree = Tree(page_);
    return tree && selected_.isValid() ? tree->ObjectAt(selected_) : nullptr;
}

// Has a side effect: once the object's page is known to be visible, that page becomes current and
// the selection is cleared, even if the tree then fails to find the object.
QModelIndex TPropDefManagerLogic::Locate(om::Object* object) {
    if (!IsKindOf(object, u"PropDef") && !IsKindOf(object, u"PropDefGroup")) return {};
    const int kind = DomainKindOf(space_, LinkOf(object, u"propDefDomain"));
    if (kind < 0 || !PageVisible(kind)) return {};
    SetCurrentPage(kind);
    return Tree(kind)->Locate(object);
}

void TPropDefManagerLogic::ShowObject(om::Object* object) {
    const QModelIndex node = Locate(object);
    if (!node.isValid()) return;
    // The window's view is moved first, then the selection is recorded. page_ is already the
    // object's page, since Locate has switched to it.
    if (OnSelectNode) OnSelectNode(page_, node);
    SetSelected(node);
}

// Without Editable this follows ActionSelect, so a chooser's button is enabled only while a
// definition, not a group, is selected.
bool TPropDefManagerLogic::OkEnabled() const {
    return settings_.Editable || Action(QStringLiteral("ActionSelect"))->isEnabled();
}

QString TPropDefManagerLogic::OkCaption() const {
    return settings_.SelectionMode ? PropDefText(QStringLiteral("Вы&брать")) : PropDefText(QStringLiteral("O&K"));
}

QString TPropDefManagerLogic::CancelCaption() const {
    return settings_.Editable ? PropDefText(QStringLiteral("О&тмена")) : PropDefText(QStringLiteral("&Закрыть"));
}

// Asks the target with the same mode 1 that Paste uses. An exception from the check counts as a
// refusal, so refreshing the actions does not fail because of it.
bool TPropDefManagerLogic::CanPasteCut() const {
    auto* target = ModelCast<TAbsTreeElement>(Selected());
    auto* cut = ModelCast<TAbsTreeElement>(cut_);
    if (!target || !cut || cut->isDeleted()) return false;
    try {
        return target->CanPaste(cut, 1);
    } catch (const std::exception&) {
        return false;
    }
}

// Applies the same domain condition as the loop in Paste, so definitions copied from another page
// do not enable the command.
int TPropDefManagerLogic::ClipboardPropDefsOfPage() const {
    om::Object* domain = domains_[size_t(page_)];
    return GetClipBoard().CountAccepted(
        [domain](om::Object* o) { return IsKindOf(o, u"PropDef") && LinkOf(o, u"propDefDomain") == domain; });
}

// Has to run after changes to the selection, page, cut object or clipboard. Delete relies on the
// enabled state set here as its own permission check.
void TPropDefManagerLogic::UpdateActions() {
    om::Object* s = Selected();
    const bool any = s != nullptr;
    const bool propDef = IsKindOf(s, u"PropDef");
    const bool group = IsKindOf(s, u"PropDefGroup");
    auto set = [this](const char* name, bool enabled) { Action(QString::fromLatin1(name))->setEnabled(enabled); };
    set("ActionSelect", settings_.SelectionMode && propDef);
    set("ActionNewPropDefGroup", Action(QStringLiteral("ActionNewPropDefGroup"))->isVisible());
    set("ActionNewPropDef", Action(QStringLiteral("ActionNewPropDef"))->isVisible() && any);
    set("ActionUpdate", settings_.Editable && any && HasObjectWindow(s, true));
    // Deletion is narrowed step by step: editing allowed, something selected, and not one of the
    // undeletable IDs. A group must in addition have no members, and both kinds need the catalog's
    // deletion service.
    bool deletable = settings_.Editable && any && !IsUndeletableObjectID(TextOf(s, u"objectID"));
    const bool deletion = ObjectDeletion(space_) != nullptr;
    if (deletable && group) deletable = space_.ListOf(s, u"members").empty() && deletion;
    if (deletable && propDef) deletable = deletion;
    set("ActionDelete", deletable);
    set("ActionInform", any && HasObjectWindow(s, false));
    set("ActionObjectsInfo", propDef && bool(ShowLinks));
    // Copying is offered to editors and, on the designation page only, to choosers too. It depends
    // on the page, so it is worked out again on each refresh.
    const bool copyVisible = settings_.Editable || (settings_.SelectionMode && page_ == pdDesignation);
    for (const char* name : {"ActionCopy", "ActionPaste", "ActionClipBoardInfo"})
        Action(QString::fromLatin1(name))->setVisible(copyVisible);
    set("ActionCopy", copyVisible && propDef);
    set("ActionCut", settings_.Editable && any);
    set("ActionPaste", copyVisible && any && (CanPasteCut() || ClipboardPropDefsOfPage() > 0));
    set("ActionClipBoardInfo", copyVisible && GetClipBoard().CountOfClass(u"PropDef") > 0 && bool(OnClipBoardWindow));
    set("ActionCollapse", true);
    Action(QStringLiteral("ActionCategoriesManager"))->setVisible(settings_.Editable && page_ == pdCommon);
    set("ActionCategoriesManager", Selected() != nullptr && HasOpener(space_, extid::CategoriesAssign));
}

bool TPropDefManagerLogic::Select() {
    om::Object* s = Selected();
    if (!settings_.SelectionMode || !IsKindOf(s, u"PropDef")) return false;
    if (settings_.OnAction) {
        // Starts non-zero, so a handler that leaves it alone keeps the window open; it must set 0
        // to let the choice close it. With a handler, Current is not changed here.
        int handled = 1;
        settings_.OnAction(0, s, handled);
        if (handled != 0) return false;
    } else {
        settings_.Current = s;
    }
    // Marks the close as accepted, so that CanClose commits without asking.
    closing_ = true;
    return true;
}

// Groups are ignored. For a definition, choosing takes precedence over editing, and editing over
// showing information, when several settings apply.
void TPropDefManagerLogic::DoubleClick() {
    om::Object* s = Selected();
    if (!IsKindOf(s, u"PropDef")) return;
    if (settings_.SelectionMode) {
        if (Select() && OnClose) OnClose();
    } else if (settings_.Editable) {
        Update();
    } else {
        Inform();
    }
}

void TPropDefManagerLogic::NewGroup() {
    // This object is passed as the wizard's tree: SelectedElement supplies the place for the new
    // group and ShowObject displays it.
    NewGroupInTree(space_, *this, QStringLiteral("PropDefGroup"), settings_.MakePersistent, domains_[size_t(page_)]);
    UpdateActions();
}

void TPropDefManagerLogic::NewPropDef() {
    om::Object* s = Selected();
    // With a definition selected, the new one becomes its sibling in the same group. Without a
    // group to hold it, nothing is created.
    om::Object* group = IsKindOf(s, u"PropDef") ? LinkOf(s, u"partOf") : s;
    if (!IsKindOf(group, u"PropDefGroup")) return;
    om::Object* made = ExecutePropDefWizard(space_, 0, nullptr, settings_.MakePersistent,
                                            DisabledPropTypesOfPage(page_, settings_.CoatingFilter), group);
    if (made) ShowObject(made);
    UpdateActions();
}

void TPropDefManagerLogic::Update() {
    om::Object* s = Selected();
    if (!s) return;
    EditObjectByClass(s);
    // The edit can rename the object, and the trees are ordered by name, so its node is located
    // again instead of reusing the old index.
    ShowObject(s);
    UpdateActions();
}

void TPropDefManagerLogic::Inform() {
    if (om::Object* s = Selected()) InformObjectByClass(s);
}

void TPropDefManagerLogic::ObjectsInfo() {
    om::Object* s = Selected();
    if (IsKindOf(s, u"PropDef") && ShowLinks) ShowLinks(s, false, 28);
}

void TPropDefManagerLogic::Delete() {
    om::Object* s = Selected();
    // The method can also be called directly, not just through the action, so the conditions
    // worked out in UpdateActions are enforced here as well.
    if (!Action(QStringLiteral("ActionDelete"))->isEnabled() || !s) return;
    // Definitions are deleted through the links window in delete mode, groups through the deletion
    // service with its check.
    if (IsKindOf(s, u"PropDef")) {
        if (ShowLinks) ShowLinks(s, true, 9);
    } else if (IObjectDeletion* deletion = ObjectDeletion(space_)) {
        deletion->DeleteTreeObjectWithCheck(*s, true);
    }
    // The pending cut is given up even if the deletion did not take place.
    cut_ = nullptr;
    // The deletion may have been declined; the selection is then kept.
    if (s->isDeleted()) selected_ = QPersistentModelIndex();
    UpdateActions();
}

void TPropDefManagerLogic::Copy() {
    om::Object* s = Selected();
    if (!IsKindOf(s, u"PropDef")) return;
    GetClipBoard().AddObject(s);
    // Paste prefers a cut object to the clipboard, so a leftover cut would move that object
    // instead of pasting the copy.
    cut_ = nullptr;
    UpdateActions();
}

// Only remembers the object; it stays in its place until Paste moves it. A second cut replaces the
// first.
void TPropDefManagerLogic::Cut() {
    cut_ = Selected();
    UpdateActions();
}

void TPropDefManagerLogic::Paste() {
    om::Object* s = Selected();
    if (!s) return;
    // A cut object that fits the target is moved and ends the command. If it does not fit, the
    // clipboard is tried and the cut stays pending.
    if (CanPasteCut()) {
        // Kept in a local because cut_ is cleared before the moved object is shown.
        om::Object* moved = cut_;
        ModelCast<TAbsTreeElement>(s)->Paste(ModelCast<TAbsTreeElement>(moved), 1);
        cut_ = nullptr;
        ShowObject(moved);
        UpdateActions();
        return;
    }
    const std::vector<om::Object*> definitions = GetClipBoard().GetObjectsOfClass(u"PropDef");
    if (definitions.empty()) return;
    auto* group = ModelCast<TPropDefGroup>(IsKindOf(s, u"PropDef") ? LinkOf(s, u"partOf") : s);
    if (!group) return;
    // The copies get an undo block of their own only with MakePersistent; otherwise they are made
    // without one and the calls on undo below are skipped.
    TUndoManager* undo = settings_.MakePersistent ? space_.UndoManager() : nullptr;
    if (undo) undo->Start(QStringLiteral("TfrmPropDefManager.ActionPasteExecute"));
    int count = 0;
    om::Object* last = nullptr;
    try {
        om::Object* domain = domains_[size_t(page_)];
        for (om::Object* definition : definitions) {
            // The clipboard may hold definitions of several domains. With three on it, one from
            // another domain, two are created and the message reports 2.
            if (LinkOf(definition, u"propDefDomain") != domain) continue;
            last = TPropDef::CreateFrom(ModelCast<TPropDef>(definition), group);
            ++count;
        }
    } catch (...) {
        // Undoes the copies made so far in this block before passing the exception on, so a failed
        // paste does not leave half of them behind.
        if (undo) undo->RollBack();
        throw;
    }
    if (undo) undo->MakePersistent();
    // Several copies may have been made, but only the last is selected.
    if (last) ShowObject(last);
    if (count > 0) ShowInfoMessage(WizardFormat(Tr(rsPdmCopied), {QString::number(count)}));
    UpdateActions();
}

// A docked panel never opens the session-wide block, and neither does a window that can neither
// edit nor create.
bool TPropDefManagerLogic::UndoWanted() const {
    return (settings_.Editable || settings_.AllowCreate) && !Docked() && space_.UndoManager();
}

void TPropDefManagerLogic::Started() {
    // The flag keeps a repeated call from starting a second block, which CanClose would not end,
    // as it ends just one.
    if (UndoWanted() && !undoStarted_) {
        space_.UndoManager()->Start(QStringLiteral("PropDefManager"));
        undoStarted_ = true;
    }
    UpdateActions();
}

bool TPropDefManagerLogic::CanClose() {
    if (!(settings_.Editable || settings_.AllowCreate)) return true;
    if (!undoStarted_) return true;
    TUndoManager* undo = space_.UndoManager();
    // Only an unaccepted close asks. If the user declines, the block stays open and the session
    // goes on.
    if (!closing_ && !undo->ConfirmCancel(1)) return false;
    // Reset before the block is ended, so a further close request returns true at once instead of
    // ending it twice.
    undoStarted_ = false;
    if (closing_) undo->Commit();
    else undo->RollBack();
    return true;
}

bool TPropDefManagerLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    TCatalogTreeModel* tree = Tree(page_);
    if (!tree) return false;
    // The callback captures the page by value, so the view told to select a node is the one whose
    // tree was searched.
    const int page = page_;
    return FastFindInTree(space_, FastFindKind(page_), *tree, selected_,
                          [this, page](const QModelIndex& node) {
                              if (OnSelectNode) OnSelectNode(page, node);
                              SetSelected(node);
                          },
                          controller, button, page_ == pdCommon ? ffVisible : 0);
}

}  // namespace materials
