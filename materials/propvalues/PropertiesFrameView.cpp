#include "materials/propvalues/PropertiesFrameView.h"

#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/controls/BalloonHint.h"
#include "materials/forms/CommonUtils.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/CellPainters.h"
#include "materials/model/ModelCast.h"

#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace materials {

namespace {
enum TFrameColumn : int { fcInherited = 0, fcObject, fcName, fcValue, fcUnit, fcContext };
constexpr int kBalloonMs = 10000;

// The value cell: a colour value as its swatch beside its text; with description marks on, a value with a
// description gets the green mark in its top right corner.
class TValueCellDelegate : public QStyledItemDelegate {
public:
    TValueCellDelegate(TPropertiesFrameLogic& logic, QObject* parent) : QStyledItemDelegate(parent), logic_(logic) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        om::Object* object = logic_.List().ObjectAt(index.row());
        auto* value = ModelCast<TPropValue>(object);
        bool colour = false;
        try {
            colour = value && value->propDef() && value->propDef()->propType() == 5;
        } catch (const std::exception&) {
            // A value that cannot be read is drawn as plain text.
        }
        if (colour) {
            QStyleOptionViewItem cell(option);
            initStyleOption(&cell, index);
            const bool selected = cell.state & QStyle::State_Selected;
            painter->save();
            painter->setBackground(selected ? cell.palette.highlight() : cell.palette.base());
            painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
            DrawColorPropValueCell(*painter, option.rect, value);
            painter->restore();
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        if (!logic_.MarkedDescription(object).isEmpty()) DrawCornerMark(*painter, option.rect);
    }

private:
    TPropertiesFrameLogic& logic_;
};

// The unit cell's editor: a fixed list of the entity's units in their order, each by its designation, the basic one
// in bold navy. Choosing a unit makes it the entity's user unit; closing the list without a choice, Escape or the
// focus going elsewhere closes the combo and changes nothing.
class TUnitCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnPopupHidden;
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnPopupHidden) OnPopupHidden();
    }
};

class TUnitCellDelegate : public QStyledItemDelegate {
public:
    TUnitCellDelegate(TPropertiesFrameLogic& logic, QObject* parent) : QStyledItemDelegate(parent), logic_(logic) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        om::Object* value = logic_.List().ObjectAt(index.row());
        std::vector<TMeasurementUnit*> units;
        try {
            units = TPropertiesFrameLogic::UnitsOf(value);
        } catch (const std::exception&) {
            return nullptr;  // a value that cannot be read keeps its label
        }
        if (units.empty()) return nullptr;
        auto* combo = new TUnitCombo(parent);
        combo->setObjectName(QStringLiteral("UnitCombo"));
        combo->setEditable(false);
        combo->setMaxVisibleItems(12);
        for (TMeasurementUnit* unit : units) {
            combo->addItem(unit->designation(), QVariant::fromValue(static_cast<void*>(unit)));
            if (!unit->isBasic()) continue;
            QFont bold = combo->font();
            bold.setBold(true);
            combo->setItemData(combo->count() - 1, bold, Qt::FontRole);
            combo->setItemData(combo->count() - 1, QColor(0, 0, 128), Qt::ForegroundRole);
        }
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        const QString shown = index.data(Qt::DisplayRole).toString();
        int at = -1;
        try {
            auto* v = ModelCast<TPropValue>(logic_.List().ObjectAt(index.row()));
            TMeasurementEntity* entity = v && v->propDef() ? v->propDef()->measurementEntity() : nullptr;
            TMeasurementUnit* current = entity ? entity->userUnit() : nullptr;
            at = combo->findData(QVariant::fromValue(static_cast<void*>(current)));
        } catch (const std::exception&) {
        }
        combo->setCurrentIndex(at >= 0 ? at : combo->findText(shown));
    }
    // The choice is taken when it is made (the combo's activation), not by the view's commit.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

private:
    TPropertiesFrameLogic& logic_;
};
}  // namespace

TPropertiesFrame::TPropertiesFrame(TCatalogSpace& space, QTableView& grid, TExpressionListModel& list)
    : logic_(space, list), grid_(grid) {
    grid_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_.viewport()->installEventFilter(this);
    grid_.viewport()->setMouseTracking(true);
    grid_.setItemDelegateForColumn(fcValue, new TValueCellDelegate(logic_, this));
    balloon_ = new TBalloonHint(&grid_);
    grid_.installEventFilter(this);
    ShowColumns();
    connect(grid_.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ReadSelection(); });
    connect(grid_.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ReadSelection(); });
    connect(&list, &TExpressionListModel::ListChanged, this, [this] {
        // The first row is selected when rows exist and none is.
        if (grid_.model()->rowCount() > 0 && !grid_.selectionModel()->hasSelection())
            grid_.setCurrentIndex(grid_.model()->index(0, fcName));
        ReadSelection();
    });
    connect(&grid_, &QTableView::doubleClicked, this, [this] { logic_.DoubleClick(); });
    // A click on the unit cell opens its unit combo; a value without a measurement entity has none (its cell stays a
    // label).
    grid_.setItemDelegateForColumn(fcUnit, new TUnitCellDelegate(logic_, this));
    connect(&grid_, &QTableView::clicked, this, [this](const QModelIndex& at) {
        if (at.column() == fcUnit) OpenUnitCombo(at);
    });
    logic_.OnFocusValue = [this](om::Object* value) {
        const int row = logic_.List().IndexOf(value);
        if (row >= 0) grid_.setCurrentIndex(grid_.model()->index(row, fcName));
    };
    // Copying values to the program clipboard (edit mode) puts their rows on the system clipboard too.
    logic_.OnCopyRows = [this] { CopyRowsText(); };
    logic_.OnClearSelection = [this] {
        const QModelIndex current = grid_.currentIndex();
        grid_.clearSelection();
        if (current.isValid()) grid_.selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ReadSelection();
    };
    logic_.OnShowClipBoard = [this] {
        if (GetClipBoard().Count() == 0) return;
        TfrmClipBoard window(GetClipBoard(), grid_.window());
        window.exec();
    };
}

void TPropertiesFrame::OpenUnitCombo(const QModelIndex& at) {
    if (unitCell_.isValid()) grid_.closePersistentEditor(unitCell_);
    unitCell_ = QPersistentModelIndex(at);
    grid_.openPersistentEditor(at);
    auto* combo = qobject_cast<QComboBox*>(grid_.indexWidget(at));
    if (!combo) {
        unitCell_ = QPersistentModelIndex();
        return;
    }
    om::Object* value = logic_.List().ObjectAt(at.row());
    QPointer<QComboBox> guard(combo);
    const auto close = [this, guard] {
        // Later: the list closes from inside the combo's own handlers.
        QTimer::singleShot(0, this, [this, guard] {
            if (!guard || !unitCell_.isValid() || grid_.indexWidget(unitCell_) != guard) return;
            grid_.closePersistentEditor(unitCell_);
            unitCell_ = QPersistentModelIndex();
        });
    };
    static_cast<TUnitCombo*>(combo)->OnPopupHidden = close;
    connect(combo, &QComboBox::activated, this, [this, combo, value, close](int index) {
        auto* unit = static_cast<TMeasurementUnit*>(combo->itemData(index).value<void*>());
        close();
        // After the combo has gone: the list is read again for the new unit.
        QTimer::singleShot(0, this, [this, value, unit] {
            try {
                logic_.SetUserUnit(value, unit);
            } catch (const std::exception&) {
                // The unit stays as it was.
            }
        });
    });
    combo->setFocus();
    combo->showPopup();
}

TPropertiesFrame::~TPropertiesFrame() { grid_.viewport()->removeEventFilter(this); }

void TPropertiesFrame::SetFilterComboBox(QComboBox* combo) {
    filters_ = combo;
    logic_.AttachFilters(combo != nullptr);
    if (!combo) return;
    connect(combo, &QComboBox::activated, this, [this](int index) {
        logic_.SelectFilter(index <= 0 ? QString() : filters_->itemText(index));
        logic_.SetActive(true);
    });
    logic_.OnFiltersChanged = [this] { FillFilters(logic_.ChosenFilter()); };
    FillFilters();
}

void TPropertiesFrame::FillFilters(const QString& select) {
    if (!filters_) return;
    const QSignalBlocker block(filters_);
    filters_->clear();
    filters_->addItems(logic_.FilterEntries());
    filters_->setCurrentIndex(logic_.SelectFilter(select));
}

void TPropertiesFrame::ShowColumns() {
    QHeaderView* header = grid_.horizontalHeader();
    header->setStretchLastSection(true);
    // A click on a header sorts by that column; until then the rows keep the list's own order.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    grid_.setSortingEnabled(true);
    grid_.setColumnWidth(fcInherited, 22);
    grid_.setColumnWidth(fcName, 220);
    grid_.setColumnWidth(fcValue, 150);
    grid_.setColumnWidth(fcUnit, 60);
    // Never narrower than a caption with its sort mark, in the grid's font ("Ед.изм." was cut at 60 pixels).
    FitColumnCaptions(grid_);
    // The object column is for a frame without a holder.
    grid_.setColumnHidden(fcObject, logic_.GetPropHavingObject() != nullptr);
}

void TPropertiesFrame::SetPropHavingObject(om::Object* object) {
    const bool changed = object != logic_.GetPropHavingObject();
    logic_.SetPropHavingObject(object);
    ShowColumns();
    if (changed) {
        grid_.clearSelection();
        if (grid_.model()->rowCount() > 0) grid_.setCurrentIndex(grid_.model()->index(0, fcName));
    }
    ReadSelection();
}

void TPropertiesFrame::ReadSelection() {
    const QModelIndex current = grid_.currentIndex();
    std::vector<om::Object*> selected;
    for (const QModelIndex& row : grid_.selectionModel()->selectedRows())
        if (om::Object* value = logic_.List().ObjectAt(row.row())) selected.push_back(value);
    logic_.SetSelection(std::move(selected));
    logic_.SetFocused(current.isValid() ? logic_.List().ObjectAt(current.row()) : nullptr);
}

QString TPropertiesFrame::SelectedRowsText() const {
    QList<int> rows;
    for (const QModelIndex& at : grid_.selectionModel()->selectedRows()) rows << at.row();
    if (rows.isEmpty() && grid_.currentIndex().isValid()) rows << grid_.currentIndex().row();
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        for (int column : {fcName, fcValue, fcUnit}) cells << logic_.List().CellText(row, column);
        lines << cells.join(u'\t');
    }
    return lines.join(u'\n');
}

void TPropertiesFrame::CopyRowsText() const {
    const QString text = SelectedRowsText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

bool TPropertiesFrame::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C copies the selected rows: name, value and unit, tab-separated, like the other grids (the view alone
    // would copy the current cell without its unit).
    if (watched == &grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        CopyRowsText();
        return true;
    }
    if (watched != grid_.viewport()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Nothing happens while the program is in the background.
        if (!logic_.GetShowDescriptionHints() || !QApplication::activeWindow()) break;
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        const QModelIndex at = grid_.indexAt(pos);
        const bool value = at.isValid() && at.column() == fcValue;
        QString text;
        if (!logic_.DescriptionBalloonMove(pos, value ? at.row() : -1, value ? grid_.visualRect(at) : QRect(), text)) break;
        if (text.isEmpty()) {
            balloon_->HideBalloon();
        } else {
            QToolTip::hideText();
            balloon_->ShowAt(grid_.viewport()->mapToGlobal(pos), text, kBalloonMs);
        }
        break;
    }
    case QEvent::ToolTip:
        // The grid's own cell hints give way to the balloon.
        if (balloon_->Shown()) return true;
        break;
    case QEvent::Leave:
        // The balloon opening over the grid under the pointer is no leaving of it.
        if (!grid_.viewport()->rect().contains(grid_.viewport()->mapFromGlobal(QCursor::pos()))) balloon_->HideBalloon();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

QList<QAction*> MakePropertyActions(QObject* owner) {
    QList<QAction*> actions;
    for (const TActionDef& def : PropertyActionDefs()) {
        const auto& [name, caption, shortcut] = def;
        auto* a = new QAction(Tr(QString::fromUtf8(caption), QStringLiteral("frameProperties")), owner);
        a->setObjectName(QString::fromLatin1(name));
        if (*shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        a->setEnabled(false);
        actions << a;
    }
    return actions;
}

void TPropertiesFrame::SetAcceptedDomains(quint8 domains) {
    logic_.AcceptedDomains.clear();
    for (int domain = 0; domain < 8; ++domain)
        if ((domains >> domain) & 1) logic_.AcceptedDomains.insert(domain);
    logic_.UpdateActions();
}

TPropertiesPage::TPropertiesPage(TCatalogSpace& space, om::Object* holder, bool allowEdit, QWidget* parent)
    : QWidget(parent), list_(std::make_unique<TExpressionListModel>(space, QString())) {
    setObjectName(QStringLiteral("frameProperties"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolBar = new QToolBar(this);
    layout->addWidget(toolBar);
    grid_ = new QTableView(this);
    grid_->setModel(list_.get());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    layout->addWidget(grid_, 1);
    actions_ = MakePropertyActions(this);
    frame_ = std::make_unique<TPropertiesFrame>(space, *grid_, *list_);
    frame_->Logic().BindActions(actions_);
    for (int position : {2, 3, 4, -1, 5, 6, -1, 8, 1, 0})
        if (position < 0) toolBar->addSeparator();
        else toolBar->addAction(actions_[position]);
    addActions(actions_);
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addActions(actions_);
    frame_->Logic().SetShowInherited(false);
    frame_->SetAllowEdit(allowEdit);
    frame_->SetActive(true);
    frame_->SetPropHavingObject(holder);
    // The page asks for the width its columns need, each caption whole, so that a wizard showing it is made wide
    // enough ("Ед.изм." went past the edge of the sortament wizard's page).
    QHeaderView* header = grid_->horizontalHeader();
    int wanted = 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            wanted += std::max(header->sectionSize(column), header->sectionSizeHint(column));
    grid_->setMinimumWidth(wanted);
}

TPropertiesPage::~TPropertiesPage() { frame_.reset(); }

}  // namespace materials
