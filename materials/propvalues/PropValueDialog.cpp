/*
 * Shows, edits and creates a single property value in a modal dialog. The logic object holds the
 * holder, definition, context and typed editor, and writes the value on OK; the window only
 * mirrors that state through Sync and lends the editor a place to dock. Entry functions build the
 * logic first, set the holder, then the definition, which creates the editor, and only then load a
 * value and run the window. The definition and context last chosen are kept in two file-wide ids,
 * so the next new value can start from them.
 */
#include "materials/propvalues/PropValueDialog.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/propdefs/PropDefManager.h"

#include <algorithm>
#include <utility>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsPvCaption{"Значение свойства"};
constexpr TResourceString rsPvContext{"Контекст"};
constexpr TResourceString rsPvClear{"Очистить"};
constexpr TResourceString rsPvPropDef{"Свойство"};
constexpr TResourceString rsPvMeaning{"Значение"};
constexpr TResourceString rsPvDescription{"Описание свойства"};
constexpr TResourceString rsPvOk{"O&K"};
constexpr TResourceString rsPvHelp{"С&правка"};
constexpr TResourceString rsPvExit{"В&ыход"};
constexpr TResourceString rsPvClose{"&Закрыть"};
constexpr TResourceString rsPvCancel{"О&тмена"};
constexpr TResourceString rsPvContinue{"Непрерывный ввод"};
constexpr TResourceString rsPvOverwrite{"В данном контексте уже имеется это свойство\nИзменить?"};
// Each string above is listed here under the form's name, so a new string needs an entry too. The
// list holds addresses, which stay valid because the strings are namespace-scope constants.
const TResourceStringRegistration propValueTexts{"frmPropValueEditor",
    {&rsPvCaption, &rsPvContext, &rsPvClear, &rsPvPropDef, &rsPvMeaning, &rsPvDescription, &rsPvOk, &rsPvHelp,
     &rsPvExit, &rsPvClose, &rsPvCancel, &rsPvContinue, &rsPvOverwrite}};

// Replaces a helpContext of -1 in the window's constructor; any other number is used as given.
constexpr int kDefaultHelpContext = 29;

// The objectIDs of the definition and context last chosen, for the whole run.
QString lastPropDefId;
QString lastContextId;

bool isSupplierHolder(om::Object* holder) {
    return IsKindOf(holder, u"Supplier") || IsKindOf(holder, u"SupplierGroup");
}

// True only for a member whose assembly exists and is a coating. CanChoosePropDef uses it to lock
// the definition, and IsPropDefAllowed to admit coating definitions.
bool isCoatingMember(om::Object* holder) {
    auto* member = ModelCast<TAssemblyMember>(holder);
    return member && member->assembly() && member->assembly()->isCoating();
}

// The definition group of an assembly's application; none for other holders.
om::Object* applicationGroup(om::Object* holder) {
    auto* assembly = ModelCast<TAssembly>(holder);
    return assembly ? LinkOf(LinkOf(assembly, u"extApp"), u"propDefGroup") : nullptr;
}

// Maps a definition to its domain constant, the first matching test winning. A null definition, a
// missing domain and an unrecognised domain all give -1, so callers need no null check of their
// own.
int domainKind(TPropDef* propDef) {
    TPropDefDomain* domain = propDef ? propDef->propDefDomain() : nullptr;
    if (!domain) return -1;
    if (domain->isCommon()) return pdCommon;
    if (domain->isSortament()) return pdSortament;
    if (domain->isDesignation()) return pdDesignation;
    if (domain->isCoating()) return pdCoating;
    if (domain->isSupplier()) return pdSupplier;
    return -1;
}

}  // namespace

namespace {

// The dialog of an automation client: brought to the front once it shows, without continuous input.
void runForClient(TPropValueEditorLogic& logic) {
    TfrmPropValueEditor window(logic, -1, QString());
    // The window's constructor ticks the box for a new value, so it is unticked as well as hidden
    // here: one OK then stores the value and closes the dialog.
    window.ContinueBox()->setChecked(false);
    window.ContinueBox()->hide();
    // The window is the timer's context object, so a dialog closed within the 200 ms takes the
    // pending call with it and the captured reference is never used after destruction.
    QTimer::singleShot(200, &window, [&window] {
        window.raise();
        window.activateWindow();
    });
    ExecModal(window);
    logic.RememberLastChoice();
}

}  // namespace

// Opens an existing value, editable only when editFlag is exactly 1 and for viewing otherwise. A
// null value does nothing.
void ShowPropValue(TCatalogSpace& space, TPropValue* value, om::Object* holder, int editFlag) {
    if (!value) return;
    quint8 flags = pvfHelp | pvfDescription;
    // The definition and context panels appear only for what the value lacks: a value with a
    // definition but no context gets the help, description and context flags, and no definition
    // panel.
    if (!value->propDef()) flags |= pvfPropDef;
    if (!value->context()) flags |= pvfContext;
    TPropValueEditorLogic logic(space, editFlag == 1 ? pvmEdit : pvmView, flags);
    logic.SetEditingValue(value);
    logic.SetHolder(holder);
    logic.SetPropDef(value->propDef());
    logic.SetContext(value->context());
    // Loading has to follow SetPropDef, which creates the editor. There is no editor when the
    // value has no definition or no editor could be created for its type.
    if (TCustomPropValueEditor* editor = logic.Editor()) editor->LoadValue(value);
    runForClient(logic);
}

// Starts a new value with whatever the caller already knows; a definition or context that is
// passed in is preset and its panel is hidden. Unlike ExecutePropValueEditor, it does not restore
// the last choice.
void ShowNewPropValueEditor(TCatalogSpace& space, om::Object* holder, TPropDef* propDef, TContext* context) {
    quint8 flags = pvfHelp | pvfDescription;
    if (!propDef) flags |= pvfPropDef;
    if (!context) flags |= pvfContext;
    TPropValueEditorLogic logic(space, pvmNew, flags);
    logic.SetHolder(holder);
    if (propDef) logic.SetPropDef(propDef);
    logic.SetContext(context);
    runForClient(logic);
}

// Decides whether a holder may carry a definition. The tests run from specific to general: an
// assembly's application group settles the answer alone, then supplier holders accept supplier
// definitions only, and the rest go by domain.
bool IsPropDefAllowed(om::Object* holder, TPropDef* propDef) {
    if (!propDef) return false;
    if (om::Object* group = applicationGroup(holder)) return group->list(u"allMembers").contains(propDef);
    if (isSupplierHolder(holder)) return domainKind(propDef) == pdSupplier;
    switch (domainKind(propDef)) {
    case pdCoating: return isCoatingMember(holder);
    case pdSupplier: return false;
    case pdSortament: return IsTypeOf(holder, u"TypoSizeValue");
    // Common, designation and unrecognised (-1) domains end here: all are allowed except the
    // system's hidden definition.
    default: return propDef != GetHiddenPropDef(propDef->objectSystem());
    }
}

// ---- logic ----

TPropValueEditorLogic::TPropValueEditorLogic(TCatalogSpace& space, int mode, quint8 flags)
    : space_(space), mode_(mode), flags_(flags) {
    // The dialog can outlive objects it points to, so a deleted value, context or holder is set to
    // null here. Ok relies on this: it returns false without a holder or a target value.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == editing_) editing_ = nullptr;
        if (object == context_) context_ = nullptr;
        if (object == holder_) holder_ = nullptr;
    });
}

TPropValueEditorLogic::~TPropValueEditorLogic() {
    editor_.reset();
    // The listener captured this, so it must be unregistered before the logic is gone.
    space_.RemoveDeletionListener(deletionListener_);
}

// Sets the definition and keeps the typed editor in step. An editor already made for the same
// definition is kept with its contents; for another one it is dropped and a new one is created by
// property type. A null definition leaves the logic without an editor, and so CanOk false.
void TPropValueEditorLogic::SetPropDef(TPropDef* propDef) {
    propDef_ = propDef;
    if (editor_ && editor_->GetPropDef() != propDef) editor_.reset();
    if (!editor_ && propDef) {
        editor_ = CreatePropValueEditor(GetPropValueEditorClass(propDef->propType()), space_.System());
        if (editor_) {
            // The editor gets the holder here as it is created, before the definition, which is
            // why callers set the holder ahead of SetPropDef.
            editor_->SetPropHavingObject(holder_);
            editor_->SetPropDef(propDef);
        }
    }
    // Called even when the editor was kept or none was made, so the window refreshes its fields in
    // those cases too; DockEditor skips an editor that is already docked.
    if (OnEditorChanged) OnEditorChanged();
}

// Brings back the last definition and context for the current holder, so the holder must be set
// first. If the definition is gone or not allowed, both ids are forgotten; if only the context is
// missing, the definition stays and just the context id is cleared.
void TPropValueEditorLogic::RestoreLastChoice() {
    if (lastPropDefId.isEmpty()) return;
    auto* propDef = ModelCast<TPropDef>(FindObjectByKey(space_.System(), QStringLiteral("PropDef"), lastPropDefId));
    // IsPropDefAllowed lets designation definitions through, so they are ruled out separately here
    // for new and edited values.
    if (propDef && mode_ != pvmView && domainKind(propDef) == pdDesignation) propDef = nullptr;
    if (propDef && IsPropDefAllowed(holder_, propDef)) {
        SetPropDef(propDef);
        auto* context = ModelCast<TContext>(
            lastContextId.isEmpty() ? nullptr : FindObjectByKey(space_.System(), QStringLiteral("Context"), lastContextId));
        SetContext(context);
        if (context) return;
    } else {
        SetPropDef(nullptr);
        lastPropDefId.clear();
    }
    lastContextId.clear();
}

// Without a definition nothing is recorded, so closing an empty dialog keeps the earlier choice.
void TPropValueEditorLogic::RememberLastChoice() {
    if (!propDef_) return;
    lastPropDefId = propDef_->objectID();
    if (context_) lastContextId = context_->objectID();
}

void TPropValueEditorLogic::ForgetLastChoice() {
    lastPropDefId.clear();
    lastContextId.clear();
}

// An editor exists only once a definition is set, so this also guards Ok against storing a value
// without one.
bool TPropValueEditorLogic::CanOk() const { return mode_ != pvmView && editor_ && !editor_->HasErrors(); }

// The definition can be changed only while creating: an existing value keeps its own, and a
// coating member's is not open to choice.
bool TPropValueEditorLogic::CanChoosePropDef() const { return mode_ == pvmNew && !isCoatingMember(holder_); }

// Stores the value on the holder and tells whether the dialog may close. False does not always
// mean failure: with continuous input the value is stored and false keeps the window open for the
// next one. False also comes from a refused overwrite, editor errors, or a missing holder or
// target.
bool TPropValueEditorLogic::Ok(bool continuous) {
    if (!CanOk() || !holder_) return false;
    bool inherited = false;
    TPropValue* found = FindPropValueInContext(holder_, propDef_, context_, inherited);
    // An inherited value does not count as a clash: it is left untouched and the holder gets a
    // value of its own.
    if (inherited) found = nullptr;
    TPropValue* target = nullptr;
    if (mode_ == pvmEdit) {
        if (found && found != editing_ && !AskWarning(Tr(rsPvOverwrite), QString(), mbYesNo)) return false;
        // When another value already occupies the edited one's definition and context, it is
        // deleted after the user agrees, so the edited value takes its place. Finding the edited
        // value itself is no clash and raises no question.
        if (found && found != editing_) found->deleteObject();
        target = editing_;
    } else {
        if (found && !AskWarning(Tr(rsPvOverwrite), QString(), mbYesNo)) return false;
        // A new entry that meets an existing value overwrites that object instead of adding a
        // second one. Keeping the target in editing_ lets ExecutePropValueEditor return it
        // afterwards.
        target = found ? found : space_.System().create<TPropValue>();
        editing_ = target;
    }
    if (!target) return false;
    editor_->StoreValue(target);
    target->setPropDef(propDef_);
    target->setPropHavingObject(ModelCast<TPropHavingObject>(holder_));
    target->setContext(context_);
    // The callback runs after contents, definition, holder and context are all set, so it sees a
    // complete value. It is for new entries only, including those that overwrote an existing
    // value.
    if (mode_ == pvmNew && OnApply) OnApply(target);
    return !continuous;
}

// ---- window ----

TfrmPropValueEditor::TfrmPropValueEditor(TPropValueEditorLogic& logic, int helpContext, const QString& caption, QWidget* parent)
    : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmPropValueEditor"));
    setWindowTitle(caption.isEmpty() ? Tr(rsPvCaption) : caption);
    setMinimumWidth(415);
    const int help = helpContext == -1 ? kDefaultHelpContext : helpContext;
    auto* layout = new QVBoxLayout(this);
    // Builds a label, a read-only field and a choose button, filling the two member pointers
    // passed by reference. It returns the row so that the context panel can append its clear
    // button.
    const auto buttonEdit = [](QWidget* panel, const TResourceString& label, QLineEdit*& edit, QToolButton*& button) {
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        auto* caption = new QLabel(Tr(label), panel);
        caption->setMinimumWidth(70);
        row->addWidget(caption);
        edit = new QLineEdit(panel);
        // Typing is off because the text is only the path of an object held by the logic; it
        // changes through the buttons.
        edit->setReadOnly(true);
        row->addWidget(edit, 1);
        button = new QToolButton(panel);
        button->setText(QStringLiteral("…"));
        row->addWidget(button);
        return row;
    };
    pnContext_ = new QWidget(this);
    pnContext_->setObjectName(QStringLiteral("pnContext"));
    QHBoxLayout* contextRow = buttonEdit(pnContext_, rsPvContext, edContext_, btnContext_);
    edContext_->setObjectName(QStringLiteral("edContext"));
    btnDelContext_ = new QToolButton(pnContext_);
    btnDelContext_->setObjectName(QStringLiteral("btnDelContext"));
    btnDelContext_->setText(QStringLiteral("✕"));
    btnDelContext_->setToolTip(Tr(rsPvClear));
    contextRow->addWidget(btnDelContext_);
    layout->addWidget(pnContext_);
    pnPropDef_ = new QWidget(this);
    pnPropDef_->setObjectName(QStringLiteral("pnPropDef"));
    buttonEdit(pnPropDef_, rsPvPropDef, edPropDef_, btnPropDef_);
    edPropDef_->setObjectName(QStringLiteral("edPropDef"));
    layout->addWidget(pnPropDef_);
    gbMeaning_ = new QGroupBox(Tr(rsPvMeaning), this);
    gbMeaning_->setObjectName(QStringLiteral("gbMeaning"));
    auto* meaning = new QVBoxLayout(gbMeaning_);
    pnDockSite_ = new QWidget(gbMeaning_);
    pnDockSite_->setObjectName(QStringLiteral("pnDockSite"));
    pnDockSite_->setMinimumHeight(110);
    meaning->addWidget(pnDockSite_);
    layout->addWidget(gbMeaning_, 1);
    pnDescription_ = new QGroupBox(Tr(rsPvDescription), this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    auto* descriptionLayout = new QVBoxLayout(pnDescription_);
    description_ = new TfrmDescriptionEditor(pnDescription_);
    description_->Logic().SetEditable(false);
    description_->setMinimumHeight(70);
    descriptionLayout->addWidget(description_);
    layout->addWidget(pnDescription_);
    auto* bottom = new QHBoxLayout;
    cbContinue_ = new QCheckBox(Tr(rsPvContinue), this);
    cbContinue_->setObjectName(QStringLiteral("cbContinue"));
    bottom->addWidget(cbContinue_);
    bottom->addStretch(1);
    btnOK_ = new QPushButton(Tr(rsPvOk), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnHelp_ = new QPushButton(Tr(rsPvHelp), this);
    btnHelp_->setObjectName(QStringLiteral("btnHelp"));
    btnExit_ = new QPushButton(Tr(rsPvExit), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    // Without help the other two take its place at the right.
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnExit_);
    bottom->addWidget(btnHelp_);
    layout->addLayout(bottom);
    description_->CancelButton = btnExit_;

    const int mode = logic_.Mode();
    const quint8 flags = logic_.Flags();
    if (flags & pvfHelp) AddHelpKey(*this, help);
    btnHelp_->setVisible(flags & pvfHelp);
    cbContinue_->setVisible(mode == pvmNew);
    cbContinue_->setChecked(mode == pvmNew);
    btnOK_->setVisible(mode != pvmView);
    // Replaces the text given at creation: "Cancel" when editing, "Close" for viewing and for new
    // values, where earlier entries may already be stored.
    btnExit_->setText(Tr(mode == pvmEdit ? rsPvCancel : rsPvClose));
    btnPropDef_->setVisible(mode != pvmView);
    btnContext_->setVisible(mode != pvmView);
    btnDelContext_->setVisible(mode != pvmView);
    pnPropDef_->setVisible(flags & pvfPropDef);
    pnContext_->setVisible(flags & pvfContext);
    pnDescription_->setVisible(flags & pvfDescription);

    connect(btnOK_, &QPushButton::clicked, this, [this] { PressOk(); });
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp_, &QPushButton::clicked, this, [help] { ShowHelpContext(help); });
    connect(btnPropDef_, &QToolButton::clicked, this, [this] { ChoosePropDef(); });
    connect(btnContext_, &QToolButton::clicked, this, [this] { ChooseContext(); });
    connect(btnDelContext_, &QToolButton::clicked, this, [this] {
        logic_.SetContext(nullptr);
        Sync();
    });
    // Runs on every way of finishing, so a choice is remembered after cancelling as well.
    connect(this, &QDialog::finished, this, [this] { logic_.RememberLastChoice(); });
    logic_.OnEditorChanged = [this] { DockEditor(); };
    // The logic usually has its editor before the window exists, so no change callback will come
    // for it and it has to be docked explicitly.
    DockEditor();
    Sync();
    resize(460, sizeHint().height());
}

TfrmPropValueEditor::~TfrmPropValueEditor() {
    // The typed editor belongs to the logic, not to the dock site it was lent.
    logic_.OnEditorChanged = nullptr;
    // Qt deletes child widgets with their parent, so an editor left in the dock site would be
    // destroyed here and then again by the logic. Clearing OnEditorChanged first keeps the logic
    // from calling into a dead window.
    if (TCustomPropValueEditor* editor = logic_.Editor(); editor && editor->parentWidget()) {
        editor->hide();
        editor->setParent(nullptr);
    }
}

// Puts the logic's current editor into the dock site. With no editor, or one already docked, only
// the fields are refreshed, so repeated calls do not dock twice or move the focus.
void TfrmPropValueEditor::DockEditor() {
    TCustomPropValueEditor* editor = logic_.Editor();
    if (!editor || editor->parentWidget() == pnDockSite_) {
        Sync();
        return;
    }
    // The callback makes each change the editor reports run Sync, which lets the OK button follow
    // the editor's errors.
    editor->DockInto(pnDockSite_, logic_.Mode() != pvmView, [this](TCustomPropValueEditor*) { Sync(); });
    editor->Activate();
    Sync();
    FitEditor();
}

void TfrmPropValueEditor::FitEditor() {
    // The window's stated least width keeps its layout from setting the least height: the window takes the height
    // its controls need (the numeric value's "Тип значения" squeezed to an empty strip otherwise), and grows to it
    // when an editor is docked after it was sized.
    if (!layout()) return;
    // Forces the layout to recalculate now; otherwise the minimum could still be the one from
    // before the editor was docked.
    layout()->activate();
    const int least = layout()->minimumSize().height();
    setMinimumHeight(least);
    const int wanted = std::max(least, sizeHint().height());
    // The window only grows. With a least height of 380, a hint of 400 and a current height of 350
    // it becomes 400; a window the user has stretched to 600 stays as it is.
    if (height() < wanted) resize(width(), wanted);
}

// Copies the logic's state into the controls and never the other way, so it can be called after
// any change, in any order.
void TfrmPropValueEditor::Sync() {
    const int mode = logic_.Mode();
    TPropDef* propDef = logic_.PropDef();
    const QString path = propDef ? propDef->path() : QString();
    edPropDef_->setText(path);
    edPropDef_->setToolTip(path);
    TContext* context = logic_.Context();
    const QString contextPath = context ? context->path() : QString();
    edContext_->setText(contextPath);
    edContext_->setToolTip(contextPath);
    btnPropDef_->setEnabled(logic_.CanChoosePropDef());
    // Choosing also needs a context picker registered among the space's extensions; without one
    // the button stays disabled.
    btnContext_->setEnabled(logic_.CanChooseContext() &&
                            logic_.Space().Extensions().Find<IObjectPicker>(extid::Context) != nullptr);
    btnDelContext_->setEnabled(context && mode != pvmView);
    // The context field looks inactive until a definition is chosen, as well as in view mode.
    edContext_->setBackgroundRole(mode == pvmView || !propDef ? QPalette::Window : QPalette::Base);
    edPropDef_->setBackgroundRole(mode == pvmView ? QPalette::Window : QPalette::Base);
    description_->Logic().SetOwnerObject(propDef);
    btnOK_->setEnabled(logic_.CanOk());
    if (!btnOK_->isEnabled() && mode != pvmEdit) btnExit_->setText(Tr(rsPvClose));
}

void TfrmPropValueEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (TCustomPropValueEditor* editor = logic_.Editor()) {
        if (logic_.Typed.isEmpty()) {
            editor->Activate();
        } else {
            // After the dialog has given its focus widget the focus as a tab would (which selects a field's whole
            // text): the typed text is then the field's, with the cursor after it.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The editor is looked up again because this runs later from the event queue
                    // and it may have been replaced or dropped. The exchange empties Typed, so
                    // showing the window again does not enter the text twice.
                    if (TCustomPropValueEditor* typing = logic_.Editor())
                        typing->StartTyping(std::exchange(logic_.Typed, QString()));
                },
                Qt::QueuedConnection);
        }
        return;
    }
    // Without a definition the property is the first thing to choose: its button takes the focus (Space or Enter
    // opens the choice), not the context above it.
    if (pnPropDef_->isVisibleTo(this)) {
        // The button is hidden in view mode and disabled when the definition may not be chosen;
        // the read-only field then takes the focus instead.
        if (btnPropDef_->isVisibleTo(this) && btnPropDef_->isEnabled()) btnPropDef_->setFocus();
        else edPropDef_->setFocus();
    }
}

// Lets the user pick a definition suited to the holder: from the group of the assembly's
// application if there is one, otherwise from a single domain. A cancelled pick leaves the current
// definition and its editor alone.
void TfrmPropValueEditor::ChoosePropDef() {
    if (!logic_.CanChoosePropDef()) return;
    TPropDefManagerSettings settings;
    InitPropDefManagerSettings(settings);
    settings.AllowCreate = false;
    settings.Current = logic_.PropDef();
    om::Object* holder = logic_.Holder();
    TPropDef* chosen = nullptr;
    if (om::Object* group = [&]() -> om::Object* {
            auto* assembly = ModelCast<TAssembly>(holder);
            return assembly ? LinkOf(LinkOf(assembly, u"extApp"), u"propDefGroup") : nullptr;
        }()) {
        settings.RootGroup = group;
        // In this branch the result arrives through the callback, not the return value. Only
        // action 0 on a definition sets it; picking anything else, such as a group, sets handled
        // to 1. The local is captured by reference, so the callback is valid only during this
        // call.
        settings.OnAction = [&chosen](int action, om::Object* picked, int& handled) {
            if (action != 0) return;
            if (auto* propDef = ModelCast<TPropDef>(picked)) {
                chosen = propDef;
                handled = 0;
            } else {
                handled = 1;
            }
        };
        SelectPropDef(logic_.Space(), settings);
    } else {
        // Domains is a bit mask with one bit per domain constant, hence the shift.
        if (IsKindOf(holder, u"Supplier") || IsKindOf(holder, u"SupplierGroup")) settings.Domains = quint8(1 << pdSupplier);
        else if (auto* member = ModelCast<TAssemblyMember>(holder); member && member->assembly() && member->assembly()->isCoating())
            settings.Domains = quint8(1 << pdCoating);
        else settings.Domains = quint8(1 << pdCommon);
        chosen = ModelCast<TPropDef>(SelectPropDef(logic_.Space(), settings));
    }
    if (chosen) logic_.SetPropDef(chosen);
    Sync();
}

void TfrmPropValueEditor::ChooseContext() {
    if (!logic_.CanChooseContext()) return;
    TPickRequest request(logic_.Space());
    request.Current = logic_.Context();
    request.Editable = logic_.Mode() != pvmView;
    // A cancelled pick or an object of another type keeps the current context; removing it is left
    // to the clear button.
    if (auto* context = ModelCast<TContext>(PickRegistered(extid::Context, request))) logic_.SetContext(context);
    Sync();
}

void TfrmPropValueEditor::PressOk() {
    if (!logic_.CanOk()) return;
    // The box counts only while visible, so a hidden one cannot keep the dialog open. Sync follows
    // because the window may stay open after a stored value or a refused overwrite.
    if (logic_.Ok(cbContinue_->isVisible() && cbContinue_->isChecked())) accept();
    Sync();
}

// Runs the dialog for a new or an existing value. For a new one it returns the value last stored,
// or null when none was; in other modes it returns the value passed in, even after a cancel.
TPropValue* ExecutePropValueEditor(TCatalogSpace& space, int mode, TPropValue* value, om::Object* holder,
                                   TMeasurementUnit* displayUnit, TPropValueApply onApply, quint8 flags,
                                   const QString& caption, int helpContext, const QString& typed) {
    TPropValueEditorLogic logic(space, mode, flags);
    logic.OnApply = std::move(onApply);
    logic.Typed = typed;
    // A value passed along with the new mode is ignored, so the dialog starts from the last choice
    // instead.
    logic.SetEditingValue(mode == pvmNew ? nullptr : value);
    logic.SetHolder(holder);
    if (logic.EditingValue()) {
        logic.SetPropDef(logic.EditingValue()->propDef());
        logic.SetContext(logic.EditingValue()->context());
        if (TCustomPropValueEditor* editor = logic.Editor()) {
            // The display unit is set before loading, so the value is loaded into an editor that
            // already knows its unit.
            editor->SetDisplayUnit(displayUnit);
            editor->LoadValue(logic.EditingValue());
        }
    } else {
        logic.RestoreLastChoice();
    }
    // Declared after the logic and so destroyed before it: the window's destructor still needs the
    // logic to hand back the editor.
    TfrmPropValueEditor window(logic, helpContext, caption);
    ExecModal(window);
    logic.RememberLastChoice();
    return mode == pvmNew ? logic.EditingValue() : value;
}

}  // namespace materials
