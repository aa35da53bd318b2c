/*
 * Runs a stepped dialog that inserts, updates or shows one property definition.
 * ExecutePropDefWizard builds the host widget, hands it an object wizard and the edited object,
 * then executes; the wizard calls back into the host through the handlers wired in Bind. Changes
 * in the type, entity and code controls go straight into the definition, and its type and measured
 * flag decide which steps are visible. Apply settles the code and the units of the fields. The
 * object wizard and the definition must both be set before the wizard runs, because the callbacks
 * use them.
 */
#include "materials/propdefs/PropDefWizard.h"

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/EnumItemEditor.h"
#include "materials/propdefs/MEntitySelect.h"
#include "materials/propdefs/PropDefTexts.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

// Step captions come in pairs: the rsPdwStep texts prompt the user in insert mode, the rsPdwTab
// texts name the same step in update and inform mode.
constexpr TResourceString rsPdwCaption{"Добавление свойства"};
constexpr TResourceString rsPdwStepName{"Введите наименование и код свойства"};
constexpr TResourceString rsPdwTabName{"Наименование и код"};
constexpr TResourceString rsPdwStepType{"Выберите тип свойства"};
constexpr TResourceString rsPdwTabType{"Тип свойства"};
constexpr TResourceString rsPdwStepEntity{"Выберите измеряемую сущность для свойства"};
constexpr TResourceString rsPdwTabEntity{"Измеряемая сущность"};
constexpr TResourceString rsPdwStepItems{"Введите значения свойства"};
constexpr TResourceString rsPdwTabItems{"Значения свойства"};
constexpr TResourceString rsPdwStepDescription{"Введите описание свойства"};
constexpr TResourceString rsPdwTabDescription{"Описание"};
constexpr TResourceString rsPdwName{"Наименование"};
constexpr TResourceString rsPdwCode{"Код"};
constexpr TResourceString rsPdwPartOf{"Входит в группу"};
constexpr TResourceString rsPdwMeasured{"Измеряемое"};
constexpr TResourceString rsPdwNoServer{"Сервер единиц измерения недоступен!"};
constexpr TResourceString rsPdwValue{"Значение"};
constexpr TResourceString rsPdwItemText{"Описание"};
constexpr TResourceString rsPdwAdd{"Добавить"};
constexpr TResourceString rsPdwDelete{"Удалить"};
constexpr TResourceString rsPdwUpdate{"Изменить"};
constexpr TResourceString rsPdwReport{"Показать отчет"};
constexpr TResourceString rsPdwMain{"Основные параметры"};
constexpr TResourceString rsPdwMeasuredWord{"измеряемое"};
constexpr TResourceString rsPdwProperty{"Свойство"};
constexpr TResourceString rsPdwDeleteItem{"Удалить значение свойства: %s?"};
constexpr TResourceString rsPdwExists{
    "Свойство \"%s\" уже присутствует в выбранной группе.\nПоказать указанное свойство в справочнике?"};
// The limit of 50 is spelled out in the text, so it must change together with kCodeLength.
constexpr TResourceString rsPdwCodeCut{
    "Длина поля \"Код\" не может превышать 50 символов!\nЗначение по умолчанию сохранено в виде:\n\n\"%s\""};
constexpr TResourceString rsPdwDimensionless{"Безразмерные"};
// The section name must match the one Translated passes to Tr.
const TResourceStringRegistration propDefWizardTexts{
    "TfrmPropDefWizard",
    {&rsPdwCaption, &rsPdwStepName, &rsPdwTabName, &rsPdwStepType, &rsPdwTabType, &rsPdwStepEntity, &rsPdwTabEntity,
     &rsPdwStepItems, &rsPdwTabItems, &rsPdwStepDescription, &rsPdwTabDescription, &rsPdwName, &rsPdwCode,
     &rsPdwPartOf, &rsPdwMeasured, &rsPdwNoServer, &rsPdwValue, &rsPdwItemText, &rsPdwAdd, &rsPdwDelete, &rsPdwUpdate,
     &rsPdwReport, &rsPdwMain, &rsPdwMeasuredWord, &rsPdwProperty, &rsPdwDeleteItem, &rsPdwExists, &rsPdwCodeCut,
     &rsPdwDimensionless}};

// Limits both typing in edCode_ and the code CodeFromName makes, so a stored code has the same
// bound either way.
constexpr int kCodeLength = 50;
// The values are positions in the steps array of the constructor; Steps.Item and CurrentIndex are
// used with them, so a step inserted there shifts these numbers too.
enum TStep { stName = 0, stType = 1, stEntity = 2, stItems = 3, stDescription = 4 };

// Translates at the moment of the call, which lets the caption tables hold plain UTF-8 literals.
QString Translated(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmPropDefWizard")); }

}  // namespace

// The value, not the position, is stored in propType and serves as the radio button's id: the last
// button on screen stores 0.
const TPropTypeChoice kPropTypeChoices[6] = {{1, "Перечислимое"}, {2, "Текст"},
                                             {3, "Логическое"},   {4, "Множественное"},
                                             {5, "Цвет и оптические свойства"}, {0, "Числовое"}};

QString PropTypeName(int propType) {
    for (const TPropTypeChoice& c : kPropTypeChoices)
        if (c.value == propType) return Translated(c.caption);
    return {};
}

QString PropTypeSummaryName(int propType) {
    // Indexed by propType itself, unlike kPropTypeChoices: type 0 comes first here and last there.
    // The range check below must follow the length of this array.
    static const char* const names[] = {"числовое", "перечислимое", "текст", "логическое", "множественное",
                                        "цвет и оптические свойства"};
    return propType >= 0 && propType <= 5 ? Translated(names[propType]) : QString();
}

// Returns what is forbidden, not what is offered: kind 2 leaves only type 1, kind 1 leaves types
// 0, 1 and 2, and any other kind forbids nothing.
std::set<int> DisabledPropTypesOfDomain(int domainKind) {
    if (domainKind == 2) return {0, 2, 3, 4, 5};
    if (domainKind == 1) return {3, 4, 5};
    return {};
}

// False only when a measurement manager exists and reports no connection. Setup then shows the
// warning, and the measured box stays disabled.
bool MeasurementServerConnected(TCatalogSpace& space) {
    TObjectSpace* objectSpace = GetObjectSpace(&space.System());
    if (!objectSpace || !objectSpace->MeasurementManager()) return true;
    return objectSpace->MeasurementManager()->IsConnected();
}

// cut is set only when characters are lost: a name of 50 characters passes whole with cut false,
// one of 51 loses its last character and sets it.
QString CodeFromName(const QString& name, bool& cut) {
    cut = name.size() > kCodeLength;
    return name.left(kCodeLength);
}

// Builds panels, model, actions and steps without reading a definition, as propDef_ is null until
// SetPropDef. Bind has to come last: it connects the controls, the model and the selection model
// created here. The body reads disabledTypes_, because the parameter has already been moved from.
TfrmPropDefWizard::TfrmPropDefWizard(TCatalogSpace& space, int editMode, std::set<int> disabledTypes)
    : space_(space), disabledTypes_(std::move(disabledTypes)) {
    setObjectName(QStringLiteral("frmPropDefWizard"));
    // Step 0: name and code.
    pnName_ = new QWidget(this);
    pnName_->setObjectName(QStringLiteral("pnName"));
    auto* name = new QGridLayout(pnName_);
    edName_ = new QLineEdit(pnName_);
    edName_->setObjectName(QStringLiteral("edName"));
    // Names may be much longer than codes, which is why a code derived from a name can need
    // cutting.
    edName_->setMaxLength(255);
    edCode_ = new QLineEdit(pnName_);
    edCode_->setObjectName(QStringLiteral("edCode"));
    edCode_->setMaxLength(kCodeLength);
    edPartOf_ = new QLabel(pnName_);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    auto* lbName = new QLabel(Tr(rsPdwName), pnName_);
    lbName->setBuddy(edName_);
    auto* lbCode = new QLabel(Tr(rsPdwCode), pnName_);
    lbCode->setBuddy(edCode_);
    name->addWidget(lbName, 0, 0);
    name->addWidget(edName_, 1, 0);
    name->addWidget(lbCode, 2, 0);
    name->addWidget(edCode_, 3, 0);
    name->addWidget(new QLabel(Tr(rsPdwPartOf), pnName_), 4, 0);
    name->addWidget(edPartOf_, 5, 0);
    name->setRowStretch(6, 1);
    // Step 1: the type.
    pnType_ = new QWidget(this);
    pnType_->setObjectName(QStringLiteral("pnType"));
    auto* type = new QVBoxLayout(pnType_);
    auto* rgType = new QGroupBox(Tr(rsPdwTabType), pnType_);
    rgType->setObjectName(QStringLiteral("rgPropType"));
    auto* typeButtons = new QVBoxLayout(rgType);
    types_ = new QButtonGroup(this);
    for (const TPropTypeChoice& c : kPropTypeChoices) {
        auto* button = new QRadioButton(Translated(c.caption), rgType);
        button->setObjectName(QStringLiteral("rbType%1").arg(c.value));
        button->setEnabled(!disabledTypes_.count(c.value));
        // With propType as the id, idClicked delivers the type directly to TypeChosen, and
        // TypeButton finds a button by type.
        types_->addButton(button, c.value);
        typeButtons->addWidget(button);
    }
    cbMeasured_ = new QCheckBox(Tr(rsPdwMeasured), pnType_);
    cbMeasured_->setObjectName(QStringLiteral("cbMeasured"));
    type->addWidget(rgType);
    type->addWidget(cbMeasured_);
    type->addStretch(1);
    // Step 2: the measured entity.
    pnEntity_ = new QWidget(this);
    pnEntity_->setObjectName(QStringLiteral("pnEntity"));
    auto* entity = new QGridLayout(pnEntity_);
    lbEntity_ = new QLabel(pnEntity_);
    lbEntity_->setObjectName(QStringLiteral("lbEntity"));
    lbEntity_->setFrameShape(QFrame::StyledPanel);
    btnEntity_ = new QToolButton(pnEntity_);
    btnEntity_->setObjectName(QStringLiteral("btnEntity"));
    btnEntity_->setText(QStringLiteral("..."));
    lbWarning_ = new QLabel(Tr(rsPdwNoServer), pnEntity_);
    lbWarning_->setObjectName(QStringLiteral("lbWarning"));
    lbWarning_->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
    entity->addWidget(new QLabel(Tr(rsPdwTabEntity), pnEntity_), 0, 0, 1, 2);
    entity->addWidget(lbEntity_, 1, 0);
    entity->addWidget(btnEntity_, 1, 1);
    entity->addWidget(lbWarning_, 2, 0, 1, 2);
    entity->setRowStretch(3, 1);
    entity->setColumnStretch(0, 1);
    // Step 3: the values.
    pnItems_ = new QWidget(this);
    pnItems_->setObjectName(QStringLiteral("pnItems"));
    auto* itemsLayout = new QGridLayout(pnItems_);
    // The rows stay unbound to a definition until SetPropDef gives the model its root.
    items_ = std::make_unique<TExpressionListModel>(space_, QStringLiteral("itemsOrdered"));
    tvItems_ = new QTableView(pnItems_);
    tvItems_->setObjectName(QStringLiteral("tvItems"));
    tvItems_->setModel(items_.get());
    tvItems_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvItems_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvItems_->verticalHeader()->hide();
    tvItems_->horizontalHeader()->setStretchLastSection(true);
    auto* buttons = new QVBoxLayout;
    // Each tuple holds the address of an action member, so the loop fills the three members and
    // gives each action a button of its own.
    for (auto [action, caption, key] : {std::tuple{&actionAdd_, &rsPdwAdd, "Ins"},
                                        std::tuple{&actionDelete_, &rsPdwDelete, "Del"},
                                        std::tuple{&actionUpdate_, &rsPdwUpdate, "F4"}}) {
        *action = new QAction(Tr(*caption), this);
        (*action)->setShortcut(QKeySequence(QString::fromLatin1(key)));
        (*action)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A WidgetWithChildrenShortcut works only for a widget that holds the action. Attached to
        // this panel, Del removes a value only while the focus is inside the values step, not
        // while text is edited in another one.
        pnItems_->addAction(*action);
        auto* button = new QPushButton(Tr(*caption), pnItems_);
        connect(button, &QPushButton::clicked, *action, &QAction::trigger);
        // The button mirrors its action from here on, so the other methods switch only the
        // actions.
        connect(*action, &QAction::enabledChanged, button, &QWidget::setEnabled);
        // visibleChanged carries no argument, so the state is read back from the action.
        connect(*action, &QAction::visibleChanged, button, [button, a = *action] { button->setVisible(a->isVisible()); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    itemDescription_ = new TfrmDescriptionEditor(pnItems_);
    itemDescription_->setObjectName(QStringLiteral("frmItemDescription"));
    itemsLayout->addWidget(tvItems_, 0, 0);
    itemsLayout->addLayout(buttons, 0, 1);
    itemsLayout->addWidget(itemDescription_, 1, 0, 1, 2);
    itemsLayout->setRowStretch(0, 2);
    itemsLayout->setRowStretch(1, 1);
    // Step 4: the description page of the object wizard docks here.
    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));

    wizard_.Sizeable = true;
    wizard_.SetMode(wmInsert);
    wizard_.ManagedControls.Add(edName_);
    wizard_.ManagedControls.Add(edCode_);
    wizard_.SetMode(EditModeToWizardMode(editMode));
    wizard_.WizardClass = QStringLiteral("PropDef");
    wizard_.Additional.SetCaption(Tr(rsPdwReport));
    wizard_.SetModeCaption(wmInsert, Tr(rsPdwCaption));
    // The order must match TStep.
    const std::pair<QWidget*, std::pair<const TResourceString*, const TResourceString*>> steps[] = {
        {pnName_, {&rsPdwStepName, &rsPdwTabName}},       {pnType_, {&rsPdwStepType, &rsPdwTabType}},
        {pnEntity_, {&rsPdwStepEntity, &rsPdwTabEntity}}, {pnItems_, {&rsPdwStepItems, &rsPdwTabItems}},
        {pnDescription_, {&rsPdwStepDescription, &rsPdwTabDescription}}};
    for (const auto& [panel, captions] : steps) {
        TlxWizardStep* step = wizard_.Steps.Add();
        step->Panel = panel;
        step->SetModeCaption(wmInsert, Tr(*captions.first));
        step->SetModeCaption(wmUpdate, Tr(*captions.second));
        step->SetModeCaption(wmInform, Tr(*captions.second));
    }
    SelectEntity = [](TCatalogSpace& s, om::Object* current) { return SelectMeasurementEntity(s, current); };
    EditItem = [](int mode, om::Object* def, om::Object*& item) { return ExecuteEnumItemEditor(mode, def, item); };
    Bind();
}

// Members are destroyed before the QWidget base deletes its children, so items_ would be gone
// while tvItems_ still pointed at it.
TfrmPropDefWizard::~TfrmPropDefWizard() {
    // The grid lets go of the rows before the model goes.
    tvItems_->setModel(nullptr);
}

// Takes ownership. Must be called before the wizard executes, as Setup and the callbacks use
// objectWizard_ without a check.
void TfrmPropDefWizard::SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard) {
    objectWizard_ = std::move(wizard);
}

// The type found here is the baseline StepChanged compares with. propType therefore has to be
// final before this call; set later, it would look like a change of type, and the existing values
// would be deleted.
void TfrmPropDefWizard::SetPropDef(om::Object* propDef) {
    propDef_ = propDef;
    rememberedType_ = IntOf(propDef_, u"propType");
    items_->SetRoot(propDef_);
}

QRadioButton* TfrmPropDefWizard::TypeButton(int propType) const {
    return qobject_cast<QRadioButton*>(types_->button(propType));
}

// Reads the measurementEntity link, while the setters write an id to MEntityReference; the callers
// rely on the link following that id.
om::Object* TfrmPropDefWizard::Entity() const { return LinkOf(propDef_, u"measurementEntity"); }

void TfrmPropDefWizard::Bind() {
    wizard_.OnSetup = [this](TlxCustomWizard&) { Setup(); };
    wizard_.OnShow = [this](TlxCustomWizard&) {
        objectWizard_->FocusFirst();
        // The description beside the grid is for reading only.
        itemDescription_->Logic().SetEditable(false);
        UpdateEnumActions();
    };
    wizard_.OnApply = [this](TlxCustomWizard&, QVariant& value) {
        // A true result counts as a refusal, which is why OnCanNext negates it. Here it sets value
        // to false and leaves before Apply runs.
        if (objectWizard_->CheckNameUnique(Tr(rsPdwExists))) {
            value = false;
            return;
        }
        Apply();
    };
    wizard_.OnStepComplete = [this](TlxCustomWizard&, QVariant& value) { value = StepComplete(); };
    wizard_.OnCanNext = [this](TlxCustomWizard&, QVariant& value) {
        value = !objectWizard_->CheckNameUnique(Tr(rsPdwExists));
    };
    // Adds what this host edits to the object wizard's share, so a changed code, type, entity
    // caption or value changes the sum. The items are written in row order, so a different order
    // changes it as well.
    wizard_.OnGetCheckSum = [this](TlxCustomWizard& w) {
        objectWizard_->GetCheckSum();
        w.CheckSumStream.WriteString(edCode_->text());
        w.CheckSumStream.WriteInteger(IntOf(propDef_, u"propType"));
        w.CheckSumStream.WriteString(lbEntity_->text());
        for (om::Object* item : items_->Objects()) {
            w.CheckSumStream.WriteString(TextOf(item, u"code"));
            w.CheckSumStream.WriteString(TextOf(item, u"itemValue"));
        }
    };
    wizard_.OnStepChange = [this](TlxCustomWizard&) { StepChanged(); };
    wizard_.OnGetStatusBar = [this](TlxCustomWizard&, QVariant& value) {
        value = objectWizard_->GetStatusBarText(Tr(rsPdwProperty));
    };
    wizard_.OnGetHelpContext = [this](TlxCustomWizard& w, QVariant& value) {
        // Outside insert mode value stays as it came in.
        if (w.Mode() != wmInsert) return;
        switch (w.Steps.CurrentIndex()) {
        case stName: value = 741; break;
        case stType: value = 742; break;
        case stEntity: value = 745; break;
        // The values step is visible for types 1 and 4 only, so 744 stands for type 4.
        case stItems: value = IntOf(propDef_, u"propType") == 1 ? 743 : 744; break;
        case stDescription: value = 746; break;
        // Reached for an index outside the five steps added in the constructor.
        default: value = 747; break;
        }
    };
    wizard_.OnAdditionalClick = [this](TlxCustomWizard&) {
        ShowObjectReport(space_, propDef_);
    };
    wizard_.OnGetConstraints = [this](TlxCustomWizard& w) {
        const bool insert = w.Mode() == wmInsert;
        // Sizes are picked for 96 dpi or for anything else, not scaled: inserting needs at least
        // 450 by 345 at 96 dpi and 500 by 430 otherwise.
        const bool dpi96 = logicalDpiY() == 96;
        w.MinWidth = dpi96 ? 450 : 500;
        w.MinHeight = dpi96 ? (insert ? 345 : 330) : (insert ? 430 : 420);
    };
    // idClicked comes from user clicks only, so the setChecked call in Setup does not reach
    // TypeChosen and no settingUp_ test is needed.
    connect(types_, &QButtonGroup::idClicked, this, [this](int id) { TypeChosen(id); });
    // toggled, like textChanged below, also fires when the program changes the control. Without
    // the settingUp_ test, merely loading a definition would write to it.
    connect(cbMeasured_, &QCheckBox::toggled, this, [this](bool on) {
        if (!settingUp_) MeasuredChanged(on);
    });
    connect(btnEntity_, &QToolButton::clicked, this, [this] { EntityButtonClick(); });
    connect(edCode_, &QLineEdit::textChanged, this, [this] {
        if (!settingUp_) CodeChanged();
    });
    connect(actionAdd_, &QAction::triggered, this, [this] { AddItem(); });
    connect(actionUpdate_, &QAction::triggered, this, [this] { UpdateItem(); });
    connect(actionDelete_, &QAction::triggered, this, [this] { DeleteItem(); });
    connect(tvItems_, &QTableView::doubleClicked, this, [this] {
        if (wizard_.Mode() != wmInform) UpdateItem();
    });
    connect(items_.get(), &TExpressionListModel::ListChanged, this, [this] { UpdateEnumActions(); });
    // setModel creates the selection model, so this works only after the constructor has set the
    // model; another setModel call would leave the connection on the old selection model.
    connect(tvItems_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Only the values of type 1 show a description, see ApplyTypeLayout.
        if (IntOf(propDef_, u"propType") == 1) itemDescription_->Logic().SetOwnerObject(FocusedItem());
        UpdateEnumActions();
    });
}

// Loads the definition into the controls. settingUp_ stays true throughout, so that filling the
// code and ticking the box do not run CodeChanged and MeasuredChanged.
void TfrmPropDefWizard::Setup() {
    settingUp_ = true;
    objectWizard_->Show();
    edCode_->setText(TextOf(propDef_, u"code"));
    edCode_->setToolTip(TextOf(propDef_, u"code"));
    if (QRadioButton* b = TypeButton(IntOf(propDef_, u"propType"))) b->setChecked(true);
    const bool connected = MeasurementServerConnected(space_);
    lbWarning_->setVisible(!connected);
    const bool inform = wizard_.Mode() == wmInform;
    const bool numeric = IntOf(propDef_, u"propType") == 0;
    // All four conditions are needed: a numeric type, an editable mode, a reachable server and
    // type 0 not being disabled.
    cbMeasured_->setEnabled(numeric && !inform && connected && !disabledTypes_.count(0));
    btnEntity_->setEnabled(!inform);
    for (QAbstractButton* b : types_->buttons()) b->setEnabled(!inform && !disabledTypes_.count(types_->id(b)));
    // Tests the stored reference rather than Entity(), so a definition whose reference does not
    // resolve still counts as measured.
    cbMeasured_->setChecked(numeric && !TextOf(propDef_, u"MEntityReference").isEmpty());
    wizard_.Steps.Item(stEntity)->SetVisible(numeric && cbMeasured_->isChecked());
    // Serves twice: MeasuredChanged returns to this entity when the box is ticked again, and Apply
    // compares with it to see whether the field units need renewing.
    rememberedEntity_ = Entity();
    lbEntity_->setText(TextOf(Entity(), u"caption"));
    actionAdd_->setVisible(!inform);
    actionDelete_->setVisible(!inform);
    actionUpdate_->setVisible(!inform);
    ApplyTypeLayout();
    settingUp_ = false;
}

// The values step, the grid's code column and header, and the item description follow the type.
void TfrmPropDefWizard::ApplyTypeLayout() {
    const int type = IntOf(propDef_, u"propType");
    // Only types 1 and 4 have a list of values. StepComplete ignores the step while it is hidden,
    // so other types are not held up by an empty list.
    wizard_.Steps.Item(stItems)->SetVisible(type == 1 || type == 4);
    std::vector<TListColumnDef> columns;
    // Type 4 shows code and text in two columns under a header; type 1 shows the text alone, and
    // the header is hidden below.
    if (type == 4) columns.push_back(TListColumnDef{Tr(rsPdwValue), QStringLiteral("code"), {}, {}, {}});
    columns.push_back(TListColumnDef{Tr(rsPdwItemText), QStringLiteral("itemValue"), {}, {}, {}});
    items_->SetColumns(std::move(columns));
    tvItems_->horizontalHeader()->setVisible(type == 4);
    itemDescription_->setVisible(type == 1);
    // Drops the previous owner; the next currentChanged sets the row to describe.
    itemDescription_->Logic().SetOwnerObject(nullptr);
}

// Stores the type at once but keeps the values of the former type. StepChanged deletes them only
// after the type step is left, so clicking from 1 to 4 and back to 1 loses nothing.
void TfrmPropDefWizard::TypeChosen(int propType) {
    if (!propDef_ || wizard_.Mode() == wmInform) return;
    propDef_->set(u"propType", om::Value(qint32(propType)));
    const bool numeric = propType == 0;
    cbMeasured_->setEnabled(numeric && MeasurementServerConnected(space_) && !disabledTypes_.count(0));
    // Unticking fires toggled, so MeasuredChanged(false) runs here and clears the reference. This
    // must precede the next line, which reads the box to decide on the entity step.
    if (!numeric && cbMeasured_->isChecked()) cbMeasured_->setChecked(false);
    wizard_.Steps.Item(stEntity)->SetVisible(cbMeasured_->isChecked());
    ApplyTypeLayout();
    wizard_.Refresh(true);
}

// Unticking empties the reference. Ticking it restores the entity known from Setup or, if there
// was none, looks for the dimensionless one; an entity already linked is kept.
void TfrmPropDefWizard::MeasuredChanged(bool measured) {
    if (!propDef_ || wizard_.Mode() == wmInform) return;
    if (!measured) {
        propDef_->set(u"MEntityReference", om::Value(QString()));
    } else if (!Entity()) {
        try {
            // An empty id means there is no entity to return to.
            QString id = TextOf(rememberedEntity_, u"id");
            if (id.isEmpty()) {
                om::ocl::Variables vars;
                // The caption goes in as a variable, so quotes in a translated text cannot break
                // the expression.
                vars.set(QStringLiteral("varCaption"), om::ocl::Value(Tr(rsPdwDimensionless)));
                id = TextOf(TCatalogSpace::ObjectOf(space_.Evaluate(
                                QStringLiteral("MeasurementEntity.allInstances->select(caption=varCaption)->first"),
                                nullptr, vars)),
                            u"id");
            }
            propDef_->set(u"MEntityReference", om::Value(id));
        } catch (const std::exception&) {
            // Without the units catalogue the entity stays unchosen.
        }
    }
    // Read back through the link, so the label shows what was really resolved. If the lookup
    // failed it stays empty, and StepComplete holds the visible entity step until one is chosen.
    lbEntity_->setText(TextOf(Entity(), u"caption"));
    wizard_.Steps.Item(stEntity)->SetVisible(measured);
    wizard_.Refresh(true);
}

void TfrmPropDefWizard::EntityButtonClick() {
    if (!propDef_ || wizard_.Mode() == wmInform || !SelectEntity) return;
    SetEntity(SelectEntity(space_, Entity()));
}

// A null entity changes nothing, so the former choice survives a selection without a result.
// rememberedEntity_ is left alone on purpose of comparison in Apply.
void TfrmPropDefWizard::SetEntity(om::Object* entity) {
    if (!entity) return;
    propDef_->set(u"MEntityReference", om::Value(TextOf(entity, u"id")));
    lbEntity_->setText(TextOf(Entity(), u"caption"));
    wizard_.Refresh(true);
}

void TfrmPropDefWizard::CodeChanged() {
    if (!propDef_ || wizard_.Mode() == wmInform) return;
    // The object gets the trimmed code, while the edit keeps its text, so a space typed in the
    // middle of an entry is not taken away.
    propDef_->set(u"code", om::Value(edCode_->text().trimmed()));
    edCode_->setToolTip(TextOf(propDef_, u"code"));
}

// The object wizard's own check comes first. A hidden step cannot block: the entity and the values
// are demanded only while their steps are visible.
bool TfrmPropDefWizard::StepComplete() {
    if (!objectWizard_->CanNext()) return false;
    const TlxWizardStep* step = wizard_.Steps.GetCurrent();
    if (!step) return true;
    if (step->Index() == stEntity && step->Visible()) return Entity() != nullptr;
    // Either source is enough, so a model not yet refreshed does not block a definition that
    // already has values.
    if (step->Index() == stItems && step->Visible()) return !items_->Objects().empty() || !propDef_->list(u"items").isEmpty();
    return true;
}

// Runs after every change of step and does three jobs: clears values of an abandoned type, focuses
// a first row on the values step, and rebuilds the summary when its page is current.
void TfrmPropDefWizard::StepChanged() {
    const int current = wizard_.Steps.CurrentIndex();
    // While the type step is current the choice may still change, so nothing is deleted there.
    // With 1 remembered and 4 chosen, moving on deletes the items and remembers 4, and later step
    // changes find no difference.
    if (current != stType && propDef_ && wizard_.Mode() != wmInform) {
        const int type = IntOf(propDef_, u"propType");
        if (type != rememberedType_) {
            // The values of the type left behind go.
            std::vector<om::Object*> items(propDef_->list(u"items").begin(), propDef_->list(u"items").end());
            // Walks the copy made above, as deleting an item can change the definition's own list
            // during the loop.
            for (om::Object* item : items) item->deleteObject();
            items_->Refresh();
        }
        rememberedType_ = type;
    }
    // Without a current row, changing and deleting would be disabled and no description shown.
    if (current == stItems && !FocusedItem() && items_->Count() > 0) FocusItem(items_->ObjectAt(0));
    if (objectWizard_->GetCurrentPageKey() != pkSummary) return;
    TframeSummaryPage* page = objectWizard_->GetSummaryPage();
    page->Clear();
    const int type = IntOf(propDef_, u"propType");
    QString typeText = PropTypeSummaryName(type);
    if (Entity()) typeText += u' ' + Tr(rsPdwMeasuredWord);
    auto* main = page->Sections().AddSection(Tr(rsPdwMain));
    main->Add(Tr(rsPdwName), objectWizard_->GetName());
    const QString code = TextOf(propDef_, u"code");
    // An empty code shows the name, since Apply derives the code from it.
    main->Add(Tr(rsPdwCode), code.isEmpty() ? objectWizard_->GetName() : code);
    main->Add(Tr(rsPdwTabType), typeText);
    if (Entity()) main->Add(Tr(rsPdwTabEntity), TextOf(Entity(), u"caption"));
    items_->Refresh();
    if (items_->Count() > 0) {
        auto* values = page->Sections().AddSection(Tr(rsPdwTabItems));
        for (om::Object* item : items_->Objects()) {
            // Type 1 shows no codes in the grid either, so its text stands alone.
            if (type == 1) values->Add(TextOf(item, u"itemValue"), QString());
            else values->Add(TextOf(item, u"code"), TextOf(item, u"itemValue"));
        }
    }
    page->Refresh();
}

// The object wizard applies first, because a missing code is then made from the name held by the
// definition, not from the edit. A name of 60 characters gives a code of its first 50, and a
// message shows the result.
void TfrmPropDefWizard::Apply() {
    objectWizard_->Apply();
    const QString code = edCode_->text().trimmed();
    if (!code.isEmpty()) {
        propDef_->set(u"code", om::Value(code));
    } else {
        bool cut = false;
        const QString made = CodeFromName(TextOf(propDef_, u"name"), cut);
        propDef_->set(u"code", om::Value(made));
        if (cut) ShowInfoMessage(WizardFormat(Tr(rsPdwCodeCut), {made}));
    }
    // Compares with the entity found in Setup, so switching away and back within one session
    // leaves the units alone.
    if (IntOf(propDef_, u"propType") == 0 && Entity() != rememberedEntity_) RenewFieldUnits();
}

// Brings the unit of each field in line with the new entity. A field of type 1 keeps a compatible
// unit and otherwise gets the entity's basic unit. Where the field is of another type or no entity
// is left, keep stays null and the unit is cleared; a field without a unit stays without one.
void TfrmPropDefWizard::RenewFieldUnits() {
    om::Object* entity = Entity();
    for (om::Object* field : propDef_->list(u"fieldDefs")) {
        om::Object* unit = LinkOf(field, u"measurementUnit");
        om::Object* keep = nullptr;
        if (IntOf(field, u"fieldType") == 1 && unit && entity) {
            auto* measurementUnit = ModelCast<TMeasurementUnit>(unit);
            auto* element = ModelCast<TMeasurementElement>(entity);
            // A failed cast counts as incompatible and leads to the basic unit as well.
            keep = measurementUnit && element && measurementUnit->compatible(element) ? unit
                                                                                      : LinkOf(entity, u"basicUnit");
        }
        // Writes only real changes, so fields that already fit are not modified.
        if (keep != unit) field->set(u"measurementUnit", om::Value(keep));
    }
}

// The grid's current row is the single source for the focused value; without one the result is
// null, which callers must test.
om::Object* TfrmPropDefWizard::FocusedItem() const {
    const QModelIndex current = tvItems_->currentIndex();
    return current.isValid() ? items_->ObjectAt(current.row()) : nullptr;
}

// Refreshes first, so that an item just created has a row to be found. An item not in the list
// leaves the current row as it is. The actions are updated explicitly, because currentChanged
// stays silent when the row does not change.
void TfrmPropDefWizard::FocusItem(om::Object* item) {
    items_->Refresh();
    const int row = items_->IndexOf(item);
    if (row >= 0) tvItems_->setCurrentIndex(items_->index(row, 0));
    UpdateEnumActions();
}

void TfrmPropDefWizard::UpdateEnumActions() {
    const bool inform = wizard_.Mode() == wmInform;
    actionAdd_->setEnabled(!inform);
    actionDelete_->setEnabled(!inform && FocusedItem());
    actionUpdate_->setEnabled(!inform && FocusedItem());
}

void TfrmPropDefWizard::AddItem() {
    if (wizard_.Mode() == wmInform || !EditItem) return;
    om::Object* item = nullptr;
    // The editor hands the new object back through item. That pointer, not the returned bool,
    // decides whether there is something to focus.
    EditItem(0, propDef_, item);
    if (item) FocusItem(item);
    wizard_.Refresh(true);
}

void TfrmPropDefWizard::UpdateItem() {
    om::Object* item = FocusedItem();
    if (wizard_.Mode() == wmInform || !item || !EditItem) return;
    EditItem(1, propDef_, item);
    // The argument is fetched before FocusItem refreshes the rows, so the focus follows the item
    // if it moves to another row.
    FocusItem(FocusedItem());
    // The current row may be the same as before, in which case no currentChanged would renew the
    // description.
    if (IntOf(propDef_, u"propType") == 1) itemDescription_->Logic().Reload();
    wizard_.Refresh(true);
}

void TfrmPropDefWizard::DeleteItem() {
    om::Object* item = FocusedItem();
    IObjectDeletion* deletion = ObjectDeletion(space_);
    if (wizard_.Mode() == wmInform || !item || !deletion) return;
    // Row and question are taken before the deletion, while the item still exists.
    const int row = items_->IndexOf(item);
    const QString question = WizardFormat(Tr(rsPdwDeleteItem), {TextOf(item, u"itemValue")});
    if (!deletion->DeleteObjectWithCheck(*item, nullptr, true, question, true, 1)) return;
    items_->Refresh();
    // Focus moves to the row that took the deleted one's place, or to the new last row. Of three
    // rows, deleting row 2 leaves two, and min(2, 1) gives 1; deleting row 0 gives 0.
    if (items_->Count() > 0) FocusItem(items_->ObjectAt(std::min(row, items_->Count() - 1)));
    wizard_.Refresh(true);
}

om::Object* ExecutePropDefWizard(TCatalogSpace& space, int editMode, om::Object* propDef, bool makePersistent,
                                 const std::set<int>& disabledTypes, om::Object* parentGroup) {
    // The callbacks capture this host, so it has to outlive Execute; as a local it goes away only
    // when the function returns.
    TfrmPropDefWizard host(space, editMode, disabledTypes);
    TlxCustomWizard& wizard = host.Wizard();
    host.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        wizard, host.PartOfLabel(), host.NameEdit(), parentGroup, QStringLiteral("PropDef"), makePersistent,
        QStringLiteral("PropDef"), quint8(wpSummary | wpDescription | wpUniqueName), QStringLiteral("TfrmPropDefWizard"),
        space));
    TAbsTreeLeafWizard& objectWizard = *host.ObjectWizard();
    // Set before Setup, so that the place for the description page is known by then.
    objectWizard.DescriptionHost = host.DescriptionHost();
    om::Object* edited = objectWizard.Setup(propDef);
    // Without an object to edit the wizard is not run, and the caller gets null as after a cancel.
    if (!edited) return nullptr;
    // A new definition starts as an enumeration.
    if (editMode == 0) edited->set(u"propType", om::Value(qint32(1)));
    host.SetPropDef(edited);
    wizard.MakePersistent = makePersistent;
    wizard.HelpContext = 26;
    wizard.Additional.SetEnabled(HasObjectReport(space));
    // Without the description page the step shows nothing.
    if (!objectWizard.GetDescriptionEditor()) wizard.Steps.Item(4)->SetVisible(false);
    return objectWizard.Execute();
}

}  // namespace materials
