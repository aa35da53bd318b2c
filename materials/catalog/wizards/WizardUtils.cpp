/*
 * Holds what the catalog's wizards share: the mapping of edit modes, the preparation of a wizard
 * and its steps, lookups by member value, and the whole group wizard. The functions that add to a
 * tree take the parent from the selected element, run a wizard in insert mode and show the result
 * in the tree. In the group wizard, typing and ticking write to the group at once, and OnApply
 * settles its links at the end. Leaf wizards are stored and found in the extension set under a key
 * made from the leaf class.
 */
#include "materials/catalog/wizards/WizardUtils.h"



#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/BoldTools.h"
#include "materials/space/ObjectSpace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsGroupWizardCaption{"Добавление группы"};
constexpr TResourceString rsGroupWizardMain{"Основные сведения"};
constexpr TResourceString rsGroupWizardStep{"Введите наименование и описание группы"};
constexpr TResourceString rsGroupWizardRoot{"Корневая группа"};
constexpr TResourceString rsGroupWizardName{"Наименование"};
constexpr TResourceString rsGroupWizardReport{"Показать отчет"};
constexpr TResourceString rsGroupWizardProperties{"Добавьте свойства группы"};
constexpr TResourceString rsGroupWizardRootExists{
    "Корневая группа \"%s\" уже присутствует в справочнике.\nПоказать указанную группу в справочнике?"};
constexpr TResourceString rsGroupWizardExists{
    "Группа \"%s\" уже присутствует в выбранной группе.\nПоказать указанную группу в справочнике?"};
constexpr TResourceString rsGroupWizardMainParams{"Основные параметры"};
const TResourceStringRegistration groupWizardTexts{
    "GroupWizard",
    {&rsGroupWizardCaption, &rsGroupWizardMain, &rsGroupWizardStep, &rsGroupWizardRoot, &rsGroupWizardName,
     &rsGroupWizardReport, &rsGroupWizardProperties, &rsGroupWizardRootExists, &rsGroupWizardExists,
     &rsGroupWizardMainParams}};

// The group classes without properties of their own, and so without summary and report.
bool GroupHasNoProperties(const QString& groupClass) {
    return groupClass == u"ContextGroup" || groupClass == u"CoatingGroup" || groupClass == u"PropDefGroup";
}

// The parent a new object gets from the selected element: the group itself, a leaf's group, else none.
om::Object* ParentOfSelection(om::Object* selected) {
    // A new object goes inside a selected group but beside a selected leaf: group G gives G, and a
    // leaf lying in G gives G too.
    if (IsKindOf(selected, u"AbsTreeNode")) return selected;
    if (IsKindOf(selected, u"AbsTreeLeaf")) return LinkOf(selected, u"partOf");
    return nullptr;
}

// A tree that throws counts as one with nothing selected: a new group then starts at the top level
// and a new leaf is refused. Exceptions not derived from std::exception pass through.
om::Object* SelectedElementOf(IWizardTree& tree) {
    try {
        return tree.SelectedElement();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// A catalog space already open for the object's system is preferred. Otherwise a temporary one is
// built over the object space and shares its undo manager, so changes join the same undo history.
// It exists only while run executes, so run must not keep a reference to it. False may mean that
// run declined or that there was no system or evaluator to run on.
bool RunWithCatalogSpace(om::Object& object, const std::function<bool(TCatalogSpace&)>& run) {
    if (TCatalogSpace* space = FindCatalogSpace(object.objectSystem())) return run(*space);
    TObjectSpace* objectSpace = GetObjectSpace(&object);
    if (!objectSpace || !objectSpace->GetSystem() || !objectSpace->Evaluator()) return false;
    TCatalogSpace space(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
    space.SetUndoManager(objectSpace->UndoManager());
    return run(space);
}

// The controls are registered while the wizard is in insert mode and the requested mode is applied
// after that, so the change of mode finds them already in the list.
void PrepareObjectWizard(TlxCustomWizard& wizard, int editMode, std::initializer_list<QWidget*> managedControls,
                         const QString& wizardClass, const QString& additionalCaption, const QString& insertCaption) {
    wizard.Sizeable = true;
    wizard.SetMode(wmInsert);
    for (QWidget* control : managedControls) wizard.ManagedControls.Add(control);
    wizard.SetMode(EditModeToWizardMode(editMode));
    wizard.WizardClass = wizardClass;
    wizard.Additional.SetCaption(additionalCaption);
    wizard.SetModeCaption(wmInsert, insertCaption);
}

// Both captions are QString, so swapping them still compiles: the prompt for inserting comes
// first, the short title for the other two modes second.
TlxWizardStep* AddObjectStep(TlxCustomWizard& wizard, QWidget* panel, const QString& insertCaption,
                             const QString& caption) {
    TlxWizardStep* step = wizard.Steps.Add();
    step->Panel = panel;
    step->SetModeCaption(wmInsert, insertCaption);
    step->SetModeCaption(wmUpdate, caption);
    step->SetModeCaption(wmInform, caption);
    return step;
}

// Any number other than 0 and 1 ends in inform, so an unexpected 7 or -1 opens the mode in which
// the group wizard writes no edits to the group.
TlxWizardMode EditModeToWizardMode(int editMode) {
    return editMode == 0 ? wmInsert : editMode == 1 ? wmUpdate : wmInform;
}

// The reverse mapping. 0, 1 and 2 survive the round trip, while a 7 comes back as 2.
int WizardModeToEditMode(TlxWizardMode mode) { return mode == wmInsert ? 0 : mode == wmUpdate ? 1 : 2; }

// ---- lookups ----

om::Object* FindObjectByMember(TCatalogSpace& space, const QString& memberName, const QString& value, om::Object* root,
                               om::Object* exclude, const QString& listExpression) {
    // A blank value matches nothing, so an empty name is never reported as taken.
    if (value.isEmpty()) return nullptr;
    TObjectVector found;
    // Without a root the expression has to start from a class, as "Supplier.allInstances" does;
    // with one it is evaluated relative to that object, as "leafs" is.
    FindObjectsByMemberValue(space.Interpreter(), found, root ? TCatalogSpace::ValueOf(root) : om::ocl::Value(),
                             listExpression, memberName, value);
    // The object being edited is usually among the candidates; left in, it would clash with its
    // own unchanged name.
    found.erase(std::remove(found.begin(), found.end(), exclude), found.end());
    // Deleted objects can still be in the list and must not block their name. The first live match
    // is enough.
    for (om::Object* object : found)
        if (!object->isDeleted()) return object;
    return nullptr;
}

// Leaf names are compared within one group, and "leafs" needs an object to start from, so without
// a group there is nothing to find.
om::Object* FindLeafByName(TCatalogSpace& space, const QString& name, om::Object* parentGroup, om::Object* exclude) {
    if (!parentGroup) return nullptr;
    return FindObjectByMember(space, QStringLiteral("name"), name, parentGroup, exclude, QStringLiteral("leafs"));
}

om::Object* FindGroupByName(TCatalogSpace& space, om::Object* parentGroup, const QString& groupClass,
                            om::Object* propDefDomain, const QString& name, om::Object* exclude) {
    // The scopes are tried in order, and a parent wins over a domain. Inside a parent the filter
    // on AbsTreeNode keeps to groups, so a leaf of the same name is no clash, and groupClass plays
    // no part.
    if (parentGroup)
        return FindObjectByMember(space, QStringLiteral("name"), name, parentGroup, exclude,
                                  QStringLiteral("parts->filterOnType(AbsTreeNode)"));
    // Without a parent but with a domain, the rivals are the top-level property groups of that
    // domain alone.
    if (propDefDomain)
        return FindObjectByMember(space, QStringLiteral("name"), name, propDefDomain, exclude,
                                  QStringLiteral("propDefGroup->select(partOf=nil)"));
    // The class name comes from the program, never from the user; it must name a class of the model.
    if (!space.System().typeSystem().classInfo(groupClass)) return nullptr;
    // For "GostGroup" the expression reads GostGroup.allInstances->select(partOf=nil), which gives
    // the root groups of that class.
    return FindObjectByMember(space, QStringLiteral("name"), name, nullptr, exclude,
                              QStringLiteral("%1.allInstances->select(partOf=nil)").arg(groupClass));
}

// ---- the group wizard ----

TfrmGroupWizard::TfrmGroupWizard(TCatalogSpace& space, const QString& groupClass, om::Object* propDefDomain,
                                 om::Object* parentGroup)
    : space_(space), groupClass_(groupClass), propDefDomain_(propDefDomain), parentGroup_(parentGroup) {
    // group_ is not set here; ExecuteGroupWizard hands it over through SetGroup once the object
    // wizard's Setup has returned it.
    setObjectName(QStringLiteral("frmGroupWizard"));
    pnStep0_ = new QWidget(this);
    pnStep0_->setObjectName(QStringLiteral("pnStep0"));
    auto* step = new QVBoxLayout(pnStep0_);
    step->setContentsMargins(2, 2, 2, 2);
    // The tick has a panel of its own so that ExecuteGroupWizard can hide the whole row.
    pnRootGroup_ = new QWidget(pnStep0_);
    pnRootGroup_->setObjectName(QStringLiteral("pnRootGroup"));
    pnRootGroup_->setFixedHeight(25);
    auto* root = new QHBoxLayout(pnRootGroup_);
    root->setContentsMargins(6, 0, 6, 0);
    cbRootGroup_ = new QCheckBox(Tr(rsGroupWizardRoot), pnRootGroup_);
    cbRootGroup_->setObjectName(QStringLiteral("cbRootGroup"));
    // As designed: ticked and read-only; the mode and the parent decide at run time.
    cbRootGroup_->setChecked(true);
    cbRootGroup_->setEnabled(false);
    root->addWidget(cbRootGroup_);
    step->addWidget(pnRootGroup_);
    auto* pnName = new QWidget(pnStep0_);
    pnName->setObjectName(QStringLiteral("pnName"));
    auto* name = new QVBoxLayout(pnName);
    name->setContentsMargins(6, 2, 6, 2);
    auto* lbName = new QLabel(Tr(rsGroupWizardName), pnName);
    lbName->setObjectName(QStringLiteral("lbName"));
    edName_ = new QLineEdit(pnName);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    edName_->setReadOnly(true);
    lbName->setBuddy(edName_);
    name->addWidget(lbName);
    name->addWidget(edName_);
    step->addWidget(pnName);
    pnDescription_ = new QWidget(pnStep0_);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    step->addWidget(pnDescription_, 1);

    wizard_.Sizeable = true;
    wizard_.MinHeight = 380;
    wizard_.MinWidth = 480;
    wizard_.WizardClass = QStringLiteral("Group");
    wizard_.Additional.SetCaption(Tr(rsGroupWizardReport));
    wizard_.ManagedControls.Add(edName_);
    wizard_.ManagedControls.Add(cbRootGroup_);
    wizard_.SetModeCaption(wmInsert, Tr(rsGroupWizardCaption));
    wizard_.SetModeCaption(wmUpdate, Tr(rsGroupWizardMain));
    wizard_.SetModeCaption(wmInform, Tr(rsGroupWizardMain));
    TlxWizardStep* first = wizard_.Steps.Add();
    first->Panel = pnStep0_;
    first->SetModeCaption(wmInsert, Tr(rsGroupWizardStep));
    first->SetModeCaption(wmUpdate, Tr(rsGroupWizardMain));
    first->SetModeCaption(wmInform, Tr(rsGroupWizardMain));
    Bind();
}

TfrmGroupWizard::~TfrmGroupWizard() = default;

// The handlers keep the widgets and group_ in step while the wizard is open. parentGroup_ stays
// what the caller passed, even while the tick makes the group a root, so that unticking can
// restore it.
void TfrmGroupWizard::Bind() {
    wizard_.OnSetup = [this](TlxCustomWizard& w) {
        // This runs the textChanged handler below, which compares before it writes, so loading a
        // name without outer spaces changes nothing in the group.
        edName_->setText(TextOf(group_, u"name"));
        // The box was built ticked, so a given parent unticks it and fires toggled; outside inform
        // mode that handler links a group already set to parentGroup_ unless it is linked there.
        cbRootGroup_->setChecked(parentGroup_ == nullptr);
        // A group made at the top level stays a root group; one under a parent may become one. Never in inform
        // mode, where a change would escape every undo block.
        cbRootGroup_->setEnabled(parentGroup_ != nullptr && w.Mode() != wmInform);
    };
    wizard_.OnShow = [this](TlxCustomWizard&) { edName_->setFocus(); };
    connect(edName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        edName_->setToolTip(text);
        if (!group_ || wizard_.Mode() == wmInform) return;
        // Stored without outer spaces and only when different: typing a space after "Steel" writes
        // nothing, so the group is not marked as changed for it.
        if (TextOf(group_, u"name") != text.trimmed()) group_->set(u"name", text.trimmed());
        wizard_.Refresh(true);
    });
    connect(cbRootGroup_, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!group_ || wizard_.Mode() == wmInform) return;
        // Ticking takes the group out of its parent, unticking puts it back under the one the
        // wizard was opened with.
        om::Object* parent = ticked ? nullptr : parentGroup_;
        if (LinkOf(group_, u"partOf") != parent) group_->set(u"partOf", parent);
        wizard_.Refresh(false);
    });
    // Asks the stored name, not the field. Since that is trimmed, a name of spaces alone counts as
    // empty and the step stays incomplete.
    wizard_.OnStepComplete = [this](TlxCustomWizard&, QVariant& value) { value = !TextOf(group_, u"name").isEmpty(); };
    // Negated because the check returns true when the name is taken.
    wizard_.OnCanNext = [this](TlxCustomWizard&, QVariant& value) { value = !CheckGroupNameUnique(); };
    wizard_.OnApply = [this](TlxCustomWizard&, QVariant&) {
        // The object wizard applies its part first; the links below are then written to the group
        // it worked on.
        objectWizard_->Apply();
        if (!group_) return;
        if (group_->isA(u"PropDefGroup")) group_->set(u"propDefDomainNative", propDefDomain_);
        // The final state of the tick decides the parent, whether or not the toggled handler ever
        // ran.
        if (cbRootGroup_->isChecked()) {
            // The old parent's composites may show differently once the group leaves it.
            if (parentGroup_) QueueFollowUp(TFollowUpList::Composites, *parentGroup_);
            // The cast gives nullptr the type of an object link, so that the call picks the same
            // overload of set as the branch below.
            group_->set(u"partOf", static_cast<om::Object*>(nullptr));
        } else {
            group_->set(u"partOf", parentGroup_);
        }
        // The parent is read back after partOf is settled. A group under a GostGroup takes over
        // its type: a parent with groupType 2 gives options 2.
        om::Object* parent = LinkOf(group_, u"partOf");
        if (IsKindOf(parent, u"GostGroup")) group_->set(u"options", qint32(IntOf(parent, u"groupType")));
    };
    wizard_.OnAdditionalClick = [this](TlxCustomWizard&) {
        ShowObjectReport(space_, group_);
    };
    wizard_.OnGetHelpContext = [this](TlxCustomWizard& w, QVariant& value) {
        if (w.Mode() != wmInsert) return;
        switch (w.Steps.CurrentIndex()) {
        // The help page of the first step depends on HasProperties, which has to be set before the
        // wizard runs. In other modes, and beyond the third step, value is left alone.
        case 0: value = HasProperties ? 932 : 22; break;
        case 1: value = 933; break;
        case 2: value = 934; break;
        default: break;
        }
    };
    wizard_.OnGetCheckSum = [this](TlxCustomWizard& w) {
        objectWizard_->GetCheckSum();
        // The name and the tick belong to this page, so they are added to what the object wizard
        // contributes. Ticking and unticking again writes the same values as before.
        w.CheckSumStream.WriteString(TextOf(group_, u"name"));
        w.CheckSumStream.WriteBoolean(cbRootGroup_->isChecked());
    };
    wizard_.OnStepChange = [this](TlxCustomWizard&) {
        // Acts only on the summary page, which is cleared and refilled on each entry, so names and
        // properties changed on earlier steps do not pile up.
        if (!objectWizard_ || objectWizard_->GetCurrentPageKey() != pkSummary) return;
        TframeSummaryPage* page = objectWizard_->GetSummaryPage();
        page->Clear();
        page->Sections().AddSection(Tr(rsGroupWizardMainParams))->Add(Tr(rsGroupWizardName), TextOf(group_, u"name"));
        objectWizard_->AddPropertiesSummary();
        page->Refresh();
    };
    wizard_.OnGetStatusBar = [this](TlxCustomWizard&, QVariant& value) {
        value = QStringLiteral("%1: %2").arg(Tr(QStringLiteral("Группа"), QStringLiteral("TfrmGroupWizard")),
                                             TextOf(group_, u"name"));
    };
}

// The tick selects where to look. A new "Steel" under "Metals" is compared with the groups in
// "Metals"; once ticked as root, it is compared with the top-level groups instead. The group
// itself is excluded.
bool TfrmGroupWizard::CheckGroupNameUnique() {
    const bool root = cbRootGroup_->isChecked();
    // The stored name is trimmed, so the check compares the trimmed name too.
    const QString name = edName_->text().trimmed();
    om::Object* found = FindGroupByName(space_, root ? nullptr : parentGroup_, groupClass_, propDefDomain_, name, group_);
    if (!found) return false;
    // The answer decides only whether the other group is shown; the name counts as taken in both
    // cases.
    if (AskWarning(WizardFormat(Tr(root ? rsGroupWizardRootExists : rsGroupWizardExists), {name})))
        InformObjectByClass(found);
    return true;
}

// The order matters: the host needs its object wizard before Setup, and group_ before Execute,
// because the handlers that write to the group do nothing while it is null.
om::Object* ExecuteGroupWizard(TCatalogSpace& space, int editMode, const QString& groupClass, bool makePersistent,
                               om::Object* propDefDomain, om::Object* parentGroup, om::Object* group) {
    TfrmGroupWizard host(space, groupClass, propDefDomain, parentGroup);
    TlxCustomWizard& wizard = host.Wizard();
    wizard.SetMode(EditModeToWizardMode(editMode));
    // For a GostGroup the row is hidden, yet OnApply still reads the tick, which OnSetup derives
    // from the parent.
    host.RootGroupPanel()->setVisible(groupClass != u"GostGroup");
    const quint8 flags = GroupHasNoProperties(groupClass) ? wpDescription : (wpSummary | wpProperties | wpDescription);
    host.SetObjectWizard(
        std::make_unique<TMaterialsWizard>(wizard, makePersistent, groupClass, flags, QStringLiteral("TfrmGroupWizard"), space));
    TMaterialsWizard& objectWizard = *host.ObjectWizard();
    objectWizard.DescriptionHost = host.DescriptionHost();
    // The host edits what Setup returns, not the argument, which is null when a new group is made.
    host.SetGroup(objectWizard.Setup(group));
    // Read after Setup, from PageFlags. The report button below goes by RequestedPageFlags
    // instead, so the two tests are not interchangeable.
    host.HasProperties = (objectWizard.PageFlags() & wpProperties) != 0;
    // The report shows the group's properties: offered where the group class has them, once the report exists.
    wizard.Additional.SetVisible((objectWizard.RequestedPageFlags() & wpProperties) != 0);
    wizard.Additional.SetEnabled(HasObjectReport(space));
    if (TlxWizardStep* properties = objectWizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(rsGroupWizardProperties));
    wizard.HelpContext = host.HasProperties ? 936 : 711;
    return objectWizard.Execute();
}

// With nothing usable selected the parent is null and the wizard starts with a root group. A
// cancelled wizard returns null and leaves the tree where it was.
om::Object* NewGroupInTree(TCatalogSpace& space, IWizardTree& tree, const QString& groupClass, bool makePersistent,
                           om::Object* propDefDomain) {
    om::Object* parent = ParentOfSelection(SelectedElementOf(tree));
    om::Object* group = ExecuteGroupWizard(space, 0, groupClass, makePersistent, propDefDomain, parent, nullptr);
    if (group) tree.ShowObject(group);
    return group;
}

om::Object* NewGroupLikeSelected(TCatalogSpace& space, IWizardTree& tree, om::Object* propDefDomain,
                                 bool makePersistent) {
    // The new group copies the class of its parent, so without a parent there is no class to use
    // and no dialog opens. NewGroupInTree then works out the parent again from the same selection.
    om::Object* parent = ParentOfSelection(SelectedElementOf(tree));
    if (!parent) return nullptr;
    return NewGroupInTree(space, tree, parent->classInfo().name, makePersistent, propDefDomain);
}

// An empty function means that no wizard is registered for the class, which NewLeafInTree tests
// before calling. The key for class "Supplier" is "wizard.Supplier".
TLeafWizard RegisteredLeafWizard(const TCatalogSpace& space, const QString& leafClass) {
    const QString id = QStringLiteral("wizard.") + leafClass;
    if (leafClass.isEmpty() || !space.Extensions().Find<IObjectPicker>(id)) return {};
    // Captures just the key and takes the space as an argument, so the returned function may
    // outlive the space it was looked up in. The registration is resolved at each call.
    return [id](TCatalogSpace& on, int editMode, om::Object* object, bool makePersistent, om::Object* parentGroup) {
        TPickRequest request(on);
        request.Mode = editMode;
        request.Current = object;
        request.MakePersistent = makePersistent;
        request.Parent = parentGroup;
        return PickRegistered(id, request);
    };
}

// The prefix has to match the one in RegisteredLeafWizard. The stored adapter unpacks the request
// fields in the order in which that function filled them.
void RegisterLeafWizard(TExtensionSet& into, const QString& leafClass, TLeafWizard wizard) {
    into.Add<TPicker>(QStringLiteral("wizard.") + leafClass, [wizard = std::move(wizard)](TPickRequest& request) {
        return wizard(request.Space, request.Mode, request.Current, request.MakePersistent, request.Parent);
    });
}

// Unlike a group, a leaf cannot stand at the top level: without a parent, or with an empty wizard,
// nothing opens and null is returned.
om::Object* NewLeafInTree(TCatalogSpace& space, IWizardTree& tree, const TLeafWizard& leafWizard, bool makePersistent) {
    om::Object* parent = ParentOfSelection(SelectedElementOf(tree));
    if (!parent || !leafWizard) return nullptr;
    om::Object* leaf = leafWizard(space, 0, nullptr, makePersistent, parent);
    if (leaf) tree.ShowObject(leaf);
    return leaf;
}

}  // namespace materials
