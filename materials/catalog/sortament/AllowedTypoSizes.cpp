/*
 * Shows a material's typo-sizes with check boxes and turns the marks into exclusion links. The
 * table model keeps the full size list, the set of marks and the currently listed subset; the
 * dialog only reads that subset and remembers focus by object, since rows move when the list is
 * rebuilt. A checksum of the marks, taken once they are loaded, later tells whether there is
 * anything to write or to ask about. OK runs the model's write step before the dialog accepts,
 * while other ways of closing first pass the question about dropped changes. Progress of long
 * loops reaches the dialog through a shared indicator, whose handler is held only while the dialog
 * is in use.
 */
#include "materials/catalog/sortament/AllowedTypoSizes.h"

#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DataStream.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kAllowedSection = QStringLiteral("AllowedTSV");
// The placeholders are filled by position in Caption: first the link's material, then its gost_TU.
// A translation has to keep that order.
constexpr TResourceString rsAtCaption{"Типоразмеры для %s по %s"};
constexpr TResourceString rsAtSizes{"Типоразмеры"};
// Qt takes the letter after & as the keyboard shortcut of the button, so the sign has to stay in
// front of a letter.
constexpr TResourceString rsAtExit{"В&ыход"};
constexpr TResourceString rsAtDrop{"Отказываетесь от внесенных изменений?"};
// Keeps the addresses of the four strings above, so they need static storage; a new string of this
// dialog has to be added to this list as well.
const TResourceStringRegistration allowedTexts{"AllowedTSV", {&rsAtCaption, &rsAtSizes, &rsAtExit, &rsAtDrop}};

}  // namespace

// Feeds position and text of each living size into one stream, so a changed text, a changed order
// or a changed count alters the input of the checksum. A null link and a failed evaluation both
// give the checksum of an empty stream, the same as a list without living sizes.
std::int64_t AllowedTypoSizesChecksum(TCatalogSpace& space, om::Object* sortamentMaterial) {
    TDataStream stream;
    if (sortamentMaterial) {
        std::vector<om::Object*> allowed;
        try {
            allowed = space.EvaluateList(QStringLiteral("allowedTSV"), sortamentMaterial);
        } catch (const std::exception&) {
            allowed.clear();
        }
        // Counts only the sizes that are written: for "10", a deleted size and "12" the stream
        // gets 0, "10", 1, "12". A deleted entry therefore leaves no gap in the numbering.
        qint32 i = 0;
        for (om::Object* size : allowed) {
            if (!IsLiving(size)) continue;
            stream.WriteInteger(i++);
            stream.WriteString(TextOf(size, u"itemValue"));
        }
    }
    return stream.GetCheckSum();
}

// ---- the logic ----

TAllowedTypoSizesLogic::TAllowedTypoSizesLogic(TCatalogSpace& space, om::Object* sortamentMaterial, int mode,
                                               QObject* parent)
    : QAbstractTableModel(parent), space_(space), link_(sortamentMaterial), mode_(mode == 1 ? 1 : 2) {
    if (link_) {
        try {
            for (om::Object* size : space_.EvaluateList(QStringLiteral("sortament.typoSizeValue->orderby(itemOrder)"), link_))
                if (IsLiving(size)) all_.push_back(size);
        } catch (const std::exception&) {
            // A failed evaluation leaves the list empty instead of partly filled.
            all_.clear();
        }
        for (om::Object* size : space_.EvaluateList(QStringLiteral("allowedTSV"), link_))
            if (IsLiving(size)) marked_.insert(size);
    }
    // Has to follow the loading of sizes and marks, because this checksum is the baseline for
    // Changed. Taken earlier, it would make an untouched dialog look changed.
    setupChecksum_ = SelectionChecksum();
    Relist();
}

QString TAllowedTypoSizesLogic::Caption() const {
    return FillFormat(Tr(rsAtCaption), {TextOf(LinkOf(link_, u"material"), u"displayValue"),
                                        TextOf(LinkOf(link_, u"gost_TU"), u"displayValue")});
}

QString TAllowedTypoSizesLogic::StatusText() const {
    om::Object* sortament = LinkOf(link_, u"sortament");
    // The two-argument form of arg replaces both places in one pass, so a percent sign inside the
    // first name is not taken for a placeholder.
    return QStringLiteral("%1: %2").arg(TextOf(sortament, u"displayName"), TextOf(sortament, u"displayValue"));
}

// Builds the listed subset anew from all sizes, keeping their order. A size must be living, marked
// if only allowed ones are shown, and contain the filter text. Both sides are upper-cased first,
// so "m1" finds "M10" and "M16".
void TAllowedTypoSizesLogic::Relist() {
    const QString needle = filter_.toUpper();
    std::vector<om::Object*> listed;
    for (om::Object* size : all_) {
        if (!IsLiving(size)) continue;
        if (onlyAllowed_ && !IsMarked(size)) continue;
        if (!needle.isEmpty() && !TextOf(size, u"itemValue").toUpper().contains(needle)) continue;
        listed.push_back(size);
    }
    // With the same objects in the same order the marks may still have changed, so both columns
    // are only repainted. Skipping the reset keeps the grid's current row and scroll position.
    if (listed == listed_) {
        if (!listed_.empty()) emit dataChanged(index(0, 0), index(int(listed_.size()) - 1, 1));
        return;
    }
    beginResetModel();
    // The swap must stay between the begin and end calls, as views may ask for rows as soon as the
    // reset ends.
    listed_ = std::move(listed);
    endResetModel();
    // The title of column 1 contains the number of listed sizes.
    emit headerDataChanged(Qt::Horizontal, 1, 1);
    if (OnListChanged) OnListChanged();
}

void TAllowedTypoSizesLogic::SetOnlyAllowed(bool on) {
    onlyAllowed_ = on;
    Relist();
}

void TAllowedTypoSizesLogic::SetFilter(const QString& text) {
    filter_ = text;
    Relist();
}

// Changes the set alone, with no signal and no relisting; callers have to refresh the view
// themselves. Setting a mark twice or clearing a missing one has no effect.
void TAllowedTypoSizesLogic::SetMark(om::Object* size, bool on) {
    if (on) marked_.insert(size);
    else marked_.erase(size);
}

// Returns a row out of range unchanged, as it does in read-only mode or while another toggle is
// running. If the last of five marked rows is unmarked with only allowed sizes shown, row 4
// becomes min(4, 3) = 3; if no row is left, the answer is -1.
int TAllowedTypoSizesLogic::ToggleRow(int row) {
    if (!Editable() || toggling_ || row < 0 || row >= int(listed_.size())) return row;
    toggling_ = true;
    om::Object* size = listed_[size_t(row)];
    SetMark(size, !IsMarked(size));
    if (onlyAllowed_) Relist();
    else emit dataChanged(index(row, 0), index(row, 1));
    toggling_ = false;
    return std::min(row, int(listed_.size()) - 1);
}

// Walks all sizes, not the listed ones, and relists once at the end, so the grid does not shrink
// or grow while the loop runs.
void TAllowedTypoSizesLogic::SetSelectionOfAll(TMarkOp op) {
    if (!Editable()) return;
    TCustomProgressIndicator& progress = GetProgressIndicator();
    progress.Start(int(all_.size()));
    int position = 0;
    for (om::Object* size : all_) {
        if (op == moSet) SetMark(size, true);
        else if (op == moClear) SetMark(size, false);
        else SetMark(size, !IsMarked(size));
        progress.Progress(++position);
    }
    progress.Finish();
    Relist();
}

void TAllowedTypoSizesLogic::SelectAll() { SetSelectionOfAll(moSet); }
void TAllowedTypoSizesLogic::UnselectAll() { SetSelectionOfAll(moClear); }
void TAllowedTypoSizesLogic::InvertSelection() { SetSelectionOfAll(moInvert); }

// Writes one boolean per size in list order: with A and C marked out of A, B, C that is true,
// false, true. Marking a size and unmarking it again gives the starting checksum, so Changed is
// false once more. It relies on the size list keeping its order after construction.
std::int64_t TAllowedTypoSizesLogic::SelectionChecksum() const {
    TDataStream stream;
    for (om::Object* size : all_) stream.WriteBoolean(IsMarked(size));
    return stream.GetCheckSum();
}

// Works in two steps: first the instances in unmarked sizes are collected, confirmed and deleted,
// then the exclusion links are brought in line with the marks. The question comes before the first
// deletion, so a refusal leaves the data untouched.
bool TAllowedTypoSizesLogic::Apply() {
    // Nothing can be written here, so true lets the dialog close.
    if (!Editable() || !IsLiving(link_)) return true;
    if (!Changed()) return true;
    TCustomProgressIndicator& progress = GetProgressIndicator();
    // The instances in sizes that are no longer allowed.
    std::vector<om::Object*> doomed;
    // Selected by the mark alone: an instance whose size was already excluded when the dialog
    // opened is collected too.
    for (om::Object* instance : space_.ListOf(link_, u"sortamentEx"))
        if (IsLiving(instance) && !IsMarked(LinkOf(instance, u"typoSizeValue"))) doomed.push_back(instance);
    if (!doomed.empty()) {
        if (!ConfirmDeleteSortamentInstances(space_, doomed)) return false;
        progress.Start(int(doomed.size()) - 1);
        int position = 0;
        for (om::Object* instance : doomed) {
            // Checked again because an instance may have ceased to live since it was collected.
            if (!IsLiving(instance)) continue;
            DeleteSortamentInstance(instance);
            progress.Progress(position++);
        }
        progress.Finish();
    }
    // The exclusions: a marked size loses its link, an unmarked one gets one.
    progress.Start(int(all_.size()));
    int position = 0;
    om::ObjectList& excluded = link_->list(u"typoSizeValue");
    // Lookups use this copy, so they are not disturbed by the loop changing the real list. With B
    // excluded at first and B and C marked out of A, B, C, the loop adds A, removes B and leaves C
    // alone.
    const std::vector<om::Object*> current = space_.ListOf(link_, u"typoSizeValue");
    for (om::Object* size : all_) {
        const bool linked = std::find(current.begin(), current.end(), size) != current.end();
        if (IsMarked(size) && linked) excluded.remove(size);
        else if (!IsMarked(size) && !linked) excluded.add(size);
        progress.Progress(++position);
    }
    progress.Finish();
    // The written marks become the new baseline, so a second Apply has nothing to do and closing
    // raises no question.
    setupChecksum_ = SelectionChecksum();
    return true;
}

bool TAllowedTypoSizesLogic::CanClose() {
    if (!Changed()) return true;
    const QString question = Tr(rsAtDrop);
    return Confirm ? Confirm(question) : AskYesNo(question);
}

// A table has no child rows, hence 0 for a valid parent.
int TAllowedTypoSizesLogic::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(listed_.size()); }
int TAllowedTypoSizesLogic::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TAllowedTypoSizesLogic::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(listed_.size())) return {};
    om::Object* size = listed_[size_t(index.row())];
    if (index.column() == 0) {
        // Column 0 answers only the check state; the text of the size belongs to column 1.
        if (role == Qt::CheckStateRole) return IsMarked(size) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) return TextOf(size, u"itemValue");
    return {};
}

// The passed value is ignored and the mark is inverted instead. The box is repainted at once;
// relisting is needed only when unmarked sizes are hidden.
bool TAllowedTypoSizesLogic::setData(const QModelIndex& index, const QVariant&, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0 || !Editable() || toggling_) return false;
    const int row = index.row();
    if (row < 0 || row >= int(listed_.size())) return false;
    om::Object* size = listed_[size_t(row)];
    SetMark(size, !IsMarked(size));
    emit dataChanged(this->index(row, 0), this->index(row, 1));
    if (!onlyAllowed_) return true;
    // The grid's click is over before the list shrinks; then the row left behind (or the new last one) is focused.
    toggling_ = true;
    // Passing this as context cancels the call if the model is destroyed before the delay is over.
    QTimer::singleShot(100, this, [this, row] {
        Relist();
        toggling_ = false;
        // Unmarking the last of three rows gives min(2, 1) = 1. An emptied list gives -1, which
        // FocusRow accepts as "no row".
        if (OnFocusRow) OnFocusRow(std::min(row, int(listed_.size()) - 1));
    });
    return true;
}

QVariant TAllowedTypoSizesLogic::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // Counts the listed sizes, not the marked ones, so the number follows the filter.
        if (section == 1) return QStringLiteral("%1 (%2)").arg(Tr(rsAtSizes)).arg(listed_.size());
        return QString();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TAllowedTypoSizesLogic::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view still draws the box but does not toggle it, which makes read-only
    // mode work.
    if (index.column() == 0 && Editable()) f |= Qt::ItemIsUserCheckable;
    return f;
}

// ---- the window ----

const QString kAllowedTypoSizeValues = QStringLiteral(
    "propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)"
    "->union(propValue->select(v | (v = self.hiddenPropValue) and v.presentAtDesignation))");

TfrmAllowedTSV::TfrmAllowedTSV(TCatalogSpace& space, om::Object* sortamentMaterial, int mode, QWidget* parent)
    : TManagedForm(parent),
      space_(space),
      logic_(space, sortamentMaterial, mode),
      values_(space, kAllowedTypoSizeValues) {
    setObjectName(QStringLiteral("frmAllowedTSV"));
    setWindowTitle(logic_.Caption());
    SetHelpContextOf(this, 917);
    setMinimumSize(470, 430);
    resize(620, 480);
    values_.SetColumns(PropertyValueColumns(Tr(QStringLiteral("Размер"), kAllowedSection)));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    QList<QAction*> actions;
    actionOnlyAllowed_ = MakeWindowAction(this, actions, "ActionOnlyAllowed", QStringLiteral("Показать ограниченный список "),
                                          kAllowedSection, {});
    actionOnlyAllowed_->setCheckable(true);
    // Has to agree with the model's initial onlyAllowed_. It is set before the toggled signal is
    // connected, so it triggers no relisting.
    actionOnlyAllowed_->setChecked(true);
    actionSelectAll_ = MakeWindowAction(this, actions, "ActionSelectAll", QStringLiteral("Выделить все"), kAllowedSection, {});
    actionUnselectAll_ = MakeWindowAction(this, actions, "ActionUnselectAll", QStringLiteral("Отменить выделение"),
                                          kAllowedSection, {});
    actionInvert_ = MakeWindowAction(this, actions, "ActionInvertSelection", QStringLiteral("Изменить выделение"),
                                     kAllowedSection, {});
    bar->addAction(actionOnlyAllowed_);
    bar->addSeparator();
    bar->addAction(actionSelectAll_);
    bar->addAction(actionUnselectAll_);
    bar->addAction(actionInvert_);
    layout->addWidget(bar);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    tvTypoSizes_ = new QTableView(splitter);
    tvTypoSizes_->setObjectName(QStringLiteral("tvTypoSizes"));
    tvTypoSizes_->verticalHeader()->hide();
    tvTypoSizes_->horizontalHeader()->setStretchLastSection(true);
    tvTypoSizes_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTypoSizes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Stops text editing only; clicks on a check box still reach setData through the item
    // delegate.
    tvTypoSizes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must precede the connection to selectionModel() below, since setModel installs a new
    // selection model. The column settings need it too, as the header has no sections without a
    // model.
    tvTypoSizes_->setModel(&logic_);
    tvTypoSizes_->setColumnWidth(0, 28);
    tvTypoSizes_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    tvTypoSizes_->setContextMenuPolicy(Qt::CustomContextMenu);
    tvPropValue_ = new QTableView(splitter);
    tvPropValue_->setObjectName(QStringLiteral("tvPropValue"));
    tvPropValue_->verticalHeader()->hide();
    tvPropValue_->horizontalHeader()->setStretchLastSection(true);
    tvPropValue_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPropValue_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPropValue_->setModel(&values_);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    auto* filterRow = new QHBoxLayout();
    filterRow->addWidget(new QLabel(Tr(QStringLiteral("Фильтр"), kAllowedSection), this));
    lxLocator_ = new QLineEdit(this);
    lxLocator_->setObjectName(QStringLiteral("lxLocator"));
    lxLocator_->setClearButtonEnabled(true);
    filterRow->addWidget(lxLocator_, 1);
    layout->addLayout(filterRow);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->hide();
    layout->addWidget(progressBar_);
    pnButtons_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(pnButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* help = MakeNamedButton(Tr(QStringLiteral("Справка"), kAllowedSection), pnButtons_, "btnHelp");
    buttons->addWidget(help);
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(QStringLiteral("OK"), kAllowedSection), pnButtons_, "btnOK");
    btnCancel_ = MakeNamedButton(Tr(QStringLiteral("Отмена"), kAllowedSection), pnButtons_, "btnCancel");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    layout->addWidget(pnButtons_);
    auto* statusBar = new QStatusBar(this);
    status_ = new QLabel(logic_.StatusText(), statusBar);
    status_->setObjectName(QStringLiteral("stStatus"));
    statusBar->addWidget(status_, 1);
    layout->addWidget(statusBar);

    const bool edit = logic_.Editable();
    // The toolbar and the context menu share these action objects, so hiding them here removes
    // them from both.
    for (QAction* a : {actionSelectAll_, actionUnselectAll_, actionInvert_}) {
        a->setVisible(edit);
        a->setEnabled(edit);
    }
    if (edit) {
        btnOK_->setDefault(true);
    } else {
        // In read-only mode Cancel is the only way out, so it takes over the default role and the
        // exit caption.
        btnOK_->hide();
        btnOK_->setEnabled(false);
        btnCancel_->setDefault(true);
        btnCancel_->setText(Tr(rsAtExit));
    }
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContextOf(this)); });
    connect(actionOnlyAllowed_, &QAction::toggled, this, [this](bool on) {
        om::Object* focused = FocusedSize();
        logic_.SetOnlyAllowed(on);
        FocusRow(std::max(0, int(std::find(logic_.Listed().begin(), logic_.Listed().end(), focused) - logic_.Listed().begin())));
    });
    connect(actionSelectAll_, &QAction::triggered, this, [this] { RunOverAll(&TAllowedTypoSizesLogic::SelectAll); });
    connect(actionUnselectAll_, &QAction::triggered, this, [this] { RunOverAll(&TAllowedTypoSizesLogic::UnselectAll); });
    connect(actionInvert_, &QAction::triggered, this, [this] { RunOverAll(&TAllowedTypoSizesLogic::InvertSelection); });
    connect(lxLocator_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Remembered before filtering, because a model reset clears the grid's current index.
        om::Object* focused = FocusedSize();
        logic_.SetFilter(text);
        const auto& listed = logic_.Listed();
        const auto it = std::find(listed.begin(), listed.end(), focused);
        // Focus returns to the same size wherever it now stands, or goes to the first row if the
        // filter hides it.
        FocusRow(it == listed.end() ? 0 : int(it - listed.begin()));
    });
    connect(tvTypoSizes_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(actionOnlyAllowed_);
        menu.addSeparator();
        menu.addAction(actionSelectAll_);
        menu.addAction(actionUnselectAll_);
        menu.addAction(actionInvert_);
        // Scroll areas report this position in viewport coordinates, so the viewport does the
        // mapping; the grid itself would be off by the header height.
        menu.exec(tvTypoSizes_->viewport()->mapToGlobal(at));
    });
    connect(tvTypoSizes_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { FocusChanged(); });
    // The check box of a row toggles through the model; the focus follows the row that is left.
    connect(&logic_, &QAbstractItemModel::modelReset, this, [this] { FocusChanged(); });
    logic_.OnListChanged = [this] { ListChanged(); };
    logic_.OnFocusRow = [this](int row) { FocusRow(row); };
    // Comes last, when models, connections and callbacks are in place, so that the right grid is
    // filled for the first row.
    FocusRow(0);
}

// Both models are members and are destroyed before the child widgets, which go with the base
// class. The grids are therefore detached first, and the callbacks into the window are cleared.
TfrmAllowedTSV::~TfrmAllowedTSV() {
    RemoveProgressHandler();
    logic_.OnListChanged = nullptr;
    logic_.OnFocusRow = nullptr;
    tvTypoSizes_->setModel(nullptr);
    tvPropValue_->setModel(nullptr);
}

// Installs the progress handler on the first show; the flag keeps later show events from
// installing it again.
void TfrmAllowedTSV::showEvent(QShowEvent* event) {
    TManagedForm::showEvent(event);
    if (handlerInstalled_) return;
    handlerInstalled_ = true;
    GetProgressIndicator().SetHandler(true, [this](TProgressCode code, int value, const QString&) {
        switch (code) {
        case pcStart:
            progressBar_->setMinimum(1);
            // Keeps the maximum from falling below the minimum of 1: Apply starts with size minus
            // one, which is 0 for a single instance.
            progressBar_->setMaximum(std::max(1, value));
            progressBar_->setValue(1);
            progressBar_->show();
            progressBar_->repaint();
            break;
        case pcPosition:
            progressBar_->setValue(value);
            progressBar_->repaint();
            // Lets the window repaint during a long loop while holding back mouse and keyboard
            // input, so no click can change marks in the middle of a write.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            break;
        case pcEnd:
            progressBar_->setValue(progressBar_->minimum());
            progressBar_->hide();
            break;
        default: break;
        }
        return true;
    });
}

// Called from both done and the destructor; the flag turns the second call into a no-op.
void TfrmAllowedTSV::RemoveProgressHandler() {
    // The indicator must not call this window once it is gone.
    if (!handlerInstalled_) return;
    handlerInstalled_ = false;
    GetProgressIndicator().SetHandler(false, nullptr);
}

// Gives null if no row is current or the current row lies beyond the listed sizes.
om::Object* TfrmAllowedTSV::FocusedSize() const {
    const QModelIndex current = tvTypoSizes_->currentIndex();
    const auto& listed = logic_.Listed();
    return current.isValid() && current.row() < int(listed.size()) ? listed[size_t(current.row())] : nullptr;
}

// A row out of range, such as -1 or row 0 of an empty list, moves no selection but still refreshes
// the right grid.
void TfrmAllowedTSV::FocusRow(int row) {
    if (row < 0 || row >= logic_.rowCount()) {
        FocusChanged();
        return;
    }
    // Changing the current row emits currentRowChanged, which leads to FocusChanged, so no
    // explicit refresh is needed here.
    tvTypoSizes_->selectionModel()->setCurrentIndex(logic_.index(row, 1),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmAllowedTSV::FocusChanged() { values_.SetRoot(FocusedSize()); }

void TfrmAllowedTSV::ListChanged() { FocusChanged(); }

// Runs one of the three bulk operations with the window disabled, then looks the focused size up
// again by object. After UnselectAll with only allowed sizes shown the list is empty, so row 0
// falls through to a plain refresh.
void TfrmAllowedTSV::RunOverAll(void (TAllowedTypoSizesLogic::*operation)()) {
    setEnabled(false);
    om::Object* focused = FocusedSize();
    (logic_.*operation)();
    const auto& listed = logic_.Listed();
    const auto it = std::find(listed.begin(), listed.end(), focused);
    FocusRow(it == listed.end() ? 0 : int(it - listed.begin()));
    setEnabled(true);
}

// Locks the controls while Apply may ask a question or process events, and unlocks them on each
// way out, including an exception, which is passed on. If Apply declines, the dialog stays open
// with its marks.
void TfrmAllowedTSV::OkClick() {
    if (!logic_.Editable()) return;
    pnButtons_->setEnabled(false);
    lxLocator_->setEnabled(false);
    tvTypoSizes_->setEnabled(false);
    bool applied = false;
    try {
        applied = logic_.Apply();
    } catch (...) {
        pnButtons_->setEnabled(true);
        lxLocator_->setEnabled(true);
        tvTypoSizes_->setEnabled(true);
        throw;
    }
    pnButtons_->setEnabled(true);
    lxLocator_->setEnabled(true);
    tvTypoSizes_->setEnabled(true);
    if (!applied) return;
    // Must be set before accept, which ends in done. Apply also succeeds when the link is no
    // longer living, and then the marks still count as changed; without the flag the drop question
    // would appear after OK.
    closingWithOk_ = true;
    accept();
}

// QDialog sends both accept and reject through here. Returning early skips the base call, so the
// dialog stays open and keeps its progress handler.
void TfrmAllowedTSV::done(int result) {
    if (!closingWithOk_ && !logic_.CanClose()) return;
    RemoveProgressHandler();
    TManagedForm::done(result);
}

// Returns false without opening a window if the link is null or deleted. Read-only mode runs
// outside any edit block and gives false however it is closed.
bool EditAllowedTypoSizes(TCatalogSpace& space, om::Object* sortamentMaterial, int mode) {
    if (!sortamentMaterial || sortamentMaterial->isDeleted()) return false;
    if (mode != 1) {
        TfrmAllowedTSV window(space, sortamentMaterial, 2);
        ExecModal(window);
        return false;
    }
    // Nothing is written here: the block of the wizard that opens the dialog writes what it kept.
    return space.RunModalEdit(
        QStringLiteral("AllowedTSV"),
        [&] {
            // Created inside the callback, so the window is already destroyed when RunModalEdit
            // gets the result.
            TfrmAllowedTSV window(space, sortamentMaterial, 1);
            return ExecModal(window) == QDialog::Accepted;
        },
        false);
}

}  // namespace materials
