/*
 * Runs a list of repair actions one after another on the calling thread and shows their progress
 * in a modal window. A ticked check box reaches its action through the logic; Start then walks the
 * list, saving after each action that returns. State changes travel back as callbacks from the
 * list to the logic, which turns them into signals that redraw one box or the progress row. The
 * shared progress indicator is bound to the logic only while a run lasts. Since the run holds the
 * thread, repaints are forced and events are pumped at progress reports, which is how a Stop click
 * gets through.
 */
#include "materials/admin/DataDoctor.h"

#include "materials/admin/DataDoctorIntegrity.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/LongUpdates.h"
#include "materials/space/ObjectSpace.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsStopQuestion{"Остановить проверку?"};
constexpr TResourceString rsWaiting{"Ожидание начала проверки..."};
constexpr TResourceString rsAllDone{"Все проверки выполнены"};
constexpr TResourceString rsSucceeded{"Операция выполнена успешно"};
// The registration takes the addresses of the strings, so they have to live as long as the
// program, as constants at namespace scope do.
const TResourceStringRegistration doctorTexts{kDataDoctorSection, {&rsStopQuestion, &rsWaiting, &rsAllDone, &rsSucceeded}};

// The literals are UTF-8 because of their Cyrillic text. They share one translation section with
// the action captions.
QString WindowText(const char* text) { return Tr(QString::fromUtf8(text), QString::fromLatin1(kDataDoctorSection)); }

}  // namespace

// ---- the action ----

TDataDoctorAction::TDataDoctorAction(TDataDoctorActions& owner) : owner_(owner) {}
TDataDoctorAction::~TDataDoctorAction() = default;

// Defined here because the header declares the list class only after this one, where its members
// are not yet known.
TObjectSpace& TDataDoctorAction::Space() const { return owner_.Space(); }

QString TDataDoctorAction::Caption() const { return Tr(GetCaption(), QString::fromLatin1(kDataDoctorSection)); }

// Two messages go out: ActionChanged redraws the box, and Notify with no action makes the logic
// work out again whether Start is enabled. A done action is refused before its tick can change, so
// it cannot become runnable again.
void TDataDoctorAction::SetTicked(bool ticked) {
    if (done_ || ticked_ == ticked) return;
    ticked_ = ticked;
    owner_.ActionChanged(this);
    owner_.Notify(nullptr);
}

void TDataDoctorAction::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    owner_.ActionChanged(this);
}

// Reports even when the value stays the same: Run calls this with false after a failed action, and
// the box is then simply redrawn.
void TDataDoctorAction::SetDone(bool done) {
    done_ = done;
    owner_.ActionChanged(this);
}

void TDataDoctorAction::SetHighlight(bool on) {
    highlighted_ = on;
    owner_.ActionChanged(this);
}

// An object found in memory but deleted gives none, and the database is not asked again for it.
// Ids of zero or less are turned away before any lookup.
om::Object* LiveObjectById(TObjectSpace& space, qint64 id) {
    if (id <= 0) return nullptr;
    om::System* system = space.GetSystem();
    om::Object* object = system ? system->objectByDbId(id) : nullptr;
    if (!object) object = space.FetchObjectById(id);
    return object && !object->isDeleted() ? object : nullptr;
}

// ---- the list ----

TDataDoctorActions::TDataDoctorActions(TObjectSpace& space) : space_(space) {
    // The guard takes the long-operation window down even when the save throws. The member is a
    // replaceable function, and Run skips saving when it is empty.
    SaveChanges = [this] {
        ShowLongOperation(QString());
        const auto hide = qScopeGuard([] { HideLongOperation(); });
        space_.UpdateDatabase();
    };
}

TDataDoctorActions::~TDataDoctorActions() = default;

void TDataDoctorActions::Append(std::unique_ptr<TDataDoctorAction> action) { actions_.push_back(std::move(action)); }

// The test is the same as the filter in Run. Change both together, or Start could be enabled with
// nothing to run.
bool TDataDoctorActions::CanStart() const {
    for (const auto& a : actions_)
        if (a->Visible() && a->Ticked() && !a->Done()) return true;
    return false;
}

int TDataDoctorActions::DoneCount() const {
    int count = 0;
    for (const auto& a : actions_)
        if (a->Done()) ++count;
    return count;
}

int TDataDoctorActions::VisibleCount() const {
    int count = 0;
    for (const auto& a : actions_)
        if (a->Visible()) ++count;
    return count;
}

// Hidden actions take no row. With the first action hidden and the next two visible, the third
// action gets row 1; the window turns that into a top of 25 pixels.
int TDataDoctorActions::VisibleRow(const TDataDoctorAction* action) const {
    int row = 0;
    for (const auto& a : actions_) {
        if (!a->Visible()) continue;
        if (a.get() == action) return row;
        ++row;
    }
    return -1;
}

// With no callback set the call does nothing, so the list also works without a window logic behind
// it.
void TDataDoctorActions::Notify(TDataDoctorAction* action) const {
    if (OnNotify) OnNotify(action);
}

void TDataDoctorActions::ActionChanged(TDataDoctorAction* action) const {
    if (OnActionChanged) OnActionChanged(action);
}

// For each action the order is highlight, execute, remove the highlight, save, mark as done. An
// action that returns false is saved too, so the part a stopped action finished is kept, but it
// stays not done and can be started again. An exception from Execute or from the save leaves the
// loop before SetDone.
bool TDataDoctorActions::Run() {
    bool result = true;
    for (const auto& a : actions_) {
        if (!a->Visible() || !a->Ticked() || a->Done()) continue;
        a->SetHighlight(true);
        Notify(a.get());
        {
            // A failure raised by the action leaves the list as it would after a failed action.
            auto unhighlight = qScopeGuard([&] {
                a->SetHighlight(false);
                Notify(nullptr);
            });
            result = a->Execute();
            // From here the normal path removes the highlight itself. The guard is only for an
            // exception, where it must also send the empty notification that disables Stop.
            unhighlight.dismiss();
        }
        a->SetHighlight(false);
        // Done only once its changes are in the database: a failed save leaves the action to be run again.
        if (SaveChanges) SaveChanges();
        a->SetDone(result);
        if (!result) break;
    }
    GetProgressIndicator().PopStatus();
    Notify(nullptr);
    for (const auto& a : actions_) a->AfterRun();
    return result;
}

// ---- the window's logic ----

TDataDoctorLogic::TDataDoctorLogic(TObjectSpace& space, bool withActions, QObject* parent)
    : QObject(parent), actions_(space) {
    // Run holds the thread the window lives on, so without pumping events here a click on Stop
    // would not be delivered until the run was over.
    ProcessEvents = [] { QCoreApplication::processEvents(); };
    // Both callbacks are bound before the actions are added, so the SetVisible calls below already
    // emit signals; no window is connected yet at that point.
    actions_.OnNotify = [this](TDataDoctorAction* action) { Notified(action); };
    actions_.OnActionChanged = [this](TDataDoctorAction* action) { emit ActionChanged(action); };
    if (withActions) {
        actions_.Add<TDataDoctorActionAbility>();
        actions_.Add<TDataDoctorActionCategories>();
        actions_.Add<TDataDoctorActionIntegrity>();
        actions_.Add<TDataDoctorActionSortamentExNames>();
        // A hidden action stays in the list and keeps its index, but CanStart and Run pass over it
        // even if it is ticked. By default four of the six actions are shown.
        actions_.Add<TDataDoctorActionLegacyData>()->SetVisible(false);
        actions_.Add<TDataDoctorAction1C>()->SetVisible(false);
    }
    status_ = Tr(rsWaiting);
}

TDataDoctorLogic::~TDataDoctorLogic() {
    // The shared indicator never calls a window that is gone.
    if (running_) GetProgressIndicator().SetHandler(false, nullptr);
}

QString TDataDoctorLogic::Caption() const { return WindowText("Проверка данных"); }

// An action about to run decides whether Stop is available. Without an action, Stop goes off and
// Start is worked out again, but it stays off while running_ is set, which covers the
// notifications sent between two actions.
void TDataDoctorLogic::Notified(TDataDoctorAction* action) {
    if (action) stopEnabled_ = action->Stoppable();
    else {
        stopEnabled_ = false;
        startEnabled_ = !running_ && actions_.CanStart();
    }
    emit Changed();
}

// Ticks are frozen during a run, because Run reads them as it reaches each action and a late
// change would alter what is executed.
void TDataDoctorLogic::SetTicked(TDataDoctorAction* action, bool ticked) {
    if (!action || running_) return;
    action->SetTicked(ticked);
    // A done action keeps its tick: the view shows it again.
    emit ActionChanged(action);
}

// The return value tells the reporting action whether to go on. It is false only after a position
// report at which the user confirmed the stop; the other codes return true.
bool TDataDoctorLogic::Progress(TProgressCode code, int value, const QString& text) {
    bool goOn = true;
    switch (code) {
    case pcStart:
        barPos_ = 0;
        // Counting starts at 1: a step of 13 items gives the range 1 to 13. The position 0 set
        // above lies below it, and Sync raises it to the minimum.
        barMin_ = 1;
        barMax_ = value;
        break;
    case pcPosition:
        barPos_ = value;
        // The order matters: the bar is redrawn first, then pending clicks are handled, and only
        // then is the stop request read, so a click on Stop takes effect in the same report.
        emit Changed();
        if (ProcessEvents) ProcessEvents();
        if (stopRequested_) {
            // Cleared before the question, so that after No the run continues and the user is
            // asked again only after another click on Stop.
            stopRequested_ = false;
            if (AskYesNo(GetProgressIndicator().StopPrompt(), Caption())) goOn = false;
        }
        break;
    case pcEnd:
        barPos_ = 0;
        break;
    case pcStatusText:
        status_ = text;
        break;
    case pcStoppableBegin:
        // Drops a request left from before the run, which would otherwise raise the question at
        // the first position report. Closing is locked until pcStoppableEnd, since the window and
        // the logic must outlive the run.
        stopRequested_ = false;
        closeEnabled_ = false;
        startEnabled_ = false;
        break;
    case pcStoppableEnd:
        closeEnabled_ = true;
        startEnabled_ = actions_.CanStart();
        break;
    default:
        break;
    }
    emit Changed();
    return goOn;
}

// A second call during a run returns at once, which matters because events are pumped while
// actions work.
void TDataDoctorLogic::Start() {
    if (running_ || !actions_.CanStart()) return;
    TProgressIndicator& indicator = GetProgressIndicator();
    indicator.SetHandler(true, [this](TProgressCode code, int value, const QString& text) {
        return Progress(code, value, text);
    });
    indicator.BeginStoppable(Tr(rsStopQuestion));
    running_ = true;
    startEnabled_ = false;
    // The cleanup also runs when an action or a save throws, so the window becomes usable again
    // and the shared indicator lets go of this object. running_ is cleared before the final
    // Changed signal.
    const auto end = qScopeGuard([&] {
        running_ = false;
        stopEnabled_ = false;
        indicator.EndStoppable();
        indicator.SetHandler(false, nullptr);
        status_ = Tr(rsWaiting);
        barPos_ = 0;
        emit Changed();
    });
    // The box appears while the guard above is still pending, so running_ stays true until the
    // user dismisses it; ticks and another start are refused until then.
    if (actions_.Run()) ShowInfoMessage(Tr(rsSucceeded), Caption());
}

// ---- the window ----

TfrmToolsDataDoctor::TfrmToolsDataDoctor(TDataDoctorLogic& logic, QWidget* parent)
    : TObjectSpaceForm(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      logic_(logic) {
    setObjectName(QStringLiteral("frmToolsDataDoctor"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, TDataDoctorLogic::kHelpContext);
    auto* layout = new QVBoxLayout(this);
    // The window keeps to the size its layout asks for, so it grows or shrinks when LayoutActions
    // changes the height of the panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    gbActions_ = new QGroupBox(this);
    gbActions_->setObjectName(QStringLiteral("gbActions"));
    auto* groupLayout = new QVBoxLayout(gbActions_);
    pnActions_ = new QWidget(gbActions_);
    pnActions_->setObjectName(QStringLiteral("pnActions"));
    pnActions_->setFixedWidth(420);
    groupLayout->addWidget(pnActions_);
    TDataDoctorActions& actions = logic_.Actions();
    // boxes_ follows the order of the action list, and CheckBoxOf and LayoutActions index both
    // with the same number. Actions therefore have to be added before the window is built.
    for (int i = 0; i < actions.Count(); ++i) {
        TDataDoctorAction* action = actions.At(i);
        auto* box = new QCheckBox(action->Caption(), pnActions_);
        box->setObjectName(QStringLiteral("cbAction%1").arg(i));
        connect(box, &QCheckBox::toggled, this, [this, action](bool on) { logic_.SetTicked(action, on); });
        boxes_.push_back(box);
    }
    layout->addWidget(gbActions_);
    auto* pnProgress = new QWidget(this);
    pnProgress->setObjectName(QStringLiteral("pnProgress"));
    auto* progressLayout = new QVBoxLayout(pnProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    pnProgressCaption_ = new QLabel(pnProgress);
    pnProgressCaption_->setObjectName(QStringLiteral("pnProgressCaption"));
    pnProgressCaption_->setFrameShape(QFrame::Panel);
    pnProgressCaption_->setFrameShadow(QFrame::Sunken);
    pnProgressCaption_->setMinimumHeight(22);
    progressLayout->addWidget(pnProgressCaption_);
    auto* barRow = new QHBoxLayout;
    progressBar_ = new QProgressBar(pnProgress);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setTextVisible(false);
    barRow->addWidget(progressBar_, 1);
    btnStart_ = new QPushButton(WindowText("Пуск"), pnProgress);
    btnStart_->setObjectName(QStringLiteral("btnStart"));
    // Start, Stop and Help give up autoDefault and Close is the default button, so Enter does not
    // start a run by accident.
    btnStart_->setAutoDefault(false);
    btnStop_ = new QPushButton(WindowText("Стоп"), pnProgress);
    btnStop_->setObjectName(QStringLiteral("btnStop"));
    btnStop_->setAutoDefault(false);
    barRow->addWidget(btnStart_);
    barRow->addWidget(btnStop_);
    progressLayout->addLayout(barRow);
    layout->addWidget(pnProgress);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    btnClose_ = new QPushButton(WindowText("&Закрыть"), this);
    btnClose_->setObjectName(QStringLiteral("btnClose"));
    btnClose_->setDefault(true);
    btnHelp_ = new QPushButton(WindowText("&Справка"), this);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    btnHelp_->setAutoDefault(false);
    bottom->addWidget(btnClose_);
    bottom->addWidget(btnHelp_);
    layout->addLayout(bottom);

    // Exceptions must not pass out of a slot into the event loop of Qt, so they end here as an
    // error box. By then the guard in Start has already unbound the indicator and reset the
    // window's state.
    connect(btnStart_, &QPushButton::clicked, this, [this] {
        try {
            logic_.Start();
        } catch (const EMaterialsError& e) {
            ShowErrorMessage(e.Message(), windowTitle());
        } catch (const std::exception& e) {
            ShowErrorMessage(UserErrorText(e), windowTitle());
        }
    });
    connect(btnStop_, &QPushButton::clicked, this, [this] { logic_.RequestStop(); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnHelp_, &QPushButton::clicked, this, [] { ShowHelpContext(TDataDoctorLogic::kHelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpContext(TDataDoctorLogic::kHelpContext); });
    connect(&logic_, &TDataDoctorLogic::Changed, this, [this] { Sync(); });
    connect(&logic_, &TDataDoctorLogic::ActionChanged, this, [this](TDataDoctorAction* action) { SyncAction(action); });
    // No signal has arrived yet, so the first state is pulled by hand. LayoutActions is called as
    // well because SyncAction calls it only when a box's visibility differs from its action's, and
    // the panel needs its height in either case.
    for (int i = 0; i < actions.Count(); ++i) SyncAction(actions.At(i));
    LayoutActions();
    Sync();
}

QCheckBox* TfrmToolsDataDoctor::CheckBoxOf(const TDataDoctorAction* action) const {
    TDataDoctorActions& actions = logic_.Actions();
    for (int i = 0; i < actions.Count(); ++i)
        if (actions.At(i) == action) return boxes_[size_t(i)];
    return nullptr;
}

// The boxes are placed by hand rather than by a layout. With four visible actions the panel is 100
// pixels high, the third box has its top at 50, and each box is 416 wide in the 420 pixel panel.
void TfrmToolsDataDoctor::LayoutActions() {
    TDataDoctorActions& actions = logic_.Actions();
    pnActions_->setFixedHeight(actions.Height());
    for (int i = 0; i < actions.Count(); ++i) {
        TDataDoctorAction* action = actions.At(i);
        QCheckBox* box = boxes_[size_t(i)];
        const int row = actions.VisibleRow(action);
        box->setVisible(row >= 0);
        if (row >= 0)
            box->setGeometry(2, TDataDoctorActions::kRowHeight * row, pnActions_->width() - 4,
                             TDataDoctorActions::kRowHeight);
    }
}

void TfrmToolsDataDoctor::showEvent(QShowEvent* event) {
    TObjectSpaceForm::showEvent(event);
    // Sizing and centring happen at the first show only, so a window shown again stays where the
    // user moved it.
    if (!laidOut_) {
        laidOut_ = true;
        LayoutActions();
        adjustSize();
        if (QScreen* screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

void TfrmToolsDataDoctor::Sync() {
    pnProgressCaption_->setText(logic_.StatusText());
    // The maximum is raised to at least the minimum: a step started with 0 items gives minimum 1
    // and maximum 0, which becomes the range 1 to 1.
    progressBar_->setRange(logic_.BarMinimum(), std::max(logic_.BarMinimum(), logic_.BarMaximum()));
    progressBar_->setValue(std::clamp(logic_.BarPosition(), progressBar_->minimum(), progressBar_->maximum()));
    btnStart_->setEnabled(logic_.StartEnabled());
    btnStop_->setEnabled(logic_.StopEnabled());
    btnClose_->setEnabled(logic_.CloseEnabled());
    // repaint draws at once; update would wait for the event loop, which a running action holds
    // up.
    if (isVisible()) repaint();
}

void TfrmToolsDataDoctor::SyncAction(TDataDoctorAction* action) {
    QCheckBox* box = CheckBoxOf(action);
    if (!box) return;
    {
        // Without the blocker setChecked would emit toggled, which leads to SetTicked, to
        // ActionChanged and back into this method.
        const QSignalBlocker block(box);
        box->setChecked(action->Ticked());
    }
    // A done action is read-only and greyed with the colour of button shadows.
    box->setEnabled(!action->Done());
    QPalette palette = box->palette();
    const QColor text = action->Done() ? QApplication::palette().color(QPalette::Dark)
                                       : QApplication::palette().color(QPalette::WindowText);
    // A done box is disabled and drawn with the Disabled colours, so the text colour is set in all
    // three groups to look the same in each.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    box->setPalette(palette);
    QFont font = box->font();
    font.setBold(action->Highlighted());
    box->setFont(font);
    // isHidden tells whether the box itself was hidden, even before the window is shown, when
    // isVisible would be false for all boxes. Equal values here mean that box and action disagree,
    // and all rows are placed again.
    if (box->isHidden() == action->Visible()) LayoutActions();
    box->repaint();
}

void TfrmToolsDataDoctor::closeEvent(QCloseEvent* event) {
    if (!logic_.CloseEnabled()) {
        event->ignore();
        return;
    }
    TObjectSpaceForm::closeEvent(event);
}

// Covers the Close button and Escape, which do not start with a close event; closeEvent guards the
// title bar's button by the same flag.
void TfrmToolsDataDoctor::reject() {
    if (logic_.CloseEnabled()) TObjectSpaceForm::reject();
}

bool ShowDataDoctor(TObjectSpace& space) {
    // The logic is declared before the window so that it is destroyed after it, as the window
    // keeps a reference to it. Its result is read once the modal loop has ended.
    TDataDoctorLogic logic(space);
    TfrmToolsDataDoctor window(logic);
    window.SetObjectSpace(&space);
    ExecModal(window);
    return logic.Result();
}

void InstallDataDoctor(TExtensionSet& into) {
    const TMenuPlace place{
        .Menu = mmService, .Order = 610, .Action = QStringLiteral("ActionDataDoctor"), .Image = 59, .EditModeOnly = true};
    into.Add<TOpener>(
        extid::DataDoctor, QStringLiteral("Проверка данных"), place,
        [](TOpenRequest& request) {
            // Without an object space for the system nothing is opened, and the opener reports
            // false, just as when no action was done.
            TObjectSpace* objectSpace = GetObjectSpace(&request.Space.System());
            return objectSpace && ShowDataDoctor(*objectSpace);
        },
        oeCatalog);
}

}  // namespace materials
