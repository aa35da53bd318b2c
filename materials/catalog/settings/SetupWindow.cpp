/*
 * Runs the settings window and the small dialog that edits one external tool. Both dialogs keep
 * their values in a logic_ object: handlers write what the user enters into it, and the Fill and
 * Show methods copy it back into the widgets. Grid, list and tree rows carry the address of the
 * object they show, so a command finds its target from the focused row and can focus that object
 * again after a refill. While font and status controls are being filled, filling_ stops their
 * handlers from writing the values back. Leaving either dialog passes through done(), which calls
 * logic_.Close() and keeps its result for EditExternalTool or ExecuteSetup to return.
 */
#include "materials/catalog/settings/SetupWindow.h"

#include "materials/catalog/core/FontManagedPages.h"
#include "materials/controls/ImageSelect.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/widgets/ColorItems.h"
#include "materials/forms/CommonImages.h"
#include "materials/space/ObjectSpace.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace materials {

namespace {

// Texts of the settings window are looked up under the key TfrmSetup and those of the tool dialog
// under TfrmSetupTools, so a text has to go through the helper that belongs to its form.
QString SetupText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmSetup")); }
QString ToolsText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmSetupTools")); }

// The item data role that holds the object's address. The tree, both grids and the mask list share
// it, so ObjectFrom reads them in the same way.
constexpr int kObjectRole = Qt::UserRole + 1;

// The address travels as a plain integer, so a row doesn't own its object or keep it alive. Rows
// have to be filled again after an object is deleted and before they are read. An item without
// this data gives 0, which ObjectFrom turns into a null pointer.
QVariant ObjectData(om::Object* object) { return QVariant::fromValue(reinterpret_cast<quintptr>(object)); }
om::Object* ObjectFrom(const QVariant& data) { return reinterpret_cast<om::Object*>(data.value<quintptr>()); }

// A colour picker: the sixteen standard colours by name, each with its swatch.
QComboBox* MakeColorBox(QWidget* parent, const QString& name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    FillColorItems(box);
    for (int i = 0; i < box->count(); ++i) {
        QPixmap swatch(16, 12);
        // A new pixmap has undefined content, so it is filled before the frame is drawn.
        swatch.fill(ToQColor(TColor(box->itemData(i).toUInt())));
        // A one pixel outline reaches one pixel past the given width and height, so 15 by 11
        // frames the 16 by 12 swatch exactly. The painter is a temporary: it ends with this
        // statement, before the icon takes the pixmap.
        QPainter(&swatch).drawRect(0, 0, 15, 11);
        box->setItemIcon(i, QIcon(swatch));
    }
    return box;
}

// Shows a colour; one that is none of the sixteen shows as nothing chosen.
void ShowColor(QComboBox* box, TColor color) { box->setCurrentIndex(box->findData(QVariant::fromValue(color))); }

// Reads the choice back from the item data. With nothing chosen the index is -1 and the answer is
// kNoColor, which is also what a box gives after ShowColor was handed a colour missing from its
// list.
TColor ColorOf(const QComboBox* box) {
    return box->currentIndex() < 0 ? kNoColor : TColor(box->currentData().toUInt());
}

// Makes an empty grid with one column for each caption. Cells can't be edited in place and one
// whole row is selected at a time, because the grid only shows objects and changes go through the
// commands.
QTableWidget* MakeGrid(QWidget* parent, const QString& name, const QStringList& captions) {
    auto* grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Writes one row, which must already exist through setRowCount. setItem takes ownership of the new
// cell and deletes the one it replaces, so a refill can write over old rows without clearing the
// grid first.
void SetRow(QTableWidget* grid, int row, om::Object* object, const QStringList& texts) {
    for (int c = 0; c < texts.size(); ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setData(kObjectRole, ObjectData(object));
        grid->setItem(row, c, item);
    }
}

// Uses column 0 to stand for the row, since SetRow stores the object in each cell it writes. With
// no current cell the row is -1, item() gives null, and so does this function.
om::Object* FocusedObject(const QTableWidget* grid) {
    const QTableWidgetItem* item = grid->item(grid->currentRow(), 0);
    return item && grid->currentRow() >= 0 ? ObjectFrom(item->data(kObjectRole)) : nullptr;
}

// Keeps the focused row on the object after a refill.
void FocusObject(QTableWidget* grid, om::Object* object) {
    // Compares addresses, not texts, so an object is found after it was renamed or moved to
    // another row. If it is not in the grid, the current cell stays as it is. Column 0 must be
    // filled in each row, as SetRow does.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (ObjectFrom(grid->item(r, 0)->data(kObjectRole)) == object) {
            grid->setCurrentCell(r, 0);
            return;
        }
}

}  // namespace

// ---- one external tool ----

TfrmSetupTools::TfrmSetupTools(om::System& system, om::Object* tool, QWidget* parent)
    : TManagedForm(parent), logic_(system, tool) {
    // The logic object is built first, in the initializer list, because the caption and the
    // starting text of the edits come from it.
    setObjectName(QStringLiteral("frmSetupTools"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, 41);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto field = [&](const char* name, const QString& text) {
        auto* edit = new QLineEdit(text, this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    edTitle_ = field("edTitle", logic_.Title);
    edProgram_ = field("edProgram", logic_.Program);
    edWorkDir_ = field("edWorkDir", logic_.WorkDir);
    edParams_ = field("edParams", logic_.Params);
    auto* browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("btnProgram"));
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(ToolsText("Выбрать программу"));
    auto* programRow = new QHBoxLayout;
    programRow->addWidget(edProgram_, 1);
    programRow->addWidget(browse);
    form->addRow(ToolsText("Заголовок"), edTitle_);
    form->addRow(ToolsText("Программа"), programRow);
    form->addRow(ToolsText("Рабочий каталог"), edWorkDir_);
    form->addRow(ToolsText("Параметры"), edParams_);
    layout->addLayout(form);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK_ = new QPushButton(ToolsText("O&K"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    // Makes Enter in one of the edits press this button; while CanConfirm() is false the button is
    // disabled and Enter does nothing.
    btnOK_->setDefault(true);
    auto* btnExit = new QPushButton(ToolsText("О&тмена"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto* btnHelp = new QPushButton(ToolsText("С&правка"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnExit);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);

    // One handler serves the four edits. It copies them all into logic_ and then asks CanConfirm()
    // again, so the button follows the present text and not just the edit that changed.
    auto changed = [this] {
        logic_.Title = edTitle_->text();
        logic_.Program = edProgram_->text();
        logic_.WorkDir = edWorkDir_->text();
        logic_.Params = edParams_->text();
        btnOK_->setEnabled(logic_.CanConfirm());
    };
    for (QLineEdit* edit : {edTitle_, edProgram_, edWorkDir_, edParams_}) connect(edit, &QLineEdit::textChanged, this, changed);
    // The edits received their text before the connections were made, so no signal has set the
    // button yet. This call gives it its first state.
    changed();
    connect(browse, &QToolButton::clicked, this, [this] { ChooseProgram(); });
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        if (!logic_.CanConfirm()) return;
        // The flag must be set before accept(), which runs done() at once; done() reads it to
        // decide whether the edit is to be kept.
        confirmed_ = true;
        accept();
    });
    // Cancel leaves confirmed_ false, so done() tells the logic that the edit was not confirmed.
    // Closing the window by its frame also ends in reject().
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The height stays; only the width follows the user.
    resize(403, sizeHint().height());
    setMinimumWidth(400);
    setFixedHeight(sizeHint().height());
    // Centres the dialog on the free area of the main screen. If that area is 1920 wide from 0,
    // its centre is at 959; the centre of a dialog 403 wide is at 201, so the left edge goes to
    // 758.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

QString TfrmSetupTools::ProgramFilter() { return ToolsText("Все файлы (*)"); }

void TfrmSetupTools::ChooseProgram() {
    const QString start = logic_.Program.isEmpty() ? QString() : logic_.Program;
    const QString file = QFileDialog::getOpenFileName(this, ToolsText("Программа"), start, ProgramFilter());
    // A cancelled file dialog returns an empty name, and the fields stay as they were.
    if (file.isEmpty()) return;
    logic_.ProgramChosen(file);
    edProgram_->setText(logic_.Program);
    edWorkDir_->setText(logic_.WorkDir);
}

// The common way out for accept and reject. closed_ is set before Close() is called, so Close()
// runs once even if done() is entered again. It is told true just when OK set confirmed_ and the
// dialog was accepted; its answer stays in result_ for the caller.
void TfrmSetupTools::done(int result) {
    if (!closed_) {
        closed_ = true;
        result_ = logic_.Close(confirmed_ && result == QDialog::Accepted);
    }
    TManagedForm::done(result);
}

// Runs the dialog until the user leaves it and returns the object that its Close() gave. Without a
// parent the active window is used, so the dialog still opens above the window the user is working
// in.
om::Object* EditExternalTool(TCatalogSpace& space, om::Object* tool, QWidget* parent) {
    TfrmSetupTools dialog(space.System(), tool, parent ? parent : QApplication::activeWindow());
    ExecModal(dialog);
    return dialog.Result();
}

// ---- the settings window ----

TfrmSetup::TfrmSetup(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, QWidget* parent)
    : TManagedForm(parent) {
    // Checked before anything is built, because objectSpace is dereferenced for the logic object a
    // few lines below. The caller gets an exception and no half-made window.
    if (!objectSpace) throw EMaterialsError(QStringLiteral("Нет соединения с базой данных."));
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(SetupText("Настройка"));
    SetHelpContextOf(this, 30);
    setMinimumSize(640, 580);
    // Wide enough for every tab in one row.
    resize(720, 600);
    // Made before the pages, whose handlers reach logic_ through this window. It works on the
    // shared list FontManagedPages(), the same one that FillFontPages and ShowFontPage read.
    logic_ = std::make_unique<TSetupLogic>(space, objectSpace, editMode, FontManagedPages(), objectSpace->Drawing());
    logic_->SetWindowFont(font());
    // Lets the logic open the tool dialog without knowing about windows. The lambda holds space by
    // reference, so the space must outlive this window.
    logic_->EditTool = [this, &space](om::Object* tool) { return EditExternalTool(space, tool, this); };

    auto* layout = new QVBoxLayout(this);
    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    pageControl_->addTab(BuildUnitsPage(), SetupText("Единицы измерения"));
    pageControl_->addTab(BuildMasksPage(), SetupText("Шаблоны обозначений"));
    pageControl_->addTab(BuildToolsPage(), SetupText("Инструменты"));
    pageControl_->addTab(BuildFontsPage(), SetupText("Шрифты"));
    pageControl_->addTab(BuildGlossaryPage(), SetupText("Рекснал/Кордилат"));
    layout->addWidget(pageControl_, 1);

    auto* buttons = new QHBoxLayout;
    btnDefaultSettings_ = new QPushButton(SetupText("Сброс настроек"), this);
    btnDefaultSettings_->setObjectName(QStringLiteral("btnDefaultSettings"));
    auto* btnOK = new QPushButton(SetupText("&Закрыть"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto* btnHelp = new QPushButton(SetupText("С&правка"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnDefaultSettings_);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnHelp);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnDefaultSettings_, &QPushButton::clicked, this, [this] { ResetSettings(); });
    // Connected after the tabs are added. QTabWidget reports a change when it gets its first tab,
    // and at that moment UpdateActions would look for tool and mask actions that had not been made
    // yet.
    connect(pageControl_, &QTabWidget::currentChanged, this, [this] {
        if (pageControl_->currentWidget() == Page(QStringLiteral("tsMUnits"))) tvMUnits_->viewport()->update();
        UpdateActions();
    });
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TfrmSetup::~TfrmSetup() = default;

// Finds a page by its object name. Captions are translated, so they can't serve as keys, and the
// name keeps working if the tabs are put in another order. An unknown name gives null.
QWidget* TfrmSetup::Page(const QString& name) const {
    for (int i = 0; i < pageControl_->count(); ++i)
        if (pageControl_->widget(i)->objectName() == name) return pageControl_->widget(i);
    return nullptr;
}

// Gives null for a name that MakeAction was not called with. Callers use the result directly, so
// the names here and in the page builders must agree to the letter.
QAction* TfrmSetup::Action(const QString& name) const { return actions_.value(name); }

// Creates a command, attaches it to the widget where its shortcut is to work and files it under
// its name. The window is its parent and deletes it; toolbars and menus just show the same action,
// so one setEnabled changes them together.
QAction* TfrmSetup::MakeAction(const QString& name, const QString& caption, const QKeySequence& shortcut,
                               QWidget* scope) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The shortcut works while the focus is in the scope widget or one of its children. Insert is
    // used for units, masks and tools, and F4 and Delete for both masks and tools, so a
    // window-wide context would make these keys ambiguous.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    scope->addAction(action);
    actions_.insert(name, action);
    return action;
}

// Builds the tree of entities on the left and the grid of units on the right. No data is read
// here: DoShow fills the tree, and the choice of an entity fills the grid through FillUnits.
QWidget* TfrmSetup::BuildUnitsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsMUnits"));
    auto* layout = new QHBoxLayout(page);
    auto* splitter = new QSplitter(page);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(SetupText("Измеряемые сущности"), left));
    btv_ = new QTreeWidget(left);
    btv_->setObjectName(QStringLiteral("btv"));
    btv_->setHeaderHidden(true);
    leftLayout->addWidget(btv_);
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(SetupText("Единицы измерения"), right));
    auto* bar = new QToolBar(right);
    bar->setObjectName(QStringLiteral("MUnits"));
    rightLayout->addWidget(bar);
    tvMUnits_ = MakeGrid(right, QStringLiteral("tvMUnits"),
                         {SetupText("Статус"), SetupText("Наименование"), SetupText("Обозначение")});
    tvMUnits_->setColumnWidth(0, 60);
    tvMUnits_->setColumnWidth(1, 200);
    rightLayout->addWidget(tvMUnits_);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter);

    // A binding command binds the focused unit, which stays focused in the grid filled again.
    const auto bindFocusedUnit = [this](void (TSetupLogic::*bindTo)(om::Object*, om::Object*)) {
        // The method pointer is captured by value, so the returned handler stays valid after this
        // builder ends. The same body serves the binding for one user and the one for the catalog.
        return [this, bindTo] {
            // The unit is read before FillUnits, which clears the current cell; read afterwards,
            // it would be null and there would be nothing to focus again.
            om::Object* unit = CurrentUnit();
            if (!unit) return;
            ((*logic_).*bindTo)(CurrentEntity(), unit);
            FillUnits();
            FocusObject(tvMUnits_, unit);
        };
    };
    QAction* bind = MakeAction(QStringLiteral("ActionBindUserUnit"),
                               SetupText("Связать измеряемую сущность с единицей измерения"), QKeySequence(Qt::Key_Insert), tvMUnits_);
    bind->setIcon(CommonIcon(39));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addAction(bind);
    connect(bind, &QAction::triggered, this, bindFocusedUnit(&TSetupLogic::BindUserUnit));
    // The catalog's administrator (in edit mode) chooses the unit every user who has chosen none sees.
    QAction* bindCatalog = MakeAction(QStringLiteral("ActionBindCatalogUnit"), SetupText("Связать для всех пользователей"),
                                      QKeySequence(), tvMUnits_);
    bindCatalog->setIcon(CommonIcon(39));
    bar->addAction(bindCatalog);
    connect(bindCatalog, &QAction::triggered, this, bindFocusedUnit(&TSetupLogic::BindCatalogUnit));
    connect(btv_, &QTreeWidget::currentItemChanged, this, [this] {
        FillUnits();
        tvMUnits_->clearFocus();
    });
    connect(tvMUnits_, &QTableWidget::currentCellChanged, this, [this] { UpdateUnitActions(); });
    // Goes through the action and not straight to the logic, so whatever disables the command also
    // stops the double click.
    connect(tvMUnits_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (QAction* a = Action(QStringLiteral("ActionBindUserUnit")); a->isEnabled()) a->trigger();
    });
    tvMUnits_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvMUnits_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The states are refreshed just before the menu opens, so that it shows what can be done
        // with the row now focused.
        UpdateUnitActions();
        QMenu menu(this);
        menu.addAction(Action(QStringLiteral("ActionBindUserUnit")));
        // Where the catalog binding is not available the menu leaves it out entirely, in line with
        // UpdateUnitActions, which hides it on the toolbar.
        if (logic_->CatalogUnitAvailable()) menu.addAction(Action(QStringLiteral("ActionBindCatalogUnit")));
        // For a scrolling widget the reported point is relative to the viewport. Mapping it from
        // the grid itself would shift the menu by the height of the header.
        menu.exec(tvMUnits_->viewport()->mapToGlobal(at));
    });
    return page;
}

// Builds the list of masks with its commands. The page is the scope of the shortcuts, so they work
// from the list and from the toolbar alike.
QWidget* TfrmSetup::BuildMasksPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsDP"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(SetupText("Маски полей шаблонов обозначений"), page);
    auto* groupLayout = new QVBoxLayout(group);
    maskBar_ = new QToolBar(group);
    maskBar_->setObjectName(QStringLiteral("Mask"));
    groupLayout->addWidget(maskBar_);
    tvMask_ = new QListWidget(group);
    tvMask_->setObjectName(QStringLiteral("tvMask"));
    groupLayout->addWidget(tvMask_);
    layout->addWidget(group);
    QAction* insert = MakeAction(QStringLiteral("ActionMaskInsert"), SetupText("Создать..."), QKeySequence(Qt::Key_Insert), page);
    QAction* update = MakeAction(QStringLiteral("ActionMaskUpdate"), SetupText("Изменить..."), QKeySequence(Qt::Key_F4), page);
    QAction* remove = MakeAction(QStringLiteral("ActionMaskDelete"), SetupText("Удалить"), QKeySequence(Qt::Key_Delete), page);
    insert->setIcon(CommonIcon(5));
    update->setIcon(CommonIcon(3));
    remove->setIcon(CommonIcon(0));
    maskBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    maskBar_->addActions({insert, update, remove});
    connect(insert, &QAction::triggered, this, [this] {
        om::Object* mask = logic_->InsertMask();
        // The refill deletes the old items and with them the selection, so the new mask is looked
        // up by its address. If none was created, InsertMask gives null and nothing is selected
        // here.
        FillMasks();
        if (mask)
            for (int i = 0; i < tvMask_->count(); ++i)
                if (ObjectFrom(tvMask_->item(i)->data(kObjectRole)) == mask) tvMask_->setCurrentRow(i);
        UpdateActions();
    });
    connect(update, &QAction::triggered, this, [this] {
        const int row = tvMask_->currentRow();
        om::Object* mask = CurrentMask();
        if (!mask) return;
        logic_->UpdateMask(mask);
        FillMasks();
        for (int i = 0; i < tvMask_->count(); ++i)
            if (ObjectFrom(tvMask_->item(i)->data(kObjectRole)) == mask) tvMask_->setCurrentRow(i);
        // Used when the edited mask is not in the list after the refill. The old row is then kept
        // if it still exists, otherwise the last one is taken: row 4 in a list that now has 4
        // items becomes row 3.
        if (tvMask_->currentRow() < 0) tvMask_->setCurrentRow(std::min(row, tvMask_->count() - 1));
        UpdateActions();
    });
    connect(remove, &QAction::triggered, this, [this] {
        const int row = tvMask_->currentRow();
        if (!logic_->DeleteMask(CurrentMask())) return;
        FillMasks();
        // Selects the item that moved up into the freed row. After deleting row 4 of five items,
        // min(4, 3) selects row 3; when the list becomes empty the result is -1, which means no
        // selection.
        tvMask_->setCurrentRow(std::min(row, tvMask_->count() - 1));
        UpdateActions();
    });
    connect(tvMask_, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
    connect(tvMask_, &QListWidget::itemDoubleClicked, this, [this] {
        if (QAction* a = Action(QStringLiteral("ActionMaskUpdate")); a->isEnabled()) a->trigger();
    });
    tvMask_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvMask_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        // With the commands not available there is no menu at all, not one with disabled entries.
        if (!logic_->MaskCommandsAvailable()) return;
        QMenu menu(this);
        menu.addActions({Action(QStringLiteral("ActionMaskInsert")), Action(QStringLiteral("ActionMaskUpdate")),
                         Action(QStringLiteral("ActionMaskDelete"))});
        menu.exec(tvMask_->viewport()->mapToGlobal(at));
    });
    return page;
}

// Builds the grid of external tools. Its commands follow the pattern of the masks page: call the
// logic, refill, put the focus back, then update the actions.
QWidget* TfrmSetup::BuildToolsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsTools"));
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QToolBar(page);
    bar->setObjectName(QStringLiteral("Tools"));
    layout->addWidget(bar);
    tvTools_ = MakeGrid(page, QStringLiteral("tvTools"),
                        {SetupText("Заголовок"), SetupText("Приложение"), SetupText("Рабочий каталог"),
                         SetupText("Параметры")});
    tvTools_->setColumnWidth(0, 140);
    tvTools_->setColumnWidth(1, 200);
    tvTools_->setColumnWidth(2, 140);
    layout->addWidget(tvTools_);
    QAction* insert = MakeAction(QStringLiteral("ActionToolInsert"), SetupText("Создать..."), QKeySequence(Qt::Key_Insert), page);
    QAction* update = MakeAction(QStringLiteral("ActionToolUpdate"), SetupText("Изменить..."), QKeySequence(Qt::Key_F4), page);
    QAction* remove = MakeAction(QStringLiteral("ActionToolDelete"), SetupText("Удалить"), QKeySequence(Qt::Key_Delete), page);
    insert->setIcon(CommonIcon(5));
    update->setIcon(CommonIcon(3));
    remove->setIcon(CommonIcon(0));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({insert, update, remove});
    connect(insert, &QAction::triggered, this, [this] {
        om::Object* tool = logic_->InsertTool();
        FillTools();
        // The grid was filled again from the logic, so the new tool's row is not known and has to
        // be searched for by address.
        if (tool) FocusObject(tvTools_, tool);
        UpdateActions();
    });
    connect(update, &QAction::triggered, this, [this] {
        om::Object* tool = CurrentTool();
        logic_->UpdateTool(tool);
        FillTools();
        FocusObject(tvTools_, tool);
        UpdateActions();
    });
    connect(remove, &QAction::triggered, this, [this] {
        // The row is taken before the refill, since the deleted tool can't be searched for
        // afterwards. The row that follows gets the focus, or the last one if the end was deleted;
        // an empty grid gives -1.
        const int row = tvTools_->currentRow();
        if (!logic_->DeleteTool(CurrentTool())) return;
        FillTools();
        tvTools_->setCurrentCell(std::min(row, tvTools_->rowCount() - 1), 0);
        UpdateActions();
    });
    connect(tvTools_, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
    connect(tvTools_, &QTableWidget::cellDoubleClicked, this, [this] {
        if (QAction* a = Action(QStringLiteral("ActionToolUpdate")); a->isEnabled()) a->trigger();
    });
    tvTools_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvTools_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateActions();
        QMenu menu(this);
        menu.addActions({Action(QStringLiteral("ActionToolInsert")), Action(QStringLiteral("ActionToolUpdate")),
                         Action(QStringLiteral("ActionToolDelete"))});
        menu.exec(tvTools_->viewport()->mapToGlobal(at));
    });
    return page;
}

// Builds the list of font pages and the controls for the chosen page. The connections come last,
// when the widgets they use exist and the colour boxes are filled, so building the page changes no
// setting.
QWidget* TfrmSetup::BuildFontsPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsFonts"));
    auto* layout = new QHBoxLayout(page);
    lbFontManagedPages_ = new QListWidget(page);
    lbFontManagedPages_->setObjectName(QStringLiteral("lbFontManagedPages"));
    lbFontManagedPages_->setMinimumWidth(230);
    layout->addWidget(lbFontManagedPages_);
    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    pnTitle_ = new QLabel(page);
    pnTitle_->setObjectName(QStringLiteral("pnTitle"));
    pnTitle_->setFrameShape(QFrame::StyledPanel);
    pnTitle_->setAlignment(Qt::AlignCenter);
    QFont bold = pnTitle_->font();
    bold.setBold(true);
    pnTitle_->setFont(bold);
    right->addWidget(pnTitle_);
    auto* fontRow = new QFormLayout;
    cbFontName_ = new QFontComboBox(page);
    cbFontName_->setObjectName(QStringLiteral("cbFontName"));
    cbFontName_->setMaxVisibleItems(15);
    cbFontSize_ = new QComboBox(page);
    cbFontSize_->setObjectName(QStringLiteral("cbFontSize"));
    fontRow->addRow(SetupText("Шрифт"), cbFontName_);
    fontRow->addRow(SetupText("Размер"), cbFontSize_);
    right->addLayout(fontRow);
    auto* styles = new QHBoxLayout;
    auto* effects = new QGroupBox(SetupText("Видоизменение"), page);
    auto* effectsLayout = new QVBoxLayout(effects);
    cbStrikeOut_ = new QCheckBox(SetupText("Зачеркнутый"), effects);
    cbUnderline_ = new QCheckBox(SetupText("Подчеркнутый"), effects);
    cbFontColor_ = MakeColorBox(effects, QStringLiteral("cbFontColor"));
    auto* colorLabel = new QLabel(SetupText("Ц&вет"), effects);
    colorLabel->setBuddy(cbFontColor_);
    effectsLayout->addWidget(cbStrikeOut_);
    effectsLayout->addWidget(cbUnderline_);
    effectsLayout->addWidget(colorLabel);
    effectsLayout->addWidget(cbFontColor_);
    auto* shape = new QGroupBox(SetupText("Начертание"), page);
    auto* shapeLayout = new QVBoxLayout(shape);
    cbItalic_ = new QCheckBox(SetupText("Курсив"), shape);
    cbBold_ = new QCheckBox(SetupText("Жирный"), shape);
    shapeLayout->addWidget(cbItalic_);
    shapeLayout->addWidget(cbBold_);
    shapeLayout->addStretch(1);
    styles->addWidget(effects, 1);
    styles->addWidget(shape, 1);
    right->addLayout(styles);
    auto* btnDefaults = new QPushButton(SetupText("Установить параметры по умолчанию"), page);
    btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
    right->addWidget(btnDefaults);

    // The order in which sheets are added is a contract with logic_->AbilitySheet(): 0 is the
    // usage sheet and 1 the status sheet. ShowFontPage uses that number as the index here.
    pcAbility_ = new QStackedWidget(page);
    pcAbility_->setObjectName(QStringLiteral("pcAbility"));
    auto* abilitySheet = new QGroupBox(SetupText("Отображение применяемости"), pcAbility_);
    auto* abilityLayout = new QFormLayout(abilitySheet);
    cbColorAbility_ = new QCheckBox(SetupText("Включить отображение применяемости"), abilitySheet);
    cbAbilited_ = MakeColorBox(abilitySheet, QStringLiteral("cbAbilited"));
    cbNotAbilited_ = MakeColorBox(abilitySheet, QStringLiteral("cbNotAbilited"));
    abilityLayout->addRow(cbColorAbility_);
    abilityLayout->addRow(SetupText("Применяемый материал"), cbAbilited_);
    abilityLayout->addRow(SetupText("Неприменяемый материал"), cbNotAbilited_);
    pcAbility_->addWidget(abilitySheet);
    auto* statusSheet = new QGroupBox(SetupText("Отображение статуса"), pcAbility_);
    auto* statusLayout = new QGridLayout(statusSheet);
    cbStatus_ = new QCheckBox(SetupText("Включить отображение статуса "), statusSheet);
    statusLayout->addWidget(cbStatus_, 0, 0, 1, 3);
    // The position in this array is the status number. It is also the index into StatusColor,
    // StatusPicture, cbColorStatus_ and imageSelect_, so a change of order here must be made in
    // the logic too.
    const char* statuses[] = {"Разрешен к применению", "Ограниченно разрешен", "Запрещен к применению"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(SetupText(statuses[i]), statusSheet);
        label->setWordWrap(true);
        // Grid row 0 belongs to the check box, so status i sits in row i + 1: the three statuses
        // take rows 1 to 3.
        statusLayout->addWidget(label, i + 1, 0);
        cbColorStatus_[size_t(i)] = MakeColorBox(statusSheet, QStringLiteral("cbColorStatus_%1").arg(i));
        cbColorStatus_[size_t(i)]->setMaximumWidth(130);
        statusLayout->addWidget(cbColorStatus_[size_t(i)], i + 1, 1);
        auto* picker = new TlxImageSelect(statusSheet);
        picker->setObjectName(QStringLiteral("ImageSelect_%1").arg(i));
        imageSelect_[size_t(i)] = picker;
        statusLayout->addWidget(picker, i + 1, 2);
        picker->Logic().OnCanSelect = [this](bool& canClose) { canClose = logic_->CanSelectPicture(canClose); };
        picker->Logic().OnSelect = [this, i, picker] {
            // When the file could not be loaded the user is told why, and the picture held in
            // logic_ stays as it was.
            if (!picker->Logic().LoadError().isEmpty()) {
                ShowWarningMessage(picker->Logic().LoadError());
                return;
            }
            logic_->StatusPicture[size_t(i)] = picker->Logic().Picture();
        };
        // A null image stands for no picture. The index is captured by value here and in the
        // handlers nearby, because they run long after the loop has ended.
        picker->Logic().OnClear = [this, i] { logic_->StatusPicture[size_t(i)] = QImage(); };
        connect(cbColorStatus_[size_t(i)], &QComboBox::currentIndexChanged, this, [this, i] {
            if (!filling_) logic_->StatusColor[size_t(i)] = ColorOf(cbColorStatus_[size_t(i)]);
        });
    }
    statusLayout->setColumnStretch(0, 1);
    pcAbility_->addWidget(statusSheet);
    right->addWidget(pcAbility_);
    right->addStretch(1);

    connect(lbFontManagedPages_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1 is reported when the list is cleared or its selection dropped. It names no page,
        // so it must not reach SelectFontPage.
        if (filling_ || row < 0) return;
        logic_->SelectFontPage(row);
        ShowFontPage();
    });
    connect(cbFontName_, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        if (filling_) return;
        // The order matters in this handler and those below: the logic takes the value first, then
        // FillFontPages redraws the captions and the controls from it.
        logic_->SetFontName(font.family());
        FillFontPages();
    });
    connect(cbFontSize_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        logic_->SetFontSize(cbFontSize_->currentData().toInt());
        FillFontPages();
    });
    for (QCheckBox* box : {cbBold_, cbItalic_, cbUnderline_, cbStrikeOut_})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (filling_) return;
            // Packs the four boxes into one number: 1 bold, 2 italic, 4 underlined, 8 struck out.
            // Bold and underlined together give 5. ShowFontPage takes the number apart with the
            // same bits, so both places must change together.
            logic_->SetFontStyle((cbBold_->isChecked() ? 1 : 0) | (cbItalic_->isChecked() ? 2 : 0) |
                                 (cbUnderline_->isChecked() ? 4 : 0) | (cbStrikeOut_->isChecked() ? 8 : 0));
            FillFontPages();
        });
    connect(cbFontColor_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        logic_->SetFontColor(ColorOf(cbFontColor_));
        FillFontPages();
    });
    // Shared by the check box and both colour boxes, and passes the three values together.
    // FontColorEnabled() is asked after SetAbility so that its answer takes the new state into
    // account.
    auto ability = [this] {
        if (filling_) return;
        logic_->SetAbility(cbColorAbility_->isChecked(), ColorOf(cbAbilited_), ColorOf(cbNotAbilited_));
        cbAbilited_->setEnabled(cbColorAbility_->isChecked());
        cbNotAbilited_->setEnabled(cbColorAbility_->isChecked());
        cbFontColor_->setEnabled(logic_->FontColorEnabled());
    };
    connect(cbColorAbility_, &QCheckBox::toggled, this, ability);
    connect(cbAbilited_, &QComboBox::currentIndexChanged, this, ability);
    connect(cbNotAbilited_, &QComboBox::currentIndexChanged, this, ability);
    connect(cbStatus_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_) return;
        logic_->StatusEnabled = on;
        // Enables or disables the colour and picture controls to match the new state. This sets
        // the check box again too, but to the value it already has, so no further signal follows.
        FillStatusControls();
        cbFontColor_->setEnabled(logic_->FontColorEnabled());
    });
    connect(btnDefaults, &QPushButton::clicked, this, [this] {
        logic_->ResetFontPage();
        FillFontPages();
        FillStatusControls();
    });
    return page;
}

// Builds the page with the login and the password. There is no button to apply them: the text goes
// into logic_ at each change, and the password is masked on screen.
QWidget* TfrmSetup::BuildGlossaryPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsPelvar"));
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(SetupText("Настройка соединения с Рекснал/Кордилат"), page);
    auto* form = new QFormLayout(group);
    teGLogin_ = new QLineEdit(group);
    teGLogin_->setObjectName(QStringLiteral("teGLogin"));
    teGPassword_ = new QLineEdit(group);
    teGPassword_->setObjectName(QStringLiteral("teGPassword"));
    teGPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(SetupText("Логин"), teGLogin_);
    form->addRow(SetupText("Пароль"), teGPassword_);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(teGLogin_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_->Login = text; });
    connect(teGPassword_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_->Password = text; });
    return page;
}

// Fills the whole window from the logic when it is shown. The size is noted before the base method
// runs and put back after it, so the size this window had before the call is the one that counts.
void TfrmSetup::DoShow() {
    const QSize own = size();
    TManagedForm::DoShow();
    resize(own);
    // Must come before the fills below, which read the logic's data.
    logic_->Show();
    filling_ = true;
    // The entity tree, all levels open.
    btv_->clear();
    // A std::function, because the lambda calls itself to add the parts of an entity below it; a
    // null parent makes a top-level item. The recursion ends at entities without parts, so the
    // parts must not lead back to an entity above them.
    std::function<void(QTreeWidgetItem*, om::Object*)> add = [&](QTreeWidgetItem* parent, om::Object* entity) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(btv_);
        item->setText(0, TextOf(entity, u"caption"));
        item->setData(0, kObjectRole, ObjectData(entity));
        for (om::Object* part : logic_->EntityParts(entity)) add(item, part);
    };
    for (om::Object* root : logic_->RootEntities()) add(nullptr, root);
    btv_->expandAll();
    filling_ = false;
    FillUnits();
    FillTools();
    FillMasks();
    // Hiding the bar does not switch off the shortcuts, since the actions also belong to the page.
    // UpdateActions, called at the end, disables them under the same condition.
    maskBar_->setVisible(logic_->MaskCommandsAvailable());
    // Drops the old selection; the handler ignores -1. FillFontPages then ends in ShowFontPage,
    // which selects the page that the logic holds as current.
    lbFontManagedPages_->setCurrentRow(-1);
    FillFontPages();
    FillStatusControls();
    pageControl_->setTabVisible(pageControl_->indexOf(Page(QStringLiteral("tsPelvar"))), logic_->GlossaryVisible());
    // Setting the text fires the handlers, but they write the same values back to logic_, so
    // nothing changes.
    teGLogin_->setText(logic_->Login);
    teGPassword_->setText(logic_->Password);
    UpdateActions();
}

// Null when no entity is chosen. FillUnits hands that null on to the logic, which therefore has to
// accept it.
om::Object* TfrmSetup::CurrentEntity() const {
    const QTreeWidgetItem* item = btv_->currentItem();
    return item ? ObjectFrom(item->data(0, kObjectRole)) : nullptr;
}

om::Object* TfrmSetup::CurrentUnit() const { return FocusedObject(tvMUnits_); }
om::Object* TfrmSetup::CurrentTool() const { return FocusedObject(tvTools_); }

om::Object* TfrmSetup::CurrentMask() const {
    const QListWidgetItem* item = tvMask_->currentItem();
    return item && tvMask_->currentRow() >= 0 ? ObjectFrom(item->data(kObjectRole)) : nullptr;
}

// Shows the units of the chosen entity. The status in the first column depends on the entity as
// well as on the unit, so the grid must be filled again after a binding even though the units
// themselves are the same.
void TfrmSetup::FillUnits() {
    om::Object* entity = CurrentEntity();
    const std::vector<om::Object*> units = logic_->EntityUnits(entity);
    tvMUnits_->setRowCount(int(units.size()));
    for (int r = 0; r < int(units.size()); ++r) {
        om::Object* unit = units[size_t(r)];
        SetRow(tvMUnits_, r, unit,
               {logic_->UnitStatus(entity, unit), TextOf(unit, u"caption"), TextOf(unit, u"designation")});
    }
    // Leaves no unit focused, so a binding needs a fresh choice. If nothing was focused before,
    // the grid sends no signal, which is why the actions are updated by a direct call.
    tvMUnits_->setCurrentCell(-1, -1);
    UpdateUnitActions();
}

// Separates two questions: whether the catalog command exists for this user, which decides if it
// is visible, and whether a unit is focused, which decides if it can be used. Binding for the user
// needs just the focused unit.
void TfrmSetup::UpdateUnitActions() {
    Action(QStringLiteral("ActionBindUserUnit"))->setEnabled(CurrentUnit() != nullptr);
    QAction* catalog = Action(QStringLiteral("ActionBindCatalogUnit"));
    catalog->setVisible(logic_->CatalogUnitAvailable());
    catalog->setEnabled(logic_->CatalogUnitAvailable() && CurrentUnit() != nullptr);
}

// Refills the grid without touching the focus on purpose: a handler that wants a certain tool
// focused does it afterwards. The title shown in the first column is the tool's id, and the other
// three are read through ToolValue.
void TfrmSetup::FillTools() {
    const std::vector<om::Object*> tools = logic_->Tools();
    tvTools_->setRowCount(int(tools.size()));
    for (int r = 0; r < int(tools.size()); ++r) {
        om::Object* tool = tools[size_t(r)];
        SetRow(tvTools_, r, tool,
               {TextOf(tool, u"id"), TSetupLogic::ToolValue(tool, QStringLiteral("program")),
                TSetupLogic::ToolValue(tool, QStringLiteral("workDir")),
                TSetupLogic::ToolValue(tool, QStringLiteral("params"))});
    }
}

// Clearing deletes the items, not the masks they point to. The selection is lost, so handlers that
// need it must remember the mask or the row first. An item made with the list as its parent adds
// itself at the end.
void TfrmSetup::FillMasks() {
    tvMask_->clear();
    for (om::Object* mask : logic_->Masks()) {
        auto* item = new QListWidgetItem(TextOf(mask, u"id"), tvMask_);
        item->setData(kObjectRole, ObjectData(mask));
    }
}

void TfrmSetup::FillFontPages() {
    filling_ = true;
    const QStringList captions = logic_->FontPageCaptions();
    // With an unchanged number of pages the items are kept and just their look is renewed, so the
    // current row survives a change of font.
    if (lbFontManagedPages_->count() != captions.size()) {
        lbFontManagedPages_->clear();
        lbFontManagedPages_->addItems(captions);
    }
    // Each caption in its page's font and colour.
    TFontManagedPageList& pages = FontManagedPages();
    for (int i = 0; i < lbFontManagedPages_->count(); ++i) {
        QListWidgetItem* item = lbFontManagedPages_->item(i);
        // Row i must be page i. The captions come from logic_ and the pages from the shared list
        // that logic_ was built on, so both have to keep the same order.
        const TCustomFontManagedPage* page = pages.GetItem(i);
        item->setFont(page->Font());
        item->setForeground(ToQColor(page->FontColor));
        item->setSizeHint(QSize(-1, QFontMetrics(page->Font()).height() + 2));
    }
    // filling_ is a plain flag and not a counter. ShowFontPage sets and clears it itself, so a
    // call made inside this block would end the protection early.
    filling_ = false;
    ShowFontPage();
}

// Copies the current page from the logic into the controls. filling_ is on throughout, because
// setting a control sends the same signal as a user's change and would write half-shown values
// back.
void TfrmSetup::ShowFontPage() {
    filling_ = true;
    if (lbFontManagedPages_->currentRow() != logic_->FontPageIndex())
        lbFontManagedPages_->setCurrentRow(logic_->FontPageIndex());
    const TCustomFontManagedPage* page = logic_->FontPage();
    pnTitle_->setText(page->GetCaption());
    cbFontName_->setCurrentFont(page->Font());
    const int style = logic_->FontStyle();
    // Takes the style apart by bits: 5 has bits 1 and 4, so bold and underlined are checked and
    // the other two are not.
    cbBold_->setChecked(style & 1);
    cbItalic_->setChecked(style & 2);
    cbUnderline_->setChecked(style & 4);
    cbStrikeOut_->setChecked(style & 8);
    ShowColor(cbFontColor_, page->FontColor);
    cbFontSize_->clear();
    for (int size : logic_->FontSizes()) cbFontSize_->addItem(QString::number(size), size);
    // Runs after the list of sizes is rebuilt, since clearing it drops the choice. A point size
    // that is not among them gives index -1, and the box shows nothing chosen.
    cbFontSize_->setCurrentIndex(cbFontSize_->findData(page->Font().pointSize()));
    const int sheet = logic_->AbilitySheet();
    // A negative number means the page has no extra sheet, so the whole stack is hidden. Otherwise
    // the number is the sheet's index in the order BuildFontsPage added them.
    pcAbility_->setVisible(sheet >= 0);
    if (sheet >= 0) pcAbility_->setCurrentIndex(sheet);
    if (sheet == 0) {
        // AbilitySheet() may give 0 just for pages whose type FindAbilityPage knows, because the
        // page found is used at once. The status sheet is not filled here but in
        // FillStatusControls.
        const TAbilityFontManagedPage* ability = FontManagedPages().FindAbilityPage(page->PageType());
        ShowColor(cbAbilited_, ability->ColorAbilited);
        ShowColor(cbNotAbilited_, ability->ColorNotAbilited);
        cbColorAbility_->setChecked(ability->Checked);
        cbAbilited_->setEnabled(ability->Checked);
        cbNotAbilited_->setEnabled(ability->Checked);
    }
    cbFontColor_->setEnabled(logic_->FontColorEnabled());
    filling_ = false;
}

// Shows the three status colours and pictures, which are the same whichever font page is chosen.
// That is why they are filled apart from ShowFontPage, on showing the window and after a reset or
// a switch of the status box.
void TfrmSetup::FillStatusControls() {
    filling_ = true;
    cbStatus_->setChecked(logic_->StatusEnabled);
    for (int i = 0; i < 3; ++i) {
        ShowColor(cbColorStatus_[size_t(i)], logic_->StatusColor[size_t(i)]);
        imageSelect_[size_t(i)]->Logic().SetPicture(logic_->StatusPicture[size_t(i)]);
        cbColorStatus_[size_t(i)]->setEnabled(logic_->StatusEnabled);
        imageSelect_[size_t(i)]->setEnabled(logic_->StatusEnabled);
    }
    filling_ = false;
}

// Enables the tool and mask commands for the visible page and its focused row. It has to be called
// after a change of tab, focus, or list content. The unit commands are left to UpdateUnitActions.
void TfrmSetup::UpdateActions() {
    const bool toolsPage = pageControl_->currentWidget() == Page(QStringLiteral("tsTools"));
    const bool toolFocused = toolsPage && tvTools_->rowCount() > 0 && CurrentTool();
    Action(QStringLiteral("ActionToolInsert"))->setEnabled(toolsPage);
    Action(QStringLiteral("ActionToolUpdate"))->setEnabled(toolFocused);
    Action(QStringLiteral("ActionToolDelete"))->setEnabled(toolFocused);
    // Being on the page is not enough: the logic must also offer mask commands, otherwise Insert,
    // F4 and Delete stay off along with the hidden toolbar.
    const bool masksPage = pageControl_->currentWidget() == Page(QStringLiteral("tsDP")) && logic_->MaskCommandsAvailable();
    const bool maskFocused = masksPage && tvMask_->count() > 0 && CurrentMask();
    Action(QStringLiteral("ActionMaskInsert"))->setEnabled(masksPage);
    Action(QStringLiteral("ActionMaskUpdate"))->setEnabled(maskFocused);
    Action(QStringLiteral("ActionMaskDelete"))->setEnabled(maskFocused);
}

void TfrmSetup::ResetSettings() {
    try {
        logic_->ResetSettings();
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
    // The refill also runs after a failed reset, so the controls show whatever the logic holds by
    // then.
    FillFontPages();
    FillStatusControls();
    FillTools();
    FillUnits();
    UpdateActions();
}

void TfrmSetup::done(int result) {
    if (!closed_) {
        // Whatever the way out, everything is written; a failed write is told and the window stays open, so that
        // closing it again tries again.
        try {
            // Close() is called for OK and for Escape alike, as result is not looked at here; this
            // window has no way to leave without saving.
            result_ = logic_->Close();
        } catch (const std::exception& e) {
            ShowErrorMessage(UserErrorText(e));
            return;
        }
        // Set after Close() has succeeded, unlike in the tool dialog. A failure returns before
        // this line and before the base done(), so the window remains open and the next attempt
        // calls Close() again.
        closed_ = true;
    }
    TManagedForm::done(result);
}

// Shows the window and returns, once it is closed, what the logic's Close() reported. A null
// objectSpace makes the constructor throw, so the caller has to be ready for EMaterialsError.
bool ExecuteSetup(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, QWidget* parent) {
    TfrmSetup window(space, objectSpace, editMode, parent ? parent : QApplication::activeWindow());
    ExecModal(window);
    return window.Result();
}

}  // namespace materials
