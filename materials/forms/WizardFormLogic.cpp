/*
 * Keeps the state of a wizard window apart from the widgets: captions, pages, buttons, status text
 * and whether the changes were applied. The wizard's handlers answer the questions, the methods
 * here store the answers, and Changed tells the view to read the state again. The expected order
 * is SetWizard, FormShow, TimerOnShow, then Refresh and UpdateButtons as the steps change, and at
 * the end CloseQuery and FormClose. The standard variant adds a status line computed from an
 * expression over the edited object, and computes it again when something the expression read has
 * changed.
 */
#include "materials/forms/WizardFormLogic.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"

#include "platform/objectmodel/Object.h"
#include "platform/objectmodel/ocl/ExpressionHandle.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QTimer>

namespace materials {

namespace {

constexpr TResourceString rsWizardOK{"OK"};
constexpr TResourceString rsWizardClose{"Закрыть"};
constexpr TResourceString rsWizardFinish{"Готово"};
constexpr TResourceString rsWizardNext{"Далее >"};
constexpr TResourceString rsWizardBack{"< Назад"};
constexpr TResourceString rsWizardCancel{"Отмена"};
constexpr TResourceString rsWizardHelp{"Справка"};
constexpr TResourceString rsWizardCloseQuestion{"Отказываетесь от внесенных изменений?"};
const TResourceStringRegistration wizardFormTexts{
    "lxWizardForm",
    {&rsWizardOK, &rsWizardClose, &rsWizardFinish, &rsWizardNext, &rsWizardBack, &rsWizardCancel, &rsWizardHelp,
     &rsWizardCloseQuestion}};

// These values index the texts array in WizardButtonText, so both lists must keep the same order.
enum : int { wtOK = 0, wtClose, wtFinish, wtNext, wtBack, wtCancel, wtHelp, wtCloseQuestion };

}  // namespace

QString WizardButtonText(int index) {
    static const TResourceString* const texts[] = {&rsWizardOK,   &rsWizardClose,  &rsWizardFinish, &rsWizardNext,
                                                   &rsWizardBack, &rsWizardCancel, &rsWizardHelp,
                                                   &rsWizardCloseQuestion};
    // An index outside the table gives an empty string.
    return index >= 0 && index < int(std::size(texts)) ? Tr(*texts[index]) : QString();
}

// The view may be null; the state is then kept without being shown.
void TlxWizardFormLogic::Changed() {
    if (view_) view_->Sync();
}

// This is only a request: the view leads back to CloseQuery, which clears the flag and may still
// refuse.
void TlxWizardFormLogic::CloseWindow() {
    closeRequested_ = true;
    if (view_) view_->RequestClose();
}

void TlxWizardFormLogic::SetActionCaption(int button, int textIndex) {
    buttons_[size_t(button)].Caption = WizardButtonText(textIndex);
    // The hint repeats the caption until UpdateButtons replaces it with what the step is waiting
    // for.
    buttons_[size_t(button)].Hint = buttons_[size_t(button)].Caption;
}

TlxWizardFormLogic::~TlxWizardFormLogic() {
    // The wizard may have been bound to another window since then, and that link must stay.
    if (wizard_ && wizard_->Window() == this) wizard_->SetWindow(nullptr);
}

void TlxWizardFormLogic::SetWizard(TlxCustomWizard* wizard) {
    if (!wizard) {
        if (wizard_) {
            // The panels go back while wizard_ is still set, because the view finds them through
            // its steps.
            if (view_) view_->RestorePanels(*wizard_);
            if (wizard_->Window() == this) wizard_->SetWindow(nullptr);
        }
        wizard_ = nullptr;
        return;
    }
    wizard_ = wizard;
    wizard->SetWindow(this);
    pageCaptions_.clear();
    pageTabVisible_.clear();
    for (int i = 0; i < wizard->Steps.Count(); ++i) {
        TlxWizardStep* step = wizard->Steps.Item(i);
        pageCaptions_ << step->Caption();
        pageTabVisible_.push_back(step->Panel != nullptr);
    }
    // Pages and tabs must exist before Layout, whose Changed makes the view write captions and
    // visibility into them.
    if (view_) view_->BuildPages(*wizard);
    ArrangeButtons();
    if (wizard->HasOption(woOneStepOnly)) SetActionCaption(wbNext, wtOK);
    headerVisible_ = wizard->Mode() == wmInsert && !wizard->HasOption(woHideTopPanel);
    Layout();
    // A wizard that only informs counts as applied from the start, so CloseQuery lets it go
    // without a question.
    applied_ = wizard->Mode() == wmInform;
    if (wizard->OnSetup) wizard->OnSetup(*wizard);
    wizard->StoredCheckSum = 0;
    // Taken after OnSetup, so that values filled in by the setup do not count as the user's
    // changes.
    if (wizard->Mode() != wmInform) wizard->StoredCheckSum = wizard->ComputeCheckSum();
    // No page can be chosen until TimerOnShow opens the first step.
    pagesEnabled_ = false;
    Changed();
}

// Reads captions and visibility from the wizard again, so it can be repeated after the steps have
// changed.
void TlxWizardFormLogic::Layout() {
    if (!wizard_) return;
    statusBarVisible_ = wizard_->StatusBar.Visible();
    headerVisible_ = wizard_->Mode() == wmInsert && !wizard_->HasOption(woHideTopPanel);
    // The second limit skips steps added after binding, for which no page entry was made.
    for (int j = 0; j < wizard_->Steps.Count() && j < PageCount(); ++j) {
        TlxWizardStep* step = wizard_->Steps.Item(j);
        pageCaptions_[j] = step->Caption();
        pageTabVisible_[size_t(j)] = step->Visible();
    }
    // Tabs need at least two visible steps outside insert mode: three steps with one hidden still
    // show tabs, while two with one hidden do not.
    tabsVisible_ = wizard_->Mode() != wmInsert && wizard_->Steps.VisibleCount() > 1;
    flatPages_ = wizard_->Mode() == wmInsert || wizard_->HasOption(woOneStepOnly);
    ArrangeButtons();
    windowCaption_ = wizard_->Caption();
    const TlxWizardStep* current = wizard_->Steps.GetCurrent();
    topCaption_ = current ? current->Caption() : QString();
    activePage_ = wizard_->Steps.CurrentIndex();
    Changed();
}

void TlxWizardFormLogic::PlaceButton(int button) {
    TlxWizardButtonState& b = buttons_[size_t(button)];
    b.Visible = true;
    // A provisional number; ArrangeButtons numbers the visible buttons again at its end.
    b.TabOrder = nextTab_++;
}

// Chooses the buttons by mode: help and cancel are there in each, insert adds next and back,
// update adds OK, and the rest turn cancel into a close button and may add the wizard's own
// button.
void TlxWizardFormLogic::ArrangeButtons() {
    if (!wizard_) return;
    for (TlxWizardButtonState& b : buttons_) {
        b.Visible = false;
        b.TabOrder = -1;
    }
    nextTab_ = 0;
    PlaceButton(wbHelp);
    PlaceButton(wbCancel);
    switch (wizard_->Mode()) {
    case wmInsert:
        PlaceButton(wbNext);
        PlaceButton(wbBack);
        break;
    case wmUpdate: PlaceButton(wbOK); break;
    default: {
        SetActionCaption(wbCancel, wtClose);
        if (wizard_->Additional.Visible()) {
            PlaceButton(wbAdditional);
            TlxWizardButtonState& a = buttons_[wbAdditional];
            a.AtLeft = true;
            a.Caption = wizard_->Additional.Caption();
            a.Hint = a.Caption;
            a.Width = GetAdditionalButtonWidth();
            a.Enabled = wizard_->Additional.Enabled();
        }
        break;
    }
    }
    // Tab order follows the button index among the visible ones.
    int order = 0;
    for (TlxWizardButtonState& b : buttons_)
        if (b.Visible) b.TabOrder = order++;
}

int TlxWizardFormLogic::GetAdditionalButtonWidth() const {
    if (!wizard_ || !view_) return 0;
    const QString caption = wizard_->Additional.Caption();
    return int(view_->TextWidth(caption.isEmpty() ? QStringLiteral("Additional") : caption) * 1.5);
}

void TlxWizardFormLogic::Refresh(bool keepFocus) {
    if (!wizard_) return;
    windowCaption_ = wizard_->Caption();
    activePage_ = wizard_->Steps.CurrentIndex();
    const TlxWizardStep* current = wizard_->Steps.GetCurrent();
    topCaption_ = current ? current->Caption() : QString();
    // Runs before UpdateButtons, so that what the handler prepares for the new step counts when
    // the step is asked whether it is complete.
    if (wizard_->OnStepChange) wizard_->OnStepChange(*wizard_);
    if (wizard_->OnGetStatusBar) {
        // A handler that leaves the value alone empties the status text; without a handler the old
        // text stays.
        QVariant value = QString();
        wizard_->OnGetStatusBar(*wizard_, value);
        statusText_ = value.toString();
    }
    UpdateButtons(keepFocus);
}

bool TlxWizardFormLogic::AskCanNext() {
    // The answer is yes unless a handler says otherwise, so a wizard without OnCanNext is never
    // held up here.
    QVariant value = true;
    if (wizard_ && wizard_->OnCanNext) wizard_->OnCanNext(*wizard_, value);
    return value.toBool();
}

bool TlxWizardFormLogic::AskCanPrior() {
    QVariant value = true;
    if (wizard_ && wizard_->OnCanPrior) wizard_->OnCanPrior(*wizard_, value);
    return value.toBool();
}

bool TlxWizardFormLogic::AskStepComplete() {
    QVariant value = true;
    // Cleared before the handler runs, so that the reason given for an earlier refusal cannot
    // appear with a new one.
    if (wizard_) wizard_->WaitingFor.clear();
    if (wizard_ && wizard_->OnStepComplete) wizard_->OnStepComplete(*wizard_, value);
    const bool complete = value.toBool();
    // A reason is kept only for an incomplete step; a complete one empties the waiting line.
    waitText_ = complete || !wizard_ ? QString() : wizard_->WaitingFor;
    return complete;
}

void TlxWizardFormLogic::UpdateButtons(bool keepFocus) {
    if (!wizard_) return;
    switch (wizard_->Mode()) {
    case wmUpdate: {
        TlxWizardButtonState& ok = buttons_[wbOK];
        ok.Enabled = AskStepComplete();
        // A disabled OK is not the default button either.
        ok.Default = ok.Enabled;
        ok.Hint = waitText_.isEmpty() ? ok.Caption : waitText_;
        break;
    }
    case wmInsert: {
        TlxWizardButtonState& back = buttons_[wbBack];
        back.Visible = wizard_->Steps.HasPrior();
        back.Enabled = back.Visible;
        // On the last of three steps there is no next one, so the button reads as finish and
        // nextFinishes_ makes ActionNext apply the wizard instead of moving on.
        if (wizard_->Steps.HasNext()) {
            SetActionCaption(wbNext, wtNext);
            nextFinishes_ = false;
        } else {
            SetActionCaption(wbNext, wizard_->HasOption(woOneStepOnly) ? wtOK : wtFinish);
            nextFinishes_ = true;
        }
        TlxWizardButtonState& next = buttons_[wbNext];
        next.Enabled = AskStepComplete();
        next.Default = next.Enabled;
        next.Hint = waitText_.isEmpty() ? next.Caption : waitText_;
        // The view has to enable the button before it can take the focus. The return avoids a
        // second sync below.
        Changed();
        if (next.Enabled && !keepFocus && view_) view_->FocusNextButton();
        return;
    }
    default: break;
    }
    Changed();
}

void TlxWizardFormLogic::FormShow() {
    if (!wizard_) return;
    SetActionCaption(wbOK, wtOK);
    // Even a one-step wizard gets the plain next caption here; UpdateButtons puts the right one in
    // place when the first step opens.
    SetActionCaption(wbNext, wtNext);
    SetActionCaption(wbBack, wtBack);
    SetActionCaption(wbCancel, wizard_->Mode() == wmInform ? wtClose : wtCancel);
    SetActionCaption(wbHelp, wtHelp);
    if (wizard_->OnRegistryRead) wizard_->OnRegistryRead(*wizard_);
    Changed();
}

void TlxWizardFormLogic::TimerOnShow() {
    if (!wizard_) return;
    pagesEnabled_ = true;
    wizard_->Steps.First();
    // The pages are enabled and the first one shown before the show handler runs, so that the focus it gives to
    // the page's first input is taken (a disabled or hidden field refuses it, and the focus stayed on a button).
    Changed();
    if (wizard_->OnShow) wizard_->OnShow(*wizard_);
    wizard_->Refresh(false);
    // Taken a second time, since the show handler and the first refresh may fill in values that
    // the user has not touched.
    wizard_->StoredCheckSum = 0;
    if (wizard_->Mode() != wmInform) wizard_->StoredCheckSum = wizard_->ComputeCheckSum();
}

void TlxWizardFormLogic::ActionNext() {
    if (!wizard_) return;
    TlxWizardButtonState& next = buttons_[wbNext];
    // Asked at the click, in addition to the completeness check that enabled the button. After a
    // refusal the button stays disabled until the next UpdateButtons.
    next.Enabled = AskCanNext();
    if (!next.Enabled) {
        Changed();
        return;
    }
    if (!nextFinishes_) {
        wizard_->Steps.Next();
        Refresh(false);
        return;
    }
    // Finish applies only through OnApply: every wizard of the program assigns it.
    if (!wizard_->OnApply) return;
    QVariant value = true;
    wizard_->OnApply(*wizard_, value);
    // The handler refuses by setting the value to false; the window then stays open on the same
    // step.
    if (!value.toBool()) return;
    // Set before closing, because CloseQuery lets an applied wizard leave without a question.
    applied_ = true;
    CloseWindow();
}

void TlxWizardFormLogic::ActionPrior() {
    if (!wizard_) return;
    TlxWizardButtonState& back = buttons_[wbBack];
    back.Enabled = AskCanPrior();
    if (!back.Enabled) {
        Changed();
        return;
    }
    // Refresh must follow the move, as it reads the active page and the captions from the new
    // current step.
    wizard_->Steps.Prior();
    Refresh(false);
}

void TlxWizardFormLogic::ActionOK() {
    if (!wizard_) return;
    // Starts as true, so without OnApply the OK button closes the window as applied, whereas
    // finishing through the next button does nothing in that case.
    QVariant value = true;
    if (wizard_->OnApply) wizard_->OnApply(*wizard_, value);
    if (value.toBool()) {
        applied_ = true;
        CloseWindow();
        return;
    }
    buttons_[wbOK].Enabled = false;
    Refresh(false);
}

// Leaves applied_ as it is, so unsaved changes still meet the checks in CloseQuery.
void TlxWizardFormLogic::ActionCancel() { CloseWindow(); }

void TlxWizardFormLogic::ActionHelp() {
    if (wizard_) wizard_->ShowHelp();
}

void TlxWizardFormLogic::AdditionalClick() {
    if (wizard_ && wizard_->OnAdditionalClick) wizard_->OnAdditionalClick(*wizard_);
}

void TlxWizardFormLogic::PageChanged(int index) {
    // The index that is already current is ignored, so the step is not set again.
    if (!wizard_ || !pagesEnabled_ || index == wizard_->Steps.CurrentIndex()) return;
    wizard_->Steps.SetCurrentIndex(index);
}

// Tries the answers in a fixed order: aborted or applied, unchanged checksum, the wizard's own
// handler, the standard question. If none of them decides, the window closes.
bool TlxWizardFormLogic::CloseQuery() {
    closeRequested_ = false;
    if (!wizard_) return true;
    bool canClose = wizard_->Aborted() || applied_;
    if (!canClose && wizard_->HasOption(woUseCheckSum)) {
        const std::int64_t current = wizard_->Mode() == wmInform ? 0 : wizard_->ComputeCheckSum();
        // A stored sum of 1234 that is still 1234 closes at once; any other sum goes on to the
        // questions below.
        canClose = current == wizard_->StoredCheckSum;
    }
    if (canClose) return true;
    if (wizard_->OnCloseQuery) {
        // canClose is false at this point, so the handler must set it to true to let the window
        // close. Its answer also replaces the standard question.
        wizard_->OnCloseQuery(*wizard_, canClose);
        return canClose;
    }
    if (wizard_->HasOption(woUseStdCloseQuery))
        return GetMessageService().ShowMessageBox(WizardButtonText(wtCloseQuestion), GetMessageCaption(),
                                                  mbYesNo | mbIconQuestion) == idYes;
    return true;
}

void TlxWizardFormLogic::FormClose() {
    closed_ = true;
    if (wizard_ && wizard_->OnRegistryWrite) wizard_->OnRegistryWrite(*wizard_);
}

QString TlxWizardFormLogic::GetMessageCaption() const { return wizard_ ? wizard_->Caption() : QString(); }

// ---- the standard window ----

// The followed value: an interpreter of its own over the object's system, so that any change of what the status
// expression read is noticed.
struct TStdWizardFormLogic::Follower {
    explicit Follower(om::System& system) : model(system), interpreter(model), handle(interpreter) {}
    // The interpreter is built on the model and the handle on the interpreter. Members are created
    // in this order and destroyed in reverse, so it must not change.
    om::ocl::RuntimeModel model;
    om::ocl::Interpreter interpreter;
    om::ocl::ExpressionHandle handle;
};

TStdWizardFormLogic::TStdWizardFormLogic(IlxWizardView* view) : TlxWizardFormLogic(view) {}

// An update may still be queued in the event loop; the flag tells it that this object is gone.
TStdWizardFormLogic::~TStdWizardFormLogic() { *alive_ = false; }

void TStdWizardFormLogic::SetWizard(TlxCustomWizard* wizard) {
    TlxWizardFormLogic::SetWizard(wizard);
    // A wizard with its own status handler is not followed, since both would write the same text.
    // With a null wizard the object becomes null and Follow drops the old follower.
    object_ = wizard && !wizard->OnGetStatusBar ? wizard->WizardObject : nullptr;
    Follow();
    UpdateStatusBar();
}

QString TStdWizardFormLogic::GetMessageCaption() const { return GetDialogCaption(); }

void TStdWizardFormLogic::SetStatusExpression(const QString& expression) {
    statusExpression_ = expression;
    Follow();
    UpdateStatusBar();
}

void TStdWizardFormLogic::Follow() {
    // The old follower goes first, and with it the callback for the former object or expression.
    follower_.reset();
    pending_ = false;
    if (!object_) return;
    try {
        follower_ = std::make_unique<Follower>(object_->objectSystem());
        follower_->handle.setExpression(statusExpression_);
        follower_->handle.setRoot(om::ocl::RuntimeModel::value(object_));
        // Changes made together are shown once, on the next turn of the event loop.
        std::weak_ptr<bool> alive = alive_;
        follower_->handle.onStale = [this, alive] {
            // Five changes in one go queue a single update; the other four end here.
            if (pending_) return;
            pending_ = true;
            // The timer has no context object, so Qt does not cancel it when the logic is
            // destroyed. The weak pointer is therefore checked before any member is touched.
            QTimer::singleShot(0, [this, alive] {
                if (alive.expired() || !*alive.lock()) return;
                // Cleared before the update, so that a change reported while it runs can queue
                // another one.
                pending_ = false;
                UpdateStatusBar();
            });
        };
    } catch (const std::exception&) {
        follower_.reset();  // an expression that does not parse leaves the bar as it is
    }
}

void TStdWizardFormLogic::StatusBarChanged() { UpdateStatusBar(); }

void TStdWizardFormLogic::UpdateStatusBar() {
    // Nothing is evaluated while the status bar is hidden or no expression is being followed.
    if (!object_ || !follower_ || !wizard_ || !wizard_->StatusBar.Visible()) return;
    try {
        if (object_->isDeleted()) return;
        const QString member = object_->get(statusMember_).toString();
        const om::ocl::Value value = follower_->handle.value();
        QString text = value.toText();
        // An object is shown by the text the model gives it, and numbers by QString::number, which
        // does not follow the user's locale.
        if (value.isObject()) text = follower_->model.objectText(value.toObject(), 1);
        else if (value.isInteger()) text = QString::number(value.toInteger());
        else if (value.isReal()) text = QString::number(value.toReal());
        // A member text of M-12 and a value of 5 give "M-12: 5". Both are filled in by one arg
        // call, so a percent sign in the first text is not taken for a placeholder.
        SetStatusText(QStringLiteral("%1: %2").arg(member, text));
        Changed();
    } catch (const std::exception&) {
        // The bar keeps its text.
    }
}

}  // namespace materials
