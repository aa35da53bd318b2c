/*
 * Shows one sortament's instances in a modal window and runs the edits made there. The logic
 * object holds the list, the selection and the actions; the window draws them and rereads its
 * labels whenever OnChanged fires. Choosing a sortament re-roots the list and focuses its first
 * row, and a move of focus or selection ends in UpdateActions, which decides what is enabled and
 * then calls OnChanged. In edit mode the window opens an undo block in FormShow, and done() either
 * commits it or rolls it back. The last choice is kept as an objectID text, so it outlives the
 * window without holding a pointer.
 */
#include "materials/catalog/sortament/SortamentExAll.h"

#include "materials/catalog/sortament/SortamentConfirm.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kAllSection = QStringLiteral("TfrmSortamentExAll");
constexpr TResourceString rsSaCaption{"Экземпляры сортаментов"};
constexpr TResourceString rsSaDeleteMany{"Удалить выделенные объекты?"};
constexpr TResourceString rsSaCount{"Кол-во"};
const TResourceStringRegistration sortamentExAllTexts{"SortamentExAll", {&rsSaCaption, &rsSaDeleteMany, &rsSaCount}};

// The sortament chosen last (its objectID), kept for the run of the program.
QString& LastSortamentId() {
    // A function-local static is built on first use, so no other static's initialisation order
    // matters; an empty id means nothing is remembered.
    static QString id;
    return id;
}

}  // namespace

void ForgetLastSortament() { LastSortamentId().clear(); }

QString TSortamentExAllLogic::CodeByCodifier(om::Object* instance) { return TextOf(instance, u"codificationCode"); }

// Compares the two texts exactly, so a difference in letter case or a stray space already counts
// as different.
bool TSortamentExAllLogic::CodeDiffers(om::Object* instance) {
    return CodeByCodifier(instance) != TextOf(instance, u"code");
}

TSortamentExAllLogic::TSortamentExAllLogic(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog,
                                           QObject* parent)
    : QObject(parent),
      space_(space),
      editMode_(editMode),
      showInCatalog_(std::move(showInCatalog)),
      instances_(space, QStringLiteral("sortamentMaterial.sortamentEx->orderby(name)")),
      selection_(&instances_) {
    // The third column has no expression: its text comes from CodeByCodifier and its colour from
    // CodeDiffers. Equal codes give an invalid QColor, which sets no colour of its own.
    instances_.SetColumns(
        {TListColumnDef{Tr(QStringLiteral("Обозначение"), kAllSection), QStringLiteral("name"), {}, {}, {}},
         TListColumnDef{Tr(QStringLiteral("Код"), kAllSection), QStringLiteral("code"), {}, {}, {}},
         TListColumnDef{Tr(QStringLiteral("Код по кодификатору"), kAllSection), QString(),
                        [](om::Object* e) { return CodeByCodifier(e); }, {},
                        [](om::Object* e) { return CodeDiffers(e) ? QColor(Qt::red) : QColor(); }}});
    actionCodification_ = MakeAction("ActionCodification", QStringLiteral("Кодификатор..."), QStringLiteral("F2"));
    actionCategory_ = MakeAction("ActionCategory", QStringLiteral("Категории..."), {});
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), QStringLiteral("F3"));
    actionUpdate_ = MakeAction("ActionUpdate", QStringLiteral("Изменить..."), QStringLiteral("F4"));
    actionDelete_ = MakeAction("ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Del"));
    actionShowObject_ = MakeAction("ActionShowObject", QStringLiteral("Показать объект в справочнике"),
                                   QStringLiteral("Alt+F"));
    actionSelectAll_ = MakeAction("ActionSelectAll", QStringLiteral("Выделить все"), {});
    actionUnSelectAll_ = MakeAction("ActionUnSelectAll", QStringLiteral("Отменить выделение"), {});
    connect(actionCodification_, &QAction::triggered, this, [this] { Codification(); });
    connect(actionCategory_, &QAction::triggered, this, [this] { Categories(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(actionUpdate_, &QAction::triggered, this, [this] { Update(); });
    connect(actionDelete_, &QAction::triggered, this, [this] { Delete(); });
    connect(actionShowObject_, &QAction::triggered, this, [this] { ShowObject(); });
    connect(actionSelectAll_, &QAction::triggered, this, [this] { SelectAll(); });
    connect(actionUnSelectAll_, &QAction::triggered, this, [this] { UnselectAll(); });
    // Focus and selection change separately, so both signals are needed: extending a selection can
    // leave the current row where it was, and moving the current row need not change what is
    // selected.
    connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] { UpdateActions(); });
    connect(&selection_, &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(&instances_, &TExpressionListModel::ListChanged, this, [this] { UpdateActions(); });
    {
        TCursorScope cursor;
        try {
            for (om::Object* s : space_.EvaluateList(
                     QStringLiteral("Sortament.allInstances->select(abilited)->orderby(nameAndDocument)"), nullptr))
                if (IsLiving(s)) sortaments_.push_back(s);
        } catch (const std::exception&) {
            // If the evaluation throws, the sortaments gathered so far are dropped too, and the
            // window opens with an empty choice instead of failing.
            sortaments_.clear();
        }
    }
    // The logic keeps raw pointers to sortaments, so a deleted one must leave both the choice and
    // the offered list at once. With sortament_ null, InstanceCount gives 0.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        if (object == sortament_) sortament_ = nullptr;
        sortaments_.erase(std::remove(sortaments_.begin(), sortaments_.end(), object), sortaments_.end());
    });
    UpdateActions();
}

TSortamentExAllLogic::~TSortamentExAllLogic() {
    // OnChanged is dropped first so that nothing emitted during destruction reaches the owner. The
    // listener captures this and has to be removed before the object goes.
    OnChanged = nullptr;
    space_.RemoveDeletionListener(deletionListener_);
}

// The action is a child of the logic, which therefore owns it. Its place in actions_ follows the
// order of creation, and the tooltip is the translated caption without the mnemonic sign.
QAction* TSortamentExAllLogic::MakeAction(const char* name, const QString& caption, const QString& key) {
    auto* action = new QAction(Tr(caption, kAllSection), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(action->text().remove(u'&'));
    if (!key.isEmpty()) action->setShortcut(QKeySequence(key));
    actions_ << action;
    return action;
}

QStringList TSortamentExAllLogic::SortamentTexts() const {
    QStringList texts;
    for (om::Object* s : sortaments_) texts << TextOf(s, u"nameAndDocument");
    return texts;
}

int TSortamentExAllLogic::InstanceCount() const { return sortament_ ? instances_.Count() : 0; }

// Looks the remembered objectID up among the sortaments offered now. An id that matches none of
// them is forgotten, so later openings do not search for it again.
void TSortamentExAllLogic::FormShow() {
    const QString remembered = LastSortamentId();
    if (!remembered.isEmpty()) {
        om::Object* found = nullptr;
        for (om::Object* s : sortaments_)
            if (TextOf(s, u"objectID") == remembered) found = s;
        if (found) ChooseSortament(found);
        else ForgetLastSortament();
    }
    UpdateActions();
}

// The selection is cleared before the list gets its new root, so no row of the old sortament stays
// focused. A null or deleted argument leaves the list without a root, and the remembered id is
// then left as it was.
void TSortamentExAllLogic::ChooseSortament(om::Object* sortament) {
    selection_.clear();
    sortament_ = IsLiving(sortament) ? sortament : nullptr;
    if (sortament_) {
        LastSortamentId() = TextOf(sortament_, u"objectID");
        try {
            TCursorScope cursor;
            // The result is not used: reading the links here brings out a failure before the list
            // depends on them. In that case the choice is dropped and its id forgotten, and the
            // code below empties the list through a null root.
            space_.ListOf(sortament_, u"sortamentMaterial");
        } catch (const std::exception&) {
            sortament_ = nullptr;
            ForgetLastSortament();
        }
    }
    instances_.SetRoot(sortament_);
    instances_.Refresh();
    if (instances_.Count() > 0) FocusRow(0);
    UpdateActions();
}

// Gives the instance of the current row, which need not be a selected row. No current row or a
// deleted object gives nullptr, and the commands below rely on that check.
om::Object* TSortamentExAllLogic::FocusedInstance() const {
    const QModelIndex current = selection_.currentIndex();
    om::Object* instance = current.isValid() ? instances_.ObjectAt(current.row()) : nullptr;
    return IsLiving(instance) ? instance : nullptr;
}

std::vector<om::Object*> TSortamentExAllLogic::SelectedInstances() const {
    std::vector<int> rows;
    for (const QModelIndex& index : selection_.selectedRows()) rows.push_back(index.row());
    // The selection model reports rows in no useful order, so they are sorted into grid order:
    // rows picked as 5, 2, 3 come out as 2, 3, 5. Deleted objects are left out, so the result can
    // be shorter than the selection.
    std::sort(rows.begin(), rows.end());
    std::vector<om::Object*> out;
    for (int row : rows)
        if (om::Object* o = instances_.ObjectAt(row); IsLiving(o)) out.push_back(o);
    return out;
}

int TSortamentExAllLogic::SelectedCount() const { return int(SelectedInstances().size()); }

void TSortamentExAllLogic::FocusRow(int row) {
    // Callers may pass the result of a failed search, so a row outside the list is ignored and the
    // current focus stays.
    if (row < 0 || row >= instances_.Count()) return;
    // One call makes the row current and the sole selected one. The Rows flag spreads the
    // selection over the columns, which selectedRows() needs in order to report the row.
    selection_.setCurrentIndex(instances_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TSortamentExAllLogic::UpdateActions() {
    const bool focused = FocusedInstance() != nullptr;
    // A focused row counts as one even when nothing is selected, and without focus the count is 0.
    // Focus with no selection gives max(1, 0) = 1, so the single-object commands work; focus with
    // three rows selected gives 3, which leaves categories, deletion and unselecting.
    const int selected = focused ? std::max(1, SelectedCount()) : 0;
    auto set = [](QAction* a, bool visible, bool enabled) {
        a->setVisible(visible);
        // A hidden action is disabled as well, because both its shortcut and the double click
        // depend on the enabled state.
        a->setEnabled(visible && enabled);
    };
    om::Object* instance = FocusedInstance();
    set(actionCodification_, editMode_, selected == 1 && HasOpener(space_, extid::Codifier));
    set(actionCategory_, editMode_, selected >= 1 && HasOpener(space_, extid::CategoriesAssign));
    set(actionInform_, true, selected == 1 && HasObjectWindow(instance, false));
    set(actionUpdate_, editMode_, selected == 1 && HasObjectWindow(instance, true));
    set(actionDelete_, editMode_, selected >= 1);
    set(actionShowObject_, true, bool(showInCatalog_) && selected == 1);
    set(actionSelectAll_, editMode_, instances_.Count() > 0);
    set(actionUnSelectAll_, editMode_, selected >= 1);
    // Comes last, so the listener sees the actions in their final state.
    if (OnChanged) OnChanged();
}

void TSortamentExAllLogic::Inform() {
    if (om::Object* instance = FocusedInstance()) InformObjectByClass(instance);
}

void TSortamentExAllLogic::Update() {
    om::Object* instance = FocusedInstance();
    if (!instance || !editMode_) return;
    // The list is ordered by name, so it is reread only when the edit changed the name. The
    // instance may then stand in another row, and it is looked up again and focused there.
    const QString name = TextOf(instance, u"name");
    EditObjectByClass(instance);
    if (IsLiving(instance) && TextOf(instance, u"name") != name) {
        TCursorScope cursor;
        instances_.Refresh();
        selection_.clear();
        FocusRow(instances_.IndexOf(instance));
    }
    UpdateActions();
}

// The list is refreshed after the codifier closes because the code columns may show new values.
// The focused instance is passed as the start object of the request.
void TSortamentExAllLogic::Codification() {
    om::Object* instance = FocusedInstance();
    if (instance && editMode_) {
        TOpenRequest request(space_);
        request.Start = instance;
        OpenRegistered(extid::Codifier, request);
    }
    instances_.Refresh();
    UpdateActions();
}

// Works on the selected instances and falls back to the focused one when no row is selected, which
// matches the count UpdateActions uses.
void TSortamentExAllLogic::Categories() {
    std::vector<om::Object*> list = SelectedInstances();
    if (list.empty())
        if (om::Object* focused = FocusedInstance()) list.push_back(focused);
    if (!list.empty() && editMode_) {
        TOpenRequest request(space_);
        request.Objects = list;
        request.Editable = editMode_;
        OpenRegistered(extid::CategoriesAssign, request);
    }
    UpdateActions();
}

void TSortamentExAllLogic::Delete() {
    if (!editMode_) return;
    om::Object* focused = FocusedInstance();
    if (!focused) return;
    // The instances are collected before anything is deleted, because rows can shift while the
    // deletions run. Fewer than two selected means the focused instance goes and the question
    // names it; two or more bring one common question.
    std::vector<om::Object*> doomed = SelectedInstances();
    auto remove = [](om::Object* instance) { DeleteSortamentInstance(instance); };
    if (doomed.size() < 2) {
        const QString name = TextOf(focused, u"displayValue");
        if (!(Confirm ? Confirm(name) : ConfirmDelete(name))) return;
        remove(focused);
    } else {
        const QString question = Tr(rsSaDeleteMany);
        if (!(Confirm ? Confirm(question) : AskWarning(question))) return;
        for (om::Object* instance : doomed) remove(instance);
    }
    instances_.Refresh();
    // With the last instance gone, choosing the same sortament again clears the selection and sets
    // the list up from its root. The sortament itself stays chosen and remembered.
    if (instances_.Count() == 0) ChooseSortament(sortament_);
    UpdateActions();
}

// The catalog is given the location text of the instance and the asking window, not the object.
// Without a callback nothing happens, and the action is disabled in that case.
void TSortamentExAllLogic::ShowObject() {
    om::Object* instance = FocusedInstance();
    if (!instance || !showInCatalog_) return;
    showInCatalog_(Caller, TextOf(instance, u"simpleLocation"));
}

void TSortamentExAllLogic::SelectAll() {
    if (instances_.Count() == 0) return;
    // Selecting does not set a current row, and UpdateActions counts nothing as selected without
    // one, so the first row gets the focus if none has it.
    if (!FocusedInstance()) FocusRow(0);
    // The range covers column 0 only; the Rows flag widens it to whole rows. Select without Clear
    // keeps the current row and what was already selected.
    selection_.select(QItemSelection(instances_.index(0, 0), instances_.index(instances_.Count() - 1, 0)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    UpdateActions();
}

void TSortamentExAllLogic::UnselectAll() {
    // Clearing the selection model also drops the current row, so the commands that need an
    // instance become disabled until a row is focused again.
    selection_.clear();
    UpdateActions();
}

// ---- the window ----

TfrmSortamentExAll::TfrmSortamentExAll(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog,
                                       QWidget* parent)
    : TManagedForm(parent), space_(space), logic_(space, editMode, std::move(showInCatalog)) {
    setObjectName(QStringLiteral("frmSortamentExAll"));
    setWindowTitle(Tr(rsSaCaption));
    SetHelpContextOf(this, 0);
    resize(980, 480);
    // The logic passes this pointer to the show callback, so the callback knows which window
    // asked.
    logic_.Caller = this;
    auto* layout = new QVBoxLayout(this);
    // The sortament and its count fill a row of their own above the commands.
    auto* choice = new QHBoxLayout();
    cbSortament_ = new QComboBox(this);
    cbSortament_->setObjectName(QStringLiteral("cbSortament"));
    cbSortament_->setMaxVisibleItems(15);
    cbSortament_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cbSortament_->addItems(logic_.SortamentTexts());
    // Filling an empty combo box makes Qt select its first entry. The choice is reset here, before
    // currentIndexChanged is connected, so that opening the window lists nothing by itself.
    cbSortament_->setCurrentIndex(-1);
    choice->addWidget(cbSortament_, 1);
    choice->addWidget(new QLabel(QStringLiteral("  %1 ").arg(Tr(rsSaCount)), this));
    count_ = new QLabel(QStringLiteral("0"), this);
    count_->setObjectName(QStringLiteral("lbCount"));
    count_->setMinimumWidth(40);
    choice->addWidget(count_);
    layout->addLayout(choice);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    // Adding the actions to the window itself makes their shortcuts work wherever the focus is
    // within it, not just through the toolbar.
    for (QAction* a : logic_.Actions()) addAction(a);
    bar->addAction(logic_.ActionCodification());
    bar->addSeparator();
    bar->addAction(logic_.ActionCategory());
    bar->addSeparator();
    bar->addAction(logic_.ActionInform());
    bar->addAction(logic_.ActionUpdate());
    bar->addAction(logic_.ActionDelete());
    bar->addSeparator();
    bar->addAction(logic_.ActionShowObject());
    bar->addSeparator();
    bar->addAction(logic_.ActionSelectAll());
    bar->addAction(logic_.ActionUnSelectAll());
    layout->addWidget(bar);
    viewSortamentEx_ = new QTableView(this);
    viewSortamentEx_->setObjectName(QStringLiteral("ViewSortamentEx"));
    viewSortamentEx_->verticalHeader()->hide();
    viewSortamentEx_->horizontalHeader()->setStretchLastSection(true);
    viewSortamentEx_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewSortamentEx_->setSelectionBehavior(QAbstractItemView::SelectRows);
    viewSortamentEx_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    viewSortamentEx_->setSortingEnabled(false);
    viewSortamentEx_->setModel(&logic_.Instances());
    // Must follow setModel, which installs a fresh selection model of its own. Sharing the logic's
    // selection lets clicks in the grid and calls such as FocusRow act on the same state.
    viewSortamentEx_->setSelectionModel(&logic_.Selection());
    viewSortamentEx_->setColumnWidth(0, 340);
    viewSortamentEx_->setColumnWidth(1, 140);
    viewSortamentEx_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(viewSortamentEx_, 1);
    auto* below = new QGridLayout();
    below->addWidget(new QLabel(Tr(QStringLiteral("Материал"), kAllSection), this), 0, 0);
    material_ = new QLabel(this);
    material_->setObjectName(QStringLiteral("lbMaterial"));
    below->addWidget(material_, 0, 1);
    below->addWidget(new QLabel(Tr(QStringLiteral("Типоразмер"), kAllSection), this), 1, 0);
    typoSize_ = new QLabel(this);
    typoSize_->setObjectName(QStringLiteral("lbTypoSize"));
    below->addWidget(typoSize_, 1, 1);
    below->setColumnStretch(1, 1);
    layout->addLayout(below);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(QStringLiteral("O&K"), kAllSection), this, "btnOK");
    btnExit_ = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kAllSection), this, "btnExit");
    auto* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kAllSection), this, "btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnExit_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContextOf(this)); });
    // Combo entries were added in the order of Sortaments(), so the index leads to the object.
    // Index -1, no choice, passes nullptr and empties the list. The focus then moves to the grid,
    // ready for the keyboard.
    connect(cbSortament_, &QComboBox::currentIndexChanged, this, [this](int index) {
        cbSortament_->setToolTip(cbSortament_->currentText());
        const auto& list = logic_.Sortaments();
        logic_.ChooseSortament(index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr);
        viewSortamentEx_->setFocus();
    });
    // Editing comes first and viewing is the fallback. In view mode the update action is disabled,
    // so a double click opens the information window if there is one.
    connect(viewSortamentEx_, &QTableView::doubleClicked, this, [this] {
        if (logic_.ActionUpdate()->isEnabled()) logic_.Update();
        else if (logic_.ActionInform()->isEnabled()) logic_.Inform();
    });
    connect(viewSortamentEx_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(logic_.ActionCodification());
        menu.addSeparator();
        menu.addAction(logic_.ActionCategory());
        menu.addSeparator();
        menu.addAction(logic_.ActionInform());
        menu.addAction(logic_.ActionUpdate());
        menu.addAction(logic_.ActionDelete());
        menu.addSeparator();
        menu.addAction(logic_.ActionShowObject());
        menu.addSeparator();
        menu.addAction(logic_.ActionSelectAll());
        menu.addAction(logic_.ActionUnSelectAll());
        // The view reports the position in viewport coordinates, so the viewport and not the view
        // has to map it, or the menu would be off by the header's height.
        menu.exec(viewSortamentEx_->viewport()->mapToGlobal(at));
    });
    // Set only now because Refresh writes to labels created above. The direct call makes up for
    // the updates the logic sent before anyone listened.
    logic_.OnChanged = [this] { Refresh(); };
    Refresh();
}

TfrmSortamentExAll::~TfrmSortamentExAll() {
    // The logic is a member and is destroyed before the child widgets, which go with the base
    // class. The view is therefore detached from the logic's model while both still exist.
    logic_.OnChanged = nullptr;
    viewSortamentEx_->setModel(nullptr);
}

void TfrmSortamentExAll::Refresh() {
    count_->setText(QString::number(logic_.InstanceCount()));
    om::Object* instance = logic_.FocusedInstance();
    // The material is two links away: from the instance to its material link, and from there to
    // the material.
    material_->setText(TextOf(LinkOf(LinkOf(instance, u"sortamentMaterial"), u"material"), u"displayValue"));
    typoSize_->setText(TextOf(LinkOf(instance, u"typoSizeValue"), u"itemValue"));
}

void TfrmSortamentExAll::showEvent(QShowEvent* event) {
    TManagedForm::showEvent(event);
    // Covers a window shown without a prior FormShow call; shown_ keeps a later showing from
    // repeating the step.
    if (!shown_) FormShow();
}

void TfrmSortamentExAll::FormShow() {
    if (shown_) return;
    shown_ = true;
    okPressed_ = false;
    const bool edit = logic_.EditMode();
    btnOK_->setVisible(edit);
    btnOK_->setEnabled(edit);
    // The undo block opens before the logic restores the last sortament, so it surrounds whatever
    // the user does afterwards. undoStarted_ records that this window owes a commit or a rollback.
    if (edit && space_.UndoManager() && !undoStarted_) {
        space_.UndoManager()->Start(Tr(rsSaCaption));
        undoStarted_ = true;
    }
    logic_.FormShow();
    if (om::Object* s = logic_.Sortament()) {
        const auto& list = logic_.Sortaments();
        const auto it = std::find(list.begin(), list.end(), s);
        // The logic has already chosen this sortament. Without the blocker the combo's signal
        // would choose it a second time and reload the list; the tooltip is set by hand because
        // the handler does not run.
        const QSignalBlocker block(cbSortament_);
        cbSortament_->setCurrentIndex(it == list.end() ? -1 : int(it - list.begin()));
        cbSortament_->setToolTip(cbSortament_->currentText());
    }
    if (btnOK_->isEnabled()) {
        btnExit_->setText(Tr(QStringLiteral("О&тмена"), kAllSection));
    } else {
        // In view mode there is nothing to cancel, so the button reads as closing and becomes the
        // default one, reached by Enter.
        btnExit_->setText(Tr(QStringLiteral("&Закрыть"), kAllSection));
        btnExit_->setDefault(true);
        btnExit_->setFocus();
    }
    logic_.UpdateActions();
}

void TfrmSortamentExAll::OkClick() {
    // done() commits only if this flag is set and the result is Accepted, so an accept from
    // elsewhere does not keep the changes.
    okPressed_ = true;
    accept();
}

// Ends the undo block before the dialog closes. OK commits and then updates the database; any
// other way out asks first and rolls back. Without an open block, as in view mode, the dialog just
// closes.
void TfrmSortamentExAll::done(int result) {
    TUndoManager* undo = space_.UndoManager();
    if (undoStarted_ && undo) {
        if (okPressed_ && result == QDialog::Accepted) {
            undo->Commit();
            undo->UpdateDatabase();
        } else {
            if (!undo->ConfirmCancel(1)) {
                okPressed_ = false;
                // The user declined to cancel. Returning without the base call keeps the window
                // open and the undo block running, so work can go on.
                return;
            }
            undo->RollBack();
        }
        undoStarted_ = false;
    }
    TManagedForm::done(result);
}

void ShowAllSortamentInstances(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog) {
    TfrmSortamentExAll window(space, editMode, std::move(showInCatalog));
    try {
        // Called before the modal loop so that an exception from it is caught here; showEvent then
        // finds shown_ set and does nothing.
        window.FormShow();
        ExecModal(window);
    } catch (...) {
        window.RollBackOpenBlock();
        throw;
    }
    // After a normal close done() has cleared undoStarted_ and this has no effect. It matters when
    // the modal loop ended without done() settling the block.
    window.RollBackOpenBlock();
}

void TfrmSortamentExAll::RollBackOpenBlock() {
    if (!undoStarted_) return;
    // Cleared before the rollback, so a second call cannot roll back twice, even if the first one
    // throws.
    undoStarted_ = false;
    if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

}  // namespace materials
