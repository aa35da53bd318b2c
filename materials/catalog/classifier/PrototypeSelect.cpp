/*
 * Runs two modal pickers that together find the object a classifier leaf is linked to. The
 * prototype picker shows a tree of material groups, materials and, unless the leaf takes a
 * material, their sortament pairs; choosing a pair opens the instance picker, whose answer becomes
 * the result. The instance picker keeps three lists in step: the focused typo-size decides which
 * instances and which sizes are shown. Logic objects hold the state and the actions, while the
 * windows report focus and selection to them and follow them through callbacks. In both pickers
 * the result is stored before OnAccept closes the window, because the Execute functions read it
 * afterwards.
 */
#include "materials/catalog/classifier/PrototypeSelect.h"

#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/controls/Locator.h"
#include "materials/controls/SearchBox.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessClasses.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/services/APIClasses.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/Designations.h"
#include "materials/foundation/Exception.h"

#include <QAction>
#include <QGridLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kSelectSortamentExSection = QStringLiteral("TfrmSelectSortamentEx");
const QString kSelectPrototypeSection = QStringLiteral("TfrmLegacySelectPrototype");
constexpr int kFindMaterialsOnly = 17;

// Builds an action owned by `owner`, so the lists that hold the pointers need not delete them. An
// empty shortcut leaves the action without a key.
QAction* PickerAction(QObject* owner, const char* name, int image, const QString& caption, const QString& section,
                      const QString& shortcut, bool checkable = false, bool checked = false) {
    auto* action = new QAction(Tr(caption, section), owner);
    action->setIcon(CommonIcon(image));
    action->setObjectName(QString::fromLatin1(name));
    // The mnemonic mark belongs in menus and on buttons, not in a hint: a text such as "Вы&брать"
    // gives the tooltip "Выбрать".
    action->setToolTip(QString(action->text()).remove(u'&'));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    // Checkable comes first, since an action that is not checkable cannot be shown as checked.
    action->setCheckable(checkable);
    action->setChecked(checked);
    return action;
}

// Makes a read-only grid that selects whole rows. The view does not own the model, and setModel
// creates the selection model, so code that connects to selectionModel() has to do so after this
// call and connect again if the model is ever replaced.
QTableView* PickerGrid(QWidget* parent, QAbstractItemModel* model, bool header) {
    auto* grid = new QTableView(parent);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setVisible(header);
    return grid;
}

// The font and text colour of a font-managed page of the user's (the settings window edits them).
void ApplyFontPage(QWidget* widget, TFontManagedPageType type) {
    const TCustomFontManagedPage* page = FontManagedPages().FindByType(type);
    if (!widget || !page) return;
    // A missing widget or page has already returned above, leaving the widget's present look. The
    // palette is changed on a copy and set back, so colour roles other than Text stay as they
    // were.
    widget->setFont(page->Font());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, ToQColor(page->FontColor));
    widget->setPalette(palette);
}

// Tells the callback when the widget takes the focus.
class TFocusWatch : public QObject {
public:
    // The watch becomes a child of the widget it observes and is deleted with it, which is why
    // callers create it with new and keep no pointer.
    TFocusWatch(QWidget* widget, std::function<void()> onFocus) : QObject(widget), onFocus_(std::move(onFocus)) {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && onFocus_) onFocus_();
        // False lets the event go on to the widget; returning true would stop the grid from
        // handling its own focus change.
        return false;
    }

private:
    std::function<void()> onFocus_;
};

// The actions of a pane act while the focus is inside it (both panes have their Alt+F and F4).
void AddPaneActions(QWidget* pane, QToolBar* bar, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut with this context responds to focus within a widget that holds the action. On
        // the toolbar alone it would miss focus in the other controls of the pane, such as the
        // filter.
        pane->addAction(a);
        bar->addAction(a);
    }
}

// Describes the tree as three node kinds joined by parts: a group leads to subgroups and
// materials, and a material leads to its sortament pairs. In material mode the last step is left
// out, so materials become leaves. The mode is a parameter because the description is built for
// the base class, before the picker's own materialMode_ is initialised.
TTreeDescription PrototypeTree(bool materialMode) {
    auto part = [](const char* expression) {
        TTreePart p;
        p.Expression = QString::fromLatin1(expression);
        return p;
    };
    TTreeDescription t;
    t.Name = QStringLiteral("btvMaterial");
    t.Kind = tkMaterial;
    // The roots are the visible groups that have no parent; nested groups are reached through the
    // parts of their parent instead.
    t.RootExpression = QStringLiteral("MaterialGroup.allInstances->select((partOf=nil) and visible)->orderby(name)");
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("MaterialGroup");
    // The order of the parts is the order of the branches: subgroups by name, then the group's own
    // materials by name.
    group.Parts = {part("parts->filterOnType(MaterialGroup)->select(visible)->orderby(name)"),
                   part("parts->filterOnType(Material)->select(visible)->orderby(name)")};
    group.Text = QStringLiteral("name");
    TNodeDescription material;
    material.Name = material.ContextClass = QStringLiteral("Material");
    // A material leaf is linked to a material itself: its sortaments are not offered.
    if (!materialMode) material.Parts = {part("sortamentMaterial->select(visible)->orderby(sortament.nameAndDocument)")};
    material.Text = QStringLiteral("nameAndDocument");
    TNodeDescription pair;
    pair.Name = pair.ContextClass = QStringLiteral("SortamentMaterial");
    // The pair is labelled by its sortament alone, because the material is already named by the
    // parent node.
    pair.Text = QStringLiteral("sortament.nameAndDocument");
    t.Descriptions = {group, material, pair};
    return t;
}

}  // namespace

// ---- the sortament-instance picker ----

TSelectSortamentExLogic::TSelectSortamentExLogic(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode,
                                                 om::Object* instance, QObject* parent)
    : QObject(parent),
      space_(space),
      pair_(sortamentMaterial),
      editMode_(editMode),
      typoSizes_(space),
      instances_(space),
      sizes_(space, QStringLiteral("propValue->orderby(derivedOrder)")) {
    // An instance of another pair is ignored rather than reported: preselected_ then stays null
    // and AfterShow leaves the starting focus alone.
    if (instance && pair_ && LinkOf(instance, u"sortamentMaterial") == pair_) preselected_ = instance;
    const QString& s = kSelectSortamentExSection;
    // Alt+F and F4 occur in this list and again in the instance list. They do not clash because
    // the window limits each action to its own pane.
    typoSizeActions_ = {
        PickerAction(this, "ActionTSVLocator", 101, QStringLiteral("Показать фильтр"), s, QStringLiteral("Alt+F"), true),
        PickerAction(this, "ActionTSVAbility", 100, QStringLiteral("Показать типоразмеры с учетом применяемости"), s, {},
                     true, true),
        PickerAction(this, "ActionTSVUpdate", 3, QStringLiteral("Редактор типоразмеров..."), s, QStringLiteral("F4")),
        PickerAction(this, "ActionTSVPaste", 16, QStringLiteral("Вставить"), s, QStringLiteral("Ctrl+V"))};
    // The order is relied on elsewhere: the window picks its toolbar entries by index, with 0 to 2
    // for insert, update and delete, 3 for copy, 4 for inform, 5 for sort order, 6 for favourites
    // and 7 for choose. A new action inserted in the middle would shift those buttons.
    instanceActions_ = {
        PickerAction(this, "ActionInsertSortamentEx", 5, QStringLiteral("Создать экземпляр сортамента..."), s,
                     QStringLiteral("Ins")),
        PickerAction(this, "ActionUpdateSortamentEx", 3, QStringLiteral("Изменить экземпляр сортамента..."), s,
                     QStringLiteral("F4")),
        PickerAction(this, "ActionDeleteSortamentEx", 0, QStringLiteral("Удалить экземпляр сортамента..."), s,
                     QStringLiteral("Del")),
        PickerAction(this, "ActionCopySortamentEx", 14, QStringLiteral("Копировать"), s, QStringLiteral("Ctrl+C")),
        PickerAction(this, "ActionInformSortamentEx", 1, QStringLiteral("Подробнее..."), s, QStringLiteral("F3")),
        PickerAction(this, "ActionSortOrder", 76, QStringLiteral("Порядок сортировки"), s, QStringLiteral("Alt+F")),
        PickerAction(this, "ActionAddToSelected", 74, QStringLiteral("Включить в избранное"), s,
                     QStringLiteral("Shift+Ins")),
        PickerAction(this, "ActionChooseSortamentEx", 40, QStringLiteral("Выбрать"), s, QStringLiteral("Ctrl+Return"))};
    // Captions hold Cyrillic text and have to be read as UTF-8; the expressions are plain ASCII,
    // for which Latin-1 gives the same result.
    auto column = [](const char* caption, const char* expression) {
        TListColumnDef c;
        c.Caption = QString::fromUtf8(caption);
        c.Expression = QString::fromLatin1(expression);
        return c;
    };
    // The window attaches its value delegate to column 1 and sets the widths of columns 0 and 1 by
    // number, so a changed column order has to be carried over there.
    sizes_.SetColumns({column("Наименование", "propDef.name"), column("Значение", "format"),
                       column("Ед.изм.", "propDef.measurementEntity.userUnit.designation")});
    typoSizes_.SetActionList(typoSizeActions_);
    instances_.SetActionList(instanceActions_);
    instances_.SetTypoSizes(&typoSizes_);
    // This link keeps the right side in step with the left: a newly focused typo-size becomes the
    // filter of the instances and the root of the sizes. It is in place before the pair is set, so
    // focus changes caused by loading the typo-sizes are passed on too.
    typoSizes_.OnFocusedChanged = [this](om::Object* typoSize) {
        instances_.SetTypoSizeValue(typoSize);
        sizes_.SetRoot(typoSize);
    };
    instances_.SetSortamentMaterial(pair_);
    typoSizes_.SetSortamentMaterial(pair_);
    // The starting typo-size is handed over explicitly, so the instances and sizes match it even
    // if loading raised no focus change, as with an empty list.
    instances_.SetTypoSizeValue(typoSizes_.GetFocused());
    sizes_.SetRoot(typoSizes_.GetFocused());
    typoSizes_.SetEditMode(editMode_);
    instances_.SetEditMode(editMode_);
    // A pair deleted while the window is open (from another window) leaves it empty.
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) {
        // Each of the three pointers is compared on its own, since one deletion may hit any of
        // them. Clearing result_ keeps Result() from handing a deleted object to the caller.
        if (object == preselected_) preselected_ = nullptr;
        if (object == result_) result_ = nullptr;
        if (object == pair_) pair_ = nullptr;
    });
}

// Both links lead back into this object: the focus callback uses instances_ and sizes_, and the
// listener held by the space captures `this`. They are cut here, while the members still exist.
TSelectSortamentExLogic::~TSelectSortamentExLogic() {
    typoSizes_.OnFocusedChanged = nullptr;
    space_.RemoveDeletionListener(deletionListener_);
}

QString TSelectSortamentExLogic::MaterialText() const { return TextOf(LinkOf(pair_, u"material"), u"nameAndDocument"); }
QString TSelectSortamentExLogic::SortamentText() const { return TextOf(LinkOf(pair_, u"sortament"), u"nameAndDocument"); }

// Makes the left frame the active one. The instance frame is told twice, once that it is inactive
// and once that the typo-sizes are active; SetInstancesActive reverses all three flags, so the two
// frames are not left active together.
void TSelectSortamentExLogic::SetTypoSizesActive() {
    typoSizes_.SetActive(true);
    instances_.SetActive(false);
    instances_.SetTypoSizesActive(true);
}

void TSelectSortamentExLogic::SetInstancesActive() {
    typoSizes_.SetActive(false);
    instances_.SetTypoSizesActive(false);
    instances_.SetActive(true);
}

// Moves the focus to the preselected instance in two steps, typo-size and then instance. It runs
// after the window is shown and ends early, with the focus unchanged, when there is no way to
// reach the instance.
void TSelectSortamentExLogic::AfterShow() {
    // Without a preselected instance (or with one the lists no longer show) nothing more happens.
    if (!preselected_) return;
    om::Object* typoSize = LinkOf(preselected_, u"typoSizeValue");
    const std::vector<om::Object*> rows = typoSizes_.Rows();
    // The typo-size list can be filtered, so the instance's typo-size may be absent from the rows;
    // focusing it would then point at something the user does not see.
    if (!typoSize || std::find(rows.begin(), rows.end(), typoSize) == rows.end()) return;
    // The typo-size has to come first: the instance list follows it through OnFocusedChanged, and
    // the wanted instance can be found only among the rows of its own typo-size.
    typoSizes_.FocusObject(typoSize);
    SetTypoSizesActive();
    instances_.FocusInstance(preselected_);
    // The outcome is checked instead of assumed. If the instance list did not take the instance,
    // the typo-sizes stay active as set two lines above.
    if (instances_.GetCurrent() == preselected_) SetInstancesActive();
}

// Stores the choice and then closes. The order counts: OnAccept is the window's accept(), and
// ExecuteSelectSortamentEx reads result_ as soon as the modal loop ends.
bool TSelectSortamentExLogic::Choose(om::Object* object) {
    result_ = object;
    if (OnAccept) OnAccept();
    return true;
}

TfrmSelectSortamentEx::TfrmSelectSortamentEx(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode,
                                             om::Object* instance, QWidget* parent)
    : TManagedForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                               Qt::WindowMaximizeButtonHint),
      logic_(space, sortamentMaterial, editMode, instance, this) {
    setObjectName(QStringLiteral("frmSelectSortamentEx"));
    setWindowTitle(Tr(QStringLiteral("Выбор экземпляра сортамента"), kSelectSortamentExSection));
    SetHelpContextOf(this, TSelectSortamentExLogic::kHelpContext);
    setMinimumSize(500, 300);
    resize(760, 460);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    // The sortament material.
    auto* top = new QWidget(this);
    auto* topLayout = new QGridLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    // The two captions are read from the pair once, while the window is built, so they do not
    // follow later changes to it.
    auto* material = new QLabel(logic_.MaterialText(), top);
    material->setObjectName(QStringLiteral("lbMaterial"));
    auto* sortament = new QLabel(logic_.SortamentText(), top);
    sortament->setObjectName(QStringLiteral("lbSortament"));
    topLayout->addWidget(new QLabel(Tr(QStringLiteral("Материал"), kSelectSortamentExSection), top), 0, 0);
    topLayout->addWidget(material, 0, 1);
    topLayout->addWidget(new QLabel(Tr(QStringLiteral("Сортамент"), kSelectSortamentExSection), top), 1, 0);
    topLayout->addWidget(sortament, 1, 1);
    topLayout->setColumnStretch(1, 1);
    root->addWidget(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // Left: the typo-sizes with the filter above them.
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* tsvBar = new QToolBar(left);
    tsvBar->setObjectName(QStringLiteral("barTSV"));
    leftLayout->addWidget(tsvBar);
    locator_ = new TlxLocator(left);
    locator_->setObjectName(QStringLiteral("lxLocator"));
    locator_->Loaded();
    locator_->SetLocatorButton(false);
    locator_->setVisible(false);
    leftLayout->addWidget(locator_);
    TTypoSizeFrameLogic& sizes = logic_.TypoSizes();
    // The frame logic now points into a widget of this window; the destructor takes the pointer
    // back before that widget goes.
    sizes.SetLocator(&locator_->Logic());
    // Showing the filter moves the focus into it, and hiding it returns the focus to the grid, so
    // the keyboard is not left on an invisible control. The grid is created just below, so the
    // callback must not arrive with false before that.
    sizes.OnShowLocator = [this](bool on) {
        locator_->setVisible(on);
        if (on) locator_->FocusValue();
        else typoSizeGrid_->setFocus();
    };
    typoSizeGrid_ = PickerGrid(left, &sizes.List(), true);
    typoSizeGrid_->setObjectName(QStringLiteral("TableViewTSV"));
    typoSizeGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    typoSizeGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    leftLayout->addWidget(typoSizeGrid_, 1);
    AddPaneActions(left, tsvBar, logic_.TypoSizeActions());
    // The actions are added to the grid as well because a context menu of the ActionsContextMenu
    // kind lists just the widget's own actions, not those of its parent pane.
    typoSizeGrid_->addActions(logic_.TypoSizeActions());
    left->setMinimumWidth(100);
    split->addWidget(left);

    // Right: the instances and the sizes of the focused typo-size.
    auto* pages = new QTabWidget(split);
    auto* instancePage = new QWidget(pages);
    auto* instanceLayout = new QVBoxLayout(instancePage);
    instanceLayout->setContentsMargins(0, 0, 0, 0);
    auto* instanceBar = new QToolBar(instancePage);
    instanceBar->setObjectName(QStringLiteral("barSortamentEx"));
    instanceLayout->addWidget(instanceBar);
    TSortamentExFrameLogic& instances = logic_.Instances();
    instanceGrid_ = PickerGrid(instancePage, &instances.List(), false);
    instanceGrid_->setObjectName(QStringLiteral("TableViewSortamentEx"));
    instanceGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Column 0 is a narrow status column with a fixed width of 22 pixels. Whether it shows at all
    // is decided once, on the next lines, from StatusColumnVisible().
    instanceGrid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    instanceGrid_->setColumnWidth(0, 22);
    instanceGrid_->setColumnHidden(0, !instances.StatusColumnVisible());
    // The delegate asks for the object by row each time it needs one, so it keeps no pointer that
    // could outlive a reload of the list.
    instanceGrid_->setItemDelegateForColumn(1, new TDesignationCellDelegate([this](const QModelIndex& index) {
        return logic_.Instances().List().ObjectAt(index.row());
    }, instanceGrid_));
    instanceGrid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    instanceLayout->addWidget(instanceGrid_, 1);
    // The toolbar: choose | sort order | favourites | inform, insert, update, delete | copy.
    const QList<QAction*>& a = logic_.InstanceActions();
    // The page gets every action for the sake of its shortcut; the toolbar and the context menu
    // are filled separately below, in another order and with separators.
    for (QAction* action : a) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        instancePage->addAction(action);
    }
    // A null entry stands for a separator. The list starts with a[7], the choose action, followed
    // by a[5], the sort order, each closed off by a separator.
    const QList<QAction*> order = {a[7], nullptr, a[5], nullptr, a[6], nullptr, a[4], a[0], a[1], a[2], nullptr, a[3]};
    for (QAction* action : order) {
        if (action) {
            instanceBar->addAction(action);
            instanceGrid_->addAction(action);
            continue;
        }
        instanceBar->addSeparator();
        // The toolbar's own separator does not appear in the grid's context menu, so the grid gets
        // one as an action. It is a child of the grid and is deleted with it.
        auto* separator = new QAction(instanceGrid_);
        separator->setSeparator(true);
        instanceGrid_->addAction(separator);
    }
    pages->addTab(instancePage, Tr(QStringLiteral("Сортамент"), kSelectSortamentExSection));
    sizesGrid_ = PickerGrid(pages, &logic_.Sizes(), true);
    sizesGrid_->setObjectName(QStringLiteral("TableViewDSV"));
    // Column 1 is the value column defined in the logic; as with the instances, the object is
    // looked up by row when it is needed.
    sizesGrid_->setItemDelegateForColumn(1, new TPropValueCellDelegate([this](const QModelIndex& index) {
        return logic_.Sizes().ObjectAt(index.row());
    }, sizesGrid_));
    sizesGrid_->setColumnWidth(0, 160);
    sizesGrid_->setColumnWidth(1, 100);
    pages->addTab(sizesGrid_, Tr(QStringLiteral("Размеры"), kSelectSortamentExSection));
    split->addWidget(pages);
    split->setSizes({235, 500});
    root->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    btnChoose_ = new QPushButton(Tr(QStringLiteral("Вы&брать"), kSelectSortamentExSection), this);
    btnChoose_->setObjectName(QStringLiteral("btnSelect"));
    btnChoose_->setDefault(true);
    BindButtonToAction(btnChoose_, logic_.ChooseAction());
    btnExit_ = new QPushButton(Tr(QStringLiteral("В&ыход"), kSelectSortamentExSection), this);
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    auto* help = new QPushButton(Tr(QStringLiteral("С&правка"), kSelectSortamentExSection), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    buttons->addStretch(1);
    buttons->addWidget(btnChoose_);
    buttons->addWidget(btnExit_);
    buttons->addWidget(help);
    root->addLayout(buttons);
    connect(btnExit_, &QPushButton::clicked, this, &QDialog::reject);

    // The grids tell the frames what is focused and which of them is active.
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // Passing the focus to the logic also moves the instances and sizes, through the logic's
        // OnFocusedChanged.
        logic_.TypoSizes().FocusObject(logic_.TypoSizes().List().ObjectAt(i.row()));
    });
    // The selection is reported apart from the focused row, since several rows can be selected
    // while one is current. The list is rebuilt in full at each change, so deselected rows drop
    // out.
    connect(typoSizeGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<om::Object*> selected;
        for (const QModelIndex& i : typoSizeGrid_->selectionModel()->selectedRows())
            selected.push_back(logic_.TypoSizes().List().ObjectAt(i.row()));
        logic_.TypoSizes().SetSelected(selected);
    });
    connect(instanceGrid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        // The comparison ends a circle: FocusRow can lead back through OnFocusRowMessage to
        // ShowCurrentInstance, which sets the current index and so arrives here again. When the
        // logic already holds the object of that row, nothing more is done.
        if (logic_.Instances().GetCurrent() != logic_.Instances().List().ObjectAt(i.row()))
            logic_.Instances().FocusRow(i.row());
    });
    connect(instanceGrid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        std::vector<om::Object*> selected;
        for (const QModelIndex& i : instanceGrid_->selectionModel()->selectedRows())
            selected.push_back(logic_.Instances().List().ObjectAt(i.row()));
        logic_.Instances().SetSelected(selected);
    });
    connect(instanceGrid_, &QTableView::doubleClicked, this, [this] {
        // A double click goes through the choose action, so it obeys the same enabled state as the
        // button and the shortcut.
        if (QAction* choose = logic_.ChooseAction(); choose && choose->isEnabled()) choose->trigger();
    });
    // The active frame follows the real keyboard focus, whether it came by mouse, by Tab or from
    // setFocus() in AfterShow.
    new TFocusWatch(typoSizeGrid_, [this] { logic_.SetTypoSizesActive(); });
    new TFocusWatch(instanceGrid_, [this] { logic_.SetInstancesActive(); });
    // The row number is ignored: ShowCurrentInstance looks up the row of the current object
    // itself, which stays right if the list was reordered.
    logic_.Instances().OnFocusRowMessage = [this](int) { ShowCurrentInstance(); };
    logic_.Instances().Confirm = [this](const QString& question) {
        return GetMessageService().ShowMessageBox(question, windowTitle(), mbYesNo | mbIconQuestion) == idYes;
    };
    logic_.TypoSizes().ShowInformation = [this](const QString& text) {
        GetMessageService().ShowMessageBox(text, windowTitle(), mbOK | mbIconInformation);
    };
    logic_.OnAccept = [this] { accept(); };
    // The row height depends on the designation of the current instance, so it is worked out again
    // whenever that changes.
    logic_.Instances().OnCurrentChanged = [this](om::Object*) { FitRows(); };
    FitRows();
    // The grids start on what the frames focus, so that taking the focus moves nothing.
    ShowFocused();
}

// These callbacks and the locator pointer lead to widgets of the window, so they are cleared while
// logic_ and the widgets both still exist. A new callback that touches widgets during teardown
// belongs in this list too.
TfrmSelectSortamentEx::~TfrmSelectSortamentEx() {
    logic_.OnAccept = nullptr;
    logic_.Instances().OnFocusRowMessage = nullptr;
    logic_.Instances().OnCurrentChanged = nullptr;
    logic_.TypoSizes().OnShowLocator = nullptr;
    logic_.TypoSizes().SetLocator(nullptr);
}

// Brings the grid to the instance the logic holds. An instance that is not in the list gives row
// -1, and the grid then stays where it is.
void TfrmSelectSortamentEx::ShowCurrentInstance() {
    const int row = logic_.Instances().List().IndexOf(logic_.Instances().GetCurrent());
    if (row < 0) return;
    // Column 1 is used because column 0 may be hidden, and a view does not scroll to a hidden
    // cell.
    const QModelIndex index = logic_.Instances().List().index(row, 1);
    instanceGrid_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    instanceGrid_->scrollTo(index);
}

void TfrmSelectSortamentEx::FitRows() {
    // One-line designations take a lower row than fractions.
    TDesignationPattern* pattern = DesignationPatternOf(logic_.Instances().GetCurrent());
    // A missing pattern counts as one line. With a pattern, both sequences have to be empty: one
    // with an entry in the top and nothing in the bottom gives false and so the height meant for
    // fractions.
    const bool singleLine = !pattern || (TopSequence(pattern).empty() && BottomSequence(pattern).empty());
    // This is one default height for the rows of the grid, taken from the current instance, not a
    // height worked out row by row.
    instanceGrid_->verticalHeader()->setDefaultSectionSize(DesignationRowHeight(QFontMetrics(instanceGrid_->font()), singleLine));
}

// The typo-size row is set first, because making it current passes through the logic and can
// change the instance list; the instance is looked up after that.
void TfrmSelectSortamentEx::ShowFocused() {
    const int typoRow = logic_.TypoSizes().List().IndexOf(logic_.TypoSizes().GetFocused());
    if (typoRow >= 0)
        typoSizeGrid_->selectionModel()->setCurrentIndex(logic_.TypoSizes().List().index(typoRow, 0),
                                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowCurrentInstance();
}

// Lets the logic settle its focus, copies that to the grids and then gives one of them the
// keyboard focus, which in turn marks the matching frame as active.
void TfrmSelectSortamentEx::AfterShow() {
    logic_.AfterShow();
    ShowFocused();
    // Preselected() is tested by itself first: with no preselection and no current instance, both
    // sides of the comparison would be null and count as equal.
    if (logic_.Preselected() && logic_.Instances().GetCurrent() == logic_.Preselected()) instanceGrid_->setFocus();
    else typoSizeGrid_->setFocus();
}

// The base class shows the form first. Fonts are set at each show and not in the constructor, so
// changes made to the font pages in between are picked up.
void TfrmSelectSortamentEx::DoShow() {
    TManagedForm::DoShow();
    // The user's fonts of the typo-size, size and instance grids; the instance rows follow the font.
    ApplyFontPage(typoSizeGrid_, fmpTSV);
    ApplyFontPage(sizesGrid_, fmpDSV);
    ApplyFontPage(instanceGrid_, fmpSortamentEx);
    // This has to follow the font of the instance grid, since the height is measured with that
    // font's metrics.
    FitRows();
    // The default button shows no picture; the preselected instance is shown once the window has settled.
    btnChoose_->setIcon(QIcon());
    // The timer is tied to `this`, so it is dropped if the window is destroyed within the 100 ms;
    // the visibility test covers a window that was closed but still exists.
    QTimer::singleShot(100, this, [this] {
        if (isVisible()) AfterShow();
    });
}

// Returns the chosen instance, or null when the window was left any other way. The pointer is
// copied out before the window and its logic are destroyed.
om::Object* ExecuteSelectSortamentEx(TCatalogSpace& space, om::Object* sortamentMaterial, bool editMode,
                                     om::Object* instance) {
    TfrmSelectSortamentEx window(space, sortamentMaterial, editMode, instance);
    const int result = ExecModal(window);
    return result == QDialog::Accepted ? window.Logic().Result() : nullptr;
}

// ---- the prototype picker ----

TLegacySelectPrototypeLogic::TLegacySelectPrototypeLogic(TCatalogSpace& space, om::Object& leaf, QObject* parent)
    : TTreeSelectLogic(space, PrototypeTree(TextOf(&leaf, u"extClassID").compare(u"MATERIAL", Qt::CaseInsensitive) == 0),
                       parent),
      leaf_(leaf),
      materialMode_(TextOf(&leaf, u"extClassID").compare(u"MATERIAL", Qt::CaseInsensitive) == 0),
      result_(LinkOf(&leaf, u"protoType")) {
    FindKind = kFindMaterialsOnly;
    FindFilter = ffVisible;
    // A node dragged out carries the reference of its object (to the favourites, for instance).
    tree_->ReferenceOf = [this](const QModelIndex& node) { return TextOf(tree_->ObjectAt(node), u"simpleLocation"); };
    const QString& s = kSelectPrototypeSection;
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Вы&брать"), s, QStringLiteral("Ctrl+Return"));
    actionCollapse_ = MakeAction("ActionCollapse", QStringLiteral("Свернуть дерево"), s, QStringLiteral("F5"));
    actionSelected_ = MakeAction("ActionSelected", QStringLiteral("Избранное..."), s, QStringLiteral("F6"));
    // The action is checkable, yet Favourites() clears the mark as soon as it runs, so the button
    // does not stay pressed.
    actionSelected_->setCheckable(true);
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), s, QStringLiteral("F3"));
    actionExit_ = MakeAction("ActionExit", QStringLiteral("В&ыход"), s, QStringLiteral("Esc"));
    for (const auto& [action, image] : {std::pair{actionSelect_, 40}, std::pair{actionCollapse_, 62},
                                        std::pair{actionSelected_, 46}, std::pair{actionInform_, 1},
                                        std::pair{actionExit_, 63}})
        action->setIcon(CommonIcon(image));
    connect(actionSelect_, &QAction::triggered, this, [this] { Select(); });
    connect(actionCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    connect(actionSelected_, &QAction::triggered, this, [this] { Favourites(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(actionExit_, &QAction::triggered, this, [this] {
        if (OnExit) OnExit();
    });
    // The default opens the instance picker in edit mode, which is why its callers save
    // afterwards. It is a replaceable callback, and both places that use it test it for null.
    SelectInstance = [this](om::Object* pair, om::Object* preselected) {
        return ExecuteSelectSortamentEx(space_, pair, true, preselected);
    };
    // The answer is a textual reference, not an object; an empty one means that nothing was
    // picked.
    ChooseFavourite = [this] { return SelectFromFavorites(space_.System()); };
    UpdateActions();
}

// Works out from the current node what can be chosen, by walking up to the root and keeping the
// nearest material and the nearest pair's sortament. On a pair node the first step gives the
// sortament and the next one, its parent, the material, so Select is enabled. On a material node
// sortament_ stays null, and Select is enabled in material mode alone.
void TLegacySelectPrototypeLogic::UpdateActions() {
    om::Object* selected = CurrentElement();
    // Cleared first, so that a node without a material or a pair above it does not keep the values
    // of the previous one.
    material_ = nullptr;
    sortament_ = nullptr;
    for (QModelIndex node = CurrentNode(); node.isValid(); node = node.parent()) {
        om::Object* o = tree_->ObjectAt(node);
        if (!material_ && IsKindOf(o, u"Material")) material_ = o;
        if (!sortament_ && IsKindOf(o, u"SortamentMaterial")) sortament_ = LinkOf(o, u"sortament");
    }
    actionSelect_->setEnabled(selected && (materialMode_ ? material_ != nullptr : material_ && sortament_));
    actionInform_->setEnabled(selected != nullptr);
    actionCollapse_->setEnabled(true);
    actionSelected_->setEnabled(true);
    actionExit_->setEnabled(true);
}

// Reads the link from the leaf at each call and not from result_. A leaf linked to a material
// gives null, and the instance picker then opens without a preselection.
om::Object* TLegacySelectPrototypeLogic::PreselectedInstance() const {
    om::Object* prototype = LinkOf(&leaf_, u"protoType");
    return IsKindOf(prototype, u"SortamentEx") ? prototype : nullptr;
}

// A pair is found in two steps, its material by the base search and then the child of that node
// that shows the pair. If the material has no node, the returned index is invalid, which callers
// have to test.
QModelIndex TLegacySelectPrototypeLogic::LocateNode(om::Object* object) {
    if (!IsKindOf(object, u"SortamentMaterial")) return TTreeSelectLogic::LocateNode(object);
    const QModelIndex material = TTreeSelectLogic::LocateNode(LinkOf(object, u"material"));
    return material.isValid() ? tree_->ChildShowing(material, object) : QModelIndex();
}

void TLegacySelectPrototypeLogic::Close(om::Object* result) {
    result_ = result;
    if (OnAccept) OnAccept();
}

// Called after the instance picker even when nothing was chosen, because the user may have edited
// instances there and then left. A failure is shown as a message and not passed on, so the picker
// carries on.
void TLegacySelectPrototypeLogic::SaveChanges() {
    // What the instance picker changed is written unless an edit around the window is still open.
    try {
        space_.UpdateDatabase();
    } catch (const std::exception& e) {
        ShowErrorMessage(UserErrorText(e));
    }
}

// Starts from the leaf's present link. A material is just shown in the tree. An instance has its
// pair selected and the instance picker opened on it at once; a choice there closes this window
// too, while leaving it keeps the tree open for another pick.
void TLegacySelectPrototypeLogic::AfterShow() {
    om::Object* prototype = LinkOf(&leaf_, u"protoType");
    if (IsKindOf(prototype, u"Material")) {
        ShowObject(prototype);
    } else if (IsKindOf(prototype, u"SortamentEx")) {
        om::Object* pair = LinkOf(prototype, u"sortamentMaterial");
        // In material mode the tree has no pair nodes, so the search is skipped and the material
        // of the pair is shown instead.
        const QModelIndex node = pair && !materialMode_ ? LocateNode(pair) : QModelIndex();
        if (node.isValid()) SelectNodeNow(node);
        else ShowObject(LinkOf(pair, u"material"));
        if (pair && SelectInstance) {
            om::Object* chosen = SelectInstance(pair, prototype);
            SaveChanges();
            if (chosen) {
                Close(chosen);
                return;
            }
        }
    }
    UpdateActions();
}

void TLegacySelectPrototypeLogic::Select() {
    // Refreshes material_ and sortament_ from the current node, so the choice below does not rest
    // on values left from an earlier one.
    UpdateActions();
    if (!actionSelect_->isEnabled()) return;
    if (materialMode_) {
        // Saving can follow the closing: the window lives on the stack of
        // ExecuteLegacySelectPrototype, and accepting it ends the modal loop without destroying
        // this object.
        Close(material_);
        SaveChanges();
        return;
    }
    // The pair is looked up from the sortament and the material. If there is none, no instance
    // picker opens, `chosen` is null and the tree stays open.
    auto* pair = FindSortamentMaterial(ModelCast<TSortament>(sortament_), ModelCast<TMaterial>(material_));
    om::Object* chosen = pair && SelectInstance ? SelectInstance(pair, PreselectedInstance()) : nullptr;
    SaveChanges();
    if (chosen) Close(chosen);
}

void TLegacySelectPrototypeLogic::Favourites() {
    actionSelected_->setChecked(false);
    // The favourites offer only what the leaf may be linked to.
    std::unique_ptr<TAPIElements> filter = TAPIElements::CreateFrom(*GetCurrentAPIElements());
    // Starts from a copy with everything disabled and then allows by class: "MATERIAL" gets
    // instances and materials, "SORTAMENTEX" gets instances, and another id gets nothing.
    filter->SetFlagAll(acfEnabled, false);
    const QString classId = TextOf(&leaf_, u"extClassID");
    if (classId == u"MATERIAL" || classId == u"SORTAMENTEX") {
        if (TAPIClass* instances = filter->FindByClass(QStringLiteral("SortamentEx"))) instances->SetEnabled(true);
        if (classId == u"MATERIAL")
            if (TAPIClass* materials = filter->FindByClass(QStringLiteral("Material"))) materials->SetEnabled(true);
    }
    // From here on the filter is in force for whatever reads the current elements, so each way out
    // has to pop it once: the catch branch does so before rethrowing, the normal path right after
    // the choice.
    filter->Push();
    QString reference;
    try {
        if (ChooseFavourite) reference = ChooseFavourite();
    } catch (...) {
        PopAPIElements();
        throw;
    }
    PopAPIElements();
    om::Object* chosen = reference.isEmpty() ? nullptr : ResolveObjectReference(space_.System(), reference);
    // An object of another class, or none, leaves result_ as it was, which at first is the leaf's
    // own prototype. The window is accepted in either case.
    if (chosen && (IsKindOf(chosen, u"Material") || IsKindOf(chosen, u"SortamentEx"))) result_ = chosen;
    if (OnAccept) OnAccept();
}

void TLegacySelectPrototypeLogic::Inform() {
    om::Object* o = CurrentElement();
    // A pair node is labelled by its sortament, so the details shown are those of the sortament.
    // With no current element nothing opens.
    if (IsKindOf(o, u"SortamentMaterial")) o = LinkOf(o, u"sortament");
    if (o) InformObjectByClass(o);
}

// The base form takes ownership of the logic; Logic() then gives access to this picker's own
// actions and callbacks.
TfrmLegacySelectPrototype::TfrmLegacySelectPrototype(TCatalogSpace& space, om::Object& leaf, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TLegacySelectPrototypeLogic>(space, leaf), QStringLiteral("frmLegacySelectPrototype"),
                     TLegacySelectPrototypeLogic::kHelpContext, parent) {
    setWindowTitle(Tr(QStringLiteral("Выбор материала / сортамента"), kSelectPrototypeSection));
    setMinimumSize(460, 200);
    resize(480, 420);
    TLegacySelectPrototypeLogic& l = Logic();
    AddCommands({l.ActionSelect(), nullptr, l.ActionCollapse(), l.ActionSelected(), l.ActionInform(), nullptr,
                 l.ActionExit()});
    SetSelectAction(l.ActionSelect());
    // What a dragged node carries comes from the ReferenceOf callback set in the logic.
    Tree()->setDragEnabled(true);
    SearchBox()->Controller().SearchEdit.SetWidth(80);
    CancelButton()->setText(Tr(QStringLiteral("В&ыход"), kSelectPrototypeSection));
    l.OnExit = [this] { reject(); };
}

void TfrmLegacySelectPrototype::FormShow() {
    // The materials tree's font; applicable and other objects in the page's two colours while it asks for them.
    ApplyFontPage(Tree(), fmpMaterial);
    // The page is looked up at each call, so a change in its colours or its check mark takes
    // effect without installing the callback again.
    Logic().Tree().ForegroundOf = [](om::Object* object) -> QVariant {
        const TAbilityFontManagedPage* page = FontManagedPages().FindAbilityPage(fmpMaterial);
        // An empty value leaves the view's normal colour. The member is checked before it is read
        // because the tree mixes several classes, and not each of them need have it.
        if (!page || !page->Checked || !object || !object->classInfo().member(u"abilited")) return {};
        return ToQColor(page->ColorFor(object->get(u"abilited").toBool()));
    };
    // The buttons show no pictures; the prototype is shown once the window has settled.
    SelectButton()->setIcon(QIcon());
    CancelButton()->setIcon(QIcon());
    QTimer::singleShot(100, this, [this] {
        if (isVisible()) Logic().AfterShow();
    });
}

// Returns an object without writing the link to the leaf, which is left to the caller. The dialog
// code is not looked at: result_ starts as the leaf's prototype, so a caller cannot tell leaving
// the window from choosing the same object again.
om::Object* ExecuteLegacySelectPrototype(TCatalogSpace& space, om::Object& leaf) {
    TfrmLegacySelectPrototype window(space, leaf);
    ExecModal(window);
    // Leaving keeps the prototype the leaf had.
    return window.Logic().Result();
}

}  // namespace materials
