/*
 * Asks the user to confirm the deletion of sortament instances and deletes a single instance. The
 * three confirming functions gather the instances concerned and pass them to RunConfirmation,
 * which shows them in a modal window and returns its result; they delete nothing themselves. The
 * window lists the instances through a table model that computes its cells from model expressions
 * and drops a row when the catalog space reports that object deleted. DeleteSortamentInstance does
 * the deletion separately, without asking.
 */
#include "materials/catalog/sortament/SortamentConfirm.h"

#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace materials {

namespace {

const QString kConfirmSection = QStringLiteral("TfrmCanDeleteTSV");
constexpr TResourceString rsCdCaption{"Удаление объекта"};
constexpr TResourceString rsCdCaptionMany{"Удаление объектов"};
constexpr TResourceString rsCdTitle{"Удаляемые экземпляры сортаментов"};
constexpr TResourceString rsCdTitleCount{"Удаляемые экземпляры сортаментов (%d шт)"};
const TResourceStringRegistration canDeleteTexts{"CanDeleteTSV",
                                                 {&rsCdCaption, &rsCdCaptionMany, &rsCdTitle, &rsCdTitleCount}};

bool RunConfirmation(TCatalogSpace& space, const std::vector<om::Object*>& instances, int helpContext,
                     const QString& caption, bool counted) {
    TfrmCanDeleteTSV window(space, instances, helpContext);
    window.setWindowTitle(caption);
    // The count is read from the window's rows, after duplicates and deleted objects are dropped,
    // not from the list passed in, so title and table agree: five remaining rows give "(5 шт)".
    if (counted)
        window.Title()->setText(FillFormat(Tr(rsCdTitleCount), {QString::number(window.Instances().Count())}));
    ExecModal(window);
    return window.Result();
}

}  // namespace

// Captions and expressions are matched by position, and the expressions decide the number of
// columns. The space must outlive the model, whose destructor still calls it.
TObjectTextRowsModel::TObjectTextRowsModel(TCatalogSpace& space, QStringList captions, QStringList expressions,
                                   QObject* parent)
    : QAbstractTableModel(parent), space_(space), captions_(std::move(captions)), expressions_(std::move(expressions)) {
    // The rows are plain pointers, so a deleted object has to leave at once. Only the first match
    // is removed, which relies on the list holding no object twice.
    listener_ = space_.AddDeletionListener([this](om::Object* object) {
        const int row = IndexOf(object);
        if (row < 0) return;
        beginRemoveRows({}, row, row);
        rows_.erase(rows_.begin() + row);
        endRemoveRows();
    });
}

// The listener captures this model, so it must be unregistered before the model goes, or a later
// deletion would call into a destroyed object.
TObjectTextRowsModel::~TObjectTextRowsModel() { space_.RemoveDeletionListener(listener_); }

// The reset makes attached views drop their current row and selection, so a row can be made
// current only after this call.
void TObjectTextRowsModel::SetObjects(std::vector<om::Object*> objects) {
    beginResetModel();
    rows_ = std::move(objects);
    endResetModel();
}

om::Object* TObjectTextRowsModel::ObjectAt(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

// Compares addresses only and never reads the object, so it also works while that object is being
// deleted. Gives -1 when the object is not listed.
int TObjectTextRowsModel::IndexOf(const om::Object* object) const {
    const auto it = std::find(rows_.begin(), rows_.end(), object);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

// Evaluated anew on each request and not cached. An expression that fails leaves its cell empty,
// so the error does not escape into the view that asked for the text.
QString TObjectTextRowsModel::CellText(int row, int column) const {
    om::Object* object = ObjectAt(row);
    if (!object || column < 0 || column >= expressions_.size()) return {};
    try {
        return space_.EvaluateText(expressions_[column], object);
    } catch (const std::exception&) {
        return {};
    }
}

// The table is flat: a valid parent is a cell, and cells have no children.
int TObjectTextRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int TObjectTextRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(expressions_.size());
}

QVariant TObjectTextRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return CellText(index.row(), index.column());
}

QVariant TObjectTextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < captions_.size())
        return captions_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Names compare as plain text, so "Лист 10" comes before "Лист 9" because '1' sorts below '9'.
// Equal names keep the order they came in.
std::vector<om::Object*> OrderedByName(std::vector<om::Object*> objects) {
    std::stable_sort(objects.begin(), objects.end(), [](om::Object* a, om::Object* b) {
        return TextOf(a, u"name") < TextOf(b, u"name");
    });
    return objects;
}

TfrmCanDeleteTSV::TfrmCanDeleteTSV(TCatalogSpace& space, const std::vector<om::Object*>& instances, int helpContext,
                                   QWidget* parent)
    : TManagedForm(parent),
      space_(space),
      instances_(space, {Tr(QStringLiteral("Наименование"), kConfirmSection), Tr(QStringLiteral("Код"), kConfirmSection)},
                 {QStringLiteral("name"), QStringLiteral("persistentCodificationCode")}) {
    setObjectName(QStringLiteral("frmCanDeleteTSV"));
    setWindowTitle(Tr(rsCdCaption));
    SetHelpContextOf(this, helpContext);
    resize(600, 360);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    QList<QAction*> actions;
    actionInform_ = MakeWindowAction(this, actions, "ActionInform", QStringLiteral("Подробнее..."), kConfirmSection,
                                     QStringLiteral("F3"));
    bar->addAction(actionInform_);
    title_ = new QLabel(Tr(rsCdTitle), bar);
    title_->setObjectName(QStringLiteral("stTitle"));
    title_->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(title_);
    layout->addWidget(bar);
    bgSort_ = new QTableView(this);
    bgSort_->setObjectName(QStringLiteral("bgSort"));
    bgSort_->verticalHeader()->hide();
    bgSort_->horizontalHeader()->setStretchLastSection(true);
    bgSort_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bgSort_->setSelectionBehavior(QAbstractItemView::SelectRows);
    bgSort_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The rows stay in the order given by OrderedByName; the model has no sorting of its own.
    bgSort_->setSortingEnabled(false);
    bgSort_->setModel(&instances_);
    bgSort_->setColumnWidth(0, 420);
    bgSort_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bgSort_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(actionInform_);
        // A scroll area reports the menu position in viewport coordinates, so it is mapped from
        // the viewport and not from the table, whose header would shift it.
        menu.exec(bgSort_->viewport()->mapToGlobal(at));
    });
    layout->addWidget(bgSort_, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK_ = MakeNamedButton(Tr(QStringLiteral("O&K"), kConfirmSection), this, "btnOK");
    btnOK_->setDefault(true);
    btnCancel_ = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kConfirmSection), this, "btnCancel");
    auto* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kConfirmSection), this, "btnHelp");
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    connect(btnOK_, &QPushButton::clicked, this, [this] {
        // Set before the window closes, since RunConfirmation reads it afterwards. Cancel goes
        // through reject and leaves it alone.
        result_ = true;
        accept();
    });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpContext(HelpContextOf(this)); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(bgSort_, &QTableView::doubleClicked, this, [this] {
        // A double click calls Inform directly, past the action, so the enabled state has to be
        // checked here.
        if (actionInform_->isEnabled()) Inform();
    });
    instances_.SetObjects(OrderedByName(UniqueLivingOf(instances)));
    // setModel gives the view a new selection model, so this connection must come after it.
    connect(bgSort_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateActions(); });
    if (instances_.Count() > 0)
        bgSort_->selectionModel()->setCurrentIndex(instances_.index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // With an empty list no row becomes current and no signal arrives, so the action is disabled
    // here.
    UpdateActions();
}

// The model is a member and is destroyed before the base class deletes the child widgets, so the
// table is detached from it first.
TfrmCanDeleteTSV::~TfrmCanDeleteTSV() { bgSort_->setModel(nullptr); }

void TfrmCanDeleteTSV::showEvent(QShowEvent* event) {
    TManagedForm::showEvent(event);
    bgSort_->setFocus();
}

om::Object* TfrmCanDeleteTSV::FocusedInstance() const {
    const QModelIndex current = bgSort_->currentIndex();
    return current.isValid() ? instances_.ObjectAt(current.row()) : nullptr;
}

void TfrmCanDeleteTSV::UpdateActions() { actionInform_->setEnabled(FocusedInstance() != nullptr); }

void TfrmCanDeleteTSV::Inform() {
    if (om::Object* instance = FocusedInstance()) InformObjectByClass(instance);
    bgSort_->setFocus();
}

// A missing or deleted pair answers false. A pair without instances still opens the window, with
// an empty table, so true always means that OK was pressed.
bool ConfirmDeleteSortamentMaterial(TCatalogSpace& space, om::Object* sortamentMaterial) {
    if (!sortamentMaterial || sortamentMaterial->isDeleted()) return false;
    return RunConfirmation(space, space.ListOf(sortamentMaterial, u"sortamentEx"), 37, Tr(rsCdCaption), false);
}

bool ConfirmDeleteTypoSizes(TCatalogSpace& space, const std::vector<om::Object*>& typoSizes) {
    std::vector<om::Object*> instances;
    for (om::Object* size : UniqueLivingOf(typoSizes))
        for (om::Object* instance : space.ListOf(size, u"sortamentEx")) instances.push_back(instance);
    // An instance reached through more than one typo-size is kept once.
    instances = UniqueLivingOf(instances);
    // No instance depends on these sizes, so there is nothing to ask and the caller may go on.
    if (instances.empty()) return true;
    return RunConfirmation(space, instances, 12, Tr(rsCdCaption), true);
}

// The order matters: the pair is read through the instance's link and queued while the instance
// still exists, and the rename list lets go of the pointer before the object is deleted. An
// instance that is not living is ignored.
void DeleteSortamentInstance(om::Object* instance) {
    if (!IsLiving(instance)) return;
    if (om::Object* pair = LinkOf(instance, u"sortamentMaterial"); IsLiving(pair))
        QueueFollowUp(TFollowUpList::Applicability, *pair);
    RenameSortamentExList().Remove(instance);
    instance->deleteObject();
}

// Filtering comes first, so a selection whose instances are all deleted already answers true
// without a window. The caption is plural even for one instance.
bool ConfirmDeleteSortamentInstances(TCatalogSpace& space, const std::vector<om::Object*>& instances) {
    const std::vector<om::Object*> living = UniqueLivingOf(instances);
    if (living.empty()) return true;
    return RunConfirmation(space, living, 12, Tr(rsCdCaptionMany), true);
}

}  // namespace materials
