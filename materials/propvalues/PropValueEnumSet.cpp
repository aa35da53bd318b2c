// The enumeration-set editor and its set-choice dialog.

#include "materials/propvalues/PropValueEditors.h"

#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

// Edits a property value made of several sets of enumeration items: a docked list of sets, and a
// modal dialog that ticks the items of one set. The two share the checked() marks on the
// definition's items: the list editor prepares them before the dialog opens, the dialog shows them
// as check boxes and writes each tick back, and its OK builds the set from them. Sets are made,
// changed and deleted in the editor's scratch value. After each such step Refresh rebuilds the
// list and tells the host, and StoreValue carries the result into a real value.
constexpr TResourceString rsSetCaption{"Выбор значения"};
constexpr TResourceString rsSetValue{"Значение"};
constexpr TResourceString rsSetItemDescription{"Описание значения"};
constexpr TResourceString rsSetAll{"Выделить все"};
constexpr TResourceString rsSetNone{"Снять выделение со всех"};
constexpr TResourceString rsSetToggle{"Изменить выделение"};
constexpr TResourceString rsSetOk{"O&K"};
constexpr TResourceString rsSetCancel{"О&тмена"};
constexpr TResourceString rsSetHelp{"С&правка"};
constexpr TResourceString rsSetExists{"Набор значений \"%s\" уже существует"};
constexpr TResourceString rsSetColumn{"Набор значений"};
constexpr TResourceString rsSetDescriptionBox{"Описание набора значений"};
constexpr TResourceString rsSetInsert{"Создать"};
constexpr TResourceString rsSetEdit{"Изменить..."};
constexpr TResourceString rsSetDelete{"Удалить"};
// Registers the captions above under one form name; a caption added there belongs in this list
// too.
const TResourceStringRegistration enumSetTexts{"frmEnumSetEditor",
    {&rsSetCaption, &rsSetValue, &rsSetItemDescription, &rsSetAll, &rsSetNone, &rsSetToggle, &rsSetOk, &rsSetCancel,
     &rsSetHelp, &rsSetExists, &rsSetColumn, &rsSetDescriptionBox, &rsSetInsert, &rsSetEdit, &rsSetDelete}};

// Serves both the dialog's help key and its Help button, so the two open the same topic.
constexpr int kSetHelpContext = 843;

// The order of the dialog's rows. The comparison is plain QString order, by character code: "10"
// comes before "2", and "Z" before "a". Equal texts keep the definition's order.
std::vector<TPropDefEnumItem*> itemsByValue(TPropDef* propDef) {
    std::vector<TPropDefEnumItem*> items;
    for (TPropDefEnumItem* item : propDef->items()) items.push_back(item);
    std::stable_sort(items.begin(), items.end(),
                     [](TPropDefEnumItem* a, TPropDefEnumItem* b) { return a->itemValue() < b->itemValue(); });
    return items;
}

// A set's items by code, "[a; b]".
QString setText(TPropSubValue* set) {
    std::vector<TPropDefEnumItem*> items;
    for (TPropDefEnumItem* item : set->item()) items.push_back(item);
    // Sorted by code but shown by itemValue: codes 2 "red" and 1 "blue" give "[blue; red]". A set
    // without items gives "[]".
    std::stable_sort(items.begin(), items.end(), [](TPropDefEnumItem* a, TPropDefEnumItem* b) { return a->code() < b->code(); });
    QStringList values;
    for (TPropDefEnumItem* item : items) values << item->itemValue();
    return u'[' + values.join(QStringLiteral("; ")) + u']';
}

// Whether another set of the owner than `except` has the canonical text of `probe` (case-insensitively).
bool duplicateOf(TPropValue* owner, TPropSubValue* probe, TPropSubValue* except) {
    const QString canonical = probe->canonical();
    for (TPropSubValue* other : owner->propSubValue())
        if (other != probe && other != except && !other->isDeleted() &&
            other->canonical().compare(canonical, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Expects the checked() marks to be set by the caller: it does not read the items of `set` to fill
// the boxes. Cancel leaves the sets alone but does not put the marks back, so they have to be
// prepared anew before each opening.
class TfrmEnumSetEditor : public QDialog {
public:
    TfrmEnumSetEditor(TPropValue* owner, TPropDef* propDef, TPropSubValue* set)
        : owner_(owner), propDef_(propDef), set_(set), items_(itemsByValue(propDef)) {
        setObjectName(QStringLiteral("frmEnumSetEditor"));
        setWindowTitle(Tr(rsSetCaption));
        AddHelpKey(*this, kSetHelpContext);
        setMinimumSize(480, 300);
        auto* layout = new QVBoxLayout(this);
        grid_ = new QTableWidget(int(items_.size()), 3, this);
        grid_->setObjectName(QStringLiteral("tvItems"));
        grid_->setHorizontalHeaderLabels({QString(), Tr(rsSetValue), Tr(rsSetItemDescription)});
        grid_->verticalHeader()->hide();
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->horizontalHeader()->setStretchLastSection(true);
        for (size_t row = 0; row < items_.size(); ++row) {
            auto* check = new QTableWidgetItem;
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            // The box starts from the mark on the shared item, not from the set being edited.
            check->setCheckState(items_[row]->checked() ? Qt::Checked : Qt::Unchecked);
            grid_->setItem(int(row), 0, check);
            grid_->setItem(int(row), 1, new QTableWidgetItem(items_[row]->code()));
            grid_->setItem(int(row), 2, new QTableWidgetItem(items_[row]->itemValue()));
        }
        grid_->resizeColumnToContents(0);
        layout->addWidget(grid_, 1);
        auto* buttons = new QDialogButtonBox(this);
        ok_ = buttons->addButton(Tr(rsSetOk), QDialogButtonBox::AcceptRole);
        ok_->setObjectName(QStringLiteral("btnOK"));
        ok_->setDefault(true);
        QPushButton* cancel = buttons->addButton(Tr(rsSetCancel), QDialogButtonBox::RejectRole);
        QPushButton* help = buttons->addButton(Tr(rsSetHelp), QDialogButtonBox::HelpRole);
        layout->addWidget(buttons);
        // Adds each action to the dialog itself, which its window-wide shortcut needs and which
        // lets actions() below hand the same ones to the grid's context menu.
        auto action = [this](const TResourceString& caption, const char* shortcut, std::function<void()> run) {
            auto* a = new QAction(Tr(caption), this);
            if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
            connect(a, &QAction::triggered, this, std::move(run));
            return a;
        };
        action(rsSetAll, "Ctrl+A", [this] { SetAll(true); });
        action(rsSetNone, "Ctrl+Z", [this] { SetAll(false); });
        QAction* toggle = action(rsSetToggle, nullptr, [this] {
            const int row = grid_->currentRow();
            // With no current row currentRow() is -1 and there is no item to toggle.
            if (row >= 0) grid_->item(row, 0)->setCheckState(grid_->item(row, 0)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        });
        grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
        grid_->addActions(actions());
        Q_UNUSED(toggle);
        // Connected only after the grid is filled, as putting items in also raises itemChanged,
        // and ok_ would still be null then. From here on each tick, by mouse, toggle or SetAll,
        // reaches the marks through this one handler.
        connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (item->column() != 0) return;
            items_[size_t(item->row())]->setChecked(item->checkState() == Qt::Checked);
            UpdateOk();
        });
        // Tied to the button's click and not to the box's accepted signal; Ok() closes the dialog
        // itself, so it can refuse a duplicate and stay open.
        connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kSetHelpContext); });
        UpdateOk();
        resize(520, 360);
    }

    QTableWidget* Grid() const { return grid_; }
    QPushButton* OkButton() const { return ok_; }

    void SetAll(bool checked) {
        for (int row = 0; row < grid_->rowCount(); ++row) grid_->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Asks the items' marks, not the grid, so a mark has to be written before this is called. With
    // nothing ticked OK is off, which keeps an empty set from being made here.
    void UpdateOk() {
        ok_->setEnabled(std::any_of(items_.begin(), items_.end(), [](TPropDefEnumItem* item) { return item->checked(); }));
    }

    // Builds a trial set from the marks and compares it with the owner's other sets. For a new set
    // the trial object itself stays as the result; for an edited one it is deleted and the old set
    // is refilled.
    void Ok() {
        om::System& system = owner_->objectSystem();
        auto* probe = system.create<TPropSubValue>();
        probe->setOwnerPropValue(owner_);
        for (TPropDefEnumItem* item : propDef_->items())
            if (item->checked()) probe->item().list().add(item);
        if (duplicateOf(owner_, probe, set_)) {
            ShowWarningMessage(Tr(rsSetExists).replace(QStringLiteral("%s"), probe->canonical()));
            // OK stays off until the next tick changes the choice and UpdateOk runs again.
            ok_->setEnabled(false);
            probe->deleteObject();
            return;
        }
        if (set_) {
            probe->deleteObject();
            // Refilled in place, so the set remains the same object and Refresh can find it by its
            // pointer and keep its row current.
            set_->item().Clear();
            for (TPropDefEnumItem* item : propDef_->items())
                if (item->checked()) set_->item().list().add(item);
        }
        accept();
    }

private:
    TPropValue* owner_;
    TPropDef* propDef_;
    TPropSubValue* set_;
    // Row n of the grid is items_[n]. The tick handler relies on this, so the grid must not be
    // sorted on its own.
    std::vector<TPropDefEnumItem*> items_;
    QTableWidget* grid_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace

// Two sets give "[a; b]" and "[c]" on separate lines; no value, or one without live sets, gives an
// empty text.
QString EnumSetDescription(TPropValue* value) {
    QStringList lines;
    if (value)
        for (TPropSubValue* set : value->propSubValue())
            if (!set->isDeleted()) lines << setText(set);
    return lines.join(u'\n');
}

// The caller sets the items' checked() marks first, both for a new set and for an existing one. OK
// on an unchanged set also returns true.
bool ExecuteEnumSetEditor(TPropValue* ownerValue, TPropDef* propDef, TPropSubValue* subValue) {
    if (!ownerValue || !propDef || propDef->items().Count() == 0) return false;
    TfrmEnumSetEditor dialog(ownerValue, propDef, subValue);
    return ExecModal(dialog) == QDialog::Accepted;
}

TfrmEnumSetPropValueEditor::TfrmEnumSetPropValueEditor(om::System& system, QWidget* parent)
    : TCustomPropValueEditor(system, parent) {
    setObjectName(QStringLiteral("frmEnumSetPropValueEditor"));
    auto* layout = new QVBoxLayout(this);
    toolBar_ = new QToolBar(this);
    layout->addWidget(toolBar_);
    sets_ = new QListWidget(this);
    sets_->setObjectName(QStringLiteral("tvSubValues"));
    sets_->setToolTip(Tr(rsSetColumn));
    layout->addWidget(sets_, 1);
    auto* box = new QGroupBox(Tr(rsSetDescriptionBox), this);
    box->setObjectName(QStringLiteral("pnDescription"));
    auto* boxLayout = new QVBoxLayout(box);
    description_ = new QLabel(box);
    description_->setWordWrap(true);
    boxLayout->addWidget(description_);
    descriptionBox_ = box;
    layout->addWidget(box);
    insert_ = new QAction(Tr(rsSetInsert), this);
    insert_->setShortcut(QKeySequence(Qt::Key_Insert));
    edit_ = new QAction(Tr(rsSetEdit), this);
    edit_->setShortcut(QKeySequence(Qt::Key_F4));
    delete_ = new QAction(Tr(rsSetDelete), this);
    delete_->setShortcut(QKeySequence(Qt::Key_Delete));
    uncheckAll_ = new QAction(Tr(rsSetNone), this);
    uncheckAll_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    for (QAction* a : {insert_, edit_, delete_, uncheckAll_}) {
        // The shortcuts work only while the focus is inside this editor, so Insert, F4 and Delete
        // stay free for the rest of the host window. The context goes by the widget an action was
        // added to, hence addAction on the editor.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    toolBar_->addActions({insert_, edit_, delete_});
    sets_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sets_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addActions({insert_, edit_, delete_});
        menu.exec(sets_->viewport()->mapToGlobal(at));
    });
    connect(insert_, &QAction::triggered, this, [this] { InsertSet(); });
    connect(edit_, &QAction::triggered, this, [this] { EditSet(); });
    connect(delete_, &QAction::triggered, this, [this] { DeleteSet(); });
    // Clears only the marks on the definition's items; the sets and the list stay as they are.
    connect(uncheckAll_, &QAction::triggered, this, [this] {
        if (GetPropDef())
            for (TPropDefEnumItem* item : GetPropDef()->items()) item->setChecked(false);
    });
    connect(sets_, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
    connect(sets_, &QListWidget::itemDoubleClicked, this, [this] {
        // EditSet does not look at Editable() itself, so a double click has to ask the action's
        // state first.
        if (edit_->isEnabled()) EditSet();
    });
    Refresh();
}


void TfrmEnumSetPropValueEditor::SetEditable(bool editable) {
    TCustomPropValueEditor::SetEditable(editable);
    toolBar_->setVisible(editable);
    for (QAction* a : {insert_, edit_, delete_}) a->setVisible(editable);
    UpdateActions();
}

// Relies on setList_ and the list's rows matching one to one; returns null when no row is current.
TPropSubValue* TfrmEnumSetPropValueEditor::FocusedSet() const {
    const int row = sets_->currentRow();
    return row >= 0 && size_t(row) < setList_.size() ? setList_[size_t(row)] : nullptr;
}

// Rebuilds the rows from the scratch value's live sets and restores the current set by pointer,
// falling back to the first row, or to -1 when none is left. The old pointer is only compared,
// never followed, so it may belong to a set just deleted.
void TfrmEnumSetPropValueEditor::Refresh() {
    TPropSubValue* focused = FocusedSet();
    setList_.clear();
    sets_->clear();
    for (TPropSubValue* set : GetLocalPropValue()->propSubValue()) {
        if (set->isDeleted()) continue;
        setList_.push_back(set);
        sets_->addItem(set->format());
    }
    const auto it = std::find(setList_.begin(), setList_.end(), focused);
    sets_->setCurrentRow(it != setList_.end() ? int(it - setList_.begin()) : (setList_.empty() ? -1 : 0));
    // The panel describes all the sets together, not just the current one.
    description_->setText(EnumSetDescription(GetLocalPropValue()));
    UpdateActions();
}

// Also notifies the host, so a mere change of row counts as a change. Refresh calls it last
// because setCurrentRow raises no signal when the row stays the same, as in an empty list.
void TfrmEnumSetPropValueEditor::UpdateActions() {
    insert_->setEnabled(Editable());
    edit_->setEnabled(Editable() && FocusedSet());
    // Deleting needs what editing needs: an editable editor and a current set. A disabled action
    // ignores its shortcut too.
    delete_->setEnabled(edit_->isEnabled());
    Changed();
}

// A value needs at least one set, so a host that checks this sees an error while the list is
// empty.
bool TfrmEnumSetPropValueEditor::HasErrors() const { return setList_.empty(); }

void TfrmEnumSetPropValueEditor::InsertSet() {
    if (!GetPropDef()) return;
    // Clears marks left by an earlier dialog, which would otherwise show up as ticks in the new
    // set.
    for (TPropDefEnumItem* item : GetPropDef()->items()) item->setChecked(false);
    ExecuteEnumSetEditor(GetLocalPropValue(), GetPropDef(), nullptr);
    Refresh();
    if (!setList_.empty()) sets_->setCurrentRow(int(setList_.size()) - 1);
}

void TfrmEnumSetPropValueEditor::EditSet() {
    TPropSubValue* set = FocusedSet();
    if (!set || !GetPropDef()) return;
    // Gives the dialog its starting ticks: exactly the items of this set are marked, the others
    // cleared.
    for (TPropDefEnumItem* item : GetPropDef()->items()) item->setChecked(set->item().list().contains(item));
    ExecuteEnumSetEditor(GetLocalPropValue(), GetPropDef(), set);
    Refresh();
}

void TfrmEnumSetPropValueEditor::DeleteSet() {
    // Deletes without asking. The deleted set is no longer found in Refresh, so the first row
    // becomes current: removing the second of three sets moves to row 0.
    if (TPropSubValue* set = FocusedSet()) set->deleteObject();
    Refresh();
}

void TfrmEnumSetPropValueEditor::LoadValue(TPropValue* value) {
    TCustomPropValueEditor::LoadValue(value);
    Refresh();
}

// Passes the sets on as the scratch value's format() text with the definition, not as objects, so
// the scratch value keeps its own sets and can be edited further. Nothing happens without a value.
void TfrmEnumSetPropValueEditor::StoreValue(TPropValue* value) {
    if (!value) return;
    value->setFormatType(7);
    value->AssignFromTemplate(GetLocalPropValue()->format(), GetPropDef());
}

void TfrmEnumSetPropValueEditor::Activate() { sets_->setFocus(); }

}  // namespace materials
