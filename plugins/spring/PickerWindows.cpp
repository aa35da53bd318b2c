/*
 * Shows the pickers as modal popups: the logic object supplies cell texts and takes the click,
 * while the window only draws and closes. A left click on a usable cell accepts and a right click
 * rejects. The Pick functions at the end run a window and report whether it was accepted; the
 * value itself travels through the candidate row of the core.
 */
#include "plugins/spring/PickerWindows.h"

#include "plugins/common/TextRoutines.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

namespace plugins::spring {

namespace {

constexpr int pickerColumnWidth = 36;
constexpr int pickerRowHeight = 15;

QTableWidget* makePickerGrid(QWidget* parent, int rows, int columns) {
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setShowGrid(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without mouse tracking `cellEntered` would come only while a button is held, and hovering
    // would select nothing.
    grid->setMouseTracking(true);
    grid->horizontalHeader()->setDefaultSectionSize(pickerColumnWidth + 12);
    grid->verticalHeader()->setDefaultSectionSize(pickerRowHeight + 6);
    // The scroll bars are off, so the grid must have room for all its cells: ten columns take 10 *
    // 48 + 4 = 484 pixels. An empty list still gets the height of one row.
    grid->setFixedSize(columns * (pickerColumnWidth + 12) + 4, std::max(rows, 1) * (pickerRowHeight + 6) + 4);
    // Hovering selects: a click then takes the selected cell.
    QObject::connect(grid, &QTableWidget::cellEntered, grid, [grid](int row, int column) { grid->setCurrentCell(row, column); });
    return grid;
}

// At the pointer, moved back inside the screen when it would pass the right or bottom edge.
void placeAtPointer(QWidget* w) {
    // The window is not shown yet, so its size has to be settled before the edges are tested.
    w->adjustSize();
    const QPoint p = QCursor::pos();
    const QScreen* screen = w->screen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Sideways the window flips to the other side of the pointer, downwards it only slides up to
    // the edge. With a right edge of 1919, a pointer at 1800 and a width of 484, left becomes
    // 1316.
    const int left = p.x() + w->width() > area.right() ? p.x() - w->width() : p.x();
    const int top = p.y() + w->height() > area.bottom() ? area.bottom() - w->height() : p.y();
    w->move(left, top);
}

// Borderless, on top; the right mouse button cancels.
class RightButtonCancel : public QObject {
public:
    // The dialog is the parent and so deletes the filter.
    explicit RightButtonCancel(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            dialog_->reject();
            return true;
        }
        return false;
    }

private:
    QDialog* dialog_;
};

void makePopup(QDialog* d) {
    d->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    d->installEventFilter(new RightButtonCancel(d));
}

}  // namespace

DiameterPickerWindow::DiameterPickerWindow(SpringCore& core, QWidget* parent) : QDialog(parent), logic_(core) {
    setObjectName(QStringLiteral("TFormDiamSpr"));
    makePopup(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    grid_ = makePickerGrid(this, logic_.RowCount(), DiameterPickerLogic::Columns);
    // Mouse presses over the cells go to the viewport of the table and not to the dialog, so it
    // needs a filter of its own.
    grid_->viewport()->installEventFilter(new RightButtonCancel(this));
    for (int r = 0; r < logic_.RowCount(); ++r) {
        for (int c = 0; c < DiameterPickerLogic::Columns; ++c) {
            // The logic takes column before row, the table row before column.
            auto* item = new QTableWidgetItem(ShownNumbers(logic_.Cell(c, r)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
    }
    if (logic_.RowCount() > 0) {
        grid_->setCurrentCell(logic_.SelectedRow(), logic_.SelectedColumn());
    }
    connect(grid_, &QTableWidget::cellClicked, this, &DiameterPickerWindow::CellClicked);
    layout->addWidget(grid_);
    placeAtPointer(this);
}

void DiameterPickerWindow::CellClicked(int row, int column) {
    // A refused cell leaves the window open for another click.
    if (logic_.Pick(column, row)) {
        accept();
    }
}

CoilPickerWindow::CoilPickerWindow(SpringCore& core, bool increment, QWidget* parent)
    : QDialog(parent), logic_(core, increment) {
    setObjectName(increment ? QStringLiteral("TFormDeltaNSpire") : QStringLiteral("TFormNSpire"));
    makePopup(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    left_ = new QToolButton(this);
    left_->setObjectName(QStringLiteral("ButtonLeft"));
    left_->setArrowType(Qt::LeftArrow);
    right_ = new QToolButton(this);
    right_->setObjectName(QStringLiteral("ButtonRight"));
    right_->setArrowType(Qt::RightArrow);
    // Each press moves five scale steps; held down, it repeats after 400 ms every 100 ms.
    for (QToolButton* b : {left_, right_}) {
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
    }
    // Acts on `pressed`, which auto-repeat emits again for each repeat, so the row moves while the
    // button is held.
    connect(left_, &QToolButton::pressed, this, [this] {
        logic_.PressLeft();
        Refresh();
    });
    connect(right_, &QToolButton::pressed, this, [this] {
        logic_.PressRight();
        Refresh();
    });
    grid_ = makePickerGrid(this, 1, CoilPickerLogic::Cells);
    grid_->viewport()->installEventFilter(new RightButtonCancel(this));
    connect(grid_, &QTableWidget::cellClicked, this, [this](int, int column) {
        logic_.Pick(column);
        accept();
    });
    layout->addWidget(left_);
    layout->addWidget(grid_);
    layout->addWidget(right_);
    Refresh();
    // Column 2 is the middle cell, where the centre stands except near the ends of the scale: for
    // one coil the row starts at 1 and this selects 2.
    grid_->setCurrentCell(0, 2);
    placeAtPointer(this);
}

void CoilPickerWindow::Refresh() {
    for (int c = 0; c < CoilPickerLogic::Cells; ++c) {
        // The table owns its items and deletes the old one when a new one is set in its place.
        auto* item = new QTableWidgetItem(ShownNumbers(logic_.Cell(c)));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->setItem(0, c, item);
    }
    left_->setEnabled(logic_.LeftEnabled());
    right_->setEnabled(logic_.RightEnabled());
}

bool PickDiameter(SpringCore& core, QWidget* owner) {
    // Building the window already moves the exchange diameter to the catalogue, so that change
    // stays even when the user cancels.
    DiameterPickerWindow picker(core, owner);
    return picker.exec() == QDialog::Accepted;
}

bool PickCoils(SpringCore& core, bool increment, QWidget* owner) {
    if (!increment) {
        // Makes row 0 the exchange row. The increment picker keeps the count it finds, so its
        // caller has to set it.
        core.candidates.count = 0;
    }
    CoilPickerWindow picker(core, increment, owner);
    return picker.exec() == QDialog::Accepted;
}

// Brackets each picker with the calls of the spring that prepare the exchange row and take the
// value over. For diameter and coils the closing call is left out on a cancel.
bool PickExistingSpring(ExistingSpring& spring, VerifyField field, QWidget* owner) {
    switch (field) {
    case VerifyField::Dpr:
        spring.BeforeDiameterPicker();
        if (!PickDiameter(spring.Core(), owner)) {
            return false;
        }
        spring.DiameterPicked();
        return true;
    case VerifyField::Ns:
        if (!PickCoils(spring.Core(), false, owner)) {
            return false;
        }
        spring.CoilsPicked();
        return true;
    case VerifyField::DeltaNs: {
        spring.BeforeIncrementPicker();
        const bool picked = PickCoils(spring.Core(), true, owner);
        // Unlike the other fields, the increment is closed on a cancel too, with the outcome
        // passed on.
        spring.IncrementPickerClosed(picked);
        return picked;
    }
    case VerifyField::L0:
        break;
    }
    return false;
}

}  // namespace plugins::spring
