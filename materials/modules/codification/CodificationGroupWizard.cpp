/*
 * Builds and runs the one-step wizard that creates, changes or shows a codification group. The
 * form widget owns the generic wizard, the input fields and the object wizard, and its handlers
 * forward the wizard's events to that object wizard. Show copies the group into the fields,
 * CanNext and GetCheckSum read them back, and ApplyGroup compares the code with the siblings
 * before it writes. The object wizard must be set on the form, and the description panel handed
 * over, before Setup and Execute run.
 */
#include "materials/modules/codification/CodificationGroupWizard.h"

#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/codification/Codification.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kCodificationGroupWizardSection = QStringLiteral("TfrmCodificationGroup");
constexpr int kGroupWizardHelp = 331;

}  // namespace

TfrmCodificationGroup::TfrmCodificationGroup(int editMode) {
    setObjectName(QStringLiteral("frmCodificationGroup"));
    pnMain_ = new QWidget(this);
    pnMain_->setObjectName(QStringLiteral("pnMain"));
    auto* main = new QVBoxLayout(pnMain_);
    main->setContentsMargins(2, 2, 2, 2);
    auto* top = new QGridLayout;
    edName_ = new QLineEdit(pnMain_);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    edCode_ = new QLineEdit(pnMain_);
    edCode_->setObjectName(QStringLiteral("edCode"));
    edCode_->setMaxLength(50);
    cbRoot_ = new QCheckBox(Tr(QStringLiteral("Корневая группа"), kCodificationGroupWizardSection), pnMain_);
    cbRoot_->setObjectName(QStringLiteral("cbRoot"));
    auto* lbName = new QLabel(Tr(QStringLiteral("Наименование"), kCodificationGroupWizardSection), pnMain_);
    lbName->setBuddy(edName_);
    auto* lbCode = new QLabel(Tr(QStringLiteral("Код"), kCodificationGroupWizardSection), pnMain_);
    lbCode->setBuddy(edCode_);
    top->addWidget(lbName, 0, 0);
    top->addWidget(edName_, 1, 0, 1, 2);
    top->addWidget(lbCode, 2, 0);
    top->addWidget(edCode_, 3, 0);
    top->addWidget(cbRoot_, 3, 1);
    main->addLayout(top);
    pnDescription_ = new QWidget(pnMain_);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    main->addWidget(pnDescription_, 1);

    wizard_.Sizeable = true;
    wizard_.MinWidth = 370;
    wizard_.MinHeight = 340;
    wizard_.SetMode(wmInsert);
    wizard_.ManagedControls.Add(edName_);
    wizard_.ManagedControls.Add(edCode_);
    wizard_.ManagedControls.Add(cbRoot_);
    wizard_.SetMode(EditModeToWizardMode(editMode));
    wizard_.WizardClass = QStringLiteral("CodificationGroup");
    wizard_.SetModeCaption(wmInsert, Tr(QStringLiteral("Новая группа кодификации"), kCodificationGroupWizardSection));
    wizard_.HelpContext = kGroupWizardHelp;
    TlxWizardStep* step = wizard_.Steps.Add();
    step->Panel = pnMain_;
    step->SetModeCaption(wmInsert, Tr(QStringLiteral("Введите наименование и код группы"), kCodificationGroupWizardSection));
    step->SetModeCaption(wmUpdate, Tr(QStringLiteral("Основные сведения"), kCodificationGroupWizardSection));
    step->SetModeCaption(wmInform, Tr(QStringLiteral("Основные сведения"), kCodificationGroupWizardSection));
    // These handlers dereference objectWizard_, which the constructor leaves null, so
    // SetObjectWizard has to be called before the wizard is set up or run.
    wizard_.OnSetup = [this](TlxCustomWizard&) { objectWizard_->Show(); };
    wizard_.OnShow = [this](TlxCustomWizard&) { objectWizard_->FocusFirst(); };
    // The answer of ApplyGroup is passed on, so a duplicate code comes back as false here, whereas
    // OnStepComplete only tests that name and code are filled.
    wizard_.OnApply = [this](TlxCustomWizard&, QVariant& value) { value = objectWizard_->ApplyGroup(); };
    wizard_.OnStepComplete = [this](TlxCustomWizard&, QVariant& value) { value = objectWizard_->CanNext(); };
    wizard_.OnGetCheckSum = [this](TlxCustomWizard&) { objectWizard_->GetCheckSum(); };
    wizard_.OnGetConstraints = [](TlxCustomWizard& w) {
        w.MinWidth = 370;
        w.MinHeight = 340;
    };
    for (QLineEdit* edit : {edName_, edCode_})
        connect(edit, &QLineEdit::textChanged, this, [this] { wizard_.Refresh(true); });
    connect(cbRoot_, &QCheckBox::toggled, this, [this] { wizard_.Refresh(true); });
}

// Defined here, where TCodificationGroupWizard is a complete type: the unique_ptr member needs the
// definition to delete it, and the header only forward-declares it ahead of the form class.
TfrmCodificationGroup::~TfrmCodificationGroup() = default;

void TfrmCodificationGroup::SetObjectWizard(std::unique_ptr<TCodificationGroupWizard> wizard) {
    objectWizard_ = std::move(wizard);
}

TCodificationGroupWizard::TCodificationGroupWizard(TfrmCodificationGroup& host, om::Object* parent, TCatalogSpace& space)
    : TMaterialsWizard(host.Wizard(), true, QStringLiteral("CodificationGroup"), quint8(wpDescription),
                       QStringLiteral("TfrmCodificationGroup"), space),
      host_(host),
      parent_(parent) {}

void TCodificationGroupWizard::Show() {
    om::Object* group = EditedObject();
    host_.NameEdit()->setText(TextOf(group, u"name"));
    host_.CodeEdit()->setText(TextOf(group, u"code"));
    // Without a parent the group is a root group; with one the user may still make it one.
    host_.RootCheck()->setChecked(!parent_);
    // A missing parent locks the box in its checked state, since there is no group to put this one
    // under; inform mode locks it as well.
    host_.RootCheck()->setEnabled(parent_ && Mode() != wmInform);
}

void TCodificationGroupWizard::FocusFirst() { host_.NameEdit()->setFocus(); }

bool TCodificationGroupWizard::CanNext() {
    return !host_.NameEdit()->text().trimmed().isEmpty() && !host_.CodeEdit()->text().trimmed().isEmpty();
}

void TCodificationGroupWizard::GetCheckSum() {
    TMaterialsWizard::GetCheckSum();
    TDataStream& s = Wizard().CheckSumStream;
    s.WriteString(host_.NameEdit()->text().trimmed());
    s.WriteString(host_.CodeEdit()->text().trimmed());
    // The flag is part of the sum so that ticking the box alone, with name and code untouched,
    // still changes it.
    s.WriteBoolean(host_.RootCheck()->isChecked());
}

bool TCodificationGroupWizard::ApplyGroup() {
    om::Object* group = EditedObject();
    if (!group) return false;
    const QString code = host_.CodeEdit()->text().trimmed();
    om::Object* parent = host_.RootCheck()->isChecked() ? nullptr : parent_;
    // The siblings are those of the level being saved to. With codes 01 and 02 under the parent, a
    // new 02 is refused there, but with the root box ticked it is compared only with groups that
    // have no parent.
    const std::vector<om::Object*> siblings =
        parent ? Space().ListOf(parent, u"members") : Space().EvaluateList(QStringLiteral("CodificationGroup.allInstances->select(partOf=nil)"), nullptr);
    // The group itself is skipped, so an update that keeps its code passes. The comparison is
    // case-sensitive: a1 and A1 count as different codes.
    for (om::Object* sibling : siblings)
        if (sibling != group && TextOf(sibling, u"code") == code) {
            ShowErrorMessage(CodificationText(u"Ошибка!\nКоды групп одного уровня должны быть уникальны!"));
            host_.CodeEdit()->setFocus();
            return false;
        }
    // Nothing is written until the check has passed, so a refusal leaves the group as it was. A
    // null partOf makes it a root group.
    group->set(u"name", host_.NameEdit()->text().trimmed());
    group->set(u"code", code);
    group->set(u"partOf", parent);
    Apply();
    return true;
}

om::Object* ExecuteCodificationGroupEditor(TCatalogSpace& space, int mode, om::Object* group, om::Object* parent) {
    TfrmCodificationGroup host(mode);
    host.SetObjectWizard(std::make_unique<TCodificationGroupWizard>(host, parent, space));
    TCodificationGroupWizard& wizard = *host.ObjectWizard();
    wizard.DescriptionHost = host.DescriptionHost();
    wizard.Setup(group);
    return wizard.Execute();
}

}  // namespace materials
