/*
 * Builds the pages of a dialog that edits one material object and supplies the rules behind them.
 * TfrmMaterialWizard owns the widgets and the step framework, TMaterialWizard owns the logic, and
 * SetObjectWizard joins the two by routing framework events and button clicks to the logic. The
 * document and the applicability are written to the material as soon as they are chosen, while a
 * typed replacement condition waits until its editor is left or Apply runs. ExecuteMaterialWizard
 * gives the order to follow: host, logic, description host, Setup, Execute. Substitutes are
 * handled through link objects, each leading to the other material and carrying its condition.
 */
#include "materials/catalog/wizards/MaterialWizard.h"

#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ObjectHash.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

constexpr TResourceString rsMwCaption{"Добавление материала"};
constexpr TResourceString rsMwStepName{"Введите основные сведения о материале"};
constexpr TResourceString rsMwPageName{"Основные сведения"};
constexpr TResourceString rsMwStepDescription{"Введите описание материала"};
constexpr TResourceString rsMwPageDescription{"Описание"};
constexpr TResourceString rsMwStepSubstitutes{"Добавьте материалы-заменители"};
constexpr TResourceString rsMwPageSubstitutes{"Заменители"};
constexpr TResourceString rsMwStepProperties{"Добавьте свойства материала"};
constexpr TResourceString rsMwStepSuppliers{"Добавьте информацию о производителях и поставщиках материала"};
constexpr TResourceString rsMwName{"Наименование"};
constexpr TResourceString rsMwPartOf{"Входит в группу"};
constexpr TResourceString rsMwDocument{"Документ на материал"};
constexpr TResourceString rsMwDocumentShort{"Документ"};
constexpr TResourceString rsMwDetails{"Подробнее"};
constexpr TResourceString rsMwClear{"Очистить"};
constexpr TResourceString rsMwCode{"Код материала"};
constexpr TResourceString rsMwCodeShort{"Код"};
constexpr TResourceString rsMwUnlink{"Удалить связь с кодификатором"};
constexpr TResourceString rsMwAbility{"Применяемость"};
constexpr TResourceString rsMwAbilityNote{"При вводе кода материал становится применяемым"};
constexpr TResourceString rsMwAbilityHidden{
    "Материал без признака \"Применяемость\" не будет показан в дереве: включен режим \"Показать материалы с учетом "
    "применяемости\""};
constexpr TResourceString rsMwAbilityHiddenNew{
    "Материал без признака \"Применяемость\" скрыт в режиме \"Показать материалы с учетом применяемости\": новый "
    "материал будет показан в дереве только до его обновления"};
constexpr TResourceString rsMwAdd{"Добавить"};
constexpr TResourceString rsMwDelete{"Удалить"};
constexpr TResourceString rsMwCondition{"Условие замены"};
constexpr TResourceString rsMwReport{"Показать отчет"};
constexpr TResourceString rsMwMainParams{"Основные параметры"};
constexpr TResourceString rsMwYes{"Да"};
constexpr TResourceString rsMwNo{"Нет"};
constexpr TResourceString rsMwChooseDocument{"Выбор документа"};
// The first placeholder takes the name of the material found and the second its document;
// CheckDuplicateMaterial passes them in this order.
constexpr TResourceString rsMwExists{
    "Материал уже присутствует в справочнике.\n  Наименование: %s\nДокумент: %s\nПоказать указанный материал в справочнике?"};
constexpr TResourceString rsMwSelfSubstitute{"Нельзя использовать в качестве заменителя заменяемый материал."};
constexpr TResourceString rsMwDeleteOne{"Удалить материал-заменитель \"%s\"?"};
constexpr TResourceString rsMwDeleteMany{"Удалить выбранные материалы-заменители (%d шт.)?"};
// The table keeps addresses, so the texts it lists need static storage. A text added above is
// entered here as well.
const TResourceStringRegistration materialWizardTexts{
    "MaterialWizard",
    {&rsMwCaption, &rsMwStepName, &rsMwPageName, &rsMwStepDescription, &rsMwPageDescription, &rsMwStepSubstitutes,
     &rsMwPageSubstitutes, &rsMwStepProperties, &rsMwStepSuppliers, &rsMwName, &rsMwPartOf, &rsMwDocument,
     &rsMwDocumentShort, &rsMwDetails, &rsMwClear, &rsMwCode, &rsMwCodeShort, &rsMwUnlink, &rsMwAbility,
     &rsMwAbilityNote, &rsMwAbilityHidden, &rsMwAbilityHiddenNew, &rsMwAdd, &rsMwDelete, &rsMwCondition, &rsMwReport, &rsMwMainParams, &rsMwYes, &rsMwNo,
     &rsMwChooseDocument, &rsMwExists, &rsMwSelfSubstitute, &rsMwDeleteOne, &rsMwDeleteMany}};

// The parent owns the button, while its place in a layout is left to the caller. The object name
// is given untranslated, so it stays the same in any language.
QPushButton* MaterialWizardButton(const TResourceString& text, QWidget* parent, const char* name) {
    auto* button = new QPushButton(Tr(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

}  // namespace

// With a document the candidates come from following its material link; without one a query goes
// through all materials and keeps those whose document is nil. The comparison respects case, so
// "Steel" does not match "steel". Deleted objects are passed over and the first match wins.
om::Object* FindMaterialByName(TCatalogSpace& space, om::Object* document, om::Object* skip, const QString& name) {
    if (name.isEmpty()) return nullptr;
    const std::vector<om::Object*> candidates =
        document ? space.EvaluateList(QStringLiteral("material"), document)
                 : space.EvaluateList(QStringLiteral("Material.allInstances->select(gost_Mat=nil)"), nullptr);
    for (om::Object* m : candidates)
        if (m != skip && !m->isDeleted() && TextOf(m, u"name") == name) return m;
    return nullptr;
}

// Inserting takes 25 pixels more height than the other modes at either resolution. At 120 pixels
// per inch, for example, an insert gets 550 by 465 and an update 550 by 440.
QSize MaterialWizardConstraints(TlxWizardMode mode, int pixelsPerInch) {
    const bool insert = mode == wmInsert;
    if (pixelsPerInch == 96) return {500, insert ? 385 : 360};
    return {550, insert ? 465 : 440};
}

// Creates the widgets and the three fixed steps without connecting any of them: the logic object
// needs this host to exist first and is attached later through SetObjectWizard.
TfrmMaterialWizard::TfrmMaterialWizard(TCatalogSpace& space, int editMode) : space_(space) {
    setObjectName(QStringLiteral("frmMaterialWizard"));
    pnName_ = new QWidget(this);
    pnName_->setObjectName(QStringLiteral("pnName"));
    auto* grid = new QGridLayout(pnName_);
    grid->setContentsMargins(6, 4, 6, 4);
    int row = 0;
    grid->addWidget(new QLabel(Tr(rsMwName), pnName_), row++, 0, 1, 3);
    edName_ = new QLineEdit(pnName_);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    grid->addWidget(edName_, row++, 0, 1, 3);
    grid->addWidget(new QLabel(Tr(rsMwPartOf), pnName_), row++, 0, 1, 3);
    edPartOf_ = new QLabel(pnName_);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    edPartOf_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(edPartOf_, row++, 0, 1, 3);
    grid->addWidget(new QLabel(Tr(rsMwDocument), pnName_), row++, 0, 1, 3);
    edGost_ = new QLineEdit(pnName_);
    edGost_->setObjectName(QStringLiteral("edGost"));
    edGost_->setReadOnly(true);
    btnGostInform_ = MaterialWizardButton(rsMwDetails, pnName_, "btnGostInform");
    btnGostClear_ = MaterialWizardButton(rsMwClear, pnName_, "btnGostClear");
    btnGostSelect_ = new QToolButton(pnName_);
    btnGostSelect_->setObjectName(QStringLiteral("btnGostSelect"));
    btnGostSelect_->setText(QStringLiteral("..."));
    auto* gostRow = new QHBoxLayout();
    gostRow->setSpacing(0);
    gostRow->addWidget(edGost_, 1);
    gostRow->addWidget(btnGostSelect_);
    // The field, "Подробнее" and "Очистить" share one grid row, so the counter moves on only with
    // the last of them. Here it is 5 for all three; the code field below does the same with row 7.
    grid->addLayout(gostRow, row, 0);
    grid->addWidget(btnGostInform_, row, 1);
    grid->addWidget(btnGostClear_, row++, 2);
    grid->addWidget(new QLabel(Tr(rsMwCode), pnName_), row++, 0, 1, 3);
    edCode_ = new QLineEdit(pnName_);
    edCode_->setObjectName(QStringLiteral("edCode"));
    edCode_->setMaxLength(50);
    btnUnlinkCode_ = MaterialWizardButton(rsMwUnlink, pnName_, "btnUnlinkCode");
    btnCodeDetails_ = MaterialWizardButton(rsMwDetails, pnName_, "btnCodeDetails");
    grid->addWidget(edCode_, row, 0);
    grid->addWidget(btnCodeDetails_, row, 1);
    grid->addWidget(btnUnlinkCode_, row++, 2);
    cbAbility_ = new QCheckBox(Tr(rsMwAbility), pnName_);
    cbAbility_->setObjectName(QStringLiteral("cbAbility"));
    grid->addWidget(cbAbility_, row++, 0, 1, 3);
    auto* note = new QLabel(Tr(rsMwAbilityNote), pnName_);
    note->setEnabled(false);
    grid->addWidget(note, row++, 0, 1, 3);
    lbAbilityHidden_ = new QLabel(Tr(rsMwAbilityHidden), pnName_);
    lbAbilityHidden_->setObjectName(QStringLiteral("lbAbilityHidden"));
    lbAbilityHidden_->setWordWrap(true);
    // Stays hidden until ShowAbilityEffect has a material and a mode to judge by.
    lbAbilityHidden_->hide();
    grid->addWidget(lbAbilityHidden_, row++, 0, 1, 3);
    // The counter now stands one past the last used row (11), and that empty row takes the spare
    // height, which keeps the fields together at the top.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);

    // Left empty here: ExecuteMaterialWizard hands this widget to the logic as the host of the
    // description.
    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));

    pnSubstitutions_ = new QWidget(this);
    pnSubstitutions_->setObjectName(QStringLiteral("SubstitutionsPage"));
    auto* page = new QVBoxLayout(pnSubstitutions_);
    page->setContentsMargins(2, 2, 2, 2);
    auto* splitter = new QSplitter(Qt::Vertical, pnSubstitutions_);
    auto* top = new QWidget(splitter);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    tvSubstitutes_ = new QTableView(top);
    tvSubstitutes_->setObjectName(QStringLiteral("tvSubstitutes"));
    tvSubstitutes_->verticalHeader()->hide();
    tvSubstitutes_->horizontalHeader()->setStretchLastSection(true);
    tvSubstitutes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSubstitutes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected for deletion, while the current row alone decides which
    // condition is shown below the grid.
    tvSubstitutes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    topRow->addWidget(tvSubstitutes_, 1);
    auto* buttons = new QVBoxLayout();
    btnAddSubst_ = MaterialWizardButton(rsMwAdd, top, "btnInsertSubstitution");
    btnDelSubst_ = MaterialWizardButton(rsMwDelete, top, "btnDeleteSubstitution");
    btnInfSubst_ = MaterialWizardButton(rsMwDetails, top, "btnInformSubstitution");
    buttons->addWidget(btnAddSubst_);
    buttons->addWidget(btnDelSubst_);
    buttons->addWidget(btnInfSubst_);
    buttons->addStretch(1);
    topRow->addLayout(buttons);
    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(new QLabel(Tr(rsMwCondition), bottom));
    pnCondition_ = new QWidget(bottom);
    pnCondition_->setObjectName(QStringLiteral("pnCondition"));
    // A layout created with a widget as its parent installs itself on that widget. BindCondition
    // puts the editor into this layout, so it has to exist before the first substitution is
    // focused.
    new QVBoxLayout(pnCondition_);
    pnCondition_->layout()->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(pnCondition_, 1);
    page->addWidget(splitter);

    PrepareObjectWizard(wizard_, editMode, {edName_, edCode_, cbAbility_}, QStringLiteral("Material"), Tr(rsMwReport),
                        Tr(rsMwCaption));
    // The order of these steps matters, since they are also addressed by number: AllowApply goes
    // back to step 0 for the name, code and applicability, and the step change handler treats step
    // 2 as the substitutes.
    AddObjectStep(wizard_, pnName_, Tr(rsMwStepName), Tr(rsMwPageName));
    AddObjectStep(wizard_, pnDescription_, Tr(rsMwStepDescription), Tr(rsMwPageDescription));
    AddObjectStep(wizard_, pnSubstitutions_, Tr(rsMwStepSubstitutes), Tr(rsMwPageSubstitutes));
}

// The model belongs to the logic object, which goes with the members, before the QWidget base
// deletes the child view. The view therefore lets go of the model while both are still alive.
TfrmMaterialWizard::~TfrmMaterialWizard() {
    if (tvSubstitutes_) tvSubstitutes_->setModel(nullptr);
}

// Takes ownership and installs the handlers. They capture the raw pointer of this logic object and
// the button connections add up, so call it once for a host, before the wizard is executed.
void TfrmMaterialWizard::SetObjectWizard(std::unique_ptr<TMaterialWizard> wizard) {
    objectWizard_ = std::move(wizard);
    TMaterialWizard* w = objectWizard_.get();
    wizard_.OnSetup = [w](TlxCustomWizard&) { w->Show(); };
    wizard_.OnShow = [w](TlxCustomWizard&) { w->FocusFirst(); };
    // Apply runs only after AllowApply has agreed; the same answer goes back to the framework
    // through the value.
    wizard_.OnApply = [w](TlxCustomWizard&, QVariant& value) {
        value = w->AllowApply();
        if (value.toBool()) w->Apply();
    };
    // The qualified name calls the base version directly, without virtual dispatch. The checks for
    // a duplicate name and code belong to OnCanNext below.
    wizard_.OnStepComplete = [w](TlxCustomWizard&, QVariant& value) { value = w->TAbsTreeLeafWizard::CanNext(); };
    wizard_.OnCanNext = [w](TlxCustomWizard&, QVariant& value) { value = w->AllowNext(); };
    wizard_.OnGetCheckSum = [w](TlxCustomWizard&) { w->GetCheckSum(); };
    // Entering the summary rebuilds it each time, so it shows what was changed on the earlier
    // pages.
    wizard_.OnStepChange = [this, w](TlxCustomWizard&) {
        if (w->GetCurrentPageKey() == pkSummary) w->RebuildSummary();
        // On the substitutes step the first row is focused if none is, which also brings up its
        // condition editor. A row focused earlier is kept when the user comes back.
        if (wizard_.Steps.CurrentIndex() == 2) {
            tvSubstitutes_->setFocus();
            if (!w->FocusedSubstitution() && w->Substitutions().Count() > 0)
                w->FocusSubstitution(w->Substitutions().ObjectAt(0));
        }
        // The suppliers step gets the same treatment: the first supplier is focused only when
        // there is a list and nothing in it is focused yet.
        if (w->GetCurrentPageKey() == pkSuppliers)
            if (TfrmCommonWizardPages* suppliers = w->GetSuppliersPage();
                suppliers && !suppliers->GetFocusedSupplier() && suppliers->SupplierList().Count() > 0)
                suppliers->FocusSupplier(suppliers->SupplierList().ObjectAt(0));
        w->UpdateSubstitutionStates();
    };
    wizard_.OnGetStatusBar = [w](TlxCustomWizard&, QVariant& value) {
        QString text = w->GetStatusBarText();
        if (om::Object* document = LinkOf(w->Material(), u"gost_Mat"))
            text += u' ' + TextOf(document, u"displayValue");
        value = text;
    };
    // Only insert mode has a topic for each step: step 0 gives 721, step 2 gives 724, and an index
    // outside 0 to 4 gives 927. In the other modes the value is left as it came.
    wizard_.OnGetHelpContext = [](TlxCustomWizard& wizard, QVariant& value) {
        if (wizard.Mode() != wmInsert) return;
        static const int contexts[] = {721, 722, 724, 726, 727};
        const int index = wizard.Steps.CurrentIndex();
        value = index >= 0 && index < 5 ? contexts[index] : 927;
    };
    wizard_.OnAdditionalClick = [w](TlxCustomWizard&) {
        ShowObjectReport(w->Space(), w->Material());
    };
    wizard_.OnGetConstraints = [this](TlxCustomWizard& wizard) {
        const QSize size = MaterialWizardConstraints(wizard.Mode(), logicalDpiY());
        wizard.MinWidth = size.width();
        wizard.MinHeight = size.height();
    };
    btnGostSelect_->setVisible(wizard_.Mode() != wmInform);
    connect(btnGostSelect_, &QToolButton::clicked, this, [w] { w->ChooseDocument(); });
    connect(btnGostClear_, &QPushButton::clicked, this, [w] { w->ClearDocument(); });
    connect(btnGostInform_, &QPushButton::clicked, this, [w] { w->InformDocument(); });
    // The signal toggled also fires when code changes the box, so the ticks made by CodeChanged
    // and AllowApply reach the material through this connection as well.
    connect(cbAbility_, &QCheckBox::toggled, this, [w](bool on) { w->AbilityToggled(on); });
    connect(btnAddSubst_, &QPushButton::clicked, this, [w] { w->AddSubstitutes(); });
    connect(btnDelSubst_, &QPushButton::clicked, this, [w] { w->DeleteSubstitutes(); });
    connect(btnInfSubst_, &QPushButton::clicked, this, [w] { w->InformSubstitute(); });
    connect(tvSubstitutes_, &QTableView::doubleClicked, this, [w] { w->InformSubstitute(); });
}

// The rows of the substitutes list are the link objects, not the materials themselves; the name
// column and the sort order follow each link to its substitute.
TMaterialWizard::TMaterialWizard(TfrmMaterialWizard& host, om::Object* parentGroup, bool makePersistent,
                                 TCatalogSpace& space)
    : TAbsTreeLeafWizard(host.Wizard(), host.PartOfLabel(), host.NameEdit(), parentGroup, QStringLiteral("Material"),
                         makePersistent, QStringLiteral("Material"),
                         quint8(wpSummary | wpProperties | wpDescription | wpSuppliers | wpUniqueName),
                         QStringLiteral("TfrmMaterialWizard"), space),
      host_(host),
      substitutions_(std::make_unique<TExpressionListModel>(
          space, QStringLiteral("substitutesSubstitution->orderby(substitutes.displayValue)"))) {
    substitutions_->SetColumns({TListColumnDef{Tr(rsMwName), QStringLiteral("substitutes.displayValue"), {}, {}, {}}});
}

// The view outlives this object, so it has to drop the model before the model is destroyed with
// the members.
TMaterialWizard::~TMaterialWizard() {
    host_.SubstitutesView()->setModel(nullptr);
    condition_.reset();
}

// The base version comes first because it returns the material that everything below works on. The
// applicability found here is kept in ability_, and AllowApply compares against it to see whether
// the user changed it.
om::Object* TMaterialWizard::Setup(om::Object* object) {
    om::Object* material = TAbsTreeLeafWizard::Setup(object);
    ability_ = IntOf(material, u"ability");
    substitutions_->SetRoot(material);
    QTableView* view = host_.SubstitutesView();
    view->setModel(substitutions_.get());
    // Setting a model gives the view a new selection model, so these connections have to come
    // after setModel. Both signals are needed: the current row can move without the selection
    // changing, and the other way round.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [this] { UpdateSubstitutionStates(); });
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [this] { UpdateSubstitutionStates(); });
    BindNameEdit(host_.CodeEdit(), host_.UnlinkCodeButton(), [this] { CodeChanged(); }, host_.CodeDetailsButton());
    // The page's layout places the code field and its buttons: the width fixed for hand-placed pages is undone.
    host_.CodeEdit()->setMinimumWidth(0);
    host_.CodeEdit()->setMaximumWidth(QWIDGETSIZE_MAX);
    return material;
}

// Loads the material into the page without letting the loading alter it. The applicability is read
// first, because filling the code field can run CodeChanged, which ticks the box and so writes to
// the material. A material with a code but applicability 0 would otherwise turn into 1 just by
// being opened.
void TMaterialWizard::Show() {
    om::Object* material = Material();
    const int remembered = IntOf(material, u"ability");
    TAbsTreeLeafWizard::Show();
    host_.CodeEdit()->setText(TextOf(material, u"code"));
    if (material && IntOf(material, u"ability") != remembered) material->set(u"ability", qint32(remembered));
    {
        // With the signals blocked, setting the box from the stored value does not go through
        // AbilityToggled and write it back.
        const QSignalBlocker block(host_.AbilityBox());
        host_.AbilityBox()->setChecked(remembered == 1);
    }
    ShowAbilityEffect();
    const bool inform = Mode() == wmInform;
    host_.AddSubstituteButton()->setVisible(!inform);
    host_.DeleteSubstituteButton()->setVisible(!inform);
    if (inform) host_.DocumentEdit()->setBackgroundRole(QPalette::Window);
    RefreshDocument();
    UpdateSubstitutionStates();
}

// Brings the document field and its buttons in line with the material. Clearing needs a document
// and an editable mode, while viewing the details needs only the document.
void TMaterialWizard::RefreshDocument() {
    om::Object* document = LinkOf(Material(), u"gost_Mat");
    host_.DocumentEdit()->setText(TextOf(document, u"displayValue"));
    host_.DocumentClearButton()->setEnabled(document && Mode() != wmInform);
    host_.DocumentInformButton()->setEnabled(document != nullptr);
    wizard_.Refresh(true);
}

void TMaterialWizard::ChooseDocument() {
    om::Object* material = Material();
    if (!material || Mode() == wmInform) return;
    om::Object* chosen =
        SelectDocument(space_, LinkOf(material, u"gost_Mat"), QStringLiteral("GOST_Mat"), Tr(rsMwChooseDocument));
    // No choice leaves the present document in place; removing it is the task of ClearDocument.
    if (chosen) material->set(u"gost_Mat", chosen);
    RefreshDocument();
}

void TMaterialWizard::ClearDocument() {
    // The cast gives the null the type of an object pointer, so that the link is set to no object.
    if (om::Object* material = Material(); material && Mode() != wmInform)
        material->set(u"gost_Mat", static_cast<om::Object*>(nullptr));
    RefreshDocument();
}

void TMaterialWizard::InformDocument() {
    if (om::Object* document = LinkOf(Material(), u"gost_Mat")) InformObjectByClass(document);
}

// A code of spaces alone counts as empty and unticks the box. The material is written by
// AbilityToggled, which runs only if the tick really changes.
void TMaterialWizard::CodeChanged() { host_.AbilityBox()->setChecked(!host_.CodeEdit()->text().trimmed().isEmpty()); }

// Writes to the material at once rather than on Apply, so the notice, the checksum and the summary
// all read the current value from the object.
void TMaterialWizard::AbilityToggled(bool on) {
    if (om::Object* material = Material(); material && Mode() != wmInform) material->set(u"ability", qint32(on ? 1 : 0));
    ShowAbilityEffect();
    wizard_.Refresh(true);
}

void TMaterialWizard::ShowAbilityEffect() {
    // A new material stays in the tree until it is built again (the main window keeps what a wizard made); a changed
    // one goes from it at once.
    host_.AbilityHiddenLabel()->setText(Tr(Mode() == wmInsert ? rsMwAbilityHiddenNew : rsMwAbilityHidden));
    host_.AbilityHiddenLabel()->setVisible(Mode() != wmInform && AbilityHidesMaterial());
}

// Three things must hold together: the applicability is not 1, the configuration has its
// abilityChecked mode on, and the material's own abilited attribute is false. With 0, true and
// false the answer is true; if abilited is true it is false. When an attribute can't be read the
// answer is false, so the page shows no notice rather than failing.
bool TMaterialWizard::AbilityHidesMaterial() const {
    om::Object* material = Material();
    if (!material || IntOf(material, u"ability") == 1) return false;
    try {
        om::Object* config = LinkOf(material, u"currentConfig");
        return config && config->get(u"abilityChecked").toBool() && !material->get(u"abilited").toBool();
    } catch (const std::exception&) {
        return false;
    }
}

// The answer to the question decides only whether the other material is shown. The result is true
// either way, so the step or the apply is refused until the name or the document changes.
bool TMaterialWizard::CheckDuplicateMaterial() {
    om::Object* material = Material();
    om::Object* found = nullptr;
    {
        // The cursor scope ends with the inner block, before the question is put to the user.
        TCursorScope cursor;
        found = FindMaterialByName(space_, LinkOf(material, u"gost_Mat"), material, GetName());
    }
    if (!found) return false;
    const QString question =
        WizardFormat(Tr(rsMwExists), {TextOf(found, u"name"), TextOf(LinkOf(found, u"gost_Mat"), u"displayValue")});
    if (Confirm ? Confirm(question) : AskWarning(question)) InformObjectByClass(found);
    return true;
}

// The name is checked first and the code only if the name is free, so the user deals with one
// conflict at a time.
bool TMaterialWizard::AllowNext() { return !CheckDuplicateMaterial() && !CheckCodeUnique(); }

// Repeats the checks of AllowNext, as the name, document or code may have changed since that step
// was left. A conflict returns the user to the first page, where these fields are.
bool TMaterialWizard::AllowApply() {
    om::Object* material = Material();
    if (!material) return false;
    if (CheckDuplicateMaterial() || CheckCodeUnique()) {
        wizard_.Steps.SetCurrentIndex(0);
        return false;
    }
    const int ability = IntOf(material, u"ability");
    // Asked only if an existing material's applicability differs from the one found by Setup.
    // Going from 0 to 1 passes mode 1 and carries on whatever the answer; going from 1 to 0 passes
    // mode 0 and can be refused. Where no confirmation is registered, the removal is accepted
    // without a question.
    if (Mode() == wmUpdate && ability != ability_) {
        wizard_.Steps.SetCurrentIndex(0);
        TOpenRequest confirm(Space());
        confirm.Start = material;
        confirm.Mode = ability == 1 ? 1 : 0;
        if (ability == 1) {
            OpenRegistered(extid::ApplicabilityConfirm, confirm);  // the answer does not stop the apply
        } else if (HasOpener(Space(), extid::ApplicabilityConfirm) && !OpenRegistered(extid::ApplicabilityConfirm, confirm)) {
            // Ticking the box again sends 1 back to the material through AbilityToggled. The value
            // then equals ability_, so the next OK does not repeat the question unless the user
            // unticks it once more.
            host_.AbilityBox()->setChecked(true);
            return false;
        }
    }
    return true;
}

void TMaterialWizard::Apply() {
    // The condition being typed is the substitution's too, though its editor still has the focus.
    SaveCondition();
    TAbsTreeLeafWizard::Apply();
}

// Adds nothing to the base check; the conditions special to a material are in AllowNext.
bool TMaterialWizard::CanNext() { return TAbsTreeLeafWizard::CanNext(); }

// Adds the material's own data to what the base has written. The order of the writes is part of
// the result, and a value left out here would not affect the checksum when edited.
void TMaterialWizard::GetCheckSum() {
    TAbsTreeLeafWizard::GetCheckSum();
    om::Object* material = Material();
    if (!material) return;
    TDataStream& stream = wizard_.CheckSumStream;
    // Taken from the field and not from the object, so a code that has only been typed counts too.
    stream.WriteString(host_.CodeEdit()->text());
    stream.WriteInteger(IntOf(material, u"ability"));
    if (om::Object* document = LinkOf(material, u"gost_Mat")) AddToCheckSum(document);
    stream.WriteInt64(GetObjectListHash(space_.ListOf(material, u"substitutesSubstitution")));
    stream.WriteInt64(GetObjectListHash(space_.ListOf(material, u"SupplierMaterial")));
}

// The routine given to the selection can run several times while the window is open, once for each
// choice in continuous input. It captures locals by reference, which works because SelectMaterials
// returns only after the modal window has closed.
void TMaterialWizard::AddSubstitutes() {
    om::Object* material = Material();
    if (!material || Mode() == wmInform) return;
    TMaterialSelectSettings settings;
    om::Object* last = nullptr;
    InitMaterialSelectSettings(settings, [&](TMaterialSelectSettings& chosen) {
        for (om::Object* m : chosen.Materials) {
            // Comparing the counts tells whether AddSubstitute accepted the material. With three
            // substitutes, a duplicate leaves three and last stays as it was; a new one makes four
            // and becomes the row to focus.
            const int before = material->list(u"substitutes").count();
            AddSubstitute(m);
            if (material->list(u"substitutes").count() > before) last = m;
        }
    });
    settings.HelpContext = 40;
    om::Object* focused = FocusedSubstitution();
    // The selection opens at the focused substitute, or at the material's own group when no row is
    // focused.
    settings.Current = focused ? LinkOf(focused, u"substitutes") : LinkOf(material, u"partOf");
    SelectMaterials(space_, settings);
    substitutions_->Refresh();
    // What was remembered is a material, but the rows are links, so the refreshed list is searched
    // for the link that leads to it.
    if (last)
        for (om::Object* link : substitutions_->Objects())
            if (LinkOf(link, u"substitutes") == last) FocusSubstitution(link);
    UpdateSubstitutionStates();
}

void TMaterialWizard::AddSubstitute(om::Object* substitute) {
    om::Object* material = Material();
    if (!material || !substitute) return;
    if (substitute == material) {
        ShowErrorMessage(Tr(rsMwSelfSubstitute));
        return;
    }
    // The material is added to the substitutes, not to the list on screen, which is built from the
    // links; the refresh below makes the new row appear.
    if (!material->list(u"substitutes").contains(substitute)) material->list(u"substitutes").add(substitute);
    substitutions_->Refresh();
}

// Deletes the links, so the substitute materials themselves remain. The objects are collected
// before the question and before any deletion, as row numbers would shift once rows disappear.
void TMaterialWizard::DeleteSubstitutes() {
    QTableView* view = host_.SubstitutesView();
    std::vector<om::Object*> doomed;
    for (const QModelIndex& row : view->selectionModel()->selectedRows())
        if (om::Object* link = substitutions_->ObjectAt(row.row())) doomed.push_back(link);
    // With nothing selected the focused row is taken instead; with neither, nothing is asked or
    // deleted.
    if (doomed.empty())
        if (om::Object* focused = FocusedSubstitution()) doomed.push_back(focused);
    if (doomed.empty()) return;
    const QString question =
        doomed.size() == 1
            ? WizardFormat(Tr(rsMwDeleteOne), {TextOf(LinkOf(doomed.front(), u"substitutes"), u"displayValue")})
            : WizardFormat(Tr(rsMwDeleteMany), {QString::number(doomed.size())});
    if (!(Confirm ? Confirm(question) : AskYesNo(question))) return;
    {
        TCursorScope cursor;
        // Closes the condition editor first, while its substitution still exists. Otherwise the
        // editor and conditionOf_ would go on referring to a deleted object.
        BindCondition(nullptr);
        for (om::Object* link : doomed)
            if (!link->isDeleted()) link->deleteObject();
    }
    substitutions_->Refresh();
    // Binds the editor to whichever row is focused after the deletion, or leaves it closed if
    // there is none.
    UpdateSubstitutionStates();
}

void TMaterialWizard::InformSubstitute() {
    if (om::Object* link = FocusedSubstitution())
        if (om::Object* substitute = LinkOf(link, u"substitutes")) InformObjectByClass(substitute);
}

// Follows the view's current row, which may differ from the selected rows; null when there is no
// current row.
om::Object* TMaterialWizard::FocusedSubstitution() const {
    const QModelIndex current = host_.SubstitutesView()->currentIndex();
    return current.isValid() ? substitutions_->ObjectAt(current.row()) : nullptr;
}

// Makes the row current and selects it alone. A substitution that is not in the list is ignored
// and the present focus stays.
void TMaterialWizard::FocusSubstitution(om::Object* substitution) {
    const int row = substitutions_->IndexOf(substitution);
    if (row < 0) return;
    QTableView* view = host_.SubstitutesView();
    view->selectionModel()->setCurrentIndex(substitutions_->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    UpdateSubstitutionStates();
}

// Does nothing in view mode, without an editor, or once the substitution has been deleted, so
// callers need not check these first.
void TMaterialWizard::SaveCondition() {
    if (condition_ && Mode() != wmInform && conditionOf_ && !conditionOf_->isDeleted()) condition_->Save();
}

void TMaterialWizard::BindCondition(om::Object* substitution) {
    // This method runs on every selection change and state update. Leaving early for the same
    // substitution keeps the open editor, with its unsaved text and cursor position.
    if (substitution == conditionOf_) return;
    // One editor under the grid, that of the focused substitution: the one it replaces keeps its text in its
    // substitution and goes (later: the change may come from its own loss of the focus).
    if (condition_) {
        SaveCondition();
        // The widget pointer is fetched before the reset, since the editor object can't be asked
        // for it afterwards.
        QWidget* page = condition_->Page();
        condition_.reset();
        page->hide();
        page->setParent(nullptr);
        page->deleteLater();
    }
    // Recorded before the page is made, so if no page results, the same substitution is not tried
    // again at each update.
    conditionOf_ = substitution;
    if (!substitution) return;
    condition_ = MakeWizardPage(Space(), pkDescription, *substitution, Mode() != wmInform);
    if (condition_) {
        QWidget* page = condition_->Page();
        page->setParent(host_.ConditionHost());
        host_.ConditionHost()->layout()->addWidget(page);
        page->setEnabled(Mode() != wmInform);
        page->show();
    }
}

// Called from selection signals, step changes and every edit of the list. The editor is bound
// last, so the buttons are already set if creating it throws; the exception stops here because it
// must not pass through Qt's signal delivery.
void TMaterialWizard::UpdateSubstitutionStates() {
    try {
        const bool inform = Mode() == wmInform;
        const bool any = substitutions_->Count() > 0;
        host_.AddSubstituteButton()->setEnabled(!inform);
        host_.DeleteSubstituteButton()->setEnabled(!inform && any);
        host_.InformSubstituteButton()->setEnabled(any);
        BindCondition(FocusedSubstitution());
    } catch (const std::exception&) {
        // The states stay as they were.
    }
}

// Starts from an empty page each time, so repeated visits do not pile up sections. The name comes
// through GetName, the other main values from the material itself.
void TMaterialWizard::RebuildSummary() {
    TframeSummaryPage* page = GetSummaryPage();
    om::Object* material = Material();
    if (!page || !material) return;
    page->Clear();
    TSummarySection* main = page->Sections().AddSection(Tr(rsMwMainParams));
    main->Add(Tr(rsMwName), GetName());
    main->Add(Tr(rsMwDocumentShort), TextOf(LinkOf(material, u"gost_Mat"), u"displayValue"));
    main->Add(Tr(rsMwCodeShort), TextOf(material, u"code"));
    main->Add(Tr(rsMwAbility), IntOf(material, u"ability") == 1 ? Tr(rsMwYes) : Tr(rsMwNo));
    TSummarySection* substitutes = page->Sections().AddSection(Tr(rsMwPageSubstitutes));
    // This query goes straight to the substitute materials, unlike the grid, which lists links.
    // The second column is left empty because the conditions are not shown in the summary.
    for (om::Object* s : space_.EvaluateList(QStringLiteral("substitutes->orderBy(displayValue)"), material))
        substitutes->Add(TextOf(s, u"displayValue"), QString());
    AddPropertiesSummary();
    AddSuppliersSummary();
    page->Refresh();
}

// The host lives on the stack for the whole run, and the logic it owns refers back to it, so
// neither is usable after the return; the caller gets just the object that Execute returns.
om::Object* ExecuteMaterialWizard(TCatalogSpace& space, int editMode, om::Object* material, bool makePersistent,
                                  om::Object* parentGroup) {
    TfrmMaterialWizard host(space, editMode);
    host.SetObjectWizard(std::make_unique<TMaterialWizard>(host, parentGroup, makePersistent, space));
    TMaterialWizard& wizard = *host.ObjectWizard();
    // Assigned before Setup, so the description host is already known while the wizard is being
    // set up.
    wizard.DescriptionHost = host.DescriptionHost();
    wizard.Setup(material);
    host.Wizard().HelpContext = 927;
    host.Wizard().Additional.SetEnabled(HasObjectReport(space));
    // A step that can't be found is simply passed over. The caption is replaced for insert mode
    // alone.
    if (TlxWizardStep* properties = wizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(rsMwStepProperties));
    if (TlxWizardStep* suppliers = wizard.FindStep(pkSuppliers))
        suppliers->SetModeCaption(wmInsert, Tr(rsMwStepSuppliers));
    return wizard.Execute();
}

}  // namespace materials
