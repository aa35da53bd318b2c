/*
 * Keeps the state of a wizard run and passes changes on to the window while one is bound; without
 * a window the refresh and layout calls do nothing. Caption and visibility setters of steps and
 * elements end in LayoutShown, but those of steps are held back between BeginUpdate and EndUpdate.
 * Execute creates the window, binds it, runs it modally, reads the outcome and then destroys it.
 */
#include "materials/forms/Wizard.h"

#include "materials/forms/CommonStyles.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/Localizer.h"

namespace materials {

namespace {

constexpr TResourceString rsWizardInsertCaption{"Добавление"};
constexpr TResourceString rsWizardUpdateCaption{"Изменение"};
constexpr TResourceString rsWizardInformCaption{"Информация"};
const TResourceStringRegistration wizardTexts{
    "lxWizard", {&rsWizardInsertCaption, &rsWizardUpdateCaption, &rsWizardInformCaption}};

}  // namespace

QString WizardModeName(TlxWizardMode mode) {
    switch (mode) {
    case wmInsert: return QStringLiteral("wmInsert");
    case wmUpdate: return QStringLiteral("wmUpdate");
    default: return QStringLiteral("wmInform");
    }
}

// ---- elements ----

void TlxWizardElement::SetVisible(bool value) {
    visible_ = value;
    wizard_.LayoutShown();
}

void TlxWizardElement::SetEnabled(bool value) {
    enabled_ = value;
    wizard_.LayoutShown();
}

void TlxWizardElement::SetCaption(const QString& value) {
    caption_ = value;
    wizard_.LayoutShown();
}

// ---- steps ----

TlxWizardStep::~TlxWizardStep() { ForgetLocalized(this); }

QString TlxWizardStep::Caption() const {
    const TlxWizardMode mode = owner_.Wizard().Mode();
    if (!captions_[mode].isEmpty()) return captions_[mode];
    // One fallback only: insert shows the update caption, update the inform one, inform the update one.
    return captions_[mode == wmUpdate ? wmInform : wmUpdate];
}

// Text set in insert mode goes to the insert slot and also to the update and inform slots where
// these are empty; a filled slot keeps its text. An empty text clears the current slot only.
void TlxWizardStep::SetCaption(const QString& text) {
    captions_[owner_.Wizard().Mode()] = text;
    if (!text.isEmpty())
        for (QString& caption : captions_)
            if (caption.isEmpty()) caption = text;
    Changed();
}

void TlxWizardStep::SetModeCaption(TlxWizardMode mode, const QString& text) {
    captions_[mode] = text;
    Changed();
}

void TlxWizardStep::SetCaptions(const QString& text) {
    captions_.fill(text);
    Changed();
}

// Unlike Caption, an empty slot is not replaced by another mode's caption but by a fixed text.
QString TlxWizardStep::GetModeCaption(TlxWizardMode mode) const {
    if (!captions_[mode].isEmpty()) return captions_[mode];
    switch (mode) {
    case wmInsert: return Tr(rsWizardInsertCaption);
    case wmUpdate: return Tr(rsWizardUpdateCaption);
    default: return Tr(rsWizardInformCaption);
    }
}

void TlxWizardStep::SetVisible(bool value) {
    if (visible_ == value) return;
    visible_ = value;
    owner_.Changed();
}

QString TlxWizardStep::DisplayName() const { return Panel ? Panel->objectName() : QString(); }

void TlxWizardStep::Changed() { owner_.Changed(); }

TlxWizardStep* TlxWizardSteps::Add() {
    // Count is read before the step is added, so the index equals the position. The unique_ptr
    // keeps step pointers handed out earlier valid when the vector grows.
    steps_.push_back(std::make_unique<TlxWizardStep>(*this, Count()));
    return steps_.back().get();
}

TlxWizardStep* TlxWizardSteps::Item(int index) const {
    return index >= 0 && index < Count() ? steps_[size_t(index)].get() : nullptr;
}

void TlxWizardSteps::SetCurrentIndex(int index) {
    current_ = index;
    wizard_.Refresh(false);
}

// From is a copy, so Next and Prior may pass current_ although it is cleared first. With steps 0,
// 1, 2 and 1 hidden, going forward from 0 gives 2; going forward from 2 gives false and leaves
// current_ at -1.
bool TlxWizardSteps::FindVisible(int from, bool forward) {
    current_ = -1;
    if (forward) {
        for (int i = from + 1; i < Count(); ++i)
            if (steps_[size_t(i)]->Visible()) {
                current_ = i;
                return true;
            }
    } else {
        for (int i = std::min(from, Count()) - 1; i >= 0; --i)
            if (steps_[size_t(i)]->Visible()) {
                current_ = i;
                return true;
            }
    }
    return false;
}

bool TlxWizardSteps::HasNext() {
    const int saved = current_;
    // Next moves current_, to -1 on a miss, so the saved index has to be put back.
    const bool found = Next();
    current_ = saved;
    return found;
}

bool TlxWizardSteps::HasPrior() {
    const int saved = current_;
    const bool found = Prior();
    current_ = saved;
    return found;
}

int TlxWizardSteps::VisibleCount() const {
    int n = 0;
    for (const auto& step : steps_) n += step->Visible() ? 1 : 0;
    return n;
}

void TlxWizardSteps::Changed() {
    if (!wizard_.Updating()) wizard_.LayoutShown();
}

// ---- managed controls ----

void TlxWizardManagedControls::ApplyMode() {
    const bool editable = wizard_.Mode() != wmInform;
    for (const QPointer<QWidget>& control : controls_)
        if (control) TcxCommonStyles::SetControlEditable(control, editable);
}

// ---- the component ----

TlxCustomWizard::TlxCustomWizard(QObject* owner) : QObject(owner) {}

TlxCustomWizard::~TlxCustomWizard() {
    ForgetLocalized(this);
    // A form already destroyed elsewhere has cleared its QPointer, and deleting null does nothing.
    for (QPointer<QObject>& form : ownedForms_) delete form.data();
}

void TlxCustomWizard::SetMode(TlxWizardMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    ManagedControls.ApplyMode();
    // During an update only the layout waits for EndUpdate; the controls have already been
    // switched above.
    if (updateLock_ == 0) LayoutShown();
}

void TlxCustomWizard::SetCaption(const QString& text) {
    captions_[mode_] = text;
    Refresh(false);
}

void TlxCustomWizard::LayoutShown() {
    if (IlxWizardWindow* window = Window()) window->LayoutWindow();
}

TlxWizardForm* TlxCustomWizard::Form() const { return static_cast<TlxWizardForm*>(form_.data()); }

bool TlxCustomWizard::Execute(const TlxWizardFormClass& windowClass) {
    TlxWizardForm* form = windowClass();
    form_ = form;
    if (OnGetConstraints) OnGetConstraints(*this);
    const auto release = [this, form] {
        // form_ turns null if the window was destroyed during the run; the plain pointer is then
        // stale and must not be used.
        if (form_) {
            form->SetWizard(nullptr);
            delete form;
        }
        form_ = nullptr;
    };
    try {
        form->SetWizard(this);
        ExecModal(*form);
    } catch (...) {
        release();
        throw;
    }
    const bool applied = form_ && form->Applied();
    // An abort outranks an apply: with both set the result is 2 and Execute returns false.
    executeResult_ = aborted_ ? 2 : applied ? 0 : 1;
    release();
    return !aborted_ && applied;
}

void TlxCustomWizard::Abort() {
    IlxWizardWindow* window = Window();
    if (!window) return;
    // Set before closing, so that the window can already see the abort when it decides about the
    // close query.
    aborted_ = true;
    window->CloseWindow();
}

void TlxCustomWizard::Refresh(bool keepFocus) {
    if (IlxWizardWindow* window = Window()) window->RefreshWindow(keepFocus);
}

void TlxCustomWizard::EndUpdate() {
    if (updateLock_ > 0) --updateLock_;
    // Nested updates lead to one layout, when the count returns to 0.
    if (updateLock_ == 0) LayoutShown();
}

std::int64_t TlxCustomWizard::ComputeCheckSum() {
    // Without the option or a handler the stream stays empty, so successive sums are equal and no
    // change shows.
    CheckSumStream.Reset();
    if (HasOption(woUseCheckSum) && OnGetCheckSum) OnGetCheckSum(*this);
    return CheckSumStream.GetCheckSum();
}

void TlxCustomWizard::ShowHelp() {
    QVariant value = HelpContext;
    if (OnGetHelpContext) OnGetHelpContext(*this, value);
    ShowHelpContext(value.toInt());
}

void TlxCustomWizard::AddOwnedForm(QObject* form) {
    if (!form) return;
    for (const QPointer<QObject>& owned : ownedForms_)
        if (owned == form) return;
    ownedForms_.emplace_back(form);
}

void TlxCustomWizard::RegisterPage(TlxWizardStep* step, int key, QObject* control) {
    pages_[key] = control;
    if (step) step->PageKey = key;
}

void TlxCustomWizard::UnregisterPage(TlxWizardStep* step, int key) {
    pages_.erase(key);
    if (step) step->PageKey = -1;
}

// Gives null both for an unknown key and for a control destroyed since it was registered.
QObject* TlxCustomWizard::FindPage(int key) const {
    const auto it = pages_.find(key);
    return it == pages_.end() ? nullptr : it->second.data();
}

}  // namespace materials
