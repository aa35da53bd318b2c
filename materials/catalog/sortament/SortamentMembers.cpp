/*
 * Creates, shows, changes and picks the shapes and processings used by sortaments, and asks before
 * a shape change that touches existing instances. One shape flag runs through the wizard and the
 * selection window and picks class names, captions and help numbers, so both kinds share the same
 * code. The selection window starts the wizard for a new member and hands back the focused leaf.
 * The warning window holds only ids and loads the instances when details are asked for;
 * ShapeDependentTree then groups them as plain nodes, which the links window turns into tree
 * items.
 */
#include "materials/catalog/sortament/SortamentMembers.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/BoldTools.h"
#include "materials/services/LongUpdates.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/ObjectSpaceTools.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace materials {

namespace {

constexpr TResourceString rsSmShapeCaption{"Добавление формы"};
constexpr TResourceString rsSmProcessingCaption{"Добавление обработки"};
constexpr TResourceString rsSmShapeStep{"Введите наименование и описание формы"};
constexpr TResourceString rsSmProcessingStep{"Введите наименование и описание обработки"};
constexpr TResourceString rsSmShapeProperties{"Добавьте свойства формы"};
constexpr TResourceString rsSmProcessingProperties{"Добавьте свойства обработки"};
constexpr TResourceString rsSmMain{"Основные сведения"};
constexpr TResourceString rsSmName{"Наименование"};
constexpr TResourceString rsSmPartOf{"Входит в группу"};
constexpr TResourceString rsSmReport{"Показать отчет"};
constexpr TResourceString rsSmMainParams{"Основные параметры"};
constexpr TResourceString rsSmExists{
    "Объект \"%s\" уже присутствует в выбранной группе.\nПоказать указанный объект в справочнике?"};
constexpr TResourceString rsSmShapeSelect{"Выбор формы"};
constexpr TResourceString rsSmProcessingSelect{"Выбор обработки"};
constexpr TResourceString rsSmWarningCaption{"Велмира"};
constexpr TResourceString rsSmWarning{
    "Изменение или удаление формы у сортамента приведет к изменению в кодификации или обозначениях экземпляров "
    "сортамента."};
constexpr TResourceString rsSmContinue{"Продолжить ?"};
constexpr TResourceString rsSmLinksCaption{"Связи объекта \"%s\""};
constexpr TResourceString rsSmLinksDesignations{"Участвует в обозначениях экземпляров сортаментов"};
constexpr TResourceString rsSmLinksCodification{"Участвует в кодификации объектов"};
constexpr TResourceString rsSmAnalysing{"Анализ связей..."};
// A text added above must be listed here as well, since this list is what hands the constants to
// the localizer under the section "SortamentMembers".
const TResourceStringRegistration memberTexts{
    "SortamentMembers",
    {&rsSmShapeCaption, &rsSmProcessingCaption, &rsSmShapeStep, &rsSmProcessingStep, &rsSmShapeProperties,
     &rsSmProcessingProperties, &rsSmMain, &rsSmName, &rsSmPartOf, &rsSmReport, &rsSmMainParams, &rsSmExists,
     &rsSmShapeSelect, &rsSmProcessingSelect, &rsSmWarningCaption, &rsSmWarning, &rsSmContinue, &rsSmLinksCaption,
     &rsSmLinksDesignations, &rsSmLinksCodification, &rsSmAnalysing}};

// Section for the captions of the selection window's commands. The processing variant uses it too,
// despite the name.
const QString kMemberSelectSection = QStringLiteral("TfrmShapeSelect");
const QString kLinksSection = QStringLiteral("TfrmShapeDependents");

// Empty for a group of neither kind; ExecuteSortamentMemberWizard then falls back on the class of
// the member itself.
QString LeafClassOf(om::Object* group) {
    if (IsKindOf(group, u"ShapeGroup")) return QStringLiteral("Shape");
    if (IsKindOf(group, u"ProcessingGroup")) return QStringLiteral("Processing");
    return {};
}

// Describes the tree with two node kinds, a group and a leaf, tied together by expressions. For
// shapes the root expression becomes "ShapeGroup.allInstances->select(partOf=nil)->orderby(name)",
// so only groups without a parent start a branch, and the deeper ones are reached through their
// parent's parts.
TTreeDescription MemberTree(bool shape) {
    const QString group = shape ? QStringLiteral("ShapeGroup") : QStringLiteral("ProcessingGroup");
    const QString leaf = shape ? QStringLiteral("Shape") : QStringLiteral("Processing");
    TTreeDescription t;
    t.Name = QStringLiteral("btv");
    t.Kind = -1;
    t.RootExpression = QStringLiteral("%1.allInstances->select(partOf=nil)->orderby(name)").arg(group);
    TNodeDescription node;
    node.Name = group;
    node.ContextClass = group;
    TTreePart groups;
    groups.Expression = QStringLiteral("parts->filterOnType(%1)->orderby(name)").arg(group);
    TTreePart members;
    members.Expression = QStringLiteral("parts->filterOnType(%1)->orderby(name)").arg(leaf);
    // Subgroups come before the leaves, each part sorted by name on its own, so the two kinds do
    // not mix alphabetically.
    node.Parts = {groups, members};
    node.Text = QStringLiteral("name");
    t.Descriptions.push_back(node);
    TNodeDescription member;
    member.Name = leaf;
    member.ContextClass = leaf;
    member.Text = QStringLiteral("name");
    // The leaf has no parts, which ends the branch.
    t.Descriptions.push_back(member);
    return t;
}

// Keeps the order of the first list and drops its repeats: {a, b, a, c} against {c, a} gives {a,
// c}. The searches are linear, so the cost grows with the product of both sizes.
std::vector<om::Object*> IntersectKept(const std::vector<om::Object*>& list, const std::vector<om::Object*>& filter) {
    std::vector<om::Object*> out;
    for (om::Object* o : list)
        if (std::find(filter.begin(), filter.end(), o) != filter.end() && std::find(out.begin(), out.end(), o) == out.end())
            out.push_back(o);
    return out;
}

// Objects with equal keys keep their earlier order. The key is worked out anew at every
// comparison, so it must give the same value for an object throughout the sort and should stay
// cheap.
template <class Key>
void SortObjectsBy(std::vector<om::Object*>& list, Key key) {
    std::stable_sort(list.begin(), list.end(), [&](om::Object* a, om::Object* b) { return key(a) < key(b); });
}

}  // namespace

// ---- the member wizard ----

TfrmSortamentMemberWizard::TfrmSortamentMemberWizard(TCatalogSpace& space, int editMode, bool shape)
    : space_(space), shape_(shape) {
    // Only the widgets and the first step are made here. The wizard has no behaviour until
    // SetObjectWizard binds its handlers, so that call has to come before it is run.
    setObjectName(QStringLiteral("frmSortamentMemberWizard"));
    pnMain_ = new QWidget(this);
    pnMain_->setObjectName(QStringLiteral("pnMain"));
    auto* main = new QVBoxLayout(pnMain_);
    main->setContentsMargins(2, 2, 2, 2);
    auto* pnName = new QWidget(pnMain_);
    pnName->setObjectName(QStringLiteral("pnName"));
    auto* grid = new QGridLayout(pnName);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(new QLabel(Tr(rsSmName), pnName), 0, 0);
    edName_ = new QComboBox(pnName);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setEditable(true);
    // Without this, Enter in the editable box would add the typed text to the list as a new entry.
    edName_->setInsertPolicy(QComboBox::NoInsert);
    edName_->setMaxVisibleItems(12);
    // The line edit exists only once the box is editable, so this has to follow setEditable.
    // Longer input is cut at 255 characters.
    if (QLineEdit* line = edName_->lineEdit()) line->setMaxLength(255);
    grid->addWidget(edName_, 1, 0);
    grid->addWidget(new QLabel(Tr(rsSmPartOf), pnName), 2, 0);
    // A label, because the group is only displayed here; its text can still be selected with the
    // mouse.
    edPartOf_ = new QLabel(pnName);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    edPartOf_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(edPartOf_, 3, 0);
    main->addWidget(pnName);
    // Left empty here: ExecuteSortamentMemberWizard passes it to the object wizard as the host of
    // the description. The stretch gives it the spare height of the step.
    pnDescription_ = new QWidget(pnMain_);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    main->addWidget(pnDescription_, 1);
    // OnGetConstraints sets the same two numbers again, so a change here has to be made there as
    // well.
    wizard_.MinWidth = 450;
    wizard_.MinHeight = 380;
    PrepareObjectWizard(wizard_, editMode, {edName_}, QStringLiteral("SortamentMember"), Tr(rsSmReport),
                        Tr(shape ? rsSmShapeCaption : rsSmProcessingCaption));
    AddObjectStep(wizard_, pnMain_, Tr(shape ? rsSmShapeStep : rsSmProcessingStep), Tr(rsSmMain));
    // Every mode names the step the same.
    if (TlxWizardStep* step = wizard_.Steps.Count() > 0 ? wizard_.Steps.Item(0) : nullptr)
        for (TlxWizardMode mode : {wmUpdate, wmInform}) step->SetModeCaption(mode, Tr(rsSmMain));
}

TfrmSortamentMemberWizard::~TfrmSortamentMemberWizard() = default;

// Mind the direction: true means the name stands in the way. Both callers negate the result, so
// true stops Next and Apply. Without an object wizard the answer is false, which blocks nothing.
bool TfrmSortamentMemberWizard::CheckNameUnique() {
    return objectWizard_ && objectWizard_->CheckNameUnique(Tr(rsSmExists));
}

// Takes ownership and binds the wizard's handlers to the object wizard. They capture the raw
// pointer, so it must not be null and must stay owned here while the wizard can still call them; a
// second call rebinds each handler to the new object.
void TfrmSortamentMemberWizard::SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard) {
    objectWizard_ = std::move(wizard);
    TAbsTreeLeafWizard* w = objectWizard_.get();
    const bool shape = shape_;
    wizard_.OnSetup = [w](TlxCustomWizard&) { w->Show(); };
    wizard_.OnShow = [w](TlxCustomWizard&) { w->FocusFirst(); };
    // The name is checked before anything is written, and the answer goes back in value: with a
    // clash value is false and the object wizard's Apply is not reached. OnCanNext makes the same
    // check, so neither way past the step skips it.
    wizard_.OnApply = [this, w](TlxCustomWizard&, QVariant& value) {
        value = !CheckNameUnique();
        if (value.toBool()) w->Apply();
    };
    // Completeness is left to the object wizard alone. The name check is kept out of it because
    // its text is a question to the user; it belongs to OnCanNext and OnApply.
    wizard_.OnStepComplete = [w](TlxCustomWizard&, QVariant& value) { value = w->CanNext(); };
    wizard_.OnCanNext = [this](TlxCustomWizard&, QVariant& value) { value = !CheckNameUnique(); };
    wizard_.OnGetCheckSum = [w](TlxCustomWizard&) { w->GetCheckSum(); };
    // The summary is built afresh on each arrival at its page, so it shows the name and properties
    // as they stand after going back and changing them. Clear comes first, or the sections would
    // pile up.
    wizard_.OnStepChange = [w](TlxCustomWizard&) {
        if (w->GetCurrentPageKey() != pkSummary) return;
        TframeSummaryPage* page = w->GetSummaryPage();
        if (!page) return;
        page->Clear();
        page->Sections().AddSection(Tr(rsSmMainParams))->Add(Tr(rsSmName), w->GetName());
        w->AddPropertiesSummary();
        page->Refresh();
    };
    wizard_.OnGetStatusBar = [w](TlxCustomWizard&, QVariant& value) { value = w->GetStatusBarText(); };
    // Answers only in insert mode; otherwise value stays untouched. The page key is tested before
    // the step index: a new shape goes from 31 on the first step to 930 on the properties and 931
    // on the summary, a new processing from 25 to 928 and 929.
    wizard_.OnGetHelpContext = [w, shape](TlxCustomWizard& wizard, QVariant& value) {
        if (wizard.Mode() != wmInsert) return;
        const int key = w->GetCurrentPageKey();
        if (key == pkSummary) value = shape ? 931 : 929;
        else if (key == pkProperties) value = shape ? 930 : 928;
        else if (wizard.Steps.CurrentIndex() == 0) value = shape ? 31 : 25;
    };
    wizard_.OnAdditionalClick = [w](TlxCustomWizard&) {
        ShowObjectReport(w->Space(), w->EditedObject());
    };
    wizard_.OnGetConstraints = [](TlxCustomWizard& wizard) {
        wizard.MinWidth = 450;
        wizard.MinHeight = 380;
    };
}

// Runs the wizard for a new member (null member with a group) or an existing one. The group
// decides the leaf class: a null member with a ShapeGroup gives "Shape". Only when the group says
// nothing is the member's own class asked.
om::Object* ExecuteSortamentMemberWizard(TCatalogSpace& space, int editMode, om::Object* member, bool makePersistent,
                                         om::Object* parentGroup) {
    // An existing member brings its own group, so callers need not pass one for it.
    if (!parentGroup && member) parentGroup = LinkOf(member, u"partOf");
    QString leafClass = LeafClassOf(parentGroup);
    if (leafClass.isEmpty() && member) leafClass = member->isA(u"Shape") ? QStringLiteral("Shape")
                                                  : member->isA(u"Processing") ? QStringLiteral("Processing")
                                                                               : QString();
    // Neither group nor member tells the kind: give up before any window is made. Callers see the
    // same null as for a run without a result.
    if (leafClass.isEmpty()) return nullptr;
    const bool shape = leafClass == u"Shape";
    // The host lives on the stack and owns the wizard and the object wizard, so nothing may keep a
    // pointer to them after this function returns.
    TfrmSortamentMemberWizard host(space, editMode, shape);
    TlxCustomWizard& wizard = host.Wizard();
    host.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        wizard, host.PartOfLabel(), host.NameEdit(), parentGroup, leafClass, makePersistent, leafClass,
        quint8(wpSummary | wpProperties | wpDescription | wpNameCombo | wpUniqueName),
        QStringLiteral("TfrmSortamentMemberWizard"), space));
    TAbsTreeLeafWizard& objectWizard = *host.ObjectWizard();
    // Assigned before Setup, so that the host is already known when the object wizard prepares
    // itself for the member.
    objectWizard.DescriptionHost = host.DescriptionHost();
    objectWizard.Setup(member);
    wizard.HelpContext = shape ? 713 : 712;
    // The additional button opens the object report, so it is enabled only where the space has
    // one.
    wizard.Additional.SetEnabled(HasObjectReport(space));
    // Looked up after Setup and skipped if there is no such step. Only the insert caption is
    // replaced; the other modes keep theirs.
    if (TlxWizardStep* properties = objectWizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(shape ? rsSmShapeProperties : rsSmProcessingProperties));
    return objectWizard.Execute();
}

// ---- the selections ----

TSortamentMemberSelectLogic::TSortamentMemberSelectLogic(TCatalogSpace& space, bool shape, QObject* parent)
    : TTreeSelectLogic(space, MemberTree(shape), parent), shape_(shape) {
    FindKind = shape ? 15 : 16;
    FindFilter = ffVisible;
    // Fetches the whole class as one list up front, before the window shows the tree. This needs
    // an object space that belongs to this very system and has persistence; otherwise the step is
    // skipped and the tree works with what the system holds.
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System());
        objectSpace && objectSpace->GetSystem() == &space.System() && objectSpace->Persistence())
        TOSFetcher(objectSpace)
            .FetchList(space.EvaluateList(shape ? QStringLiteral("Shape.allInstances")
                                                : QStringLiteral("Processing.allInstances"),
                                          nullptr),
                       nullptr, QString());
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Выбрать"), kMemberSelectSection, QStringLiteral("Ctrl+Return"));
    // Both kinds fill the same member and share the Ins key, so the rest of the class deals with
    // one action whatever the flag.
    actionAddMember_ = shape ? MakeAction("ActionAddShape", QStringLiteral("Создать новую форму..."), kMemberSelectSection,
                                          QStringLiteral("Ins"))
                             : MakeAction("ActionAddProcessing", QStringLiteral("Создать новую обработку..."),
                                          kMemberSelectSection, QStringLiteral("Ins"));
    actionAddGroup_ = MakeAction("ActionAddGroup", QStringLiteral("Создать новую группу..."), kMemberSelectSection,
                                 QStringLiteral("Ctrl+Ins"));
    actionFullCollapse_ = MakeAction("ActionFullCollapse", QStringLiteral("Свернуть дерево"), kMemberSelectSection, {});
    // Select stores the result first and OnAccept runs only if that worked, so whoever handles the
    // acceptance can already read Result. An unset OnAccept is allowed.
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionAddMember_, &QAction::triggered, this, [this] { AddMember(); });
    connect(actionAddGroup_, &QAction::triggered, this, [this] { AddGroup(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    UpdateActions();
}

// Pending changes are applied first so that the tree is up to date when the initial object is
// looked up. If it has no node, the focus is left as it is.
void TSortamentMemberSelectLogic::FormShow() {
    if (Initial) {
        tree_->ApplyPendingChanges();
        const QModelIndex node = LocateNode(Initial);
        if (node.isValid()) SelectNodeNow(node);
    }
    UpdateActions();
}

// Choosing needs a leaf of the right kind, while adding only needs some focused node. On a group,
// for example, both add commands are enabled and Select is not.
void TSortamentMemberSelectLogic::UpdateActions() {
    om::Object* current = CurrentElement();
    actionSelect_->setEnabled(IsKindOf(current, shape_ ? u"Shape" : u"Processing"));
    actionAddMember_->setEnabled(current != nullptr);
    // A new group goes beside the focused node: nothing focused, nothing to do.
    actionAddGroup_->setEnabled(current != nullptr);
    actionFullCollapse_->setEnabled(true);
}

// Tests the kind again, so a group cannot become the result even when this is called without going
// through the action. On false an earlier result stays in place.
bool TSortamentMemberSelectLogic::Select() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, shape_ ? u"Shape" : u"Processing")) return false;
    result_ = current;
    return true;
}

void TSortamentMemberSelectLogic::AddMember() {
    if (!CurrentElement()) return;
    // The wizard function is passed as a callback, so a change to its parameters must also suit
    // NewLeafInTree.
    NewLeafInTree(space_, *this, ExecuteSortamentMemberWizard, true);
    UpdateActions();
}

void TSortamentMemberSelectLogic::AddGroup() {
    if (!CurrentElement()) return;
    NewGroupLikeSelected(space_, *this, nullptr, true);
    UpdateActions();
}

TfrmSortamentMemberSelect::TfrmSortamentMemberSelect(TCatalogSpace& space, bool shape, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TSortamentMemberSelectLogic>(space, shape),
                     shape ? QStringLiteral("frmShapeSelect") : QStringLiteral("frmProcessingSelect"),
                     shape ? 701 : 702, parent) {
    TSortamentMemberSelectLogic& l = Logic();
    setWindowTitle(Tr(shape ? rsSmShapeSelect : rsSmProcessingSelect));
    setMinimumSize(400, 280);
    AddCommands({l.ActionSelect(), nullptr, l.ActionAddGroup(), l.ActionAddMember(), nullptr, l.ActionFullCollapse()});
    SetSelectAction(l.ActionSelect());
    // Result holds a single object, so several selected nodes would have no meaning.
    SetMultiSelect(false);
    CancelButton()->setText(Tr(QStringLiteral("О&тмена"), kMemberSelectSection));
}

namespace {

// Initial is set before the window runs because FormShow reads it. Null means cancelled, not "no
// shape": the caller has to keep its current object itself. The result is read while the window
// still exists.
om::Object* SelectMember(TCatalogSpace& space, om::Object* current, bool shape) {
    TfrmSortamentMemberSelect window(space, shape);
    window.Logic().Initial = current;
    const int result = ExecModal(window);
    return result == QDialog::Accepted ? window.Logic().Result() : nullptr;
}

}  // namespace

om::Object* SelectShape(TCatalogSpace& space, om::Object* current) { return SelectMember(space, current, true); }
om::Object* SelectProcessing(TCatalogSpace& space, om::Object* current) { return SelectMember(space, current, false); }

// ---- the warning and the links ----

std::vector<om::Object*> SortamentExOfIds(TCatalogSpace& space, const std::vector<qint64>& ids) {
    // Objects already in memory are taken directly and the rest are fetched together in one
    // request. With ids 7, 8, 9 and 8 not loaded, out starts as {7, 9} and missing is {8}, so the
    // order need not follow the ids.
    std::vector<om::Object*> out;
    std::vector<qint64> missing;
    for (qint64 id : ids) {
        if (om::Object* o = ObjectOfId(space.System(), id)) out.push_back(o);
        else missing.push_back(id);
    }
    // Without persistence there is nowhere to fetch from, and the missing ids are left out without
    // an error; the result may be shorter than the list of ids.
    if (!missing.empty())
        if (TObjectSpace* objectSpace = GetObjectSpace(&space.System());
            objectSpace && objectSpace->GetSystem() == &space.System() && objectSpace->Persistence())
            TOSFetcher(objectSpace).FetchByIds(QStringLiteral("SORTAMENTEX"), out, QString(), nullptr, missing);
    return UniqueLivingOf(out);
}

// Keeps the instances as ids only. Loading them can be costly and is needed only for the details,
// so it waits for More.
TfrmSortWizardYesNoMore::TfrmSortWizardYesNoMore(TCatalogSpace& space, om::Object* sortament, om::Object* shape,
                                                 std::vector<qint64> ids, QWidget* parent)
    : TManagedForm(parent), space_(space), sortament_(sortament), shape_(shape), ids_(std::move(ids)) {
    setObjectName(QStringLiteral("frmSortWizardYesNoMore"));
    setWindowTitle(Tr(rsSmWarningCaption));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
    auto* texts = new QVBoxLayout();
    auto* text = new QLabel(Tr(rsSmWarning), this);
    text->setObjectName(QStringLiteral("lbText"));
    text->setWordWrap(true);
    texts->addWidget(text);
    auto* question = new QLabel(Tr(rsSmContinue), this);
    question->setObjectName(QStringLiteral("lbQuestion"));
    texts->addWidget(question);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnYes_ = MakeNamedButton(Tr(QStringLiteral("&Да"), QStringLiteral("TfrmSortWizardYesNoMore")), this, "btnYes");
    // Enter therefore answers Yes and lets the change go on.
    btnYes_->setDefault(true);
    btnNo_ = MakeNamedButton(Tr(QStringLiteral("&Нет"), QStringLiteral("TfrmSortWizardYesNoMore")), this, "btnNo");
    btnMore_ = MakeNamedButton(Tr(QStringLiteral("Подробнее"), QStringLiteral("TfrmSortWizardYesNoMore")), this,
                               "btnMore");
    buttons->addWidget(btnYes_);
    buttons->addWidget(btnNo_);
    buttons->addWidget(btnMore_);
    layout->addLayout(buttons);
    // The size is fixed, so a longer warning text or translation needs new numbers here; the
    // wrapped label cannot make the window grow.
    setFixedSize(420, 150);
    connect(btnYes_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo_, &QPushButton::clicked, this, &QDialog::reject);
    // More does not close the window: after the links have been viewed the question still waits
    // for Yes or No.
    connect(btnMore_, &QPushButton::clicked, this, [this] { More(); });
}

// Resolves the ids anew on each click, so instances deleted in the meantime do not come from a
// stale list.
void TfrmSortWizardYesNoMore::More() {
    ShowShapeDependents(space_, shape_, sortament_, SortamentExOfIds(space_, ids_));
}

// True only for Yes. No, Esc and closing the window all count as a refusal.
bool ConfirmShapeChange(TCatalogSpace& space, om::Object* sortament, om::Object* shape, const std::vector<qint64>& ids) {
    TfrmSortWizardYesNoMore window(space, sortament, shape, ids);
    return ExecModal(window) == QDialog::Accepted;
}

// Builds up to two branches: designations (document, material, instance) and codification
// (material, instance). Both are limited to the given instances, and one instance may stand in
// both. A branch without instances is left out, so the result can be empty, as it is for a null
// shape.
std::vector<TShapeDependentNode> ShapeDependentTree(TCatalogSpace& space, om::Object* shape,
                                                     const std::vector<om::Object*>& given) {
    std::vector<TShapeDependentNode> roots;
    if (!shape) return roots;
    const std::vector<om::Object*> instances = UniqueLivingOf(given);
    auto materialOf = [](om::Object* link) { return TextOf(LinkOf(link, u"material"), u"displayValue"); };
    auto instanceNode = [](om::Object* instance) {
        return TShapeDependentNode{TextOf(instance, u"name"), instance, false, {}};
    };
    // The TU documents whose designation patterns contain the shape.
    TShapeDependentNode designations{Tr(rsSmLinksDesignations), nullptr, true, {}};
    std::vector<om::Object*> documents;
    // A failing expression counts as no documents: this branch disappears, but the codification
    // branch is still tried.
    try {
        documents = space.EvaluateList(QStringLiteral("memberOfDesignationPattern.owner->filterOnType(Gost_TU)"), shape);
    } catch (const std::exception&) {
        documents.clear();
    }
    documents = UniqueLivingOf(documents);
    SortObjectsBy(documents, [](om::Object* d) { return TextOf(LinkOf(d, u"gost"), u"nameAndTitle"); });
    for (om::Object* document : documents) {
        TShapeDependentNode documentNode{TextOf(LinkOf(document, u"gost"), u"nameAndTitle"), document, false, {}};
        std::vector<om::Object*> links;
        // The links are found from the instances, not from the document, so only materials with a
        // given instance appear. Two instances of link A and one of link B collect {A, A, B},
        // which the next step reduces to A and B.
        for (om::Object* instance : instances)
            if (om::Object* link = LinkOf(instance, u"sortamentMaterial"); link && LinkOf(link, u"gost_TU") == document)
                links.push_back(link);
        links = UniqueLivingOf(links);
        SortObjectsBy(links, materialOf);
        for (om::Object* link : links) {
            TShapeDependentNode linkNode{materialOf(link), link, false, {}};
            // Starts from all instances of the link and keeps the given ones, so instances outside
            // the list never show up under the material.
            std::vector<om::Object*> own = IntersectKept(space.ListOf(link, u"sortamentEx"), instances);
            SortObjectsBy(own, [](om::Object* i) { return TextOf(i, u"name"); });
            for (om::Object* instance : own) linkNode.Children.push_back(instanceNode(instance));
            documentNode.Children.push_back(std::move(linkNode));
        }
        // The shape may be in the pattern of a document that none of the given instances uses;
        // such a document is dropped here.
        if (!documentNode.Children.empty()) designations.Children.push_back(std::move(documentNode));
    }
    if (!designations.Children.empty()) roots.push_back(std::move(designations));
    // The instances coded by the shape.
    bool coded = false;
    // Asked first so that the dependent objects are evaluated only for a shape that takes part in
    // codification. A failure counts as no.
    try {
        coded = space.Evaluate(QStringLiteral("hasCodificationLinks"), shape).toBool();
    } catch (const std::exception&) {
        coded = false;
    }
    if (coded) {
        TShapeDependentNode codification{Tr(rsSmLinksCodification), nullptr, true, {}};
        std::vector<om::Object*> depending;
        try {
            depending = space.EvaluateList(QStringLiteral("dependedObjects->filterOnType(SortamentEx)"), shape);
        } catch (const std::exception&) {
            depending.clear();
        }
        std::vector<om::Object*> codedInstances;
        // Being dependent on the shape is not enough: an instance without a codification object is
        // not listed as coded.
        for (om::Object* instance : IntersectKept(depending, instances))
            if (LinkOf(instance, u"codificationObject")) codedInstances.push_back(instance);
        std::vector<om::Object*> links;
        for (om::Object* instance : codedInstances) links.push_back(LinkOf(instance, u"sortamentMaterial"));
        links = UniqueLivingOf(links);
        SortObjectsBy(links, materialOf);
        for (om::Object* link : links) {
            TShapeDependentNode linkNode{materialOf(link), link, false, {}};
            std::vector<om::Object*> own = IntersectKept(space.ListOf(link, u"sortamentEx"), codedInstances);
            SortObjectsBy(own, [](om::Object* i) { return TextOf(i, u"name"); });
            for (om::Object* instance : own) linkNode.Children.push_back(instanceNode(instance));
            codification.Children.push_back(std::move(linkNode));
        }
        if (!codification.Children.empty()) roots.push_back(std::move(codification));
    }
    return roots;
}

TfrmShapeDependents::TfrmShapeDependents(TCatalogSpace& space, om::Object* shape, om::Object*,
                                         const std::vector<om::Object*>& instances, QWidget* parent)
    : TManagedForm(parent), space_(space) {
    // The window is filled completely here, with the tree read before it is shown. It keeps the
    // nodes' objects as plain pointers and does not follow later changes.
    setObjectName(QStringLiteral("frmShapeDependents"));
    setWindowTitle(FillFormat(Tr(QString::fromUtf8("Связи объекта \"%s\""), kLinksSection), {TextOf(shape, u"name")}));
    SetHelpContextOf(this, 10000);
    setMinimumSize(250, 250);
    resize(480, 400);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    QList<QAction*> actions;
    actionCollapseAll_ = MakeWindowAction(this, actions, "ActionCollapseAll", QStringLiteral("Свернуть дерево"),
                                          kLinksSection, QStringLiteral("F5"));
    actionExpandAll_ = MakeWindowAction(this, actions, "ActionExpandAll", QStringLiteral("Развернуть дерево"),
                                        kLinksSection, QStringLiteral("Ctrl+F5"));
    actionInform_ = MakeWindowAction(this, actions, "ActionInform", QStringLiteral("Подробнее..."), kLinksSection,
                                     QStringLiteral("F3"));
    bar->addAction(actionCollapseAll_);
    bar->addAction(actionExpandAll_);
    bar->addSeparator();
    bar->addAction(actionInform_);
    layout->addWidget(bar);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("tvDependents"));
    tree_->setHeaderHidden(true);
    // Needed for customContextMenuRequested to be emitted at all.
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tree_, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* close = MakeNamedButton(Tr(QStringLiteral("&Закрыть"), kLinksSection), this, "btnClose");
    auto* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kLinksSection), this, "btnHelp");
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContextOf(this)); });
    connect(actionCollapseAll_, &QAction::triggered, tree_, &QTreeView::collapseAll);
    connect(actionExpandAll_, &QAction::triggered, tree_, &QTreeView::expandAll);
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(actionCollapseAll_);
        menu.addAction(actionExpandAll_);
        menu.addSeparator();
        menu.addAction(actionInform_);
        // The position refers to the viewport, so it is mapped from there and not from the tree
        // widget. exec blocks until a choice is made, which lets the menu live on the stack.
        menu.exec(tree_->viewport()->mapToGlobal(at));
    });
    // Declared outside the block because the items are made after the long-operation window has
    // gone.
    std::vector<TShapeDependentNode> roots;
    {
        // The shared long-operation window stays up while the instances' codification objects are read and the
        // tree is made.
        TCursorScope cursor;
        ShowLongOperation(Tr(rsSmAnalysing));
        // Hides the window on leaving the block, also when reading throws; otherwise it would stay
        // up over the application.
        struct THide {
            ~THide() { HideLongOperation(); }
        } hide;
        // The result is dropped on purpose: the call is there to read the codification objects
        // while the wait window is up. Null and deleted instances are passed over.
        for (om::Object* instance : instances)
            if (instance && !instance->isDeleted()) LinkOf(instance, u"codificationObject");
        roots = ShapeDependentTree(space, shape, instances);
    }
    // A std::function captured by reference, because the lambda has to call itself for the
    // children. A null parent makes a top-level item.
    std::function<void(QTreeWidgetItem*, const TShapeDependentNode&)> add = [&](QTreeWidgetItem* parentItem,
                                                                                 const TShapeDependentNode& node) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
        item->setText(0, node.Text);
        // Headers store a null pointer, which is how FocusedObject and the Inform command
        // recognise that there is nothing to open.
        item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node.Object));
        // A header shows the icon of the shape's group, and a material link shows that of its
        // material, matching what Inform opens for it.
        if (node.Header) item->setIcon(0, ObjectClassIcon(shape ? LinkOf(shape, u"partOf") : nullptr));
        else if (IsKindOf(node.Object, u"SortamentMaterial")) item->setIcon(0, ObjectClassIcon(LinkOf(node.Object, u"material")));
        else item->setIcon(0, ObjectClassIcon(node.Object));
        for (const TShapeDependentNode& child : node.Children) add(item, child);
    };
    for (const TShapeDependentNode& root : roots) add(nullptr, root);
    // Opens the top level only, so the documents or materials are visible and their contents stay
    // folded.
    tree_->expandToDepth(0);
    UpdateActions();
}

// Null without a current item and on a header. The pointer went in as void* from om::Object*, so
// it must be cast back to exactly that type.
om::Object* TfrmShapeDependents::FocusedObject() const {
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

// A material link stands for its material. Inform makes the same substitution, and the two must
// agree, or the command would be enabled for one object and open another.
void TfrmShapeDependents::UpdateActions() {
    om::Object* object = FocusedObject();
    if (IsKindOf(object, u"SortamentMaterial")) object = LinkOf(object, u"material");
    actionInform_->setEnabled(IsKindOf(object, u"AbsTreeElement") || IsKindOf(object, u"SortamentEx") ||
                              IsKindOf(object, u"AssemblyMember") || IsKindOf(object, u"GOST_Proxy"));
}

// The null test covers headers and links without a material. The kind is not tested again; that is
// left to the enabled state set by UpdateActions.
void TfrmShapeDependents::Inform() {
    om::Object* object = FocusedObject();
    if (IsKindOf(object, u"SortamentMaterial")) object = LinkOf(object, u"material");
    if (object) InformObjectByClass(object);
}

void ShowShapeDependents(TCatalogSpace& space, om::Object* shape, om::Object* sortament,
                         const std::vector<om::Object*>& instances) {
    // Returns once the modal window is closed. Its result is ignored, as there is nothing to
    // accept.
    TfrmShapeDependents window(space, shape, sortament, instances);
    ExecModal(window);
}

}  // namespace materials
