/*
 * Builds the Qt windows for coatings and joins them to logic objects that hold the state and take
 * the decisions. In each window, signals from grids, trees and combo boxes go to the logic, and
 * the logic answers through callbacks or model signals that the constructor installs.
 * ExecuteCoatingModule prepares the main window, runs it modally and reads the result from its
 * logic; from there the user reaches the assignment dialog, the manager of coating kinds, the
 * property definitions and the list setup. The manager in turn opens the wizard and the list of
 * objects that use a coating. The dialogs that can refuse to close do so in their done()
 * overrides, which both the accept and the reject path pass through. InstallCoatingWindows
 * registers the wizard and the main window with the extension set.
 */
#include "materials/modules/material/CoatingModule.h"

#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/SummaryPage.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/Designations.h"
#include "materials/propdefs/PropDefManager.h"
#include "platform/pictures/Pictures.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

// Each window hands its own section to Tr together with every caption. The main window also gives
// its section to its base class, and the wizard's section is written out once more as a literal in
// ExecuteCoatingWizard, so a rename has to cover both places.
const QString kMainCoatingSection = QStringLiteral("TfrmMainCoating");
const QString kSetCoatingWindowSection = QStringLiteral("TfrmSetCoating");
const QString kManagerSection = QStringLiteral("TfrmCoatingManager");
const QString kAssignedSection = QStringLiteral("TfrmCoatingAssignedToObjects");
const QString kListsSection = QStringLiteral("TfrmCoatingExtAppSetup");
const QString kWizardSection = QStringLiteral("TfrmCoatingWizard");

// Makes the bottom buttons of a dialog and connects them to accept and reject. QDialog sends both
// on to the virtual done(), so a dialog that overrides done() can still save, ask or refuse there.
QDialogButtonBox* okCancel(QDialog* dialog, bool okVisible, const QString& cancelText) {
    auto* buttons = new QDialogButtonBox(dialog);
    // Without OK the dialog only shows: the button box would show a hidden button again, so it gets none.
    if (okVisible) buttons->addButton(QDialogButtonBox::Ok)->setDefault(true);
    // The button stays the standard Cancel under any caption, so one that reads as "Close" still
    // ends in reject().
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(cancelText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QTextEdit* readOnlyText(QWidget* parent) {
    auto* text = new QTextEdit(parent);
    text->setReadOnly(true);
    return text;
}

// The description of an object (the frame reads it through its own logic), in a document of the edit's own that
// reads its pictures through the picture guard as the frame's does (a plain copy would read them itself).
void showDescription(QTextEdit* edit, om::Object* object) {
    TDescriptionEditorLogic logic;
    logic.SetOwnerObject(object);
    // The edit is the parent of the new document, so the document cannot outlive it. The content
    // has to be copied while the local logic is still in scope, because the source document
    // belongs to that logic.
    auto* document = new suite::pictures::GuardedDocument(edit);
    QTextCursor(document).insertFragment(QTextDocumentFragment(&logic.Document()));
    edit->setDocument(document);
}

}  // namespace

// ---- TfrmMainCoating ----

TfrmMainCoating::TfrmMainCoating(TCatalogSpace& space, QWidget* parent)
    : TModuleWindowOf(space, kMainCoatingSection, parent) {
    SetUpModuleWindow(this, "frmMainCoating", Tr(QStringLiteral("Покрытия"), kMainCoatingSection), {640, 440}, {1000, 700}, 813);
    TCoatingLogic& l = Logic();
    // Looks up one of the logic's actions by name. The menus, the tool bar and the grid all
    // receive the same QAction object, so enabling or checking it in the logic shows everywhere at
    // once.
    auto a = [&l](const char* name) { return l.Action(QString::fromLatin1(name)); };

    // View toggles of the window itself.
    const TStandardToggles show = MakeStandardViewToggles();
    QAction* showInfo = MakeViewToggle("ActionShowCoatingInformation", QStringLiteral("Информация о покрытии"));

    QVBoxLayout* root = MakeRoot();
    auto* menuBar = new QMenuBar(this);
    menuBar->addMenu(Tr(QStringLiteral("&Файл"), kMainCoatingSection))->addActions({a("ActionSelect"), a("ActionExit")});
    menuBar->addMenu(Tr(QStringLiteral("&Покрытия"), kMainCoatingSection))
        ->addActions({a("ActionEditList"), a("ActionSource"), MakeSeparator(this), a("ActionKinds"), a("ActionPropDefs"),
                      a("ActionSetup")});
    menuBar->addMenu(Tr(QStringLiteral("&Вид"), kMainCoatingSection))
        ->addActions({a("ActionInform"), a("ActionShowInCatalog"), a("ActionCollapse"), MakeSeparator(this),
                      a("ActionFilter"), a("ActionAbility"), MakeSeparator(this), show.Bar, show.Status, show.Path, showInfo,
                      show.Search});
    menuBar->addMenu(Tr(QStringLiteral("С&ервис"), kMainCoatingSection))->addAction(a("ActionEditMode"));
    root->setMenuBar(menuBar);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    bar->addActions({a("ActionExit"), a("ActionSelect"), a("ActionEditMode"), MakeSeparator(this), a("ActionInform"),
                     a("ActionShowInCatalog"), MakeSeparator(this), a("ActionEditList"), a("ActionFilter")});
    lists_ = new QComboBox(bar);
    lists_->setObjectName(QStringLiteral("cbPropDef"));
    lists_->setMinimumWidth(200);
    bar->addWidget(lists_);
    root->addWidget(bar);
    AddSearchBar(root);

    auto* horizontal = new QSplitter(Qt::Horizontal, this);
    const QString captions[2] = {Tr(QStringLiteral("Материалы"), kMainCoatingSection),
                                 Tr(QStringLiteral("Виды покрытий"), kMainCoatingSection)};
    // The index fixes the roles: tree 0 shows materials and tree 1 shows kinds of coating. Both
    // are made before the right-hand splitter, so they become the first two panes and the stretch
    // factors 2, 2 and 3 below match materials, coatings and the grid side.
    for (int tree = 0; tree < 2; ++tree) {
        const TTreePanel panel =
            MakeTreePanel(horizontal, tree, captions[tree], tree == 0 ? QStringLiteral("btvMaterial") : QStringLiteral("btvCoating"),
                          {a("ActionInform"), a("ActionShowInCatalog"), a("ActionCollapse")}, false);
        // The path toggle governs the captions of both trees together.
        ShowWith(show.Path, panel.Caption);
    }
    auto* right = new QSplitter(Qt::Vertical, horizontal);
    grid_ = MakeRowGrid(right, "tvPropValues", false);
    // The model has to be in place before the column widths and the selection handler. A header
    // ignores widths for sections it does not have yet, and setting a model gives the view a new
    // selection model, which would leave an earlier connection on the old one.
    ShowModel(grid_, l.Items());
    grid_->setColumnWidth(0, 24);
    grid_->setColumnWidth(1, 120);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->addActions({a("ActionSelect"), a("ActionEditList"), a("ActionSource")});
    auto* info = new QWidget(right);
    info->setObjectName(QStringLiteral("pnCoatingInformation"));
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->addWidget(new QLabel(Tr(QStringLiteral("Вид покрытия"), kMainCoatingSection), info));
    coatingText_ = readOnlyText(info);
    coatingText_->setObjectName(QStringLiteral("frameDescriptionEditorCoating"));
    infoColumn->addWidget(coatingText_, 1);
    itemCaption_ = new QLabel(info);
    infoColumn->addWidget(itemCaption_);
    itemText_ = readOnlyText(info);
    itemText_->setObjectName(QStringLiteral("frameDescriptionEditor2"));
    infoColumn->addWidget(itemText_, 1);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 2);
    horizontal->setStretchFactor(0, 2);
    horizontal->setStretchFactor(1, 2);
    horizontal->setStretchFactor(2, 3);
    root->addWidget(horizontal, 1);

    QWidget* status = MakeStatusBar();
    root->addWidget(status);
    // A shortcut works only through a widget that holds its action. The window therefore takes all
    // of the logic's actions and the view toggles itself, so the keys work wherever the focus is
    // inside it.
    addActions(l.Actions());
    addActions(viewToggles_);
    ShowWithStandardToggles(show, bar, status);
    ShowWith(showInfo, info);
    // The logic follows the grid's current row. -1 stands for no row, which happens when the model
    // is emptied or reset.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { Logic().SetFocusedRow(index.isValid() ? index.row() : -1); });
    // Editing comes before choosing: if ActionEditList is enabled, a double click edits even in
    // select mode. Only when it is disabled does the click choose the row, and outside select mode
    // it then does nothing.
    connect(grid_, &QTableView::doubleClicked, this, [this] {
        if (Logic().Action(QStringLiteral("ActionEditList"))->isEnabled()) Logic().EditList();
        else if (Logic().SelectMode()) Logic().Choose();
    });
    // The activated signal comes only from the user's own choice, not from setCurrentIndex, so
    // showing the logic's list index in the combo box does not call SetList again.
    connect(lists_, &QComboBox::activated, this, [this](int index) { Logic().SetList(index); });

    BindTrees();
    // The logic already knows the row it asks for. Without the blocker, the selection model's
    // currentChanged would hand the row straight back to SetFocusedRow. A negative row clears the
    // selection.
    l.OnFocusRow = [this](int row) {
        const QSignalBlocker quiet(grid_->selectionModel());
        if (row < 0) grid_->clearSelection();
        else grid_->selectRow(row);
    };
    // Refills the combo box from the logic's lists, in the same order, so the position in the
    // combo box is the index that SetList expects. The caption over the lower description follows
    // the current list and is empty when there is none.
    l.OnListsChanged = [this] {
        QStringList names;
        for (TPropDef* list : Logic().Lists()) names.append(list->name());
        ShowChoices(lists_, names, Logic().ListIndex());
        itemCaption_->setText(Logic().CurrentList() ? Logic().CurrentList()->name() : QString());
    };
    l.OnStateChanged = [this] { ShowState(); };
    l.OnClose = [this] { accept(); };
    // The upper text describes the logic's current coating and the lower one the enum item of the
    // given member. A null member clears both, so no text of an earlier row stays behind.
    l.OnRowDescriptions = [this](TAssemblyMember* member) {
        if (!member) {
            coatingText_->clear();
            itemText_->clear();
            return;
        }
        showDescription(coatingText_, Logic().Coating());
        showDescription(itemText_, member->enumItem());
    };
    // The dialog lives on the stack for the length of the modal run. Its result is not needed
    // here, because the dialog's own done() has told its logic to accept or cancel by the time it
    // closes.
    l.ShowSetCoating = [this](om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly) {
        TfrmSetCoating dialog(Logic().Space(), material, coating, list, assembly, this);
        ExecModal(dialog);
    };
    l.ShowKinds = [this](bool editable) { ShowCoatingManager(Logic().Space(), editable); };
    l.ShowPropDefs = [this](bool editable) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        // The domains form a bit mask with one bit for each domain, so this limits the manager to
        // the coating domain. The mask is a quint8, which leaves room only for domain numbers 0 to
        // 7.
        settings.Domains = quint8(1 << pdCoating);
        settings.Editable = editable;
        settings.Icon = windowIcon();
        TfrmPropDefManager* manager = ShowPropDefManager(Logic().Space(), settings);
        Q_UNUSED(manager);
    };
    l.ShowListsSetup = [this] { ShowCoatingExtAppSetup(Logic().Space()); };
    ShowState();
}

void TfrmMainCoating::ShowState() {
    // A call that comes before editState_ is set has nothing to show into and returns at once.
    if (!editState_) return;
    ShowTreeState();
    if (lists_->currentIndex() != Logic().ListIndex()) {
        const QSignalBlocker quiet(lists_);
        lists_->setCurrentIndex(Logic().ListIndex());
    }
    itemCaption_->setText(Logic().CurrentList() ? Logic().CurrentList()->name() : QString());
}

// ExecuteCoatingModule and the opener below both ask here for the window of a space and test its
// visibility to learn whether the module is already running.
TfrmMainCoating* GetCoatingForm(TCatalogSpace& space) { return SingleWindowFor<TfrmMainCoating>(space); }

// Runs the module modally and returns the member its logic gives as the result, or null when there
// is none. Without a probe from the caller, a missing object space counts as no write access.
TAssemblyMember* ExecuteCoatingModule(TCatalogSpace& space, om::Object* savedObject, const QString& location,
                                      bool selectMode, std::function<bool(const QString&)> showInCatalog,
                                      std::function<bool()> checkWriteAccess) {
    TfrmMainCoating* window = GetCoatingForm(space);
    // One run at a time: a second call while the module is open (another program asking meanwhile) chooses nothing.
    if (window->isVisible()) return nullptr;
    TCoatingLogic& logic = window->Logic();
    // Without the caller's probe the object space's own decides whether the user may edit.
    if (!checkWriteAccess)
        checkWriteAccess = [&space] {
            TObjectSpace* objectSpace = GetObjectSpace(&space.System());
            return objectSpace && objectSpace->CheckWriteAccess();
        };
    // Each run installs its own probe before Bind and Prepare, so neither of them can meet the one
    // a previous run left in the window.
    logic.CheckWriteAccess = std::move(checkWriteAccess);
    logic.Bind();
    // A saved object takes precedence over the location: when one is given, Prepare gets an empty
    // location and the start comes from SetStart below.
    logic.Prepare(selectMode, std::move(showInCatalog), savedObject ? QString() : location);
    if (savedObject) {
        // Materials and material groups go into the first place of SetStart and coatings into the
        // second, like the order of the two trees. An object of another type sets no start, and
        // its location has been left out as well.
        if (IsTypeOf(savedObject, u"Material") || IsTypeOf(savedObject, u"MaterialGroup")) logic.SetStart(savedObject, nullptr, nullptr, nullptr);
        else if (IsTypeOf(savedObject, u"Coating")) logic.SetStart(nullptr, savedObject, nullptr, nullptr);
    }
    // The window goes if its catalog space ends while it runs: then it answers nothing.
    const QPointer<TfrmMainCoating> alive(window);
    ExecModal(*window);
    // The pointer has to be tested before the logic is touched, because the logic goes together
    // with the window.
    return alive ? logic.Result() : nullptr;
}

// ---- TfrmSetCoating ----

QWidget* TSetCoatingDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The first three grid columns are fixed, so the list columns begin at 3: view column 5 gives
    // c = 2, which is Columns()[2]. Columns below 3 give a negative c and get the standard editor.
    const int c = index.column() - 3;
    if (c < 0 || c >= int(logic_.Columns().size())) return QStyledItemDelegate::createEditor(parent, option, index);
    const TSetCoatingLogic::TColumn& column = logic_.Columns()[size_t(c)];
    // Only what the user does to the editor is typing (the text put in when it opens is not), and a text that is
    // again the cell's own shown text is nothing to lose.
    const QPersistentModelIndex cell(index);
    const auto typed = [this, cell](const QString& text) {
        if (text == cell.data(Qt::EditRole).toString()) logic_.EndTyping();
        else logic_.SetTyping(cell.row(), text);
    };
    // Type 1 offers the column's fixed items in a combo box. The other types get a line edit, and
    // type 0 adds the number validator and the button that opens the number editor.
    if (column.Type == 1) {
        auto* combo = new QComboBox(parent);
        combo->addItems(column.Items);
        connect(combo, &QComboBox::activated, &logic_, [combo, typed] { typed(combo->currentText()); });
        // By the time destroyed is sent, the combo box is no longer a whole widget. EditorClosed
        // may therefore only compare the address and must not call anything on it.
        connect(combo, &QObject::destroyed, &logic_, [this, combo] { EditorClosed(combo); });
        return combo;
    }
    auto* holder = new QWidget(parent);
    // The editor lies over its cell, and without a filled background the cell's painted text could
    // show through around the line edit.
    holder->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* edit = new QLineEdit(holder);
    edit->setObjectName(QStringLiteral("edit"));
    row->addWidget(edit, 1);
    // The view gives the focus to the widget it was handed. The proxy passes it on to the line
    // edit, so the first key typed lands in the text.
    holder->setFocusProxy(edit);
    connect(edit, &QLineEdit::textEdited, &logic_, typed);
    connect(holder, &QObject::destroyed, &logic_, [this, holder] { EditorClosed(holder); });
    if (column.Type == 0) {
        edit->setValidator(new QRegularExpressionValidator(CoatingNumberPattern(), edit));
        auto* ellipsis = new QToolButton(holder);
        ellipsis->setText(QStringLiteral("..."));
        row->addWidget(ellipsis);
        const QPersistentModelIndex at(index);
        // The editor is closed first, without a commit, so half-typed text does not reach the
        // model and the number editor starts from the cell's own value. The view deletes the
        // editor later rather than at once, so the button survives its own click. The cast is
        // needed because createEditor is const and the signal is not.
        connect(ellipsis, &QToolButton::clicked, this, [this, at, holder] {
            auto* self = const_cast<TSetCoatingDelegate*>(this);
            emit self->closeEditor(holder, QAbstractItemDelegate::RevertModelCache);
            logic_.EditNumber(at.row(), at.column());
        });
    }
    return holder;
}

void TSetCoatingDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    // findText gives -1 for a text that is not among the items, and max turns this into 0, so the
    // combo box opens on its first item rather than blank.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) combo->setCurrentIndex(std::max(0, combo->findText(text)));
    else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("edit"))) edit->setText(text);
    // From here on this editor is the one whose typing counts. The text just put in is the cell's
    // own, so typing noted for an earlier editor is ended.
    typingEditor_ = editor;
    logic_.EndTyping();
}

// One editor can be reported twice, when it closes and again when it is destroyed, and the second
// report may come after the next editor has opened. Comparing with typingEditor_ keeps such a late
// report from ending the typing of the new editor.
void TSetCoatingDelegate::EditorClosed(QWidget* editor) const {
    if (editor != typingEditor_) return;
    typingEditor_ = nullptr;
    logic_.EndTyping();
}

void TSetCoatingDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) text = combo->currentText();
    else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("edit"))) text = edit->text();
    // Leaving an editor without a change writes nothing, so just passing through a cell does not
    // call setData and gives the logic no new value.
    if (text == index.data(Qt::EditRole).toString()) return;
    model->setData(index, text, Qt::EditRole);
}

// Only builds the controls and connects them. The texts, the logic's Open and the column widths
// wait for the first showEvent.
TfrmSetCoating::TfrmSetCoating(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list,
                               TAssembly* assembly, QWidget* parent)
    : QDialog(parent), logic_(space, material, coating, list, assembly) {
    SetUpModuleWindow(this, "frmSetCoating", Tr(QStringLiteral("Назначение покрытия"), kSetCoatingWindowSection), {480, 320},
                      {720, 440}, 822);
    auto* root = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(Tr(QStringLiteral("Вид покрытия"), kSetCoatingWindowSection), this), 0, 0);
    coatingName_ = new QLineEdit(this);
    coatingName_->setObjectName(QStringLiteral("edCoatingName"));
    coatingName_->setReadOnly(true);
    QAction* informCoating = coatingName_->addAction(style()->standardIcon(QStyle::SP_FileDialogInfoView), QLineEdit::TrailingPosition);
    informCoating->setToolTip(Tr(QStringLiteral("Подробнее о покрытии..."), kSetCoatingWindowSection));
    connect(informCoating, &QAction::triggered, this, [this] { logic_.InformCoating(); });
    top->addWidget(coatingName_, 0, 1);
    top->addWidget(new QLabel(Tr(QStringLiteral("Шаблон обозначения"), kSetCoatingWindowSection), this), 1, 0);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("edDesignationPattern"));
    pattern_->setReadOnly(true);
    top->addWidget(pattern_, 1, 1);
    root->addLayout(top);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("tvProperties"));
    // The logic is itself the table model, so a grid row is also the index into its Rows(), and
    // what the delegate writes goes straight into it.
    grid_->setModel(&logic_);
    auto* delegate = new TSetCoatingDelegate(logic_, grid_);
    grid_->setItemDelegate(delegate);
    // An editor ends through the delegate (Enter, Esc, Tab) or the view (another cell): either way its typing ends.
    connect(delegate, &QAbstractItemDelegate::closeEditor, &logic_, [delegate](QWidget* editor) { delegate->EditorClosed(editor); });
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    // Fixed sections cannot be dragged by the user, so the widths set in showEvent are the ones
    // that stay.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* source = MakeModuleAction(this, "ActionSource", QStringLiteral("Информация об источнике..."), kSetCoatingWindowSection);
    auto* coatingInfo = MakeModuleAction(this, "ActionCoatingInform", QStringLiteral("Подробнее о покрытии..."), kSetCoatingWindowSection);
    grid_->addActions({source, coatingInfo});
    connect(source, &QAction::triggered, this, [this] { logic_.InformSource(grid_->currentIndex().row()); });
    connect(coatingInfo, &QAction::triggered, this, [this] { logic_.InformCoating(); });
    // Column 1 answers a double click with the source of the row. The rows come from the same
    // model, so the row number can be passed on as it is.
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() == 1) logic_.InformSource(index.row());
    });
    // The source action is offered only for a row whose state is inherited. The validity test has
    // to come first: with no current cell the row is -1, which as size_t would index far outside
    // Rows().
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, source](const QModelIndex& index) {
        source->setEnabled(index.isValid() && logic_.Rows()[size_t(index.row())].State == TSetCoatingLogic::csInherited);
    });
    root->addWidget(grid_, 1);
    auto* bottom = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    bottom->addWidget(status_, 1);
    QDialogButtonBox* buttons = okCancel(this, true, Tr(QStringLiteral("О&тмена"), kSetCoatingWindowSection));
    bottom->addWidget(buttons);
    root->addLayout(bottom);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Connected in the constructor, ahead of the Open call in showEvent, so the first state that
    // Open reports already reaches the button.
    connect(&logic_, &TSetCoatingLogic::OkEnabledChanged, ok, &QPushButton::setEnabled);
}

void TfrmSetCoating::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can get more than one show event, for example when it is restored after being
    // minimised. Without this guard, Open would run again in the middle of the user's edits.
    if (opened_) return;
    opened_ = true;
    coatingName_->setText(logic_.CoatingName());
    pattern_->setText(logic_.PatternSchema());
    status_->setText(logic_.StatusText());
    logic_.Open();
    // The widths follow Open because the number of columns comes from the logic. The three fixed
    // columns have their own widths, and each list column from 3 on gets 140.
    grid_->setColumnWidth(0, 20);
    grid_->setColumnWidth(1, 20);
    grid_->setColumnWidth(2, 170);
    for (int c = 3; c < logic_.columnCount(); ++c) grid_->setColumnWidth(c, 140);
}

// Every way out ends here, including Esc and the window's close button, which QDialog turns into
// reject.
void TfrmSetCoating::done(int result) {
    // Tested again because accept() can be called without the button; while the logic forbids OK
    // the dialog simply stays open.
    if (result == QDialog::Accepted && !logic_.OkEnabled()) return;
    if (result == QDialog::Accepted) {
        // A dialog accepted without ever being shown has not run showEvent, so Open is called now
        // to give Accept an opened logic to work with.
        if (!opened_) logic_.Open();
        logic_.Accept();
    } else if (opened_ && !logic_.Cancel()) {
        return;
    }
    QDialog::done(result);
}

// Runs the same dialog as the main window's ShowSetCoating, but without a parent window.
void ExecuteSetCoating(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly) {
    TfrmSetCoating dialog(space, material, coating, list, assembly);
    ExecModal(dialog);
}

// ---- TfrmCoatingManager ----

TfrmCoatingManager::TfrmCoatingManager(TCatalogSpace& space, bool editable, QWidget* parent)
    : QDialog(parent), logic_(space, editable) {
    SetUpModuleWindow(this, "frmCoatingManager", Tr(QStringLiteral("Виды покрытий"), kManagerSection), {420, 360}, {640, 520}, 820);
    auto a = [this](const char* name) { return logic_.Action(QString::fromLatin1(name)); };
    // The toggles start checked before their signals are connected. No handler runs at this point,
    // and the state agrees with the panels, which start visible.
    auto toggle = [this](const char* name, const QString& caption) {
        QAction* action = MakeModuleAction(this, name, caption, kManagerSection, {}, true);
        action->setChecked(true);
        return action;
    };
    QAction* descriptionToggle = toggle("ActionShowDescription", QStringLiteral("Описание"));
    QAction* showBar = toggle("ActionShowToolBar", QStringLiteral("Панель инструментов"));
    QAction* showSearch = toggle("ActionShowFastSearch", QStringLiteral("Панель быстрого поиска"));
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("barMain"));
    bar->addActions({a("ActionNewGroup"), a("ActionNewKind"), a("ActionEdit"), a("ActionDelete"), MakeSeparator(this),
                     a("ActionInform"), a("ActionAssigned")});
    root->addWidget(bar);
    // The tree does not exist yet when the search bar is made, so the bar gets a function that
    // returns tree_ at the time of use instead of the pointer itself.
    const TModuleSearchBar search = MakeModuleSearchBar(
        this, [this]() -> QWidget* { return tree_; },
        [this](TlxSearchBoxController& controller, TlxButtonType button) { logic_.FastFind(controller, button); });
    root->addWidget(search.Bar);
    auto* split = new QSplitter(Qt::Vertical, this);
    tree_ = MakeGroupTreeView(split);
    tree_->setObjectName(QStringLiteral("btvCoating"));
    tree_->setModel(&logic_.Tree());
    tree_->addActions(logic_.Actions());
    tree_->addActions({MakeSeparator(this), descriptionToggle, showBar, showSearch});
    description_ = readOnlyText(split);
    description_->setObjectName(QStringLiteral("frameDescriptionEditor"));
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    root->addWidget(okCancel(this, true, editable ? Tr(QStringLiteral("О&тмена"), kManagerSection)
                                                   : Tr(QStringLiteral("&Закрыть"), kManagerSection)));
    // Without the right to edit, OK stays visible but disabled, so only the closing button is
    // left. The button box is found as a child because okCancel makes the dialog its parent.
    findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->setEnabled(editable);
    addActions(logic_.Actions());
    addActions({descriptionToggle, showBar, showSearch});
    connect(descriptionToggle, &QAction::toggled, description_, &QWidget::setVisible);
    connect(showBar, &QAction::toggled, bar, &QWidget::setVisible);
    connect(showSearch, &QAction::toggled, search.Bar, &QWidget::setVisible);
    // SetNode has to run first, since Selected() then returns the object of the new node; the
    // other way round, the description would lag one node behind.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& node) {
        logic_.SetNode(node);
        showDescription(description_, logic_.Selected());
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] {
        // Only coatings react here. A double click on any other node keeps just the tree's own
        // expanding and collapsing.
        if (!ModelCast<TCoating>(logic_.Selected())) return;
        logic_.Action(logic_.Editable() ? QStringLiteral("ActionEdit") : QStringLiteral("ActionInform"))->trigger();
    });
    // Opens every ancestor from the nearest up to the root, so that the node can be seen, and then
    // makes it current. That fires currentChanged, which brings the logic and the description
    // along.
    logic_.OnSelectNode = [this](const QModelIndex& node) {
        for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) tree_->expand(up);
        tree_->setCurrentIndex(node);
    };
    logic_.OnCollapse = [this] { tree_->collapseAll(); };
    logic_.ShowAssigned = [](TCoating* coating, const std::vector<om::Object*>& objects, bool deleteMode) {
        return ShowCoatingAssignedObjects(coating, objects, deleteMode);
    };
    // Passes false for makePersistent, while the registered object window at the end passes true.
    // Here the manager's own Accept or Cancel still follows the wizard.
    logic_.RunWizard = [this](int editMode, om::Object* coating, om::Object* group) {
        return ExecuteCoatingWizard(logic_.Space(), editMode, coating, false, group);
    };
    logic_.UpdateActionStates();
}

// The tree model is part of logic_, and members are destroyed before the base class deletes the
// child widgets. Detaching the view first keeps it from using a model that is gone and from
// sending selection changes to a dying logic.
TfrmCoatingManager::~TfrmCoatingManager() { tree_->setModel(nullptr); }

void TfrmCoatingManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    logic_.Start();
}

// Accept runs only in an editable manager. All other ways out, even an accepted read-only window,
// go through Cancel, and the window stays open if Cancel returns false.
void TfrmCoatingManager::done(int result) {
    if (result == QDialog::Accepted && logic_.Editable()) logic_.Accept();
    else if (!logic_.Cancel()) return;
    QDialog::done(result);
}

void ShowCoatingManager(TCatalogSpace& space, bool editable) {
    TfrmCoatingManager window(space, editable);
    ExecModal(window);
}

// ---- TfrmCoatingAssignedToObjects ----

TfrmCoatingAssignedToObjects::TfrmCoatingAssignedToObjects(TCoating* coating, const std::vector<om::Object*>& objects,
                                                           bool deleteMode, QWidget* parent)
    : QDialog(parent), objects_(objects) {
    SetUpModuleWindow(this, "frmCoatingAssignedToObjects",
                      Tr(deleteMode ? QStringLiteral("Удаление объекта") : QStringLiteral("Объекты с указанным покрытием"), kAssignedSection),
                      {360, 280}, {480, 380}, deleteMode ? 818 : 823);
    auto* root = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("tvObjects"));
    // The rows are added in the order of objects_, so a row number is also the index into that
    // vector. Sorting the list would break the lookup in ActionInform.
    for (om::Object* object : objects_) list_->addItem(TextOf(object, u"displayValue"));
    if (!objects_.empty()) list_->setCurrentRow(0);
    auto* inform = MakeModuleAction(this, "ActionInform", QStringLiteral("Подробнее..."), kAssignedSection, QStringLiteral("F3"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addAction(inform);
    addAction(inform);
    connect(inform, &QAction::triggered, this, [this] {
        // currentRow() is -1 when nothing is current, as in an empty list, and must not be used as
        // an index.
        if (const int row = list_->currentRow(); row >= 0) InformObjectByClass(objects_[size_t(row)]);
    });
    connect(list_, &QListWidget::itemDoubleClicked, inform, &QAction::trigger);
    root->addWidget(list_, 1);
    if (!deleteMode) {
        // The first arg call fills %1 to %3 together, and the second fills the lowest marker left,
        // %4. A path "A/B" and three objects give "Покрытие: A/B    Объектов: 3". A null coating
        // leaves the path empty.
        auto* status = new QLabel(QStringLiteral("%1: %2    %3: %4")
                                      .arg(Tr(QStringLiteral("Покрытие"), kAssignedSection), coating ? coating->path() : QString(),
                                           Tr(QStringLiteral("Объектов"), kAssignedSection))
                                      .arg(objects_.size()),
                                  this);
        root->addWidget(status);
    }
    // OK appears only in delete mode, where it is the confirmation. The plain list can only be
    // closed.
    root->addWidget(okCancel(this, deleteMode, Tr(QStringLiteral("&Закрыть"), kAssignedSection)));
}

bool ShowCoatingAssignedObjects(TCoating* coating, const std::vector<om::Object*>& objects, bool deleteMode) {
    TfrmCoatingAssignedToObjects window(coating, objects, deleteMode);
    // The window runs in both modes because ExecModal is evaluated first, but true comes back only
    // when a deletion was confirmed.
    return ExecModal(window) == QDialog::Accepted && deleteMode;
}

// ---- TfrmCoatingExtAppSetup ----

TfrmCoatingExtAppSetup::TfrmCoatingExtAppSetup(TCatalogSpace& space, QWidget* parent) : QDialog(parent), logic_(space) {
    SetUpModuleWindow(this, "frmCoatingExtAppSetup", Tr(QStringLiteral("Добавление/Удаление свойств"), kListsSection), {320, 240},
                      {420, 320}, 821);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->addActions({logic_.ActionAdd(), logic_.ActionDelete(), MakeSeparator(this), logic_.ActionExit()});
    root->addWidget(bar);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("TableView"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions({logic_.ActionAdd(), logic_.ActionDelete(), logic_.ActionExit()});
    root->addWidget(list_, 1);
    addActions({logic_.ActionAdd(), logic_.ActionDelete(), logic_.ActionExit()});
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { logic_.SetCurrent(row); });
    // Fill sends no signals and leaves the list without a current row, so setting the row
    // afterwards counts as a change and reports it to the logic through SetCurrent.
    logic_.OnFocusRow = [this](int row) {
        Fill();
        list_->setCurrentRow(row);
    };
    logic_.OnClose = [this] { reject(); };
    // Lets the user pick one definition from the coating domain, with the given one preselected.
    // The filter text comes out as "propType=1".
    logic_.ChooseDefinition = [this](om::Object* preselected) {
        TPropDefManagerSettings settings;
        InitPropDefManagerSettings(settings);
        settings.SelectionMode = true;
        settings.Current = preselected;
        settings.Domains = quint8(1 << pdCoating);
        settings.Icon = windowIcon();
        settings.CoatingFilter = QStringLiteral("propType=%1").arg(1);
        return SelectPropDef(logic_.Space(), settings);
    };
    Fill();
    list_->setCurrentRow(logic_.Current());
}

void TfrmCoatingExtAppSetup::Fill() {
    // Clearing and refilling the list would otherwise report passing rows, such as -1, to
    // SetCurrent and move the logic's current entry.
    const QSignalBlocker quiet(list_);
    list_->clear();
    list_->addItems(logic_.EntryTexts());
}

void ShowCoatingExtAppSetup(TCatalogSpace& space) {
    TfrmCoatingExtAppSetup window(space);
    ExecModal(window);
}

// ---- TfrmCoatingWizard ----

TfrmCoatingWizard::TfrmCoatingWizard(TCatalogSpace& space, int editMode) : space_(space) {
    setObjectName(QStringLiteral("frmCoatingWizard"));
    auto* pnName = new QWidget(this);
    pnName->setObjectName(QStringLiteral("pnName"));
    auto* name = new QGridLayout(pnName);
    name->addWidget(new QLabel(Tr(QStringLiteral("Наименование"), kWizardSection), pnName), 0, 0);
    edName_ = new QComboBox(pnName);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setEditable(true);
    // A combo box has a line edit only once it is editable, so setEditable has to come before
    // this; otherwise lineEdit() would be null.
    edName_->lineEdit()->setMaxLength(255);
    name->addWidget(edName_, 1, 0);
    name->addWidget(new QLabel(Tr(QStringLiteral("Входит в группу"), kWizardSection), pnName), 2, 0);
    edPartOf_ = new QLabel(pnName);
    edPartOf_->setObjectName(QStringLiteral("edPartOf"));
    edPartOf_->setFrameShape(QFrame::StyledPanel);
    name->addWidget(edPartOf_, 3, 0);
    name->setRowStretch(4, 1);
    // This page is left empty here. ExecuteCoatingWizard passes it to the object wizard as the
    // place for the description.
    pnDescription_ = new QWidget(this);
    pnDescription_->setObjectName(QStringLiteral("pnDescription"));
    auto* pnTemplate = new QWidget(this);
    pnTemplate->setObjectName(QStringLiteral("pnTemplate"));
    auto* pattern = new QGridLayout(pnTemplate);
    pattern->addWidget(new QLabel(Tr(QStringLiteral("Шаблон обозначения"), kWizardSection), pnTemplate), 0, 0);
    edPattern_ = new QLineEdit(pnTemplate);
    edPattern_->setObjectName(QStringLiteral("edPattern"));
    edPattern_->setReadOnly(true);
    pattern->addWidget(edPattern_, 1, 0);
    btnSetTemplate_ = new QPushButton(Tr(QStringLiteral("Настроить"), kWizardSection), pnTemplate);
    btnSetTemplate_->setObjectName(QStringLiteral("btnSetTemplate"));
    pattern->addWidget(btnSetTemplate_, 1, 1);
    pattern->setRowStretch(2, 1);
    connect(btnSetTemplate_, &QPushButton::clicked, this, [this] { SetUpPattern(); });

    wizard_.MinHeight = 330;
    wizard_.MinWidth = 450;
    PrepareObjectWizard(wizard_, editMode, {edName_, btnSetTemplate_}, QStringLiteral("Coating"), QString(),
                        Tr(QStringLiteral("Добавление вида покрытия"), kWizardSection));
    // The order of these calls gives the step numbers: 0 for the name, 1 for the description, 2
    // for the designation pattern. OnStepComplete and OnGetHelpContext test these numbers, so a
    // new or moved step has to be followed up there.
    AddObjectStep(wizard_, pnName, Tr(QStringLiteral("Введите наименование вида покрытия"), kWizardSection),
                  Tr(QStringLiteral("Основные сведения"), kWizardSection));
    AddObjectStep(wizard_, pnDescription_,
                  Tr(QStringLiteral("Введите назначение вида покрытия и дополнительные указания"), kWizardSection),
                  Tr(QStringLiteral("Описание"), kWizardSection));
    AddObjectStep(wizard_, pnTemplate, Tr(QStringLiteral("Настройте шаблон обозначения"), kWizardSection),
                  Tr(QStringLiteral("Шаблон обозначения"), kWizardSection));
    wizard_.Options = TlxWizardOptions(woUseCheckSum | woUseStdCloseQuery);
    Bind();
}

TfrmCoatingWizard::~TfrmCoatingWizard() = default;

// Null until the object wizard is set, and also when the edited object is not a coating, so
// callers test the result.
TCoating* TfrmCoatingWizard::Coating() const {
    return objectWizard_ ? ModelCast<TCoating>(objectWizard_->EditedObject()) : nullptr;
}

// A missing coating or a missing pattern counts as not set up, just like a pattern marked
// notCompleted. Step 2 cannot be finished in any of these cases.
bool TfrmCoatingWizard::PatternNotSetUp() const {
    TCoating* coating = Coating();
    TDesignationPattern* pattern = coating ? coating->designationPattern() : nullptr;
    return !pattern || pattern->get(u"notCompleted").toBool();
}

void TfrmCoatingWizard::SetUpPattern() {
    TCoating* coating = Coating();
    TDesignationPattern* pattern = coating ? coating->designationPattern() : nullptr;
    if (!pattern) return;
    const TlxWizardMode mode = wizard_.Mode();
    // By now the pattern object exists even when the coating is new, and for wmInsert the editor
    // gets 1. Any other mode is passed on as its own number.
    ExecuteDesignationPatternEditor(mode == wmInsert ? 1 : int(mode), pattern, pekDesign, true,
                                    PatternEditorTools(space_));
    edPattern_->setText(GetDesignationSchema(pattern));
    // The wizard is refreshed once the editor is closed, since the pattern may now be complete,
    // which is what step 2 waits for.
    wizard_.Refresh(true);
}

void TfrmCoatingWizard::Bind() {
    wizard_.OnSetup = [this](TlxCustomWizard&) {
        objectWizard_->Show();
        if (TCoating* coating = Coating(); coating && coating->designationPattern())
            edPattern_->setText(GetDesignationSchema(coating->designationPattern()));
    };
    wizard_.OnShow = [this](TlxCustomWizard&) { objectWizard_->FocusFirst(); };
    wizard_.OnApply = [this](TlxCustomWizard&, QVariant&) { objectWizard_->Apply(); };
    // Step 0 is complete when the object wizard allows going on, step 2 when the pattern is set
    // up. The description and the summary leave the value as the wizard passed it in.
    wizard_.OnStepComplete = [this](TlxCustomWizard& w, QVariant& value) {
        const int step = w.Steps.CurrentIndex();
        if (step == 0) value = objectWizard_->CanNext();
        else if (step == 2) value = !PatternNotSetUp();
    };
    // The result is inverted: when CheckNameUnique returns true, the user cannot go on. There is
    // no test of the step, so the check runs each time the wizard asks.
    wizard_.OnCanNext = [this](TlxCustomWizard&, QVariant& value) {
        value = !objectWizard_->CheckNameUnique(
            Tr(QStringLiteral("Вид покрытия уже присутствует в справочнике.\n  Наименование: %s\n Показать указанное покрытие в справочнике?"),
               kWizardSection));
    };
    wizard_.OnGetCheckSum = [this](TlxCustomWizard& w) {
        objectWizard_->GetCheckSum();
        // The pattern is changed in an editor of its own, so its hash is added after the object
        // wizard's part. A change to the pattern alone then alters the checksum too.
        if (TCoating* coating = Coating(); coating && coating->designationPattern())
            w.CheckSumStream.WriteString(TextOf(coating->designationPattern(), u"derivedHash"));
    };
    wizard_.OnStepChange = [this](TlxCustomWizard&) {
        if (!objectWizard_ || objectWizard_->GetCurrentPageKey() != pkSummary) return;
        TframeSummaryPage* page = objectWizard_->GetSummaryPage();
        // The summary is rebuilt each time its page is reached. Without Clear, going back and
        // forward again would add the section a second time.
        page->Clear();
        auto* section = page->Sections().AddSection(Tr(QStringLiteral("Основные параметры"), kWizardSection));
        section->Add(Tr(QStringLiteral("Наименование"), kWizardSection), objectWizard_->GetName());
        // Taken from the edit, which OnSetup and SetUpPattern keep in step with the pattern.
        section->Add(Tr(QStringLiteral("Шаблон обозначения"), kWizardSection), edPattern_->text());
        page->Refresh();
    };
    wizard_.OnGetStatusBar = [this](TlxCustomWizard&, QVariant& value) { value = objectWizard_->GetStatusBarText(); };
    wizard_.OnGetHelpContext = [](TlxCustomWizard& w, QVariant& value) {
        // Only an insert has help by step: steps 0 and 1 give 814, step 2 gives 816 and later ones
        // 817. In other modes the value is left alone.
        if (w.Mode() != wmInsert) return;
        const int step = w.Steps.CurrentIndex();
        value = step <= 1 ? 814 : step == 2 ? 816 : 817;
    };
}

// Creates the host with its pages, then the object wizard that works on the host's label and name
// field, and runs it. The host stays on the stack until Execute returns, so those controls outlive
// the run. The caller gets what Execute returns, and the callers here take null as nothing done.
om::Object* ExecuteCoatingWizard(TCatalogSpace& space, int editMode, om::Object* coating, bool makePersistent, om::Object* group) {
    TfrmCoatingWizard host(space, editMode);
    TlxCustomWizard& wizard = host.Wizard();
    host.SetObjectWizard(std::make_unique<TAbsTreeLeafWizard>(
        wizard, host.PartOfLabel(), host.NameEdit(), group, QStringLiteral("Coating"), makePersistent,
        QStringLiteral("Coating"), quint8(wpSummary | wpDescription | wpNameCombo | wpUniqueName),
        QStringLiteral("TfrmCoatingWizard"), space));
    TAbsTreeLeafWizard& objectWizard = *host.ObjectWizard();
    // The place for the description is set before Setup, so it is already known when the coating
    // is loaded.
    objectWizard.DescriptionHost = host.DescriptionHost();
    objectWizard.Setup(coating);
    wizard.HelpContext = 819;
    return objectWizard.Execute();
}

void InstallCoatingWindows(TExtensionSet& into) {
    into.Add<TObjectWindow>(QStringLiteral("Coating"), [](om::Object& coating, bool update) {
        return RunWithCatalogSpace(coating, [&](TCatalogSpace& space) {
            // An update runs the wizard in mode 1 and reports true if an object comes back.
            // Otherwise mode 2 is used and the answer is false whatever the wizard returns, though
            // the wizard still runs because it stands first.
            return ExecuteCoatingWizard(space, update ? 1 : 2, &coating, true, LinkOf(&coating, u"partOf")) != nullptr && update;
        });
    });
    const TMenuPlace place{
        .Menu = mmTools, .Order = 30, .Action = QStringLiteral("ActionCoating"), .Image = 112,
        .ShowAtAction = QStringLiteral("ActionShowAtToolCoating")};
    into.Add<TOpener>(extid::Coatings, QStringLiteral("Покрытия"), place, [](TOpenRequest& request) {
        // The opener has to test this itself: ExecuteCoatingModule returns null both when the
        // module is already open and when the user chose nothing. False here means that no run was
        // started.
        if (GetCoatingForm(request.Space)->isVisible()) return false;
        // The chosen member is not passed on; the opener only reports that the module ran.
        ExecuteCoatingModule(request.Space, request.Start, request.Location, request.Select, request.ShowInCatalog,
                             request.CheckWriteAccess);
        return true;
    });
}

}  // namespace materials
