/*
 * Lets the user pick materials from a tree of groups, alone or through their groups, and
 * optionally a document to go with them. TMaterialSelectSettings carries the options in and the
 * choice out: Select fills Materials and hands the settings to OnSelect. UpdateActions recomputes
 * the commands from the selection, the document and any running material wizard, so it is called
 * after each step here that can change them. The window follows the logic through
 * OnDocumentChanged and the select action's changed signal.
 */
#include "materials/catalog/wizards/MaterialSelect.h"

#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kMaterialSelectSection = QStringLiteral("MaterialSelect");
constexpr int kFindMaterialsOnly = 17;

// Builds the tree's queries from two switches. With both off, the materials of a group are read as
// parts->filterOnType(Material)->select(not
// boldObjectIsNew)->select(visible)->orderby(nameAndDocument). The switch for new objects touches
// materials only, so new groups are listed either way; ShowAll acts on groups and materials alike.
TTreeDescription MaterialSelectTree(const TMaterialSelectSettings& settings) {
    const QString visible = settings.ShowAll ? QStringLiteral("true") : QStringLiteral("visible");
    const QString saved = settings.ShowNewObjects ? QStringLiteral("true") : QStringLiteral("not boldObjectIsNew");
    TTreeDescription t;
    t.Name = QStringLiteral("btvMat");
    t.Kind = tkMaterial;
    t.RootExpression =
        QStringLiteral("MaterialGroup.allInstances->select(partOf=nil)->select(%1)->orderby(name)").arg(visible);
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("MaterialGroup");
    TTreePart subgroups, materials;
    // A group the user may not see lists no subgroups, whatever the settings.
    subgroups.Expression =
        QStringLiteral("parts->filterOnType(MaterialGroup)->select(partOf.visible)->select(%1)->orderby(name)")
            .arg(visible);
    materials.Expression =
        QStringLiteral("parts->filterOnType(Material)->select(%1)->select(%2)->orderby(nameAndDocument)")
            .arg(saved, visible);
    // Subgroups come before materials because the parts are given in this order; each part is
    // sorted within itself.
    group.Parts = {subgroups, materials};
    group.Text = QStringLiteral("name");
    TNodeDescription material;
    material.Name = material.ContextClass = QStringLiteral("Material");
    material.Text = QStringLiteral("nameAndDocument");
    t.Descriptions = {group, material};
    return t;
}

// The direct materials of a group.
std::vector<om::Object*> DirectMaterials(TCatalogSpace& space, om::Object* group) {
    std::vector<om::Object*> out;
    // The list may hold leaves of other classes, so each one is tested before it counts as a
    // material.
    for (om::Object* leaf : space.EvaluateList(QStringLiteral("leafs"), group))
        if (IsKindOf(leaf, u"Material")) out.push_back(leaf);
    return out;
}

// A material wizard running in insert or update mode hides the commands that would start another one.
bool MaterialWizardEditing() {
    TMaterialsWizard* running = TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmMaterialWizard"));
    // A wizard that only shows information does not count, nor does the lack of one; creation
    // commands then stay available.
    return running && running->Mode() != wmInform;
}

}  // namespace

// Replaces the whole structure with defaults, so call it before setting any option; values set
// earlier are lost.
void InitMaterialSelectSettings(TMaterialSelectSettings& settings,
                                std::function<void(TMaterialSelectSettings&)> onSelect) {
    settings = TMaterialSelectSettings();
    settings.OnSelect = std::move(onSelect);
    settings.Caption = QStringLiteral("Выбор материала или группы");
}

TMaterialSelectLogic::TMaterialSelectLogic(TCatalogSpace& space, TMaterialSelectSettings& settings, QObject* parent)
    : TTreeSelectLogic(space, MaterialSelectTree(settings), parent), settings_(settings) {
    FindKind = kFindMaterialsOnly;
    FindFilter = ffVisible;
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Вы&брать"), kMaterialSelectSection,
                               QStringLiteral("Ctrl+Return"));
    actionCollapse_ = MakeAction("ActionCollapse", QStringLiteral("Свернуть дерево"), kMaterialSelectSection,
                                 QStringLiteral("F5"));
    actionNewMaterial_ = MakeAction("ActionNewMaterial", QStringLiteral("Создать новый материал..."),
                                    kMaterialSelectSection, QStringLiteral("Ins"));
    actionNewGroup_ = MakeAction("ActionNewGroup", QStringLiteral("Создать новую группу..."), kMaterialSelectSection, {});
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), kMaterialSelectSection,
                               QStringLiteral("F3"));
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    connect(actionNewMaterial_, &QAction::triggered, this, [this] { NewMaterial(); });
    connect(actionNewGroup_, &QAction::triggered, this, [this] { NewGroup(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    UpdateActions();
}

void TMaterialSelectLogic::FormShow() {
    if (settings_.Current) {
        // Pending changes go in before the lookup because a QModelIndex is not meant to be kept
        // across changes of the model. When the object is not in the tree, the selection stays as
        // it is.
        tree_->ApplyPendingChanges();
        const QModelIndex node = tree_->Locate(settings_.Current);
        if (node.isValid()) {
            tree_->EnsureChildren(node);
            SelectNodeNow(node);
        }
    }
    UpdateActions();
}

bool TMaterialSelectLogic::HasChoice() const {
    for (om::Object* o : SelectedElements()) {
        if (IsKindOf(o, u"Material")) return true;
        // A group counts only when it holds materials directly. Selecting just an empty group
        // gives no choice, while an empty group together with one material does.
        if (settings_.AllowGroups && IsKindOf(o, u"MaterialGroup") && !DirectMaterials(space_, o).empty()) return true;
    }
    return false;
}

// Keep this in step with SelectWaitText, which must return a text exactly when this returns false.
bool TMaterialSelectLogic::CanSelect() const {
    if (settings_.ShowDocument && !settings_.Document) return false;
    return HasChoice();
}

QString TMaterialSelectLogic::SelectWaitText() const {
    // A missing choice is reported before a missing document, so the user is told one thing at a
    // time.
    if (!HasChoice())
        return Tr(settings_.AllowGroups ? QStringLiteral("Выделите в дереве материал или группу с материалами.")
                                        : QStringLiteral("Выделите в дереве материал."),
                  kMaterialSelectSection);
    if (settings_.ShowDocument && !settings_.Document)
        return Tr(QStringLiteral("Выберите документ на ТУ для выбранных материалов: кнопка \"...\" справа от поля."),
                  kMaterialSelectSection);
    return QString();
}

void TMaterialSelectLogic::UpdateActions() {
    const bool creating = !MaterialWizardEditing();
    actionNewGroup_->setVisible(creating);
    actionNewGroup_->setEnabled(creating);
    actionNewMaterial_->setVisible(creating);
    // Needs both a current element and a material wizard registered for this space; without either
    // the command is shown but disabled.
    actionNewMaterial_->setEnabled(creating && CurrentElement() &&
                                   bool(RegisteredLeafWizard(space_, QStringLiteral("Material"))));
    actionSelect_->setEnabled(CanSelect());
    // The disabled command says what it waits for (the window shows it beside its button).
    const QString waiting = SelectWaitText();
    // The tooltip also drives the window's hint. When a material gets selected but the document is
    // still missing, the action stays disabled, yet the new tooltip text makes it emit changed,
    // and the label is refreshed.
    actionSelect_->setToolTip(waiting.isEmpty() ? QString(actionSelect_->text()).remove(u'&') : waiting);
    actionInform_->setEnabled(CurrentElement() != nullptr);
    actionCollapse_->setEnabled(true);
}

// Rebuilds the list on every call, so a repeated selection replaces the former one. Groups are
// expanded into their direct materials: a group of three plus one material from elsewhere gives
// four entries. Duplicates are kept, so a material selected both by itself and through its group
// is entered twice.
bool TMaterialSelectLogic::Select() {
    if (!CanSelect()) return false;
    settings_.Materials.clear();
    for (om::Object* o : SelectedElements()) {
        if (IsKindOf(o, u"Material")) {
            settings_.Materials.push_back(o);
        } else if (settings_.AllowGroups && IsKindOf(o, u"MaterialGroup")) {
            for (om::Object* m : DirectMaterials(space_, o)) settings_.Materials.push_back(m);
        }
    }
    if (settings_.OnSelect) settings_.OnSelect(settings_);
    // False here means the choice was delivered through OnSelect but the window stays open for the
    // next one. It is also the result when nothing could be selected, so it does not tell the two
    // cases apart.
    return !ContinuedSelect;
}

void TMaterialSelectLogic::NewMaterial() {
    // The wizard is looked up again at the time of use, and nothing is created when none is
    // registered.
    if (const TLeafWizard wizard = RegisteredLeafWizard(space_, QStringLiteral("Material")))
        NewLeafInTree(space_, *this, wizard, true);
    UpdateActions();
}

void TMaterialSelectLogic::NewGroup() {
    NewGroupInTree(space_, *this, QStringLiteral("MaterialGroup"), true, nullptr);
    UpdateActions();
}

void TMaterialSelectLogic::Inform() {
    if (om::Object* o = CurrentElement()) InformObjectByClass(o);
}

void TMaterialSelectLogic::ChooseDocument() {
    om::Object* chosen = SelectDocument(space_, settings_.Document, QStringLiteral("GOST_TU"),
                                        Tr(QStringLiteral("Выбор документа"), kMaterialSelectSection));
    // Cancelling keeps the document chosen before.
    if (!chosen) return;
    settings_.Document = chosen;
    if (OnDocumentChanged) OnDocumentChanged();
    // Comes after the document is stored, since a first document may be all the select command was
    // waiting for.
    UpdateActions();
}

TfrmMaterialSelect::TfrmMaterialSelect(TCatalogSpace& space, TMaterialSelectSettings& settings, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TMaterialSelectLogic>(space, settings), QStringLiteral("frmMaterialSelect"),
                     settings.HelpContext, parent) {
    TMaterialSelectLogic& l = Logic();
    setWindowTitle(Tr(settings.Caption.isEmpty() ? QStringLiteral("Выбор материала или группы") : settings.Caption,
                      kMaterialSelectSection));
    AddCommands({l.ActionSelect(), nullptr, l.ActionInform(), l.ActionNewGroup(), l.ActionNewMaterial(), nullptr,
                 l.ActionCollapse()});
    SetSelectAction(l.ActionSelect());
    SetMultiSelect(settings.MultiSelect);
    ContinuedSelectBox()->setVisible(settings.ShowContinuous);

    pnDocument_ = new QWidget(this);
    pnDocument_->setObjectName(QStringLiteral("pnDocument"));
    auto* document = new QVBoxLayout(pnDocument_);
    document->setContentsMargins(4, 2, 4, 2);
    document->addWidget(new QLabel(Tr(QStringLiteral("Документ на ТУ для выбранных материалов"), kMaterialSelectSection),
                                   pnDocument_));
    auto* row = new QHBoxLayout();
    edDocument_ = new QLineEdit(pnDocument_);
    edDocument_->setObjectName(QStringLiteral("edDocument"));
    edDocument_->setReadOnly(true);
    auto* ellipsis = new QToolButton(pnDocument_);
    ellipsis->setObjectName(QStringLiteral("btnDocument"));
    ellipsis->setText(QStringLiteral("..."));
    row->addWidget(edDocument_, 1);
    row->addWidget(ellipsis);
    document->addLayout(row);
    Body()->addWidget(pnDocument_);
    // The panel is built even when it stays hidden, so the callback below can write to the field
    // without checking for it.
    pnDocument_->setVisible(settings.ShowDocument);
    auto showDocument = [this] {
        edDocument_->setText(DocumentTitleOf(Logic().Settings().Document));
    };
    // Called once by hand to show the document already in the settings; the callback runs only on
    // a later choice.
    showDocument();
    l.OnDocumentChanged = showDocument;
    waiting_ = new QLabel(this);
    waiting_->setObjectName(QStringLiteral("lbWaiting"));
    // Plain text keeps QLabel from reading a message as rich text.
    waiting_->setTextFormat(Qt::PlainText);
    waiting_->setWordWrap(true);
    Body()->addWidget(waiting_);
    auto showWaiting = [this] {
        const QString text = Logic().SelectWaitText();
        waiting_->setText(text);
        waiting_->setVisible(!text.isEmpty());
    };
    // The logic has set its actions in its own constructor, before the connection below exists, so
    // the first state is fetched by hand.
    showWaiting();
    connect(l.ActionSelect(), &QAction::changed, this, showWaiting);
    connect(ellipsis, &QToolButton::clicked, this, [this] { Logic().ChooseDocument(); });
}

void SelectMaterials(TCatalogSpace& space, TMaterialSelectSettings& settings) {
    TfrmMaterialSelect window(space, settings);
    // The modal result is not used: a choice is reported through the settings by Select, possibly
    // several times while one window is open.
    ExecModal(window);
}

}  // namespace materials
