/*
 * Edits a designation pattern, or the order of its fields, through a logic object and a modal
 * window around it. The pattern is changed while the user works: an edit of the boxes calls
 * OnStructureChange, and ApplyLayout writes the four rows back. Start records a hash and opens an
 * undo operation, and Finish commits it or rolls it back, so cancelling depends on that pair.
 * Boxes, grid and actions share one current field, kept in step by SetCurrent and the control's
 * OnChange, while filling_ stops the window from answering its own refreshes.
 */
#include "materials/properties/DesignationPatternEditor.h"

#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"
#include "materials/properties/EnvironmentList.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kPatternEditorSection = QStringLiteral("TfrmDesignationPatternEditor");

// The cast is unchecked, so member has to name a list that holds TFieldDef objects.
std::vector<TFieldDef*> fieldsOf(TDesignationPattern* pattern, const char16_t* member) {
    std::vector<TFieldDef*> fields;
    for (om::Object* o : pattern->list(member).items()) fields.push_back(static_cast<TFieldDef*>(o));
    return fields;
}

}  // namespace

TDesignationPatternEditorLogic::TDesignationPatternEditorLogic(TDesignationPattern* pattern, int wizardMode, int kind,
                                                               TUndoManager* undo, TPatternEditorTools tools,
                                                               QObject* parent)
    : QObject(parent), pattern_(pattern), mode_(wizardMode), kind_(kind), undo_(undo), tools_(std::move(tools)),
      environment_(TEnvironmentList::CreateFor(pattern->owner())) {
    // The sizes must lie inside the limits of the setters, which ignore other values without
    // notice.
    control_.SetFieldWidth(50);
    control_.SetFieldHeight(25);
    control_.SetFieldMargin(4);
    // In the sort-order kind the boxes cannot be rearranged, even when the pattern is editable.
    control_.Editable = kind_ == pekDesign && Editable();
    control_.FractionForbidden = environment_->FractionForbidden();
    control_.OnGetCaption = [](TlxFieldDef* field) { return GetFieldDefFullName(field->Definition()); };
    // Rows are written to the pattern at once and not on OK, which is why cancelling needs the
    // undo operation.
    control_.OnStructureChange = [this](TlxFieldDef*) { ApplyLayout(); };
    // For a new box this runs before OnStructureChange, so current_ is set before the pattern has
    // been given the field's place.
    control_.OnChange = [this](TlxFieldDef* field) {
        current_ = field ? field->Definition() : nullptr;
        UpdateActions();
    };
    Make("ActionAddFirst", QStringLiteral("Новое поле в первую позицию..."), QStringLiteral("Alt+1"));
    Make("ActionAddLast", QStringLiteral("Новое поле в последнюю позицию..."), QStringLiteral("Alt+N"));
    Make("ActionAddUp", QStringLiteral("Новое поле сверху..."), QStringLiteral("Alt+T"));
    Make("ActionAddDown", QStringLiteral("Новое поле снизу..."), QStringLiteral("Alt+B"));
    Make("ActionAddCenterRight", QStringLiteral("Новое поле справа..."), QStringLiteral("Alt+R"));
    Make("ActionAddLine", QStringLiteral("Новая линия"), QStringLiteral("Alt+L"));
    Make("ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Del"));
    Make("ActionUpdate", QStringLiteral("Настройка..."), QStringLiteral("F4"));
    Make("ActionFieldDefInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    Make("ActionCopy", QStringLiteral("Копировать шаблон обозначния в буфер обмена"), QStringLiteral("Ctrl+C"));
    // Pasting goes through the clipboard's window, so Ctrl+V opens it.
    Make("ActionClipBoard", QStringLiteral("Буфер обмена..."), QStringLiteral("Ctrl+V"));
    // Alt+T is also the key of ActionAddUp. The two belong to different kinds of editor, and
    // UpdateActions disables what it hides, so the key stays unambiguous.
    Make("ActionOrderByDP", QStringLiteral("По шаблону"), QStringLiteral("Alt+T"), true);
    Make("ActionOrderByCustom", QStringLiteral("Определяется пользователем"), QStringLiteral("Alt+U"), true);
    Make("ActionOrderUseStatus", QStringLiteral("Использовать статус"), QStringLiteral("Alt+S"), true);
    Make("ActionCtrlUp", QStringLiteral("На позицию вверх"), QStringLiteral("Ctrl+Up"));
    Make("ActionCtrlDown", QStringLiteral("На позицию вниз"), QStringLiteral("Ctrl+Down"));
    connect(Action(QStringLiteral("ActionAddFirst")), &QAction::triggered, this, [this] { Add([this](TFieldDef* f) { return control_.AddFirst(f); }); });
    connect(Action(QStringLiteral("ActionAddLast")), &QAction::triggered, this, [this] { Add([this](TFieldDef* f) { return control_.AddLast(f); }); });
    connect(Action(QStringLiteral("ActionAddUp")), &QAction::triggered, this, [this] { Add([this](TFieldDef* f) { return control_.AddAbove(f); }); });
    connect(Action(QStringLiteral("ActionAddDown")), &QAction::triggered, this, [this] { Add([this](TFieldDef* f) { return control_.AddBelow(f); }); });
    connect(Action(QStringLiteral("ActionAddCenterRight")), &QAction::triggered, this,
            [this] { Add([this](TFieldDef* f) { return control_.AddAfterFocused(f); }); });
    connect(Action(QStringLiteral("ActionAddLine")), &QAction::triggered, this, [this] {
        // Both definitions exist before the control is touched, so the two boxes reach the pattern
        // with a single ApplyLayout.
        TFieldDef* top = NewField();
        TFieldDef* bottom = NewField();
        control_.AddLine(top, bottom);
        SetCurrent(top);
    });
    connect(Action(QStringLiteral("ActionDelete")), &QAction::triggered, this, [this] { DeleteFocused(); });
    // Relayout asks for the captions again, since editing may have changed what a field is called.
    // ActionUpdate passes the editor's own mode, ActionFieldDefInform passes 2.
    const auto editField = [this](int mode) {
        if (current_ && tools_.EditField) tools_.EditField(current_, mode, *environment_);
        control_.Relayout();
        if (OnFieldsChanged) OnFieldsChanged();
    };
    connect(Action(QStringLiteral("ActionUpdate")), &QAction::triggered, this, [this, editField] { editField(mode_); });
    connect(Action(QStringLiteral("ActionFieldDefInform")), &QAction::triggered, this, [editField] { editField(2); });
    connect(Action(QStringLiteral("ActionCopy")), &QAction::triggered, this, [this] {
        if (tools_.CopyToClipBoard) tools_.CopyToClipBoard(pattern_);
        UpdateActions();
    });
    connect(Action(QStringLiteral("ActionClipBoard")), &QAction::triggered, this, [this] { ShowClipBoard(); });
    connect(Action(QStringLiteral("ActionOrderByDP")), &QAction::triggered, this, [this] { SetOrdering(false); });
    connect(Action(QStringLiteral("ActionOrderByCustom")), &QAction::triggered, this, [this] { SetOrdering(true); });
    // toggled also fires when Start sets the check mark from the pattern; the comparison keeps
    // that from writing the same value back. The two ordering actions use triggered, so setChecked
    // does not call SetOrdering again.
    connect(Action(QStringLiteral("ActionOrderUseStatus")), &QAction::toggled, this, [this](bool on) {
        if (pattern_->orderingUseStatus() != on) pattern_->setOrderingUseStatus(on);
    });
    connect(Action(QStringLiteral("ActionCtrlUp")), &QAction::triggered, this, [this] { Move(-1); });
    connect(Action(QStringLiteral("ActionCtrlDown")), &QAction::triggered, this, [this] { Move(1); });
}

// An editor destroyed without Finish rolls its undo operation back. An exception must not leave a
// destructor, so a failed rollback is swallowed here.
TDesignationPatternEditorLogic::~TDesignationPatternEditorLogic() {
    if (started_) {
        try {
            Finish(false);
        } catch (const std::exception&) {
        }
    }
}

// The object name is the key by which Action finds it again, and the order of the calls is the
// order on the tool bar.
QAction* TDesignationPatternEditorLogic::Make(const char* name, const QString& caption, const QString& key, bool checkable) {
    auto* action = new QAction(Tr(caption, kPatternEditorSection), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(key));
    action->setCheckable(checkable);
    actions_.push_back(action);
    return action;
}

// Several callers use the result without testing for null, so a name written there must match one
// given to Make.
QAction* TDesignationPatternEditorLogic::Action(const QString& name) const {
    for (QAction* a : actions_)
        if (a->objectName() == name) return a;
    return nullptr;
}

// Without an owner, or with an empty display value, the plain caption stands alone.
QString TDesignationPatternEditorLogic::Caption() const {
    if (kind_ == pekSortOrder) return Tr(QStringLiteral("Сортировка экземпляров сортамента"), kPatternEditorSection);
    const QString caption = Tr(QStringLiteral("Шаблон обозначения"), kPatternEditorSection);
    const QString owner = pattern_->owner() ? pattern_->owner()->get(u"displayValue").toString() : QString();
    return owner.isEmpty() ? caption : caption + QStringLiteral(" \"") + owner + u'"';
}

// The two kinds read different lists of the same pattern. Grid rows are indexes into this result,
// so filling the grid and choosing a row both have to go through it.
std::vector<TFieldDef*> TDesignationPatternEditorLogic::Fields() const {
    return fieldsOf(pattern_, kind_ == pekDesign ? u"fieldDefNativeOrdered" : u"fieldDefOrdered");
}

// Focusing the box comes back through OnChange, which sets current_ to the same field. The Focused
// test avoids that round when the box already has the focus, as after a mouse click.
void TDesignationPatternEditorLogic::SetCurrent(TFieldDef* field) {
    current_ = field;
    if (TlxFieldDef* box = control_.FieldFor(field); box && !box->Focused()) box->SetFocused(true);
    UpdateActions();
}

// Loads the boxes without writing to the pattern, since AddField sends no OnStructureChange. The
// sequences stand in the order of the block numbers 0 to 3.
void TDesignationPatternEditorLogic::Fill() {
    control_.BeginUpdate();
    control_.Clear();
    const std::array<std::vector<TFieldDef*>, 4> blocks{LeftSequence(pattern_), TopSequence(pattern_),
                                                        BottomSequence(pattern_), RightSequence(pattern_)};
    for (int block = 0; block < 4; ++block)
        for (TFieldDef* field : blocks[size_t(block)]) control_.AddField(block, field);
    // AddField focuses what it adds and so drags current_ along. UnfocusAll clears the boxes but
    // sends no OnChange, which is why current_ is reset by hand below.
    control_.UnfocusAll();
    control_.EndUpdate();
    current_ = nullptr;
}

void TDesignationPatternEditorLogic::ShowClipBoard() {
    if (!tools_.ShowClipBoard) return;
    const auto check = [this](TDesignationPattern* chosen) {
        return CheckDesignationPatternCopy(chosen ? chosen->owner() : nullptr, pattern_->owner());
    };
    // Stays empty in the sort-order kind and for a pattern that is not editable, and is handed
    // over that way.
    std::function<void(TDesignationPattern*)> paste;
    if (kind_ == pekDesign && Editable())
        paste = [this](TDesignationPattern* chosen) {
            // The boxes still stand for the old fields after the copy, so they are rebuilt before
            // a field is selected. OnPatternReplaced then lets the window read its check boxes
            // again.
            CopyDesignationPattern(chosen, pattern_);
            Fill();
            const std::vector<TFieldDef*> fields = Fields();
            SetCurrent(fields.empty() ? nullptr : fields.front());
            if (OnPatternReplaced) OnPatternReplaced();
            if (OnFieldsChanged) OnFieldsChanged();
        };
    tools_.ShowClipBoard(check, paste);
    UpdateActions();
}

void TDesignationPatternEditorLogic::Start() {
    Fill();
    if (kind_ == pekSortOrder) {
        // This renumbering comes before the hash is taken and the undo operation is opened, so it
        // does not count as a change by the user.
        if (!pattern_->orderingCustom()) RenumberDesignationFields(pattern_);
        Action(QStringLiteral("ActionOrderByDP"))->setChecked(!pattern_->orderingCustom());
        Action(QStringLiteral("ActionOrderByCustom"))->setChecked(pattern_->orderingCustom());
        Action(QStringLiteral("ActionOrderUseStatus"))->setChecked(pattern_->orderingUseStatus());
    }
    startHash_ = pattern_->derivedHash();
    // Without an undo manager started_ stays false, and Finish neither commits nor rolls back.
    if (Editable() && undo_) {
        undo_->Start(QStringLiteral("DesignationPatternEditor"));
        started_ = true;
    }
    const std::vector<TFieldDef*> fields = Fields();
    if (!fields.empty()) SetCurrent(fields.front());
    UpdateActions();
}

// An edit taken back by hand counts as no change once the hash equals the one from Start.
bool TDesignationPatternEditorLogic::Changed() const { return pattern_->derivedHash() != startHash_; }

// OK and a pattern that is not editable need no question. The design kind asks by itself, and just
// when the hash differs; a missing ask function counts as consent. The sort-order kind leaves the
// question to the undo manager, and closes freely without one.
bool TDesignationPatternEditorLogic::CloseQuery(bool ok, const std::function<bool(const QString&)>& ask) {
    if (ok || !Editable()) return true;
    if (kind_ == pekDesign)
        return !Changed() || !ask || ask(Tr(QStringLiteral("Отказываетесь от внесенных изменений?"), kPatternEditorSection));
    return !undo_ || undo_->ConfirmCancel(1);
}

void TDesignationPatternEditorLogic::Finish(bool ok) {
    // Read before the rollback, which can bring the hash back to its start value.
    const bool changed = kind_ == pekDesign && Changed();
    if (ok && started_) {
        // Cleared before the call: if Commit throws, the destructor does not try to finish a
        // second time. The rollback below keeps the same order.
        started_ = false;
        undo_->Commit();
    } else if (started_) {
        started_ = false;
        undo_->RollBack();
    }
    // True after OK on a changed design, false after a cancel and in the sort-order kind.
    // ExecuteDesignationPatternEditor reads it for its answer.
    pattern_->NeedRecalculateDesignations = ok && changed;
    if (ok && kind_ == pekDesign && Editable()) ApplyLayout();
}

// Visibility and enabling are worked out afresh from the current state. The actions do not follow
// it themselves, so a change of the current field, the rows, the ordering or the clipboard has to
// be followed by this call.
void TDesignationPatternEditorLogic::UpdateActions() {
    for (QAction* a : actions_) a->setEnabled(false);
    const bool design = kind_ == pekDesign;
    const bool editable = Editable();
    const auto set = [this](const char* name, bool visible, bool enabled) {
        QAction* a = Action(QString::fromLatin1(name));
        a->setVisible(visible);
        // A hidden action is disabled as well, so its shortcut cannot fire.
        a->setEnabled(visible && enabled);
    };
    const bool fieldEditor = bool(tools_.EditField);
    set("ActionUpdate", editable, design && current_ && fieldEditor);
    set("ActionFieldDefInform", !editable, design && current_ && fieldEditor);
    set("ActionCopy", design, bool(tools_.CopyToClipBoard));
    set("ActionClipBoard", design, tools_.ShowClipBoard && tools_.ClipBoardPatterns && tools_.ClipBoardPatterns() > 0);
    set("ActionAddFirst", design && editable, control_.Editable);
    set("ActionAddLast", design && editable, control_.Editable);
    set("ActionAddCenterRight", design && editable, control_.CanAddAfterFocused());
    set("ActionDelete", design && editable, control_.CanDelete());
    // Where fractions are forbidden, the three commands disappear instead of turning grey.
    const bool fraction = design && editable && !control_.FractionForbidden;
    set("ActionAddUp", fraction, control_.CanAddAbove());
    set("ActionAddDown", fraction, control_.CanAddBelow());
    set("ActionAddLine", fraction, control_.CanAddLine());
    const bool order = kind_ == pekSortOrder;
    for (const char* name : {"ActionOrderByDP", "ActionOrderByCustom", "ActionOrderUseStatus"}) set(name, order, editable);
    const std::vector<TFieldDef*> fields = order ? Fields() : std::vector<TFieldDef*>{};
    // Numbers count from 0: with three fields, number 0 cannot go up and number 2 cannot go down.
    // The -1 is a filler, since without a current field both moves are disabled anyway.
    const int numb = current_ ? current_->numb() : -1;
    set("ActionCtrlUp", order, editable && pattern_->orderingCustom() && current_ && numb > 0);
    set("ActionCtrlDown", order, editable && pattern_->orderingCustom() && current_ && numb < int(fields.size()) - 1);
}

// The field is attached to the pattern from here on but has no place in the four rows until
// ApplyLayout runs. A caller that cannot place it has to delete it, as Add does.
TFieldDef* TDesignationPatternEditorLogic::NewField() {
    auto* field = pattern_->objectSystem().create<TFieldDef>();
    field->setDesignationPattern(pattern_);
    field->setFieldType(0);
    field->setExpression(QString());
    return field;
}

void TDesignationPatternEditorLogic::Add(const std::function<TlxFieldDef*(TFieldDef*)>& add) {
    TFieldDef* field = NewField();
    // Null means that no box was focused for the new one to stand by. Without the deletion the
    // definition would stay attached to the pattern with no box for it.
    if (!add(field)) {
        field->deleteObject();
        return;
    }
    SetCurrent(field);
    if (OnFieldsChanged) OnFieldsChanged();
}

void TDesignationPatternEditorLogic::DeleteFocused() {
    TlxFieldDef* box = control_.FocusedField();
    if (!box || !control_.CanDelete()) return;
    // Read before DeleteField, which destroys the box.
    TFieldDef* field = box->Definition();
    TlxFieldDef* next = control_.DeleteField(box);
    // The definition goes after its box, so the rows written by the next ApplyLayout no longer
    // contain it.
    field->deleteObject();
    ApplyLayout();
    // Focusing the next box sets current_ through OnChange. With no box left that call does not
    // come, so current_ is cleared directly.
    if (next) next->SetFocused(true);
    else current_ = nullptr;
    if (OnFieldsChanged) OnFieldsChanged();
    UpdateActions();
}

// The whole arrangement is handed over, not the difference, so the control must have been filled
// from the pattern before this runs.
void TDesignationPatternEditorLogic::ApplyLayout() {
    const std::array<std::vector<TFieldDef*>, 4> blocks = control_.Definitions();
    ApplyPatternControl(pattern_, {blocks[0], blocks[1], blocks[2], blocks[3]});
    if (OnFieldsChanged) OnFieldsChanged();
}

void TDesignationPatternEditorLogic::SetOrdering(bool custom) {
    // The two actions behave like radio buttons. A click on the one already checked switches it
    // off by itself; setting both here turns it on again.
    Action(QStringLiteral("ActionOrderByDP"))->setChecked(!custom);
    Action(QStringLiteral("ActionOrderByCustom"))->setChecked(custom);
    if (pattern_->orderingCustom() != custom) pattern_->setOrderingCustom(custom);
    if (!custom) RenumberDesignationFields(pattern_);
    if (OnFieldsChanged) OnFieldsChanged();
    UpdateActions();
}

// Swaps numbers with the neighbour in the list and leaves the other fields alone: of fields
// numbered 0, 1, 2, moving the last one up gives 0, 2, 1. Nothing happens at the ends of the list,
// or while the order follows the pattern.
void TDesignationPatternEditorLogic::Move(int delta) {
    if (!current_ || !pattern_->orderingCustom()) return;
    const std::vector<TFieldDef*> fields = Fields();
    const auto it = std::find(fields.begin(), fields.end(), current_);
    if (it == fields.end()) return;
    const int at = int(it - fields.begin()) + delta;
    if (at < 0 || at >= int(fields.size())) return;
    TFieldDef* other = fields[size_t(at)];
    const qint32 numb = current_->numb();
    current_->setNumb(other->numb());
    other->setNumb(numb);
    if (OnFieldsChanged) OnFieldsChanged();
    UpdateActions();
}

// ---- window ----

TfrmDesignationPatternEditor::TfrmDesignationPatternEditor(TDesignationPattern* pattern, int wizardMode, int kind,
                                                           TUndoManager* undo, bool showHelp, TPatternEditorTools tools,
                                                           QWidget* parent)
    : TManagedForm(parent),
      logic_(std::make_unique<TDesignationPatternEditorLogic>(pattern, wizardMode, kind, undo, std::move(tools))) {
    // Builds the widgets and connects them, but leaves the boxes and the grid empty; DoShow starts
    // the logic once the callbacks set below are in place.
    setObjectName(QStringLiteral("frmDesignationPatternEditor"));
    setWindowTitle(logic_->Caption());
    resize(720, 460);
    setMinimumSize(480, 320);
    SetHelpContextOf(this, kind == pekDesign ? 800 : 801);
    TDesignationPatternEditorLogic& l = *logic_;
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(kind == pekDesign ? QStringLiteral("barDesign") : QStringLiteral("barOrdering"));
    // One bar takes the actions of both kinds, and UpdateActions hides those that do not apply.
    bar->addActions(l.Actions());
    root->addWidget(bar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    view_ = new TlxDesignationPatternView(l.Control(), splitter);
    grid_ = new QTableWidget(splitter);
    grid_->setObjectName(QStringLiteral("tvPropValues"));
    grid_->setColumnCount(1);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({520, 200});
    root->addWidget(splitter, 1);
    deleteLeadingPrefix_ = new QCheckBox(Tr(QStringLiteral("Удалять лидирующий префикс"), kPatternEditorSection), this);
    hideEmptySizes_ = new QCheckBox(Tr(QStringLiteral("Скрывать нулевые значения"), kPatternEditorSection), this);
    const bool design = kind == pekDesign;
    const int ownerKind = l.Environment().Kind();
    deleteLeadingPrefix_->setVisible(design);
    deleteLeadingPrefix_->setEnabled(l.Editable());
    hideEmptySizes_->setVisible(design && (ownerKind == TEnvironmentList::ekSortament || ownerKind == TEnvironmentList::ekCoating));
    hideEmptySizes_->setEnabled(l.Editable());
    // Set before the handlers are connected, so showing the stored values does not write them
    // back.
    deleteLeadingPrefix_->setChecked(pattern->deleteLeadingPrefix());
    hideEmptySizes_->setChecked(pattern->hideEmptySizes());
    connect(deleteLeadingPrefix_, &QCheckBox::toggled, this, [this, pattern](bool on) {
        if (!filling_) pattern->setDeleteLeadingPrefix(on);
    });
    connect(hideEmptySizes_, &QCheckBox::toggled, this, [this, pattern](bool on) {
        if (!filling_) pattern->setHideEmptySizes(on);
    });
    auto* checks = new QHBoxLayout;
    checks->addWidget(deleteLeadingPrefix_);
    checks->addWidget(hideEmptySizes_);
    checks->addStretch(1);
    root->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    status_ = new QLabel(this);
    buttons->addWidget(status_, 1);
    btnOk_ = new QPushButton(Tr(QStringLiteral("O&K"), kPatternEditorSection), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setVisible(l.Editable());
    auto* exit = new QPushButton(l.Editable() ? Tr(QStringLiteral("В&ыход"), kPatternEditorSection)
                                              : Tr(QStringLiteral("&Закрыть"), kPatternEditorSection), this);
    exit->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(Tr(QStringLiteral("С&правка"), kPatternEditorSection), this);
    help->setVisible(showHelp);
    buttons->addWidget(btnOk_);
    buttons->addWidget(exit);
    buttons->addWidget(help);
    root->addLayout(buttons);
    addActions(l.Actions());
    // The arrow keys move the focus among the boxes while designing.
    if (design && l.Editable()) {
        const std::pair<QKeySequence, void (TlxDesignationPattern::*)()> moves[] = {
            {QKeySequence(Qt::Key_Left), &TlxDesignationPattern::FocusLeft},
            {QKeySequence(Qt::Key_Right), &TlxDesignationPattern::FocusRight},
            {QKeySequence(Qt::Key_Up), &TlxDesignationPattern::FocusUp},
            {QKeySequence(Qt::Key_Down), &TlxDesignationPattern::FocusDown}};
        for (const auto& [key, move] : moves) {
            auto* a = new QAction(view_);
            a->setShortcut(key);
            // Limits the keys to the view and its children, so the arrows still move through the
            // rows when the grid has the focus.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            connect(a, &QAction::triggered, this, [this, move = move] { (logic_->Control().*move)(); });
            view_->addAction(a);
        }
    }
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // Set first, because accept leads to done, which reads it.
        ok_ = true;
        accept();
    });
    // reject leads to done as well, with ok_ still false, and that is where the user is asked
    // about changes.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [kind] { ShowHelpContext(kind == pekDesign ? 800 : 801); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // A row set by RefreshGrid must not come back as a choice of the user.
        if (filling_) return;
        const std::vector<TFieldDef*> fields = logic_->Fields();
        if (row >= 0 && row < int(fields.size())) logic_->SetCurrent(fields[size_t(row)]);
    });
    const auto openField = [this] {
        QAction* update = logic_->Action(QStringLiteral("ActionUpdate"));
        QAction* inform = logic_->Action(QStringLiteral("ActionFieldDefInform"));
        // ActionUpdate serves an editable pattern and ActionFieldDefInform one that is not. In the
        // sort-order kind both are disabled, so a double click does nothing.
        if (update->isEnabled()) update->trigger();
        else if (inform->isEnabled()) inform->trigger();
    };
    connect(grid_, &QTableWidget::cellDoubleClicked, this, openField);
    view_->OnDoubleClick = [openField](TlxFieldDef*) { openField(); };
    view_->OnEmptyDoubleClick = [this] {
        const QFontMetrics metrics(font());
        logic_->Control().SetShowCaptions(!logic_->Control().ShowCaptions(),
                                          [metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    };
    l.OnFieldsChanged = [this] { RefreshGrid(); };
    l.OnPatternReplaced = [this, pattern] {
        // Keeps the toggled handlers from writing the values just read back into the pattern.
        filling_ = true;
        deleteLeadingPrefix_->setChecked(pattern->deleteLeadingPrefix());
        hideEmptySizes_->setChecked(pattern->hideEmptySizes());
        filling_ = false;
        view_->Sync();
    };
    // The popup menu of the pattern and of the field list: the commands of the bar, in groups.
    for (QWidget* w : {static_cast<QWidget*>(view_), static_cast<QWidget*>(grid_)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            QMenu menu(this);
            // A group ends at nullptr. The first one fills the seven places with six names and the
            // end mark, so a further name there needs a larger size.
            const char* const groups[][7] = {
                {"ActionAddFirst", "ActionAddLast", "ActionAddUp", "ActionAddDown", "ActionAddCenterRight", "ActionAddLine", nullptr},
                {"ActionDelete", nullptr},
                {"ActionUpdate", "ActionFieldDefInform", nullptr},
                {"ActionCopy", "ActionClipBoard", nullptr},
                {"ActionOrderByDP", "ActionOrderByCustom", "ActionOrderUseStatus", nullptr},
                {"ActionCtrlUp", "ActionCtrlDown", nullptr}};
            for (const auto& group : groups) {
                // A group without visible actions leaves two separators next to each other, which
                // QMenu folds into one by default.
                if (!menu.isEmpty()) menu.addSeparator();
                for (const char* const* name = group; *name; ++name)
                    if (QAction* a = logic_->Action(QString::fromLatin1(*name)); a && a->isVisible()) menu.addAction(a);
            }
            if (!menu.isEmpty()) menu.exec(w->mapToGlobal(at));
        });
    }
    // The logic's own handler is kept and called first, since RefreshGrid reads the current field
    // it sets. Replacing it outright would leave current_ and the actions behind the focus.
    const auto followControl = l.Control().OnChange;
    l.Control().OnChange = [this, followControl](TlxFieldDef* field) {
        if (followControl) followControl(field);
        RefreshGrid();
    };
}

TfrmDesignationPatternEditor::~TfrmDesignationPatternEditor() = default;

// setCurrentCell would otherwise return through currentCellChanged into SetCurrent, which filling_
// prevents. The table owns its items and frees the ones replaced here.
void TfrmDesignationPatternEditor::RefreshGrid() {
    filling_ = true;
    const std::vector<TFieldDef*> fields = logic_->Fields();
    grid_->setRowCount(int(fields.size()));
    int current = -1;
    for (int r = 0; r < int(fields.size()); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(GetFieldDefShortName(fields[size_t(r)])));
        if (fields[size_t(r)] == logic_->Current()) current = r;
    }
    if (current >= 0) grid_->setCurrentCell(current, 0);
    status_->setText(GetFieldDefFullName(logic_->Current()));
    filling_ = false;
}

void TfrmDesignationPatternEditor::DoShow() {
    TManagedForm::DoShow();
    logic_->Start();
    // While Start loads fields, the callbacks refresh the grid. A pattern without fields sets off
    // none of them, so the grid is refreshed once more here.
    RefreshGrid();
}

// A refused close leaves the window open and the undo operation running. Finish comes before the
// base call, so the pattern is settled by the time the window has closed.
void TfrmDesignationPatternEditor::done(int result) {
    if (!logic_->CloseQuery(ok_, [](const QString& question) { return AskYesNo(question); })) {
        ok_ = false;
        return;
    }
    logic_->Finish(ok_);
    TManagedForm::done(result);
}

// Answers whether designations have to be recalculated, not whether OK was pressed: a saved sort
// order and an OK without changes both give false. The start hash is kept after Finish, so Changed
// can still be asked here.
bool ExecuteDesignationPatternEditor(int wizardMode, TDesignationPattern* pattern, int kind, bool showHelp,
                                     TPatternEditorTools tools) {
    if (!pattern) return false;
    TfrmDesignationPatternEditor window(pattern, wizardMode, kind, GetUndoManager(pattern), showHelp, std::move(tools));
    ExecModal(window);
    return kind == pekDesign && window.Logic().Changed() && pattern->NeedRecalculateDesignations;
}

}  // namespace materials
