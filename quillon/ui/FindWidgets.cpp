/*
 * Builds the Qt controls of the search panel and of the condition editor over two logic objects,
 * FindFrame and AddFindCondForm, which own the state. User input goes to them as calls or as
 * direct writes to SimpleSearch and DesMask; their signals bring the show functions here to read
 * the state back into the controls. In the panel, captions, visibility and check marks arrive by
 * object name through ApplyControlState, so the names set here must match the keys of
 * ControlStates. Rows are addressed by index in both directions, so the lists must keep the order
 * of the logic's rows. While a show function fills controls, showing_ is set, and handlers that
 * the filling itself could fire test it. The logic objects are held by reference and must outlive
 * their widgets.
 */
#include "quillon/ui/FindWidgets.h"

#include "quillon/ui/NumberBox.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace quillon {

// Searches the children of root at any depth, not root itself, and updates each object with that
// name, so one state can drive several objects. A name without an object does nothing. Empty text
// or hint means "leave as it is", so a caption cannot be blanked through here.
void ApplyControlState(QWidget& root, const QString& name, const ControlState& state) {
    for (QObject* object : root.findChildren<QObject*>(name)) {
        // A QAction is a QObject but not a QWidget, so it has to be handled before the widget cast
        // below, which would drop it.
        if (auto* act = qobject_cast<QAction*>(object)) {
            act->setVisible(state.visible);
            act->setEnabled(state.enabled);
            if (!state.text.isEmpty())
                act->setText(state.text);
            if (!state.hint.isEmpty())
                act->setToolTip(state.hint);
            continue;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget)
            continue;
        widget->setVisible(state.visible);
        widget->setEnabled(state.enabled);
        if (!state.hint.isEmpty())
            widget->setToolTip(state.hint);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (!state.text.isEmpty())
                button->setText(state.text);
            if (button->isCheckable()) {
                // setChecked emits toggled; blocking it keeps a state written by the logic from
                // looking like a change made by the user.
                const QSignalBlocker block(button);
                button->setChecked(state.checked);
            }
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!state.text.isEmpty())
                label->setText(state.text);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            if (!state.text.isEmpty())
                box->setTitle(state.text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // For a line edit the hint serves twice: as the tooltip set above and as the grey text
            // shown while the field is empty.
            if (!state.hint.isEmpty())
                edit->setPlaceholderText(state.hint);
        }
    }
}

// --- The search panel -----------------------------------------------------------------------------------------

FindFrameWidget::FindFrameWidget(FindFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame) {
    setObjectName(QStringLiteral("frFind"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Returns a plain QWidget pointer, which is enough for adding to a layout. Controls used later
    // through their own type are created and named separately.
    const auto named = [](QWidget* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };

    auto* kinds = new QHBoxLayout;
    // Parallel to radios below: entry i of both arrays describes the same button.
    const FindFrame::SearchKind kindOf[3] = {FindFrame::byName, FindFrame::byDesignation, FindFrame::byAttrs};
    const char* const radios[3] = {"rbFindByName", "rbFindByDes", "rbFindByAttrs"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton;
        radio->setObjectName(QLatin1String(radios[i]));
        // Qt would otherwise treat the sibling radio buttons as one exclusive group and refuse to
        // uncheck the checked one. Which button is on is decided by SetKind and comes back through
        // ApplyControlState.
        radio->setAutoExclusive(false);
        // A copy for each pass, captured by value, since the click comes long after the loop has
        // ended.
        const FindFrame::SearchKind kind = kindOf[i];
        connect(radio, &QRadioButton::clicked, this, [this, kind] { frame_.SetKind(kind); });
        kinds->addWidget(radio);
    }
    kinds->addStretch();
    auto* find = new QPushButton;
    find->setObjectName(QStringLiteral("btnFind"));
    // In a dialog a push button is autoDefault and may take Enter; here Enter in a search text
    // starts the search through returnPressed.
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, [this] { frame_.Find(); });
    auto* cancel = new QPushButton;
    cancel->setObjectName(QStringLiteral("btnCancelSearch"));
    cancel->setAutoDefault(false);
    // The search runs on the calling thread, so this click is handled while Find() is still
    // active. Cancel() only sets a flag, and the scan ends when it next looks at it.
    connect(cancel, &QPushButton::clicked, this, [this] { frame_.Cancel(); });
    kinds->addWidget(find);
    kinds->addWidget(cancel);
    layout->addLayout(kinds);

    auto* box = new QGroupBox;
    box->setObjectName(QStringLiteral("gbFindProperties"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 2, 4, 2);
    boxLayout->setSpacing(2);
    auto* where = new QHBoxLayout;
    where->addWidget(named(new QLabel, "lbFindIn"));
    findWhere_ = new QComboBox;
    findWhere_->setObjectName(QStringLiteral("cbFindWhere"));
    // activated is emitted for a choice by the user and not for setCurrentIndex, so showOptions
    // can set the box without calling back into the frame. The other combo boxes rely on the same
    // rule.
    connect(findWhere_, &QComboBox::activated, this, [this](int item) { frame_.SetFindWhere(item); });
    where->addWidget(findWhere_, 1);
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pbSearch"));
    progress_->setTextVisible(true);
    progress_->setMaximumWidth(160);
    where->addWidget(progress_);
    where->addWidget(named(new QLabel, "lbTotalFind"));
    boxLayout->addLayout(where);

    auto* simplePanel = named(new QWidget, "pnSimpleSearch");
    auto* simple = new QGridLayout(simplePanel);
    simple->setContentsMargins(0, 0, 0, 0);
    simple->setVerticalSpacing(2);
    simple->addWidget(named(new QLabel, "lbSimpleSearchString"), 0, 0);
    simple_ = new QLineEdit;
    simple_->setObjectName(QStringLiteral("teSimpleSearch"));
    // textEdited follows typing but not setText, so refreshing the field does not echo. Each edit
    // is stored at once, which means Find() started by Enter already sees the full text.
    connect(simple_, &QLineEdit::textEdited, this, [this](const QString& text) { frame_.SimpleSearch = text; });
    connect(simple_, &QLineEdit::returnPressed, this, [this] { frame_.Find(); });
    simple->addWidget(simple_, 0, 1);
    simple->addWidget(named(new QLabel, "lbFindWordRule"), 1, 0);
    wordsRule_ = new QComboBox;
    wordsRule_->setObjectName(QStringLiteral("cbFindWordsRule"));
    connect(wordsRule_, &QComboBox::activated, this, [this](int item) { frame_.SetFindWordsRule(item); });
    simple->addWidget(wordsRule_, 1, 1);
    boxLayout->addWidget(simplePanel);

    auto* desPanel = named(new QWidget, "pnSearchByDesignation");
    auto* des = new QGridLayout(desPanel);
    des->setContentsMargins(0, 0, 0, 0);
    des->setVerticalSpacing(2);
    des->addWidget(named(new QLabel, "lbDesSearchPartType"), 0, 0);
    partTypes_ = new QComboBox;
    partTypes_->setObjectName(QStringLiteral("cbDesSearchPartType"));
    connect(partTypes_, &QComboBox::activated, this, [this](int item) { frame_.SetDesPartType(item); });
    des->addWidget(partTypes_, 0, 1);
    des->addWidget(named(new QLabel, "lbDesMask"), 1, 0);
    mask_ = new QLineEdit;
    mask_->setObjectName(QStringLiteral("teDesMask"));
    connect(mask_, &QLineEdit::textEdited, this, [this](const QString& text) { frame_.DesMask = text; });
    connect(mask_, &QLineEdit::returnPressed, this, [this] { frame_.Find(); });
    des->addWidget(mask_, 1, 1);
    boxLayout->addWidget(desPanel);

    auto* attrsPanel = named(new QWidget, "pnSearchByAttrs");
    auto* attrs = new QHBoxLayout(attrsPanel);
    attrs->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar;
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    conditions_ = new QTreeWidget;
    conditions_->setObjectName(QStringLiteral("tlASP"));
    conditions_->setMinimumHeight(40);
    // Ignored drops the tree's own height hint: the list takes whatever the fixed panel height
    // leaves, down to the 40 pixels set above.
    conditions_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    conditions_->setColumnCount(2);
    conditions_->setRootIsDecorated(false);
    conditions_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The last column holds only the check box. Without this the header would stretch it, while
    // the condition text in column 0 should get the spare width.
    conditions_->header()->setStretchLastSection(false);
    conditions_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    conditions_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The popup menu is made from the actions added to the tree itself, which is what command does
    // with its second action.
    conditions_->setContextMenuPolicy(Qt::ActionsContextMenu);
    conditions_->installEventFilter(this);
    // Makes a tool button and a popup item for the same FindFrame method. They are two actions
    // because each has its own name, and so its own control state. The method pointer is captured
    // by value, as the parameter is gone once command returns.
    const auto command = [&](const char* button, const char* item, void (FindFrame::*slot)()) {
        auto* act = new QAction(this);
        act->setObjectName(QLatin1String(button));
        connect(act, &QAction::triggered, this, [this, slot] { (frame_.*slot)(); });
        bar->addAction(act);
        auto* popup = new QAction(conditions_);
        popup->setObjectName(QLatin1String(item));
        connect(popup, &QAction::triggered, this, [this, slot] { (frame_.*slot)(); });
        conditions_->addAction(popup);
    };
    command("tbAddSC", "miAdd", &FindFrame::AddCondition);
    command("tbEditSC", "miEdit", &FindFrame::EditCondition);
    command("tbDelSC", "miDel", &FindFrame::DeleteCondition);
    connect(conditions_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Rebuilding the list in showConditions also moves the current item; passing that on would
        // overwrite the row the frame has selected. No item is reported as -1.
        if (!showing_)
            frame_.SetCurrentCondition(item ? conditions_->indexOfTopLevelItem(item) : -1);
    });
    connect(conditions_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged also fires for the text, and while rows are being built. Only column 1
        // carries the check box, so only a user's change there reaches the frame.
        if (!showing_ && column == 1)
            frame_.SetConditionActive(conditions_->indexOfTopLevelItem(item), item->checkState(1) == Qt::Checked);
    });
    connect(conditions_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Editing needs a selected condition, and -1 means there is none.
        if (frame_.CurrentCondition() >= 0)
            frame_.EditCondition();
    });
    attrs->addWidget(conditions_, 1);
    attrs->addWidget(bar);
    boxLayout->addWidget(attrsPanel, 1);
    layout->addWidget(box, 1);


    connect(&frame_.Controls(), &ControlStates::Changed, this, [this](const QString& name) {
        ApplyControlState(*this, name, frame_.Controls()[name]);
        // This name belongs to a column caption and not to a child object, so ApplyControlState
        // cannot set it. The second column, with the check boxes, has an empty heading.
        if (name == QLatin1String("tlColSearchRule"))
            conditions_->setHeaderLabels({frame_.Controls().Text(name), QString()});
    });
    connect(&frame_, &FindFrame::OptionsChanged, this, &FindFrameWidget::showOptions);
    connect(&frame_, &FindFrame::ConditionsChanged, this, &FindFrameWidget::showConditions);
    connect(&frame_, &FindFrame::ProgressChanged, this, &FindFrameWidget::showProgress);
    connect(&frame_, &FindFrame::LayoutChanged, this, &FindFrameWidget::showLayout);
    // Changed reports only later changes. States set before the connection above are fetched here
    // once, and the four show calls below do the same for the rest.
    for (const auto& [name, state] : frame_.Controls().All())
        ApplyControlState(*this, name, state);
    conditions_->setHeaderLabels({frame_.Controls().Text(QStringLiteral("tlColSearchRule")), QString()});
    showOptions();
    showConditions();
    showProgress();
    showLayout();
}

void FindFrameWidget::showLayout() {
    // A fixed height leaves the surrounding layout no choice, so the panel changes size only when
    // LayoutChanged brings a new value.
    setFixedHeight(frame_.FrameHeight());
}

void FindFrameWidget::showOptions() {
    showing_ = true;
    // Refills a box and selects an item without emitting index changes. An index outside the list
    // becomes -1, an empty box: with 2 items, index 2 gives -1 and index 1 is kept.
    const auto fill = [](QComboBox* box, const QStringList& items, int current) {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(current >= 0 && current < items.size() ? current : -1);
    };
    fill(findWhere_, frame_.FindWhereItems(), frame_.FindWhere());
    fill(wordsRule_, frame_.FindWordsRuleItems(), frame_.FindWordsRule());
    QStringList types;
    // Only the names go into the box, in the order of DesPartTypes. DesPartType is therefore a
    // position in that list and not the type code.
    for (const auto& [name, code] : frame_.DesPartTypes())
        types.append(name);
    fill(partTypes_, types, frame_.DesPartType());
    // setText moves the cursor to the end, so equal text is left alone: a refresh while the user
    // types in the middle of a word does not disturb the input.
    if (simple_->text() != frame_.SimpleSearch)
        simple_->setText(frame_.SimpleSearch);
    if (mask_->text() != frame_.DesMask)
        mask_->setText(frame_.DesMask);
    showing_ = false;
}

// Rebuilds the whole list, so that tree row n is condition n of the frame; the handlers pass tree
// indices straight to it.
void FindFrameWidget::showConditions() {
    showing_ = true;
    conditions_->clear();
    for (int row = 0; row < frame_.ConditionCount(); ++row) {
        auto* item = new QTreeWidgetItem(conditions_);
        item->setText(0, frame_.Condition(row).text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(1, frame_.Condition(row).active ? Qt::Checked : Qt::Unchecked);
    }
    // topLevelItem returns null for -1, so with no selected condition the list stays without a
    // current row.
    if (QTreeWidgetItem* current = conditions_->topLevelItem(frame_.CurrentCondition()))
        conditions_->setCurrentItem(current);
    showing_ = false;
}

void FindFrameWidget::showProgress() {
    // A range of 0 to 0 would turn the bar into Qt's endless busy display, so the maximum is at
    // least 1. It is set first because the position is cut to it: position 12 of 10 shows as 10,
    // since QProgressBar ignores values out of range.
    progress_->setMaximum(std::max(frame_.ProgressMax(), 1));
    progress_->setValue(std::min(frame_.ProgressPosition(), progress_->maximum()));
    progress_->setFormat(frame_.ProgressText());
}

// The attribute search has no text field, so for that kind the focus stays where it is.
void FindFrameWidget::FocusSearchText() {
    if (frame_.Kind() == FindFrame::byName)
        simple_->setFocus();
    else if (frame_.Kind() == FindFrame::byDesignation)
        mask_->setFocus();
}

// Gives the condition list its keys: Delete, Insert, and Enter on either part of the keyboard.
// Returning true stops the key before the tree handles it. Enter without a selected condition is
// not consumed and goes on as usual.
bool FindFrameWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == conditions_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            frame_.DeleteCondition();
            return true;
        }
        if (key == Qt::Key_Insert) {
            frame_.AddCondition();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && frame_.CurrentCondition() >= 0) {
            frame_.EditCondition();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- The condition editor -------------------------------------------------------------------------------------

AddFindCondDialog::AddFindCondDialog(AddFindCondForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmAddFindCond"));
    setWindowTitle(Tr(QStringLiteral("Условие поиска")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    folder_ = new QLabel;
    folder_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    folder_->setObjectName(QStringLiteral("lbCurentFolder"));
    layout->addWidget(folder_);
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("tlAttributes"));
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMinimumSize(360, 240);
    layout->addWidget(tree_, 1);
    // A top-level item is a class type and a child is one of its attributes. The second attribute
    // of the first class becomes Select(0, 1), and the class itself Select(0, -1).
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (showing_)
            return;
        if (!item)
            form_.Select(-1, -1);
        else if (QTreeWidgetItem* parent = item->parent())
            form_.Select(tree_->indexOfTopLevelItem(parent), parent->indexOfChild(item));
        else
            form_.Select(tree_->indexOfTopLevelItem(item), -1);
    });

    // These arrays and the panels built from them follow the values of AddFindCondForm::Panel, 0
    // to 2, which show() compares with the loop index. A new panel kind needs its entry at the
    // same position in each.
    const char* const panels[3] = {"pnIntCondition", "pnStringCondition", "pnStringListCondition"};
    const char* const names[3] = {"teIntAttrName", "teStrAttrName", "teStrListAttrName"};
    const char* const lists[3] = {"cbIntConditions", "cbStrConditions", "cbStringListConditions"};
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QWidget;
        panels_[i]->setObjectName(QLatin1String(panels[i]));
        auto* row = new QHBoxLayout(panels_[i]);
        row->setContentsMargins(0, 0, 0, 0);
        names_[i] = new QLineEdit;
        names_[i]->setObjectName(QLatin1String(names[i]));
        names_[i]->setReadOnly(true);
        conditions_[i] = new QComboBox;
        conditions_[i]->setObjectName(QLatin1String(lists[i]));
        conditions_[i]->addItems(AddFindCondForm::ConditionItems(AddFindCondForm::Panel(i)));
        connect(conditions_[i], &QComboBox::activated, this, [this](int index) { form_.SetConditionIndex(index); });
        row->addWidget(names_[i], 2);
        row->addWidget(conditions_[i]);
        panels_[i]->setVisible(false);
        layout->addWidget(panels_[i]);
    }
    number_ = new NumberBox;
    number_->setObjectName(QStringLiteral("seIntVal"));
    number_->setDecimals(3);
    // Without a range of its own a QDoubleSpinBox stops at 0 and 99.99, which would cut off
    // negative and larger values.
    number_->setRange(-1e12, 1e12);
    connect(number_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // valueChanged also fires for setValue in show(). The box rounds to three decimals, so
        // without this test a stored 0.12345 would go back to the form as 0.123 merely by being
        // displayed.
        if (!showing_)
            form_.SetIntVal(value);
    });
    // The cast holds because the loop above gave each panel a QHBoxLayout. The value field comes
    // after the attribute name and the condition box.
    static_cast<QHBoxLayout*>(panels_[0]->layout())->addWidget(number_, 1);
    text_ = new QLineEdit;
    text_->setObjectName(QStringLiteral("teStrVal"));
    connect(text_, &QLineEdit::textEdited, this, [this](const QString& value) { form_.SetStrVal(value); });
    static_cast<QHBoxLayout*>(panels_[1]->layout())->addWidget(text_, 1);
    list_ = new QComboBox;
    list_->setObjectName(QStringLiteral("cbStringListVal"));
    connect(list_, &QComboBox::activated, this, [this](int index) { form_.SetListIndex(index); });
    static_cast<QHBoxLayout*>(panels_[2]->layout())->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = new QPushButton(QStringLiteral("OK"));
    ok_->setObjectName(QStringLiteral("btOK"));
    // Enter presses OK. Cancel and Help give up autoDefault below, so that they do not become the
    // default button when focused.
    ok_->setDefault(true);
    auto* cancel = new QPushButton(Tr(QStringLiteral("Отмена")));
    cancel->setObjectName(QStringLiteral("btCancel"));
    cancel->setAutoDefault(false);
    auto* help = new QPushButton(Tr(QStringLiteral("Справка")));
    help->setObjectName(QStringLiteral("btHelp"));
    help->setAutoDefault(false);
    for (QPushButton* b : {ok_, cancel, help})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // The buttons do not close the dialog themselves: they call the form, which decides on the
    // result, for example Close(mrCancel) for Cancel.
    connect(ok_, &QPushButton::clicked, this, [this] { form_.btOKClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { form_.btCancelClick(); });
    connect(help, &QPushButton::clicked, this, [this] { form_.btHelpClick(); });

    connect(&form_, &AddFindCondForm::TreeChanged, this, &AddFindCondDialog::showTree);
    connect(&form_, &AddFindCondForm::Changed, this, &AddFindCondDialog::show);
    form_.SetView(this);
    // The tree has to be filled first, because show() finds the chosen item by its indices.
    showTree();
    show();
}

AddFindCondDialog::~AddFindCondDialog() {
    // The form outlives this dialog and would otherwise keep a pointer to a destroyed view.
    form_.SetView(nullptr);
}

int AddFindCondDialog::Exec() {
    if (parentWidget()) {
        // The final size is needed before centring. For a parent window at (100, 100) of 800 by
        // 600 and a dialog of 400 by 300, the centres are (499, 399) and (199, 149), so the dialog
        // moves to (300, 250).
        adjustSize();
        move(parentWidget()->geometry().center() - rect().center());
    }
    // A condition opened to be changed has the focus in its value, chosen: what the user types replaces it. A new
    // one starts in the list of attributes.
    switch (form_.VisiblePanel()) {
    case AddFindCondForm::pnIntCondition:
        number_->setFocus();
        number_->selectAll();
        break;
    case AddFindCondForm::pnStringCondition:
        text_->setFocus();
        text_->selectAll();
        break;
    case AddFindCondForm::pnStringListCondition: list_->setFocus(); break;
    default: tree_->setFocus(); break;
    }
    return exec();
}

// Rebuilds the tree in the order of Rows(), so item positions can serve as arguments to Select.
// The clearing is hidden from the form by showing_, and the form's choice is put back by the next
// show().
void AddFindCondDialog::showTree() {
    showing_ = true;
    folder_->setText(form_.CurrentFolderText());
    tree_->clear();
    const QBrush silver(QColor(192, 192, 192));
    for (const AddFindCondForm::ClassRow& row : form_.Rows()) {
        auto* top = new QTreeWidgetItem(tree_, {row.name});
        top->setBackground(0, silver);
        for (const AddFindCondForm::AttrRow& attr : row.attrs)
            new QTreeWidgetItem(top, {attr.name});
    }
    showing_ = false;
}

// Copies the form's state into the controls. It hides QWidget::show() and does not open the
// window; Exec() does that through exec().
void AddFindCondDialog::show() {
    showing_ = true;
    // pnNone is -1 and equals no index of the loop, so all three panels are hidden until an
    // attribute is chosen.
    const int panel = form_.VisiblePanel();
    for (int i = 0; i < 3; ++i) {
        panels_[i]->setVisible(i == panel);
        if (i == panel) {
            names_[i]->setText(form_.PanelAttrName());
            // A name too long for the field would show its end after setText; this brings its
            // beginning into view.
            names_[i]->setCursorPosition(0);
            conditions_[i]->setCurrentIndex(form_.ConditionIndex());
        }
    }
    // With no class selected the index is -1 and the lookup gives null, which leaves the tree as
    // it is. An attribute index of -1 stands for the class row itself.
    if (QTreeWidgetItem* top = tree_->topLevelItem(form_.SelectedClass())) {
        QTreeWidgetItem* item = form_.SelectedAttr() >= 0 ? top->child(form_.SelectedAttr()) : top;
        // Skipped when the item is already current, so a refresh after each typed character does
        // not scroll the tree or reopen a branch the user has closed.
        if (item && tree_->currentItem() != item) {
            if (item->parent())
                item->parent()->setExpanded(true);
            tree_->setCurrentItem(item);
            tree_->scrollToItem(item);
        }
    }
    // Written only when different, as setting a value rewrites the field's text and would disturb
    // someone typing in it. The text field below is treated the same way.
    if (number_->value() != form_.IntVal())
        number_->setValue(form_.IntVal());
    if (text_->text() != form_.StrVal())
        text_->setText(form_.StrVal());
    {
        // Clearing and filling a combo box moves its current index; the block keeps these steps
        // silent until the form's own index is set, where -1 shows no choice.
        const QSignalBlocker block(list_);
        if (list_->count() != form_.ListValues().size()) {
            list_->clear();
            list_->addItems(form_.ListValues());
        }
        list_->setCurrentIndex(form_.ListIndex());
    }
    ok_->setEnabled(form_.OKEnabled());
    showing_ = false;
}

}  // namespace quillon
