/*
 * Shows the user's stored favourites as a tree of folders and references, and lets the user add,
 * rename, move, exclude, pick, save and load them. The tree is a view: tree items hold bare
 * pointers to stored elements, and an edit changes the elements, stores them and then rebuilds the
 * tree from root_. One shared window serves both browsing and picking, so its mode and locate
 * callback have to be set before it is shown. Automation gets a window of its own. Two small
 * dialogs ask for a folder's name and for the way a file is loaded.
 */
#include "materials/catalog/favorites/FavoritesWindow.h"

#include "materials/catalog/core/FontManagedPages.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace materials {

namespace {

// The payload under this format is the reference as UTF-8 text. Both drop handlers decode it that
// way and hand it to DropReference.
const QString kReferenceMime = QStringLiteral("application/x-materials-reference");
// Column 0 of a tree item keeps its element under this role as a void pointer. Fill writes it and
// ElementOf reads it back, so both must use the same type.
constexpr int kFavoritesElementRole = Qt::UserRole + 7;

// The favourites are the user's own and are stored as soon as they change, not first when the window closes: a
// program that ends abruptly keeps them. A change made while an edit is open is written when that edit ends (no
// write runs inside an undo transaction). A write that fails is said; the undo manager took it back.
void StoreFavorites(om::System* system) {
    if (!system) return;
    try {
        if (TCatalogSpace* space = FindCatalogSpace(*system)) space->UpdateDatabase();
    } catch (const std::exception& error) {
        const QString failure = ErrorMessageOf(error);
        // The failure text goes to the core object first. The message box appears only when that
        // call does not report the failure as a lost connection.
        if (!GetCoreObject().ConnectionLostOn(failure)) ShowErrorMessage(failure);
    }
}

// Returned by reference so that callers can assign the pointer as well as read it. QPointer turns
// null by itself when the window is destroyed, so a later call sees that a new one is needed.
QPointer<TfrmSelected>& SharedFavorites() {
    static QPointer<TfrmSelected> window;
    return window;
}

// A favourite is stored with the catalog: one that refuses writes (a read-only file, a user without write rights)
// takes none, and the write probe says why when the favourite is made, not when the program closes.
bool CatalogStoresFavorites(om::System& system) {
    TObjectSpace* space = GetObjectSpace(&system);
    // Only an active space is probed. With no space, or an inactive one, the answer is true and
    // the caller goes on.
    return !space || !space->IsActive() || space->CheckWriteAccess();
}

om::Object* ElementOf(const QTreeWidgetItem* item) {
    // Gives null for a null item and also for an item without the role, because an empty QVariant
    // converts to a null pointer. Callers use that to fall back on the root.
    return item ? static_cast<om::Object*>(item->data(0, kFavoritesElementRole).value<void*>()) : nullptr;
}

QIcon FavoritesIcon(om::Object* element) {
    return TreeIconOf(FavoritesNodeImages(element, false), FavoritesNodeImages(element, true));
}

QString FileFilter() { return QStringLiteral("Файлы Избранного (*.xml);;Все файлы (*)"); }

}  // namespace

// ---- the favourites window ----

TfrmSelected::TfrmSelected(QWidget* parent) : TManagedForm(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSelected"));
    setWindowTitle(FavoritesCaption());
    setMinimumSize(380, 250);
    SetHelpContextOf(this, 62);
    setAcceptDrops(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);
    auto* menu = new QMenuBar(this);
    root->setMenuBar(menu);
    auto* toolBar = new QToolBar(this);
    root->addWidget(toolBar);
    // Builds a command, registers it in actions_ under its name and connects the handler. Action()
    // finds it later by the same name, so the names here must match those used in UpdateActions
    // and showEvent.
    auto act = [this](const char* name, const char* caption, const char* key, auto handler) {
        QAction* a = MakeWindowAction(this, actions_, name, QString::fromUtf8(caption), QStringLiteral("TfrmSelected"),
                                      QString::fromLatin1(key));
        ConnectWindowCommand(a, this, handler);
        return a;
    };
    QAction* remove = act("ActionDeleteFromSelected", "Исключить из избранного", "Del", [this] { Exclude(); });
    QAction* locate = act("ActionLocateSelected", "Показать объект в справочнике", "Alt+F", [this] { LocateSelected(); });
    QAction* exit = act("ActionExit", "Выход", "Esc", [this] { close(); });
    QAction* collapse = act("ActionCollapse", "Свернуть дерево", "F5", [this] {
        tree_->clearSelection();
        tree_->collapseAll();
        UpdateActions();
    });
    QAction* newGroup = act("ActionNewGroup", "Новая группа избранного...", "", [this] { NewFolder(); });
    QAction* rename = act("ActionUpdate", "Изменить наименование...", "F4", [this] { RenameFolder(); });
    QAction* copy = act("ActionCopy", "Копировать", "Ctrl+C", [this] {
        // With no current node CurrentElement gives the root, so the link is tested before
        // anything is copied.
        if (om::Object* object = LinkOf(CurrentElement(), u"refObject")) GetClipBoard().CopyObjects({object});
        UpdateActions();
    });
    QAction* select = act("ActionSelect", "Выбрать", "Ctrl+Return", [this] { Select(); });
    // Hidden until showEvent decides by Mode whether this window is used for picking.
    select->setVisible(false);
    QAction* inform = act("ActionInform", "Подробнее...", "F3", [this] {
        if (om::Object* object = LinkOf(CurrentElement(), u"refObject")) InformObjectByClass(object);
        tree_->setFocus();
    });
    QAction* clipBoard = act("ActionClipBoard", "Буфер обмена...", "Shift+F3", [this] {
        // The enabled state is as old as the last UpdateActions call, and the clipboard may have
        // changed since, so the count is tested again here.
        if (GetClipBoard().Count() == 0) return;
        TfrmClipBoard window(GetClipBoard(), this);
        ExecModal(window);
        UpdateActions();
    });
    QAction* pelvar = act("ActionPelvar", "Открыть в системе Рекснал/Кордилат", "", [this] {
        OpenObjectInGlossary(LinkOf(CurrentElement(), u"refObject"));
    });
    QAction* save = act("ActionExportSelectedToXMLFile", "Сохранить избранное в файл", "", [this] {
        // Pending changes are written to the catalog before the file dialog opens, whatever the
        // user then answers there.
        if (system_) FindAndUpdate();
        QString file = QFileDialog::getSaveFileName(this, QString(), QString(), FileFilter());
        if (file.isEmpty()) return;
        if (!file.contains(u'.')) file += QStringLiteral(".xml");
        SaveToFile(file);
    });
    QAction* load = act("ActionImportSelectedFromXmlFile", "Загрузить избранное из файла", "", [this] {
        if (system_) FindAndUpdate();
        const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), FileFilter());
        if (!file.isEmpty()) LoadFromFile(file);
    });
    auto* file = menu->addMenu(Tr(QStringLiteral("&Файл"), QStringLiteral("TfrmSelected")));
    file->addActions({select, exit});
    auto* service = menu->addMenu(Tr(QStringLiteral("С&ервис"), QStringLiteral("TfrmSelected")));
    service->addActions({newGroup, rename, remove});
    service->addSeparator();
    service->addActions({locate, inform});
    service->addSeparator();
    service->addAction(collapse);
    service->addSeparator();
    service->addActions({copy, clipBoard});
    service->addSeparator();
    service->addActions({save, load});
    // "&Справка" shows the window's help topic (wired when the window is shown).
    QAction* help = act("ActionHelp", "&Справка", "F1", [] {});
    menu->addAction(help);
    toolBar->addActions({select, newGroup, rename, remove});
    toolBar->addSeparator();
    toolBar->addActions({locate, inform, collapse});
    toolBar->addSeparator();
    toolBar->addActions({copy, clipBoard});
    toolBar->addSeparator();
    toolBar->addActions({save, load});

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("btvSelected"));
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    // Qt delivers the mouse and drag events of a scroll area to its viewport, so a filter on the
    // tree itself would not see them.
    tree_->viewport()->installEventFilter(this);
    // With this policy the tree's own action list is the context menu, in the order given below.
    // The glossary command is offered here and not in the menu bar or the toolbar.
    tree_->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree_->addActions({select, newGroup, rename, remove, locate, inform, pelvar, collapse, copy, clipBoard, save, load});
    root->addWidget(tree_, 1);
    root->addWidget(new QLabel(Tr(QStringLiteral("Выбранный объект"), QStringLiteral("TfrmSelected")), this));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusBar"));
    status_->setFrameShape(QFrame::StyledPanel);
    // Names are typed by the user. Plain text keeps a name that contains markup from being
    // rendered as such.
    status_->setTextFormat(Qt::PlainText);
    root->addWidget(status_);
    // A load from a file shows its progress here while it runs.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("LoadProgress"));
    progress_->setTextVisible(false);
    progress_->hide();
    root->addWidget(progress_);
    // Connected after status_ and progress_ have been created, because UpdateActions reads both.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged, this, [this] { UpdateActions(); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click obeys the command's enabled state, so it does nothing on a folder, on a
        // disabled reference or where no locate callback was given.
        if (QAction* a = Action(QStringLiteral("ActionLocateSelected")); a && a->isEnabled()) LocateSelected();
    });
    resize(420, 460);
}

void TfrmSelected::GetHelpParams(THelpParams& params) const {
    TManagedForm::GetHelpParams(params);
    params.SetButtonName(QStringLiteral("ActionHelp"));
}

TfrmSelected::~TfrmSelected() {
    // The automation window is a separate instance of this class. The comparison keeps its
    // destruction from clearing the pointer to the shared window.
    if (SharedFavorites() == this) SharedFavorites() = nullptr;
}

// Requires system_ to be set, since it is dereferenced at once. The callers test it first.
void TfrmSelected::FindAndUpdate() {
    if (TCatalogSpace* space = FindCatalogSpace(*system_)) space->UpdateDatabase();
}

QAction* TfrmSelected::Action(const QString& name) const { return FindWindowAction(actions_, name); }

void TfrmSelected::SetSystem(om::System* system) {
    system_ = system;
    // root_ is derived from the system and must change together with it. A null system gives a
    // null root, and Refresh then leaves the tree empty.
    root_ = system ? FavoritesRootOf(*system) : nullptr;
    Refresh();
}

void TfrmSelected::SetAttached(bool value) {
    // Detaching drops the root and the tree items, as both hold bare pointers to stored objects.
    // system_ is kept, so attaching again can pass it to GetFavoritesForm, which finds the root
    // anew and refills the tree.
    if (!value) {
        root_ = nullptr;
        tree_->clear();
        return;
    }
    GetFavoritesForm(system_);
}

// Falls back to the root when no node is current, so callers that need a folder or a reference
// check the kind of the result.
om::Object* TfrmSelected::CurrentElement() const {
    om::Object* element = ElementOf(tree_->currentItem());
    return element ? element : root_;
}

// In a hidden window the current node is a leftover the user cannot see, so new favourites go to
// the root then.
om::Object* TfrmSelected::CurrentParent() const { return isVisible() ? CurrentElement() : root_; }

std::vector<om::Object*> TfrmSelected::SelectedElements() const {
    std::vector<om::Object*> elements;
    for (QTreeWidgetItem* item : tree_->selectedItems())
        if (om::Object* e = ElementOf(item)) elements.push_back(e);
    // A node can be current without being selected, for instance after the tree was collapsed,
    // which clears the selection. The current node then stands in for the selection.
    if (elements.empty())
        if (om::Object* e = ElementOf(tree_->currentItem())) elements.push_back(e);
    return elements;
}

void TfrmSelected::Fill(QTreeWidgetItem* parent, om::Object* element, int depth) {
    // Bounds the recursion should the parts ever form a loop. The root's children are read at
    // depth 0 and the last level at depth 256, which makes 257 levels at most.
    if (depth > 256) return;
    for (om::Object* part : FavoritesChildren(element)) {
        // A null parent makes a top-level item. The root element itself gets no node, which is why
        // a missing node is read as the root elsewhere.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, FavoritesNodeText(part));
        item->setData(0, kFavoritesElementRole, QVariant::fromValue<void*>(part));
        item->setIcon(0, FavoritesIcon(part));
        Fill(item, part, depth + 1);
    }
}

void TfrmSelected::Refresh() {
    // Remembered as an element and not as a tree item, because clear() destroys the items.
    om::Object* current = ElementOf(tree_->currentItem());
    tree_->clear();
    if (root_ && !root_->isDeleted()) {
        TCursorScope busy(Qt::BusyCursor);
        try {
            Fill(nullptr, root_, 0);
        } catch (const std::exception&) {
            // What could be read stays shown.
        }
        tree_->expandAll();
    }
    // The new item for the same element becomes current again. An element deleted meanwhile is not
    // looked up, and the tree is left without that position.
    if (current && !current->isDeleted()) LocateElement(current);
    UpdateActions();
}

QTreeWidgetItem* TfrmSelected::NodeOf(om::Object* element) const {
    // Walks the whole tree, so the cost grows with the number of nodes. Null means the element has
    // no node, which is also the case for the root.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (ElementOf(*it) == element) return *it;
    return nullptr;
}

bool TfrmSelected::LocateElement(om::Object* element) {
    QTreeWidgetItem* node = NodeOf(element);
    if (!node) return false;
    // Collapsed ancestors would hide the node, so they are opened from the nearest one up to the
    // top before it is made current.
    for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
    tree_->setCurrentItem(node);
    tree_->scrollToItem(node);
    return true;
}

QString TfrmSelected::StatusPath() const {
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) return QString();
    QString path = item->text(0);
    // Built from the node upwards by putting each parent in front. For C inside B inside A the
    // text grows from C to B\C to A\B\C.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) path = p->text(0) + u'\\' + path;
    return path;
}

// Recomputes the state of the commands from the current node, the clipboard and the root. It has
// to run after anything that changes one of these, and Refresh ends with it.
void TfrmSelected::UpdateActions() {
    om::Object* current = ElementOf(tree_->currentItem());
    const bool reference = IsKindOf(current, u"SelReference");
    const bool enabledReference = reference && FavoritesElementEnabled(current);
    auto set = [this](const char* name, bool enabled) {
        if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(enabled);
    };
    // Commands hidden by showEvent for the present mode are kept disabled as well, so visibility
    // must be settled before this runs.
    auto visible = [this](const char* name) {
        QAction* a = Action(QString::fromLatin1(name));
        return a && a->isVisible();
    };
    set("ActionCopy", visible("ActionCopy") && enabledReference && TProgramClipboard::CanHold(LinkOf(current, u"refObject")));
    set("ActionUpdate", IsKindOf(current, u"SelFolder"));
    set("ActionLocateSelected", visible("ActionLocateSelected") && enabledReference);
    // Also the first condition for the glossary command below: a reference whose object has no
    // window is not offered there either.
    const bool inform = enabledReference && HasObjectWindow(LinkOf(current, u"refObject"), false);
    set("ActionInform", inform);
    set("ActionClipBoard", visible("ActionClipBoard") && GetClipBoard().Count() > 0);
    set("ActionDeleteFromSelected", current != nullptr);
    // The glossary command is shown only where it can open the referenced document.
    const bool pelvar = inform && GetPelvarIntegrator().CanOpen(LinkOf(current, u"refObject"));
    set("ActionPelvar", pelvar);
    if (QAction* a = Action(QStringLiteral("ActionPelvar"))) a->setVisible(pelvar);
    set("ActionSelect", visible("ActionSelect") && enabledReference);
    set("ActionExportSelectedToXMLFile", root_ && !FavoritesChildren(root_).empty());
    set("ActionImportSelectedFromXmlFile", root_ != nullptr);
    set("ActionNewGroup", root_ != nullptr);
    set("ActionCollapse", true);
    set("ActionExit", true);
    if (progress_->isVisible()) return;  // the status line names the load while it runs
    QFontMetrics metrics(status_->font());
    // Shortened in the middle so that both the top folder and the node's own name stay readable. A
    // label 420 wide leaves 412 for the text, and one 60 wide is treated as 80. The tooltip
    // carries the full path.
    status_->setText(metrics.elidedText(StatusPath(), Qt::ElideMiddle, std::max(status_->width() - 8, 80)));
    status_->setToolTip(StatusPath());
}

void TfrmSelected::showEvent(QShowEvent* event) {
    TManagedForm::showEvent(event);
    GetFormManager().SetFavoritesShown(true);
    setWindowTitle(FavoritesCaption());
    // The shortcut is set while the window is shown, and closeEvent takes it away again.
    Action(QStringLiteral("ActionNewGroup"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Ins")));
    // Depends on the order of the mode enumeration: modes declared before fmBrowse offer the
    // Select command. Moving an enumerator changes which windows show it.
    Action(QStringLiteral("ActionSelect"))->setVisible(Mode < fmBrowse);
    Action(QStringLiteral("ActionCopy"))->setVisible(Mode == fmBrowse);
    Action(QStringLiteral("ActionClipBoard"))->setVisible(Mode == fmBrowse);
    Action(QStringLiteral("ActionLocateSelected"))->setVisible(bool(Locate));
    // Comes last because UpdateActions, called at its end, reads the visibility set above.
    Refresh();
}

void TfrmSelected::closeEvent(QCloseEvent* event) {
    if (system_) FindAndUpdate();
    GetFormManager().SetFavoritesShown(false);
    Action(QStringLiteral("ActionNewGroup"))->setShortcut(QKeySequence());
    TManagedForm::closeEvent(event);
}

void TfrmSelected::NewFolder() {
    if (!root_) return;
    QString name = FavoritesNewFolderName();
    // The box starts ticked, so the new folder goes under the root unless the user clears it. Then
    // it goes under the current element.
    bool atRoot = true;
    if (!EditSelFolder(0, true, name, atRoot)) return;
    // Probed after the dialog but before the folder is created, so nothing is made that the
    // catalog would refuse.
    if (system_ && !CatalogStoresFavorites(*system_)) return;
    om::Object* folder = CreateSelFolder(atRoot ? root_ : CurrentElement(), name.trimmed());
    StoreFavorites(system_);
    Refresh();
    if (folder) LocateElement(folder);
}

void TfrmSelected::RenameFolder() {
    om::Object* folder = CurrentElement();
    if (!IsKindOf(folder, u"SelFolder")) return;
    QString name = TextOf(folder, u"name");
    // A folder already under the root shows the box ticked and locked. For a nested folder it is
    // clear and can be ticked, which moves the folder to the root.
    const bool underRoot = LinkOf(folder, u"partOf") == root_;
    bool atRoot = underRoot;
    if (!EditSelFolder(1, !underRoot, name, atRoot)) return;
    folder->set(u"name", name.trimmed());
    // Leaving the box clear keeps the present parent. Only the tick changes the link.
    if (atRoot) folder->set(u"partOf", root_);
    StoreFavorites(system_);
    Refresh();
    LocateElement(folder);
}

void TfrmSelected::Exclude() {
    std::vector<om::Object*> selected = SelectedElements();
    if (selected.empty()) return;
    // A false result ends the command without a write or a rebuild. The current element is passed
    // along with the selection.
    if (!ExcludeFromFavorites(selected, ElementOf(tree_->currentItem()))) return;
    StoreFavorites(system_);
    Refresh();
}

void TfrmSelected::LocateSelected() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, u"SelReference") || !Locate) return;
    // The name of a reference element is its location text, and that is what the callback
    // receives. Its answer is not used here.
    Locate(TextOf(current, u"name"));
}

void TfrmSelected::Select() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, u"SelReference") || !FavoritesElementEnabled(current)) return;
    // As a chooser the window hands the location to the form manager and closes only if it was
    // taken. Otherwise it stays open for another choice, and chosen_ is not touched.
    if (Mode == fmChooser) {
        if (GetFormManager().ChooseLocation(TextOf(current, u"name"))) close();
        return;
    }
    // Set before the window ends, because the routine that ran it modally reads Chosen()
    // afterwards to tell a pick from a plain close.
    chosen_ = true;
    if (isModal()) accept();
    else close();
}

void TfrmSelected::SaveToFile(const QString& fileName) {
    try {
        SaveFavoritesFile(root_, fileName);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
    }
}

void TfrmSelected::LoadFromFile(const QString& fileName) {
    if (!system_ || !root_) return;
    // The load's own indicator: its steps move the bar under the tree and the status line names the work.
    TProgressIndicator indicator;
    indicator.SetHandler(true, [this](TProgressCode code, int value, const QString& text) {
        switch (code) {
        case pcStart:
            progress_->show();
            // A range from 0 to 0 would turn QProgressBar into a busy indicator without a
            // position. A total of 0 therefore becomes a range of 0 to 1.
            progress_->setRange(0, std::max(value, 1));
            progress_->setValue(0);
            break;
        case pcStatusText:
            if (!text.isEmpty()) status_->setText(text);
            break;
        case pcPosition: progress_->setValue(value); break;
        // While the bar is visible UpdateActions leaves the status line alone. Once it is hidden,
        // the Refresh at the end of the load puts the node path back.
        case pcEnd: progress_->hide(); break;
        default: break;
        }
        // Shown at once: the load holds the event loop.
        progress_->repaint();
        status_->repaint();
        return true;
    });
    // The question about replacing or adding is passed as a callback, so the dialog opens only if
    // the load calls for it.
    LoadFavoritesFile(*system_, root_, fileName, [] {
        TFavoritesLoadChoice choice;
        choice.Mode = AskLoadSelectionMode(choice.FolderName);
        return choice;
    }, &indicator);
    StoreFavorites(system_);
    Refresh();
}

om::Object* TfrmSelected::DropTarget(const QPoint& position) const {
    // The position comes in window coordinates while itemAt expects those of the viewport, hence
    // the mapping. Empty space counts as the root.
    om::Object* target = ElementOf(tree_->itemAt(tree_->viewport()->mapFrom(this, position)));
    return target ? target : root_;
}

bool TfrmSelected::AcceptsDrop(const QMimeData* data, om::Object* target) const {
    if (!data || !target) return false;
    // A drag of the tree's own node is judged by the element remembered in dragged_, and its MIME
    // data is not looked at. Other drags need the reference format. Without a root there is no
    // target and nothing is accepted.
    if (dragged_) return CanDropElement(target, dragged_);
    return data->hasFormat(kReferenceMime);
}

bool TfrmSelected::DropReference(om::Object* target, const QString& reference) {
    if (!system_ || reference.isEmpty()) return false;
    if (!target) target = root_;
    // Tested before the reference is created, as in NewFolder, so a refused write leaves no
    // favourite behind.
    if (!CatalogStoresFavorites(*system_)) return false;
    om::Object* made = CreateSelReference(target, TSavedObject::CreateFromText(*system_, reference), fdmAsk);
    StoreFavorites(system_);
    Refresh();
    if (made) LocateElement(made);
    return made != nullptr;
}

bool TfrmSelected::DropElement(om::Object* target, om::Object* dragged) {
    if (!target) target = root_;
    // The question whether the target is possible comes first, and CanMoveElement runs only if it
    // is. While the mouse moves, AcceptsDrop asks the first question alone.
    if (!CanDropElement(target, dragged) || !CanMoveElement(target, dragged, fdmAsk)) return false;
    // Changing this one link is the whole move. The stored elements are the truth, and Refresh
    // then draws the node in its new place.
    dragged->set(u"partOf", target);
    StoreFavorites(system_);
    Refresh();
    LocateElement(dragged);
    return true;
}

// Serves the parts of the window outside the tree's viewport. Drag events over the viewport are
// consumed by eventFilter and do not arrive here.
void TfrmSelected::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrop(event->mimeData(), DropTarget(event->position().toPoint()))) event->acceptProposedAction();
    else event->ignore();
}

void TfrmSelected::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrop(event->mimeData(), DropTarget(event->position().toPoint()))) event->acceptProposedAction();
    else event->ignore();
}

void TfrmSelected::dropEvent(QDropEvent* event) {
    om::Object* target = DropTarget(event->position().toPoint());
    if (dragged_) DropElement(target, dragged_);
    else DropReference(target, QString::fromUtf8(event->mimeData()->data(kReferenceMime)));
    // Forgotten after the drop, or the next drag would be taken for this node.
    dragged_ = nullptr;
    event->acceptProposedAction();
}

// The tree's own drags: the dragged node is remembered and the drop handled by the window; a press on empty space
// keeps only the focused node selected.
bool TfrmSelected::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && !tree_->itemAt(mouse->position().toPoint())) {
                QTreeWidgetItem* current = tree_->currentItem();
                tree_->clearSelection();
                if (current) current->setSelected(true);
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Taken at the first event of the tree's own drag and then kept, so the element stays
            // the same while the pointer passes over other nodes.
            if (drag->source() == tree_ && !dragged_) dragged_ = ElementOf(tree_->currentItem());
            // A drag from another source must not inherit a node left from an earlier one, or
            // AcceptsDrop would judge the wrong thing.
            if (drag->source() != tree_) dragged_ = nullptr;
            om::Object* target = ElementOf(tree_->itemAt(drag->position().toPoint()));
            if (AcceptsDrop(drag->mimeData(), target ? target : root_)) drag->acceptProposedAction();
            else drag->ignore();
            // Consumed here, so the tree widget's built-in drag handling, which works on items and
            // not on stored elements, does not run.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // May be null over empty space. DropElement and DropReference both replace a null
            // target with the root.
            om::Object* target = ElementOf(tree_->itemAt(drop->position().toPoint()));
            if (drop->source() == tree_ && dragged_) DropElement(target, dragged_);
            else if (drop->source() != tree_) DropReference(target, QString::fromUtf8(drop->mimeData()->data(kReferenceMime)));
            dragged_ = nullptr;
            // After a drag that ends as a move, Qt's item view removes the dragged rows itself.
            // Reporting no action prevents that, since the tree has already been rebuilt from the
            // stored elements.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
            return true;
        }
        // The pointer left the viewport. If the drag comes back, its first event there picks the
        // node up again.
        case QEvent::DragLeave: dragged_ = nullptr; break;
        default: break;
        }
    }
    return TManagedForm::eventFilter(watched, event);
}

// ---- routines ----

TfrmSelected* GetFavoritesForm(om::System* system) {
    QPointer<TfrmSelected>& window = SharedFavorites();
    if (!window) {
        window = new TfrmSelected;
        window->Tree()->setFont(FontManagedPages().FindByType(fmpSelected)->Font());
    }
    // A null system leaves the window with the one it had. A given system resets the root and
    // rebuilds the tree at each call.
    if (system) window->SetSystem(system);
    return window;
}

void ShowFavorites(om::System& system, bool select, std::function<bool(const QString&)> locate) {
    TfrmSelected* window = GetFavoritesForm(&system);
    // The command works as a switch: called while the window is open, it closes it and ignores the
    // new mode and callback.
    if (window->isVisible()) {
        window->close();
        return;
    }
    // Mode and Locate are set before show(), because showEvent derives the visible commands from
    // them.
    window->Mode = select ? fmChooser : fmBrowse;
    window->Locate = std::move(locate);
    window->show();
    window->raise();
}

QString SelectFromFavorites(om::System& system) {
    TfrmSelected* window = GetFavoritesForm(&system);
    // Without a callback showEvent hides the locate command while a reference is being picked.
    window->Locate = nullptr;
    window->Mode = fmSelect;
    // The shared window outlives a single pick, so an earlier choice has to be cleared or closing
    // without one would return it.
    window->ClearChosen();
    // The window may be open for browsing. It is hidden first so that showing it again runs
    // showEvent with the new mode and lets modality take effect.
    window->hide();
    const bool chosen = ExecModal(*window) == QDialog::Accepted || window->Chosen();
    // Chosen() decides in the end: a dialog that was accepted without a choice through Select
    // still gives an empty string.
    const QString reference = chosen && window->Chosen() ? TextOf(window->CurrentElement(), u"name") : QString();
    // The window returns to browsing mode for its next use.
    window->Mode = fmBrowse;
    return reference;
}

QString SelectFromFavoritesForAutomation(om::System& system, quintptr windowHandle) {
    Q_UNUSED(windowHandle);
    // A local window, not the shared one, so an open favourites window keeps its mode, callback
    // and current node.
    TfrmSelected window;
    // Changed before the window is shown, because changing flags on a visible window hides it.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.SetSystem(&system);
    window.Mode = fmAutomation;
    ExecModal(window);
    return window.Chosen() ? TextOf(window.CurrentElement(), u"name") : QString();
}

om::Object* AddToSelected(std::unique_ptr<TSavedObject> saved) {
    if (!saved || !saved->GetObject()) return nullptr;
    if (!CatalogStoresFavorites(saved->GetObject()->objectSystem())) return nullptr;
    // Taken while saved still holds the object. Further down its ownership moves into
    // CreateSelReference and saved is empty.
    om::System& system = saved->GetObject()->objectSystem();
    TfrmSelected* window = GetFavoritesForm(&system);
    // CurrentParent gives the current node of a visible window and the root otherwise. This is why
    // the shared window is fetched even when it is not on screen.
    om::Object* made = CreateSelReference(window->CurrentParent(), std::move(saved), fdmAsk);
    StoreFavorites(&system);
    // A hidden window needs no rebuild now, since showEvent refreshes the tree when it opens.
    if (window->isVisible()) {
        window->Refresh();
        if (made) window->LocateElement(made);
    }
    return made;
}

om::Object* AddObjectToSelected(om::Object* object) {
    if (!object) return nullptr;
    // The object is turned into a saved reference through its location text and then takes the
    // same path as any other new favourite.
    return AddToSelected(TSavedObject::CreateFromText(object->objectSystem(), TextOf(object, u"simpleLocation")));
}

void CloseFavoritesForm() {
    // Looks at the shared pointer directly, so that closing does not create a window that was
    // never opened.
    if (TfrmSelected* window = SharedFavorites(); window && window->isVisible()) window->close();
}

void SetFavoritesFont(const QFont& font) {
    // Touches an existing window only. One created later takes its font from the font pages in
    // GetFavoritesForm.
    if (QPointer<TfrmSelected>& window = SharedFavorites()) window->Tree()->setFont(font);
}

// ---- folder dialog ----

TfrmSelFolderEditor::TfrmSelFolderEditor(QWidget* parent) : TManagedForm(parent) {
    setObjectName(QStringLiteral("frmSelFolderEditor"));
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Tr(QStringLiteral("Наименование"), QStringLiteral("TfrmSelFolderEditor")), this));
    edName_ = new QLineEdit(this);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->installEventFilter(this);
    layout->addWidget(edName_);
    cbRoot_ = new QCheckBox(Tr(QStringLiteral("Корне&вая группа"), QStringLiteral("TfrmSelFolderEditor")), this);
    cbRoot_->setObjectName(QStringLiteral("cbRoot"));
    layout->addWidget(cbRoot_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = MakeNamedButton(Tr(QStringLiteral("O&K"), QStringLiteral("TfrmSelFolderEditor")), this, "btnOK");
    btnOk_->setDefault(true);
    btnCancel_ = MakeNamedButton(Tr(QStringLiteral("О&тмена"), QStringLiteral("TfrmSelFolderEditor")), this, "btnExit");
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    connect(edName_, &QLineEdit::textChanged, this, [this] { btnOk_->setEnabled(CheckName(false)); });
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // The name is tested again on the click and does not rely on the button's enabled state
        // alone.
        if (CheckName(false)) accept();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The height is fixed to the content while the width stays free, so long names can be given
    // more room.
    setFixedHeight(sizeHint().height());
}

bool TfrmSelFolderEditor::CheckName(bool show) {
    // The limits apply to the trimmed name: three spaces count as length 0 and fail, and 255
    // characters still pass. The show flag is handed on, and with it a failure also returns the
    // focus to the field.
    const bool ok = CheckTextLength(edName_->text().trimmed(), 1, 255, show);
    if (!ok && show) edName_->setFocus();
    return ok;
}

bool TfrmSelFolderEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edName_ && event->type() == QEvent::FocusOut) {
        // Qt has already set the new focus widget when FocusOut arrives, so this is the control
        // the user is moving to. Going to Cancel skips the check, which lets the user leave an
        // invalid name without complaint.
        QWidget* next = QApplication::focusWidget();
        if (next != btnCancel_ && isVisible()) CheckName(true);
        btnOk_->setEnabled(CheckName(false));
    }
    return TManagedForm::eventFilter(watched, event);
}

// name and root carry the initial values in and the answers out. After a cancel both are
// unchanged, and callers must stop on false.
bool EditSelFolder(int mode, bool rootEnabled, QString& name, bool& root) {
    TfrmSelFolderEditor dialog;
    dialog.setWindowTitle(GetModeCaption(mode));
    dialog.NameEdit()->setText(name);
    dialog.RootBox()->setChecked(root);
    dialog.RootBox()->setEnabled(rootEnabled);
    // Setting an empty name on an empty field emits no textChanged, so the button's first state is
    // set by hand.
    dialog.OkButton()->setEnabled(dialog.CheckName(false));
    dialog.NameEdit()->setFocus();
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    name = dialog.NameEdit()->text().trimmed();
    root = dialog.RootBox()->isChecked();
    return true;
}

// ---- load dialog ----

TfrmMsgLoadSelection::TfrmMsgLoadSelection(QWidget* parent) : TManagedForm(parent) {
    setObjectName(QStringLiteral("frmMsgLoadSelection"));
    setWindowTitle(GetDialogCaption());
    SetHelpContextOf(this, 830);
    const QString section = QStringLiteral("TfrmMsgLoadSelection");
    auto* layout = new QHBoxLayout(this);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    image->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    image->setContentsMargins(0, 16, 0, 0);
    layout->addWidget(image);
    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto* header = new QLabel(Tr(QStringLiteral("Пользовательский классификатор Избранное уже содержит информацию."), section), this);
    header->setWordWrap(true);
    right->addWidget(header);
    right->addWidget(new QLabel(Tr(QStringLiteral("Выберите нужное действие:"), section), this));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("rgSelect"));
    auto* groupLayout = new QVBoxLayout(group);
    rbReplace_ = new QRadioButton(Tr(QStringLiteral("Заменить имеющуюся информацию новой"), section), group);
    rbAdd_ = new QRadioButton(Tr(QStringLiteral("Добавить новую информацию к имеющейся"), section), group);
    rbReplace_->setChecked(true);
    groupLayout->addWidget(rbReplace_);
    groupLayout->addWidget(rbAdd_);
    right->addWidget(group);
    right->addWidget(new QLabel(Tr(QStringLiteral("Будет создана папка с именем"), section), this));
    edtFolderName_ = new QLineEdit(Tr(QStringLiteral("Новая группа"), section), this);
    edtFolderName_->setObjectName(QStringLiteral("edtFolderName"));
    edtFolderName_->setMaxLength(255);
    right->addWidget(edtFolderName_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = MakeNamedButton(Tr(QStringLiteral("O&K"), section), this, "btnOK");
    btnOk_->setDefault(true);
    auto* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), section), this, "btnCancel");
    auto* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), section), this, "btnHelp");
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    right->addLayout(buttons);
    // The two radio buttons exclude each other, so a change of either one toggles this one and a
    // single connection covers both.
    connect(rbReplace_, &QRadioButton::toggled, this, [this] {
        edtFolderName_->setText(edtFolderName_->text().trimmed());
        UpdateState();
    });
    connect(edtFolderName_, &QLineEdit::textChanged, this, [this] { UpdateState(); });
    connect(edtFolderName_, &QLineEdit::editingFinished, this,
            [this] { edtFolderName_->setText(edtFolderName_->text().trimmed()); });
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // 1 stands for adding and 0 for replacing. The folder name is taken over only for 1, and
        // both are written here before the dialog closes.
        result_ = rbAdd_->isChecked() ? 1 : 0;
        if (result_ == 1) folderName_ = edtFolderName_->text().trimmed();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(830); });
    UpdateState();
    setFixedSize(sizeHint());
}

void TfrmMsgLoadSelection::UpdateState() {
    edtFolderName_->setEnabled(rbAdd_->isChecked());
    // Replacing needs no name, so OK is available at once. Adding needs one that is not blank: two
    // spaces trim to nothing and keep OK disabled.
    btnOk_->setEnabled(rbReplace_->isChecked() || !edtFolderName_->text().trimmed().isEmpty());
}

int AskLoadSelectionMode(QString& folderName) {
    TfrmMsgLoadSelection dialog;
    // The dialog's return code is not used. Only the OK handler writes the result, so after a
    // cancel Result() still has its initial value, and the folder name is filled in only for
    // result 1.
    ExecModal(dialog);
    folderName = dialog.Result() == 1 ? dialog.FolderName() : QString();
    return dialog.Result();
}

}  // namespace materials
