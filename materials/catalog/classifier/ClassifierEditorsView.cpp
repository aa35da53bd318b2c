/*
 * Builds the classifier dialogs and the properties frame from Qt widgets and runs them modally.
 * Each dialog holds a logic object made in its initializer list: widgets are filled from that
 * object's getters, user signals are passed to its methods, and the view is read back afterwards.
 * The leaf window lends part of its logic to the properties frame, so both show the same rows and
 * link. The free functions create a window on the stack, run it through ExecModal and turn the
 * outcome into a return value. The filters window also needs its undo block opened before the
 * modal run and closed exactly once.
 */
#include "materials/catalog/classifier/ClassifierEditorsView.h"

#include "materials/forms/CommonUtils.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Localizer.h"
#include "materials/properties/DescriptionEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QKeySequence>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace materials {

namespace {

// In these captions "&" marks the letter that Qt underlines and uses with Alt, so "O&K" answers to
// Alt+K. A translation should keep one such letter, distinct within its window.
constexpr TResourceString rsClassifierValueCaption{"Редактирование значения"};
constexpr TResourceString rsClassifierProperty{"Свойство"};
constexpr TResourceString rsClassifierValue{"Значение"};
constexpr TResourceString rsClassifierUnit{"Единица измерения"};
constexpr TResourceString rsClassifierClear{"О&чистить"};
constexpr TResourceString rsClassifierOk{"O&K"};
constexpr TResourceString rsClassifierCancelButton{"О&тмена"};
constexpr TResourceString rsClassifierHelp{"С&правка"};
constexpr TResourceString rsClassifierError{"О&шибка"};
constexpr TResourceString rsClassifierPropertiesPage{"Свойства"};
constexpr TResourceString rsClassifierLinkedPage{"Сопоставленный объект"};
constexpr TResourceString rsClassifierName{"Наименование"};
constexpr TResourceString rsClassifierUnitColumn{"Ед.изм."};
constexpr TResourceString rsClassifierCategory{"Категория"};
constexpr TResourceString rsClassifierLeafGroup{"Объект внешнего классификатора"};
constexpr TResourceString rsClassifierLinkGroup{"Связанный объект справочника Велмира"};
constexpr TResourceString rsClassifierCode{"Код:"};
constexpr TResourceString rsClassifierSync{"Синхронизировать код материала"};
constexpr TResourceString rsClassifierDeleteLink{"У&далить связь"};
constexpr TResourceString rsClassifierQuit{"Выход"};
constexpr TResourceString rsClassifierViewInherited{"Унаследованные свойства"};
constexpr TResourceString rsClassifierSource{"Информация об источнике свойства"};
constexpr TResourceString rsClassifierChange{"Изменить значение..."};
constexpr TResourceString rsClassifierGroupBy{"Группировка по категориям"};
constexpr TResourceString rsClassifierShowLinked{"Показать сопоставленный объект"};
constexpr TResourceString rsClassifierRoot{"Корне&вая группа"};
constexpr TResourceString rsClassifierFiltersCaption{"Внешний классификатор. Фильтры"};
constexpr TResourceString rsClassifierApply{"При&менить"};
// The captions are registered by address, so a new constant above has to be added to this list as
// well.
const TResourceStringRegistration classifierViewTexts{
    "ClassifierEditorsView",
    {&rsClassifierValueCaption, &rsClassifierProperty, &rsClassifierValue, &rsClassifierUnit, &rsClassifierClear,
     &rsClassifierOk, &rsClassifierCancelButton, &rsClassifierHelp, &rsClassifierError, &rsClassifierPropertiesPage,
     &rsClassifierLinkedPage, &rsClassifierName, &rsClassifierUnitColumn, &rsClassifierCategory,
     &rsClassifierLeafGroup, &rsClassifierLinkGroup, &rsClassifierCode, &rsClassifierSync, &rsClassifierDeleteLink,
     &rsClassifierQuit, &rsClassifierViewInherited, &rsClassifierSource, &rsClassifierChange, &rsClassifierGroupBy,
     &rsClassifierShowLinked, &rsClassifierRoot, &rsClassifierFiltersCaption, &rsClassifierApply}};

// Gives a null pixmap when the common utilities do not exist. Callers pass the result straight to
// icons and labels, which then stay blank, so they need no check of their own.
QPixmap CommonPixmap(int index) {
    TdmCommonUtils* utils = GetCommonUtils();
    return utils ? QPixmap::fromImage(utils->ImageList.Image(index)) : QPixmap();
}

// The context number is captured by value because the button outlives this call. `parent` owns the
// button and is also the receiver of the connection, so neither lasts longer than the window.
QPushButton* HelpButton(QWidget* parent, int context) {
    auto* help = new QPushButton(Tr(rsClassifierHelp), parent);
    QObject::connect(help, &QPushButton::clicked, parent, [context] { ShowHelpContext(context); });
    return help;
}

}  // namespace

// ---- value editor ----

TfrmExternalPropEditor::TfrmExternalPropEditor(TCatalogSpace& space, om::Object& prop, QWidget* parent)
    : QDialog(parent), logic_(space, prop) {
    setObjectName(QStringLiteral("frmExternalPropEditor"));
    setWindowTitle(Tr(rsClassifierValueCaption));
    SetHelpContextOf(this, TExternalPropEditorLogic::kHelpContext);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(logic_.PropertyName(), this);
    name_->setReadOnly(true);
    form->addRow(Tr(rsClassifierProperty), name_);
    layout->addLayout(form);

    pages_ = new QStackedWidget(this);
    auto* numberPage = new QWidget(pages_);
    auto* numberForm = new QFormLayout(numberPage);
    number_ = new QLineEdit(numberPage);
    number_->setObjectName(QStringLiteral("edValueNumber"));
    units_ = new QComboBox(numberPage);
    // Filled before any signal is connected. The selected unit is not set here: showEvent does
    // that once the logic has chosen it.
    units_->addItems(logic_.Units());
    unitLabel_ = new QLabel(Tr(rsClassifierUnit), numberPage);
    numberForm->addRow(Tr(rsClassifierValue), number_);
    numberForm->addRow(unitLabel_, units_);
    // Without a unit in the definition the label and the list stay visible but greyed, so the
    // number page keeps its layout.
    unitLabel_->setEnabled(logic_.UnitEnabled());
    units_->setEnabled(logic_.UnitEnabled());
    auto* enumPage = new QWidget(pages_);
    auto* enumRow = new QHBoxLayout(enumPage);
    enums_ = new QComboBox(enumPage);
    enums_->addItems(logic_.EnumItems());
    auto* clear = new QPushButton(Tr(rsClassifierClear), enumPage);
    enumRow->addWidget(new QLabel(Tr(rsClassifierValue), enumPage));
    enumRow->addWidget(enums_, 1);
    enumRow->addWidget(clear);
    auto* textPage = new QWidget(pages_);
    auto* textForm = new QFormLayout(textPage);
    text_ = new QLineEdit(textPage);
    textForm->addRow(Tr(rsClassifierValue), text_);
    // The order of these three calls must follow TPage, because the page is chosen by its number:
    // pgNumber is 0, pgEnum 1 and pgText 2. Swapping two calls would show the wrong field for a
    // property.
    pages_->addWidget(numberPage);
    pages_->addWidget(enumPage);
    pages_->addWidget(textPage);
    pages_->setCurrentIndex(int(logic_.Page()));
    layout->addWidget(pages_);

    auto* buttons = new QHBoxLayout;
    error_ = new QPushButton(Tr(rsClassifierError), this);
    ok_ = new QPushButton(Tr(rsClassifierOk), this);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(Tr(rsClassifierCancelButton), this);
    buttons->addWidget(error_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(HelpButton(this, TExternalPropEditorLogic::kHelpContext));
    layout->addLayout(buttons);

    // The stored values are loaded into all three pages, whichever is visible. setText does not
    // emit textEdited, so loading a value does not count as an edit.
    number_->setText(logic_.NumberText());
    text_->setText(logic_.Text());
    enums_->setCurrentIndex(logic_.EnumIndex());
    // textEdited comes from typing only. With textChanged, the setText in the unit handler below
    // would send the converted number back to EditNumber as if the user had typed it.
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.EditNumber(t);
        ShowState();
    });
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& t) {
        logic_.EditText(t);
        ShowState();
    });
    // `activated` reports a choice by the user, so the setCurrentIndex in showEvent triggers no
    // conversion. The conversion happens inside the logic, which is why the number is read back
    // afterwards.
    connect(units_, &QComboBox::activated, this, [this](int index) {
        logic_.ChooseUnit(index);
        number_->setText(logic_.NumberText());
    });
    connect(enums_, &QComboBox::activated, this, [this](int index) { logic_.ChooseEnum(index); });
    // Both sides are reset by hand: setCurrentIndex(-1) empties the box but does not emit
    // `activated`, so the logic would otherwise keep the old index.
    connect(clear, &QPushButton::clicked, this, [this] {
        logic_.ClearEnum();
        enums_->setCurrentIndex(-1);
    });
    connect(error_, &QPushButton::clicked, this, [this] { logic_.ShowError(); });
    // A false answer from Confirm leaves the window open with the user's input intact. accept()
    // therefore runs only after the value has been dealt with.
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (logic_.Confirm()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The handlers above run only on edits, so the first state of the buttons is set here, before
    // the height is taken from the size hint.
    ShowState();
    // Only the width can change.
    setFixedHeight(sizeHint().height());
}

// Runs after each edit of the number or the text, since the logic may then allow or forbid OK and
// show or hide the error button.
void TfrmExternalPropEditor::ShowState() {
    ok_->setEnabled(logic_.OkEnabled());
    error_->setVisible(logic_.ErrorVisible());
}

// The logic's Show() must come before UnitIndex() is read, as it is what selects the definition's
// unit. An index of -1 leaves the unit box empty. Focus goes to the field of the visible page, so
// typing can start at once.
void TfrmExternalPropEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    logic_.Show();
    units_->setCurrentIndex(logic_.UnitIndex());
    switch (logic_.Page()) {
    case TExternalPropEditorLogic::pgNumber: number_->setFocus(); break;
    case TExternalPropEditorLogic::pgEnum: enums_->setFocus(); break;
    case TExternalPropEditorLogic::pgText: text_->setFocus(); break;
    }
}

// The dialog result is not needed, because Confirm has already stored the value by the time the
// window is accepted.
void EditExternalProp(TCatalogSpace& space, om::Object& prop) {
    TfrmExternalPropEditor editor(space, prop);
    ExecModal(editor);
}

// ---- properties frame ----

TframeLegacyPropertiesGrid::TframeLegacyPropertiesGrid(TCatalogSpace& space, QWidget* parent,
                                                       TLegacyPropertiesLogic* logic)
    : QFrame(parent),
      own_(logic ? std::unique_ptr<TLegacyPropertiesLogic>() : std::make_unique<TLegacyPropertiesLogic>(space)),
      logic_(logic ? logic : own_.get()) {
    // A logic passed by the host is borrowed and never deleted here; without one the frame creates
    // its own in own_. As logic_ is initialised from own_.get(), own_ has to be declared before it
    // in the class.
    setObjectName(QStringLiteral("frameLegacyPropertiesGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pages_ = new QTabWidget(this);
    grid_ = new QTreeWidget(pages_);
    grid_->setObjectName(QStringLiteral("TableView"));
    // Column 0 holds the icon of inherited rows, 1 the name, 2 the value, 3 the unit and 4 the
    // category. ShowRows writes by these numbers, so the two places must change together.
    grid_->setColumnCount(5);
    grid_->setHeaderLabels({QString(), Tr(rsClassifierName), Tr(rsClassifierValue), Tr(rsClassifierUnitColumn),
                            Tr(rsClassifierCategory)});
    grid_->header()->resizeSection(0, 24);
    grid_->setRootIsDecorated(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_->addTab(grid_, Tr(rsClassifierPropertiesPage));
    auto* linked = new QWidget(pages_);
    auto* linkedLayout = new QVBoxLayout(linked);
    linkedTree_ = new QTreeWidget(linked);
    linkedTree_->setHeaderHidden(true);
    // Stops the user from folding the branches; ShowRows can still expand them from code.
    linkedTree_->setItemsExpandable(false);
    linkedInstance_ = new QLabel(linked);
    linkedLayout->addWidget(linkedTree_);
    linkedLayout->addWidget(linkedInstance_);
    pages_->addTab(linked, Tr(rsClassifierLinkedPage));
    layout->addWidget(pages_);
    connect(logic_, &TLegacyPropertiesLogic::Changed, this, [this] { ShowRows(); });
    // The item is null when nothing is current, and a category heading carries no pointer in
    // UserRole. Both cases reach the logic as a null property, so its actions do not work on a
    // stale row.
    connect(grid_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        logic_->SetCurrent(item ? static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr);
    });
    // A double click on a category heading finds a null pointer and is ignored.
    connect(grid_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (auto* prop = static_cast<om::Object*>(item->data(0, Qt::UserRole).value<void*>())) logic_->DoubleClick(prop);
    });
    connect(linkedTree_, &QTreeWidget::itemDoubleClicked, this, [this] { logic_->ShowLinked(); });
    // Fills the frame with what the logic already holds; later refreshes arrive through Changed.
    ShowRows();
}

void TframeLegacyPropertiesGrid::SetTabsVisible(bool visible) { pages_->tabBar()->setVisible(visible); }

// Rebuilds both pages from scratch. The current property is remembered before the tree is emptied,
// since its item is destroyed, and the same property is selected again among the new rows. If it
// is no longer listed, for example an inherited one after these were hidden, no row is selected
// for it.
void TframeLegacyPropertiesGrid::ShowRows() {
    om::Object* current = logic_->Current();
    grid_->clear();
    const bool grouped = logic_->Grouped();
    // When grouped, the category stands in the heading rows, so its column would only repeat it.
    // The headings also need the expand marks that a flat list does without.
    grid_->setColumnHidden(4, grouped);
    grid_->setRootIsDecorated(grouped);
    QHash<QString, QTreeWidgetItem*> categories;
    for (const TLegacyPropertiesLogic::TRow& row : logic_->Rows()) {
        QTreeWidgetItem* parent = nullptr;
        if (grouped) {
            // The hash gives a null entry for a category met for the first time, and the reference
            // lets the new heading be stored straight into it. Headings follow first appearance:
            // rows of categories A, B, A give the headings A and B, with two rows under A.
            QTreeWidgetItem*& group = categories[row.Category];
            if (!group) {
                group = new QTreeWidgetItem(grid_, {QString(), row.Category});
                group->setExpanded(true);
            }
            parent = group;
        }
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(grid_);
        item->setText(1, row.Name);
        item->setText(2, row.Value);
        item->setText(3, row.Unit);
        item->setText(4, row.Category);
        if (row.Inherited) item->setIcon(0, CommonPixmap(20));
        // The pointer ties the row to its property and is what the click and selection handlers
        // read back. The item does not own the object.
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(row.Prop)));
        // Selecting the item emits currentItemChanged, so the logic is told of its own current
        // property again.
        if (row.Prop == current) grid_->setCurrentItem(item);
    }
    // The linked object.
    linkedTree_->clear();
    // The path runs from the outermost group to the material, and each text becomes the child of
    // the one before it. With three texts, the first two get image 2 and the last gets image 12.
    // An empty path leaves the tree empty.
    linkedInstance_->clear();
    const QStringList path = logic_->MaterialPath();
    QTreeWidgetItem* up = nullptr;
    for (int i = 0; i < path.size(); ++i) {
        auto* item = up ? new QTreeWidgetItem(up, {path[i]}) : new QTreeWidgetItem(linkedTree_, {path[i]});
        item->setIcon(0, CommonPixmap(i + 1 < path.size() ? 2 : 12));
        item->setExpanded(true);
        up = item;
    }
    // The tree also stays visible, though empty, when nothing is linked; only a sortament instance
    // replaces it with the label. The text is read from Linked() without a null check, which
    // relies on that link kind implying an object.
    linkedTree_->setVisible(logic_->LinkKind() != TLegacyPropertiesLogic::lkSortamentEx);
    if (logic_->LinkKind() == TLegacyPropertiesLogic::lkSortamentEx)
        linkedInstance_->setText(logic_->Linked()->get(u"displayValue").toString());
}

// ---- leaf window ----

TfrmClassLeafEditor::TfrmClassLeafEditor(TCatalogSpace& space, om::Object& leaf, int mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), logic_(space, leaf, mode) {
    setObjectName(QStringLiteral("frmClassLeafEditor"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, TClassLeafEditorLogic::kHelpContext);
    auto* layout = new QVBoxLayout(this);

    auto* leafGroup = new QGroupBox(Tr(rsClassifierLeafGroup), this);
    auto* leafLayout = new QVBoxLayout(leafGroup);
    auto* bar = new QToolBar(leafGroup);
    // Creates an action, adds it to the toolbar and appends it to actions_. The logic finds the
    // actions by position, so the order of the five calls below is part of the contract: inserting
    // one in the middle would shift the meaning of those after it. A null key means no shortcut.
    auto action = [&](const TResourceString& text, const char* key, int image, bool checkable) {
        auto* a = new QAction(Tr(text), this);
        if (key) a->setShortcut(QKeySequence(QString::fromLatin1(key)));
        a->setIcon(CommonPixmap(image));
        a->setCheckable(checkable);
        bar->addAction(a);
        actions_ << a;
        return a;
    };
    // Checked before the actions are bound, so the logic finds inherited properties switched on
    // from the start.
    action(rsClassifierViewInherited, "Alt+I", 20, true)->setChecked(true);
    action(rsClassifierSource, "F3", 37, false);
    action(rsClassifierChange, "F4", 3, false);
    action(rsClassifierGroupBy, "Alt+F", 6, true);
    action(rsClassifierShowLinked, nullptr, 18, false);
    leafLayout->addWidget(bar);
    // The frame works on this window's own properties logic, so the rows, the link and the toolbar
    // actions share one state.
    frame_ = new TframeLegacyPropertiesGrid(space, leafGroup, &logic_.Properties());
    // Keeps the properties page in front without offering the other one, as this window shows the
    // link in its own group below.
    frame_->SetTabsVisible(false);
    // With this policy Qt builds the context menu from the widget's own actions, so the menu and
    // the toolbar share the same objects, check marks and enabled states.
    frame_->Grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    frame_->Grid()->addActions(actions_);
    leafLayout->addWidget(frame_);
    layout->addWidget(leafGroup, 1);

    auto* linkGroup = new QGroupBox(Tr(rsClassifierLinkGroup), this);
    auto* linkLayout = new QGridLayout(linkGroup);
    image_ = new QLabel(linkGroup);
    code_ = new QLineEdit(linkGroup);
    code_->setReadOnly(true);
    linked_ = new QLineEdit(linkGroup);
    linked_->setReadOnly(true);
    select_ = new QPushButton(QStringLiteral("..."), linkGroup);
    select_->setObjectName(QStringLiteral("beObjProperties"));
    sync_ = new QCheckBox(Tr(rsClassifierSync), linkGroup);
    delete_ = new QPushButton(Tr(rsClassifierDeleteLink), linkGroup);
    linkLayout->addWidget(image_, 0, 0);
    linkLayout->addWidget(new QLabel(Tr(rsClassifierCode), linkGroup), 0, 1);
    linkLayout->addWidget(code_, 0, 2);
    linkLayout->addWidget(linked_, 1, 0, 1, 3);
    linkLayout->addWidget(select_, 1, 3);
    linkLayout->addWidget(sync_, 2, 0, 1, 3);
    linkLayout->addWidget(delete_, 2, 3);
    layout->addWidget(linkGroup);
    auto* buttons = new QHBoxLayout;
    auto* quit = new QPushButton(Tr(rsClassifierQuit), this);
    buttons->addStretch(1);
    buttons->addWidget(quit);
    buttons->addWidget(HelpButton(this, TClassLeafEditorLogic::kHelpContext));
    layout->addLayout(buttons);

    // Binding waits until all five actions exist and comes before the first ShowState, which reads
    // the rows.
    logic_.Properties().BindActions(actions_);
    connect(&logic_, &TClassLeafEditorLogic::Changed, this, [this] { ShowState(); });
    connect(select_, &QPushButton::clicked, this, [this] { logic_.Select(); });
    connect(delete_, &QPushButton::clicked, this, [this] { logic_.DeleteLink(); });
    // Only remembers the wish; the logic uses it when an object is selected and when the window
    // closes.
    connect(sync_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetSyncCode(on); });
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 480);
    ShowState();
}

// Repaints the whole window, including the frame's rows, so one Changed signal from the logic is
// enough after a link is made or removed.
void TfrmClassLeafEditor::ShowState() {
    // Indexed by LinkImage(): 0, no link, gives -1 and a blank label; 1, a material, gives image
    // 12; 2, a sortament instance, gives image 14. A new link kind needs an entry here too.
    static const int kImages[] = {-1, 12, 14};
    const int image = kImages[logic_.LinkImage()];
    image_->setPixmap(image < 0 ? QPixmap() : CommonPixmap(image));
    code_->setText(logic_.Code());
    linked_->setText(logic_.LinkedText());
    select_->setEnabled(logic_.SelectEnabled());
    sync_->setEnabled(logic_.SyncEnabled());
    delete_->setEnabled(logic_.DeleteLinkEnabled());
    frame_->ShowRows();
}

// The Exit button, Esc and the title bar's close button all end in done(), so the closing step of
// the logic runs whichever way the user leaves. It comes before the base call, while the window is
// still open.
void TfrmClassLeafEditor::done(int result) {
    logic_.Close();
    QDialog::done(result);
}

// Returns 1 however the window was left: it has no cancel button, and its changes are made while
// it is open.
int ShowClassLeafEditor(TCatalogSpace& space, om::Object& leaf, int mode) {
    TfrmClassLeafEditor editor(space, leaf, mode);
    ExecModal(editor);
    return 1;
}

// ---- group window ----

TfrmClassNodeEditor::TfrmClassNodeEditor(TCatalogSpace& space, om::Object& node, int mode, QWidget* parent)
    : QDialog(parent), logic_(space, node, mode) {
    setObjectName(QStringLiteral("frmClassNodeEditor"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, logic_.HelpContext());
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(logic_.Name(), this);
    name_->setReadOnly(!logic_.NameEditable());
    form->addRow(Tr(rsClassifierName), name_);
    layout->addLayout(form);
    root_ = new QCheckBox(Tr(rsClassifierRoot), this);
    root_->setChecked(logic_.RootChecked());
    root_->setEnabled(logic_.RootEnabled());
    layout->addWidget(root_);
    description_ = new TfrmDescriptionEditor(this);
    // Mode 2 is information only: the description is locked here, the name field above is
    // read-only and OK is hidden below.
    description_->Logic().SetEditable(logic_.Mode() != 2);
    description_->Logic().SetOwnerObject(&node);
    layout->addWidget(description_, 1);
    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(Tr(rsClassifierOk), this);
    cancel_ = new QPushButton(logic_.CancelCaption(), this);
    // A hidden OK could not serve as the default, so in information mode Enter goes to the cancel
    // button instead.
    ok_->setVisible(logic_.OkVisible());
    (logic_.OkVisible() ? ok_ : cancel_)->setDefault(true);
    description_->CancelButton = cancel_;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(HelpButton(this, logic_.HelpContext()));
    layout->addLayout(buttons);
    // The name goes to the logic first, because OkEnabled() is asked straight afterwards and must
    // judge the new text.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_.SetName(text);
        ok_->setEnabled(logic_.OkEnabled());
    });
    connect(root_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetRoot(on); });
    connect(ok_, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    ok_->setEnabled(logic_.OkEnabled());
    resize(460, 360);
}

// The description is saved through a callback, which lets the logic decide when to run it in
// relation to storing the name and the root flag. The window closes only when the whole sequence
// succeeds.
void TfrmClassNodeEditor::Confirm() {
    if (logic_.Confirm([this] { return description_->Logic().SaveDescription(); })) {
        accept();
        return;
    }
    // After a failure the user is taken to the description. OK stays off until something enables
    // it again, such as an edit of the name, which asks OkEnabled() anew.
    description_->Editor()->setFocus();
    ok_->setEnabled(false);
}

void TfrmClassNodeEditor::Cancel() {
    description_->Logic().Clear();
    reject();
}

// True only after Confirm() has succeeded, as that is the one place where this window accepts.
bool ShowClassNodeEditor(TCatalogSpace& space, om::Object& node, int mode) {
    TfrmClassNodeEditor editor(space, node, mode);
    return ExecModal(editor) == QDialog::Accepted;
}

// ---- filters window ----

TfrmLegacyFilters::TfrmLegacyFilters(TCatalogSpace& space, QWidget* parent) : QDialog(parent), logic_(space) {
    setObjectName(QStringLiteral("frmLegacyFilters"));
    setWindowTitle(Tr(rsClassifierFiltersCaption));
    SetHelpContextOf(this, TLegacyFiltersLogic::kHelpContext);
    auto* layout = new QVBoxLayout(this);
    // One row per filter, in the order of Filters(). The row number is used directly as the index
    // into that list, so sorting the grid would attach checks to the wrong filters.
    grid_ = new QTableWidget(int(logic_.Filters().size()), 2, this);
    grid_->setHorizontalHeaderLabels({QString(), Tr(rsClassifierName)});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->horizontalHeader()->resizeSection(0, 28);
    // The rows are filled before itemChanged is connected. The other way round, setting up each
    // check box would call SetEnabled while the window is still being built, before the undo block
    // is open.
    for (int row = 0; row < grid_->rowCount(); ++row) {
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(logic_.Enabled(row) ? Qt::Checked : Qt::Unchecked);
        grid_->setItem(row, 0, check);
        auto* name = new QTableWidgetItem(logic_.Filters()[size_t(row)]->get(u"name").toString());
        // Leaving out the editable flag keeps the filter's name from being changed in the grid.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid_->setItem(row, 1, name);
    }
    layout->addWidget(grid_);
    auto* buttons = new QHBoxLayout;
    apply_ = new QPushButton(Tr(rsClassifierApply), this);
    apply_->setDefault(true);
    cancel_ = new QPushButton(Tr(rsClassifierCancelButton), this);
    buttons->addStretch(1);
    buttons->addWidget(apply_);
    buttons->addWidget(cancel_);
    buttons->addWidget(HelpButton(this, TLegacyFiltersLogic::kHelpContext));
    layout->addLayout(buttons);
    // A check is posted at once.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only the check box column matters. The logic changes the filter immediately, and it is
        // the undo block that allows Cancel to take the change back.
        if (item->column() == 0) logic_.SetEnabled(item->row(), item->checkState() == Qt::Checked);
    });
    connect(apply_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 300);
}

// Ends the undo block once, by committing it on acceptance or rolling it back on any other result.
// finished_ guards against a second call, which ExecuteLegacyFilters can make. applied_ takes the
// answer of Apply(), so accepting without a change leaves it false.
void TfrmLegacyFilters::done(int result) {
    if (!finished_) {
        finished_ = true;
        if (result == QDialog::Accepted) applied_ = logic_.Apply();
        else logic_.Cancel();
    }
    QDialog::done(result);
}

// Start() has to come after the window is built, which only reads the filters, and before the
// modal run, in which the first check may already change one.
bool ExecuteLegacyFilters(TCatalogSpace& space) {
    TfrmLegacyFilters window(space);
    window.Logic().Start();
    ExecModal(window);
    // A runner that answers without closing the window leaves it open: its block goes back.
    if (!window.Applied()) window.done(QDialog::Rejected);
    // False covers both a cancelled window and one accepted without changes. In those cases done()
    // was called again just above, but finished_ was already set, so a block that had been
    // committed is not rolled back.
    return window.Applied();
}

}  // namespace materials
