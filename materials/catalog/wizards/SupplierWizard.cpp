/*
 * Builds and runs the dialog that creates, edits or shows one supplier. ExecuteSupplierWizard
 * makes a host widget whose panels a TlxCustomWizard shows, gives it the object wizard that works
 * on the supplier, then sets that up and executes it. The host's constructor lays out the page and
 * assigns callbacks; these reach the object wizard through objectWizard_, so SetObjectWizard has
 * to come before Setup and Execute. A name is compared with the suppliers of the whole catalog,
 * and a clash keeps OnCanNext from agreeing.
 */
#include "materials/catalog/wizards/SupplierWizard.h"

#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsSupplierWizardCaption{"Добавление производителя/поставщика"};
constexpr TResourceString rsSupplierWizardStep{"Введите наименование и описание производителя (поставщика)"};
constexpr TResourceString rsSupplierWizardMain{"Основные сведения"};
constexpr TResourceString rsSupplierWizardName{"Наименование"};
constexpr TResourceString rsSupplierWizardPartOf{"Входит в группу"};
constexpr TResourceString rsSupplierWizardReport{"Показать отчет"};
constexpr TResourceString rsSupplierWizardMainParams{"Основные параметры"};
// CheckSupplierNameUnique puts the found supplier's name in place of %s, so a changed text has to
// keep that one placeholder.
constexpr TResourceString rsSupplierExists{
    "Производитель/поставщик \"%s\" уже присутствует в справочнике.\nПоказать указанного производителя/поставщика?"};
// The registration takes the addresses of the constants above; a text added there belongs to this
// group only once it is listed here too.
const TResourceStringRegistration supplierWizardTexts{
    "SupplierWizard",
    {&rsSupplierWizardCaption, &rsSupplierWizardStep, &rsSupplierWizardMain, &rsSupplierWizardName,
     &rsSupplierWizardPartOf, &rsSupplierWizardReport, &rsSupplierWizardMainParams, &rsSupplierExists}};

}  // namespace

// Update and inform share one height. The resolution is matched exactly, so wmUpdate at 96 gives
// 450 by 330, while at 120 and at 192 alike it gives 450 by 400.
QSize SupplierWizardConstraints(TlxWizardMode mode, int pixelsPerInch) {
    const bool insert = mode == wmInsert;
    if (pixelsPerInch == 96) return {450, insert ? 345 : 330};
    return {450, insert ? 425 : 400};
}

// The widgets come first because PrepareObjectWizard and AddObjectStep take pointers to edName_
// and pnMain_. objectWizard_ is still empty when the constructor ends.
TfrmSupplierWizard::TfrmSupplierWizard(TCatalogSpace& space, int editMode) : space_(space) {
    setObjectName(QStringLiteral("frmSupplierWizard"));
    pnMain_ = new QWidget(this);
    pnMain_->setObjectName(QStringLiteral("pnMain"));
    pnMain_->setMinimumSize(392, 166);
    auto* main = new QVBoxLayout(pnMain_);
    main->setContentsMargins(2, 2, 2, 2);
    auto* pnTop = new QWidget(pnMain_);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    auto* top = new QGridLayout(pnTop);
    top->setContentsMargins(6, 4, 6, 4);
    auto* lbName = new QLabel(Tr(rsSupplierWizardName), pnTop);
    edName_ = new QLineEdit(pnTop);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    lbName->setBuddy(edName_);
    auto* lbPartOf = new QLabel(Tr(rsSupplierWizardPartOf), pnTop);
    // A label, not an edit field: the group is shown and can be copied with the mouse, but it is
    // not changed here.
    edPartOf_ = new QLabel(pnTop);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    edPartOf_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(lbName, 0, 0);
    top->addWidget(edName_, 1, 0);
    top->addWidget(lbPartOf, 2, 0);
    top->addWidget(edPartOf_, 3, 0);
    main->addWidget(pnTop);
    pnDescription_ = new QWidget(pnMain_);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    main->addWidget(pnDescription_, 1);

    // Starting values; OnGetConstraints replaces them with the size for the mode and resolution.
    wizard_.MinHeight = 320;
    wizard_.MinWidth = 400;
    // Designed in insert mode: the name is editable until another mode is applied.
    PrepareObjectWizard(wizard_, editMode, {edName_}, QStringLiteral("Supplier"), Tr(rsSupplierWizardReport),
                        Tr(rsSupplierWizardCaption));
    AddObjectStep(wizard_, pnMain_, Tr(rsSupplierWizardStep), Tr(rsSupplierWizardMain));
    Bind();
}

// objectWizard_ is declared after wizard_ and so is destroyed before it, while the wizard it was
// built on still exists. Keep that order of the members.
TfrmSupplierWizard::~TfrmSupplierWizard() = default;

// The callbacks capture the host and read objectWizard_ when they run, not when they are assigned;
// that is why they can be set while it is still null.
void TfrmSupplierWizard::Bind() {
    wizard_.OnSetup = [this](TlxCustomWizard&) { objectWizard_->Show(); };
    wizard_.OnShow = [this](TlxCustomWizard&) { objectWizard_->FocusFirst(); };
    wizard_.OnApply = [this](TlxCustomWizard&, QVariant&) { objectWizard_->Apply(); };
    wizard_.OnStepComplete = [this](TlxCustomWizard&, QVariant& value) { value = objectWizard_->CanNext(); };
    // Negated because true from the check means a clash: a name already taken gives false here.
    wizard_.OnCanNext = [this](TlxCustomWizard&, QVariant& value) { value = !CheckSupplierNameUnique(); };
    wizard_.OnGetCheckSum = [this](TlxCustomWizard&) { objectWizard_->GetCheckSum(); };
    wizard_.OnStepChange = [this](TlxCustomWizard&) {
        if (!objectWizard_ || objectWizard_->GetCurrentPageKey() != pkSummary) return;
        TframeSummaryPage* page = objectWizard_->GetSummaryPage();
        // The page is emptied and rebuilt on each entry, so going back, changing the name and
        // returning shows the new name once, not both.
        page->Clear();
        // The name as typed; the stored name is trimmed.
        page->Sections().AddSection(Tr(rsSupplierWizardMainParams))->Add(Tr(rsSupplierWizardName), edName_->text());
        objectWizard_->AddPropertiesSummary();
        page->Refresh();
    };
    wizard_.OnGetStatusBar = [this](TlxCustomWizard&, QVariant& value) { value = objectWizard_->GetStatusBarText(); };
    wizard_.OnGetHelpContext = [](TlxCustomWizard& w, QVariant& value) {
        // Outside insert mode, and from the fourth step on, value stays as it was passed in. The
        // numbers go by step index, so inserting a step shifts them.
        if (w.Mode() != wmInsert) return;
        switch (w.Steps.CurrentIndex()) {
        case 0: value = 920; break;
        case 1: value = 921; break;
        case 2: value = 922; break;
        default: break;
        }
    };
    wizard_.OnAdditionalClick = [this](TlxCustomWizard&) {
        ShowObjectReport(space_, objectWizard_->EditedObject());
    };
    wizard_.OnGetConstraints = [this](TlxCustomWizard& w) {
        const QSize size = SupplierWizardConstraints(w.Mode(), logicalDpiY());
        w.MinWidth = size.width();
        w.MinHeight = size.height();
    };
}

// An empty name finds nothing and passes here; whether the step is filled in is for OnStepComplete
// to say. The edited supplier is excluded, so keeping its own name is no clash.
bool TfrmSupplierWizard::CheckSupplierNameUnique() {
    const QString name = edName_->text().trimmed();
    om::Object* found = FindObjectByMember(space_, QStringLiteral("name"), name, nullptr, objectWizard_->EditedObject(),
                                           QStringLiteral("Supplier.allInstances"));
    if (!found) return false;
    // The answer decides only whether the found supplier is shown and the focus returns to the
    // name; the result is true either way. The question quotes the stored name, which may be
    // written differently from the typed one.
    if (AskWarning(WizardFormat(Tr(rsSupplierExists), {TextOf(found, u"name")}))) {
        InformObjectByClass(found);
        edName_->setFocus();
    }
    return true;
}

om::Object* ExecuteSupplierWizard(TCatalogSpace& space, int editMode, om::Object* supplier, bool makePersistent,
                                  om::Object* parentGroup) {
    TfrmSupplierWizard host(space, editMode);
    TlxCustomWizard& wizard = host.Wizard();
    host.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        wizard, host.PartOfLabel(), host.NameEdit(), parentGroup, QStringLiteral("Supplier"), makePersistent,
        QStringLiteral("Supplier"), quint8(wpSummary | wpProperties | wpDescription | wpUniqueName),
        QStringLiteral("TfrmSupplierWizard"), space));
    TAbsTreeLeafWizard& objectWizard = *host.ObjectWizard();
    objectWizard.DescriptionHost = host.DescriptionHost();
    objectWizard.Setup(supplier);
    wizard.HelpContext = 924;
    // The report shows the supplier's properties; it is offered once the report exists.
    wizard.Additional.SetEnabled(HasObjectReport(space));
    // The step is looked up after Setup and may be absent, in which case there is no caption to
    // set.
    if (TlxWizardStep* properties = objectWizard.FindStep(pkProperties))
        properties->SetModeCaption(wmInsert, Tr(QStringLiteral("Добавьте свойства производителя/поставщика"),
                                                QStringLiteral("TfrmSupplierWizard")));
    // The host lives on this stack frame, so its widgets and callbacks are gone on return; nothing
    // may keep a pointer to them.
    return objectWizard.Execute();
}

}  // namespace materials
