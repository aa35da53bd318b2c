/*
 * Builds the wizard window from Qt widgets and keeps them equal to the state its logic object
 * holds. Clicks go to logic_, which decides what happens and calls back through the view methods;
 * Sync then copies the state into the widgets. Binding a wizard makes the logic call BuildPages,
 * which moves the host's step panels into pages of the window, and unbinding hands them back
 * through RestorePanels. The steps start shortly after the window is shown, and a close request
 * must pass the logic's query before done ends the dialog. While syncing_ is set, tab changes made
 * by the code are not reported as the user's.
 */
#include "materials/forms/WizardForm.h"

#include "materials/controls/Indicator.h"
#include "materials/forms/CommonUtils.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// Also the side margin of the waiting line, so that its text ends in line with the last button.
constexpr int kButtonGap = 6;
// A step's panel sits in its page filling it; the page remembers the step it shows.
constexpr const char* kStepProperty = "wizardStep";

}  // namespace

TlxWizardForm::TlxWizardForm(QWidget* parent) : TlxWizardForm(std::make_unique<TlxWizardFormLogic>(), parent) {}

TlxWizardForm::TlxWizardForm(std::unique_ptr<TlxWizardFormLogic> logic, QWidget* parent)
    : TCustomManagedForm(parent), logic_(std::move(logic)) {
    logic_->SetView(this);
    Create();
}

TlxWizardForm::~TlxWizardForm() {
    // Panels still lent go back to their host before the pages holding them are destroyed.
    if (logic_->Wizard()) logic_->SetWizard(nullptr);
    // The logic is a member and is destroyed after this body, so it must forget the view first.
    logic_->SetView(nullptr);
}

// Builds the widgets that stay for the window's whole life; pages and tabs are added later by
// BuildPages. Parts that depend on the wizard start hidden, and Sync decides what shows.
void TlxWizardForm::Create() {
    setObjectName(QStringLiteral("lxWizardForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(340, 181);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    gbTop_ = new QGroupBox(this);
    gbTop_->setObjectName(QStringLiteral("gbTop"));
    gbTop_->setFixedHeight(60);
    auto* top = new QHBoxLayout(gbTop_);
    top->setContentsMargins(32, 2, 0, 2);
    labTopCaption_ = new QLabel(gbTop_);
    labTopCaption_->setObjectName(QStringLiteral("LabTopCaption"));
    labTopCaption_->setWordWrap(true);
    labTopCaption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = labTopCaption_->font();
    bold.setBold(true);
    labTopCaption_->setFont(bold);
    top->addWidget(labTopCaption_, 1);
    pnIndicator_ = new QWidget(gbTop_);
    pnIndicator_->setObjectName(QStringLiteral("pnIndicator"));
    auto* indicatorLayout = new QHBoxLayout(pnIndicator_);
    indicatorLayout->setContentsMargins(3, 0, 3, 0);
    indicator_ = new TlxIndicator(pnIndicator_);
    indicator_->setObjectName(QStringLiteral("Indicator"));
    indicatorLayout->addWidget(indicator_, 0, Qt::AlignVCenter);
    top->addWidget(pnIndicator_);
    gbTop_->setVisible(false);
    root->addWidget(gbTop_);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("PageControl"));
    tabs_->setExpanding(false);
    tabs_->setVisible(false);
    root->addWidget(tabs_);
    pages_ = new QStackedWidget(this);
    root->addWidget(pages_, 1);
    // The tab bar and the stack are not connected to each other. A click only reports the index,
    // and the page turns when Sync reads the active page from the logic.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!syncing_) logic_->PageChanged(index);
    });

    pnStatusBar_ = new QWidget(this);
    pnStatusBar_->setObjectName(QStringLiteral("pnStatusBar"));
    pnStatusBar_->setFixedHeight(24);
    auto* status = new QHBoxLayout(pnStatusBar_);
    status->setContentsMargins(3, 3, 3, 3);
    statusText_ = new QLabel(pnStatusBar_);
    statusText_->setObjectName(QStringLiteral("dxStatusBar"));
    statusText_->setFrameShape(QFrame::StyledPanel);
    statusText_->setFrameShadow(QFrame::Sunken);
    status->addWidget(statusText_, 1);
    root->addWidget(pnStatusBar_);

    pnButtons_ = new QWidget(this);
    pnButtons_->setObjectName(QStringLiteral("pnButtons"));
    auto* row = new QHBoxLayout(pnButtons_);
    row->setContentsMargins(kButtonGap, 5, kButtonGap, 5);
    row->setSpacing(kButtonGap);
    // The names stand in the order of the button indexes: the button named by names[i] is stored
    // at buttons_[i], which the wb constants address.
    static const char* const names[WizardButtonCount] = {"btnAdditional", "btnPrior", "btnNext",
                                                         "btnOK",         "btnCancel", "btnWizardHelp"};
    for (int i = 0; i < WizardButtonCount; ++i) {
        auto* button = new QPushButton(pnButtons_);
        button->setObjectName(QString::fromLatin1(names[i]));
        // In a QDialog an auto-default button becomes the default when it gets the focus, and
        // Enter would press it whatever the Default flag in the button's state says.
        button->setAutoDefault(false);
        button->setVisible(false);
        buttons_[size_t(i)] = button;
    }
    // The stretch keeps the additional button at the left edge and the others at the right. Hidden
    // buttons take no room in the layout, so the row closes up around them.
    row->addWidget(buttons_[wbAdditional]);
    row->addStretch(1);
    for (int i : {wbBack, wbNext, wbOK, wbCancel, wbHelp}) row->addWidget(buttons_[size_t(i)]);
    // What the disabled Next or OK button waits for, on a line of its own above the buttons.
    waiting_ = new QLabel(this);
    waiting_->setObjectName(QStringLiteral("lbWaiting"));
    // The text comes from the wizard; as plain text, characters such as angle brackets show as
    // they are.
    waiting_->setTextFormat(Qt::PlainText);
    waiting_->setWordWrap(true);
    waiting_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    waiting_->setContentsMargins(kButtonGap, 2, kButtonGap, 0);
    waiting_->setVisible(false);
    root->addWidget(waiting_);
    root->addWidget(pnButtons_);
    // The 10 is the row's top and bottom margins of 5 each: a button 24 pixels high gives a panel
    // of 34.
    pnButtons_->setFixedHeight(buttons_[wbNext]->sizeHint().height() + 10);

    connect(buttons_[wbAdditional], &QPushButton::clicked, this, [this] { logic_->AdditionalClick(); });
    connect(buttons_[wbBack], &QPushButton::clicked, this, [this] { logic_->ActionPrior(); });
    connect(buttons_[wbNext], &QPushButton::clicked, this, [this] { logic_->ActionNext(); });
    connect(buttons_[wbOK], &QPushButton::clicked, this, [this] { logic_->ActionOK(); });
    connect(buttons_[wbCancel], &QPushButton::clicked, this, [this] { logic_->ActionCancel(); });
    connect(buttons_[wbHelp], &QPushButton::clicked, this, [this] { logic_->ActionHelp(); });
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] { logic_->ActionHelp(); });
    // The action belongs to the window, so F1 works wherever the focus is inside it.
    addAction(help);
}

// Null unbinds the wizard and leaves the size alone. A minimum of zero keeps the present measure:
// with MinWidth 500 and MinHeight 0, a new window becomes 500 by 181.
void TlxWizardForm::SetWizard(TlxCustomWizard* wizard) {
    if (wizard) {
        setSizeGripEnabled(wizard->Sizeable);
        // The minimum size is also the starting size.
        if (wizard->MinWidth > 0) resize(wizard->MinWidth, height());
        if (wizard->MinHeight > 0) resize(width(), wizard->MinHeight);
        setMinimumSize(wizard->MinWidth, wizard->MinHeight);
    }
    logic_->SetWizard(wizard);
    // Runs after the logic has bound the wizard, because only then are the panels in the pages and
    // counted in the layout's minimum.
    if (wizard) FitSteps(*wizard);
}

// The wizard's own minimum size never squeezes a step below what its controls need, whatever the font: the
// property wizard's six value types were cut to a strip by its 345-pixel height.
void TlxWizardForm::FitSteps(const TlxCustomWizard& wizard) {
    // The larger value wins in each direction: a wizard minimum of 400 by 300 and a layout that
    // needs 380 by 350 give 400 by 350. The stack's minimum covers its hidden pages too, so a
    // later step fits as well.
    const QSize least = minimumSize().expandedTo(layout()->totalMinimumSize());
    setMinimumSize(least);
    resize(size().expandedTo(least));
    // Fixing comes last, at the size already grown. It makes the minimum and maximum equal, which
    // FitTabs uses to recognise a fixed window.
    if (!wizard.Sizeable) setFixedSize(size());
}

void TlxWizardForm::GetHelpParams(THelpParams& params) const {
    TCustomManagedForm::GetHelpParams(params);
    // Help is the wizard's: its topic may change with the step.
    params.SetButtonName({});
}

void TlxWizardForm::BuildPages(TlxCustomWizard& wizard) {
    // Removing and adding tabs changes the current one, which must not reach the logic as a choice
    // of the user.
    syncing_ = true;
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (int i = 0; i < wizard.Steps.Count(); ++i) {
        TlxWizardStep* step = wizard.Steps.Item(i);
        auto* sheet = new QWidget(pages_);
        sheet->setProperty(kStepProperty, i);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget* panel = step->Panel) {
            // Both are read before the move, since the new parent and the layout overwrite them.
            step->SavedParent = panel->parentWidget();
            step->SavedBounds = panel->geometry();
            panel->setParent(sheet);
            layout->addWidget(panel);
            // Qt hides a widget when its parent changes, so the panel has to be shown again.
            panel->show();
        }
        // A step without a panel still gets an empty page and a hidden tab. Step, page and tab
        // indexes therefore agree: if the second of three steps has no panel, the third is still
        // index 2 everywhere.
        pages_->addWidget(sheet);
        tabs_->addTab(step->Caption());
        tabs_->setTabVisible(i, step->Panel != nullptr);
    }
    indicator_->Logic().SetCount(std::max(wizard.Steps.Count(), 1));
    syncing_ = false;
}

void TlxWizardForm::RestorePanels(TlxCustomWizard& wizard) {
    for (int i = 0; i < wizard.Steps.Count(); ++i) {
        TlxWizardStep* step = wizard.Steps.Item(i);
        QWidget* panel = step->Panel;
        // A panel that no longer sits in these pages is left where it is now.
        if (!panel || !pages_->isAncestorOf(panel)) continue;
        panel->hide();
        panel->setParent(step->SavedParent);
        // Geometry is relative to the parent, so it is restored after the panel is back in its old
        // one.
        panel->setGeometry(step->SavedBounds);
    }
}

// Writes the whole state each time, so the logic need not say what has changed.
void TlxWizardForm::Sync() {
    const TlxWizardFormLogic& l = *logic_;
    syncing_ = true;
    setWindowTitle(l.WindowCaption());
    gbTop_->setVisible(l.HeaderVisible());
    labTopCaption_->setText(l.TopCaption());
    pnStatusBar_->setVisible(l.StatusBarVisible());
    statusText_->setText(l.StatusText());
    statusText_->setToolTip(l.StatusText());
    waiting_->setText(l.WaitText());
    waiting_->setVisible(!l.WaitText().isEmpty());
    for (int i = 0; i < l.PageCount() && i < tabs_->count(); ++i) {
        tabs_->setTabText(i, l.PageCaption(i));
        tabs_->setTabVisible(i, l.PageTabVisible(i));
    }
    tabs_->setVisible(l.TabsVisible());
    if (l.TabsVisible()) FitTabs();
    tabs_->setEnabled(l.PagesEnabled());
    pages_->setEnabled(l.PagesEnabled());
    // An index outside the stack, such as a negative one, leaves the shown page as it is.
    if (l.ActivePage() >= 0 && l.ActivePage() < pages_->count()) {
        pages_->setCurrentIndex(l.ActivePage());
        tabs_->setCurrentIndex(l.ActivePage());
    }
    TlxIndicatorLogic& indicator = indicator_->Logic();
    // The indicator is given at least one step even if the logic counts none; the panel around it
    // is hidden in that case.
    if (indicator.Count() != std::max(l.IndicatorCount(), 1)) indicator.SetCount(std::max(l.IndicatorCount(), 1));
    for (int i = 0; i < l.IndicatorCount(); ++i) indicator.SetStepVisible(i, l.IndicatorStepVisible(i));
    if (l.IndicatorStep() >= 0) indicator.SetStep(l.IndicatorStep());
    pnIndicator_->setVisible(l.IndicatorCount() > 0);
    // The 6 is the left and right margins of the indicator's layout, 3 pixels each.
    pnIndicator_->setFixedWidth(indicator.CurrentWidth() + 6);
    for (int i = 0; i < WizardButtonCount; ++i) {
        const TlxWizardButtonState& state = l.Button(i);
        QPushButton* button = buttons_[size_t(i)];
        button->setVisible(state.Visible);
        button->setEnabled(state.Enabled);
        button->setText(state.Caption);
        button->setToolTip(state.Hint);
        button->setDefault(state.Default);
        if (state.Width > 0) button->setFixedWidth(state.Width);
    }
    // Escape leaves through the cancel button; tab order follows the button index.
    QWidget* previous = nullptr;
    for (QPushButton* button : buttons_) {
        // isVisibleTo tells whether the button would show once the window does, so the tab chain
        // is also right before the window is on the screen.
        if (!button->isVisibleTo(this)) continue;
        if (previous) setTabOrder(previous, button);
        previous = button;
    }
    syncing_ = false;
}

// The information window shows the steps as tabs: the window is as wide as its tabs (within the screen), so that
// none hides behind scroll arrows.
void TlxWizardForm::FitTabs() {
    const QMargins margins = layout()->contentsMargins();
    int wanted = tabs_->sizeHint().width() + margins.left() + margins.right();
    // Tabs that want 900 pixels on a screen with 800 available give a window of 784.
    if (const QScreen* shown = screen()) wanted = std::min(wanted, shown->availableGeometry().width() - 16);
    if (width() >= wanted) return;
    // Equal limits mean a fixed width. Both must move together here, or the resize below would be
    // held at the old width.
    if (minimumWidth() == maximumWidth()) setFixedWidth(wanted);
    else setMinimumWidth(std::max(minimumWidth(), wanted));
    resize(wanted, height());
}

void TlxWizardForm::FocusNextButton() {
    // Qt gives no focus to a disabled widget, so the logic syncs the new state before it calls
    // this. While the window is not shown, the call does nothing.
    if (buttons_[wbNext]->isVisible() && buttons_[wbNext]->isEnabled()) buttons_[wbNext]->setFocus();
}

// A successful finish also leaves through reject; the applied flag then turns the result into
// Accepted.
void TlxWizardForm::RequestClose() { reject(); }

int TlxWizardForm::TextWidth(const QString& text) const {
    return QFontMetrics(pnButtons_->font()).horizontalAdvance(text);
}

void TlxWizardForm::showEvent(QShowEvent* event) {
    TCustomManagedForm::showEvent(event);
    // The show handler and the start run once per run of the window.
    if (event->spontaneous() || started_ || !logic_->Wizard()) return;
    started_ = true;
    logic_->FormShow();
    // The first step becomes current once the window is on the screen; until then no page can be chosen.
    QTimer::singleShot(100, this, [this] {
        logic_->TimerOnShow();
        // A wizard whose show handler chose no field opens with the focus in the first input of its first page,
        // never on a button that a typed space would press.
        QWidget* focused = focusWidget();
        // Focus on the Next button is left alone, because FocusNextButton puts it there when the
        // step is already complete.
        if (!focused || (!pages_->isAncestorOf(focused) && focused != buttons_[wbNext]))
            FocusFirstInput(pages_->currentWidget());
    });
}

void TlxWizardForm::reject() {
    // The close handlers may ask for closing again; such a nested call is ignored.
    if (closing_) return;
    if (!logic_->CloseQuery()) return;
    done(logic_->Applied() ? QDialog::Accepted : QDialog::Rejected);
}

// Ends the dialog without asking the close query, which is the task of reject. FormClose runs
// first, so the wizard's write handler still finds the window open, and closing_ keeps that
// handler from entering here a second time.
void TlxWizardForm::done(int result) {
    if (closing_) return;
    closing_ = true;
    logic_->FormClose();
    TCustomManagedForm::done(result);
    closing_ = false;
}

TStdWizardForm::TStdWizardForm(QWidget* parent)
    : TlxWizardForm(std::make_unique<TStdWizardFormLogic>(), parent) {
    // Replaces the object name that Create has set for the base window.
    setObjectName(QStringLiteral("StdWizardForm"));
}

TlxWizardFormClass StdWizardFormClass() {
    // Each call makes a new window without a parent, so no Qt parent deletes it.
    return [] { return new TStdWizardForm(); };
}

}  // namespace materials
