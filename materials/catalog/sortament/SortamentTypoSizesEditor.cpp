// The typo-size editor (TfrmTypoSizeEditor): its grid of values with the ellipsis buttons, and its opening.
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentTypoSizesShared.h"

#include "materials/catalog/core/EditString.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/core/PatternEditorTools.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/foundation/Registry.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QStyleOption>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
namespace materials {

using typosizes::tre;
using typosizes::makeGrid;

namespace {

// An ellipsis button drawn at the right edge of a cell (the whole of a narrow one); a click on it runs the command
// of its row. Over the value column the value is painted beside it.
class TEllipsisCellDelegate : public TPropValueCellDelegate {
public:
    // Both callbacks are kept and asked again at every paint and click, so a button that comes or
    // goes needs only a repaint, not a new delegate. paintsValue picks between sharing the cell
    // with its value and leaving the cell to the button alone.
    TEllipsisCellDelegate(TRowObject rowObject, bool paintsValue, std::function<bool()> shown,
                          std::function<void(const QModelIndex&)> pressed, QObject* parent)
        : TPropValueCellDelegate(std::move(rowObject), parent),
          paintsValue_(paintsValue),
          shown_(std::move(shown)),
          pressed_(std::move(pressed)) {}

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A cell 100 wide at x =
    // 0 has right() 99, so the button starts at 99 - 20 + 1 = 80 and covers 80 to 99. A cell only
    // 12 wide is covered whole. Painting and hit testing both use this rectangle, which keeps the
    // clickable area equal to the drawn one.
    static QRect ButtonRect(const QRect& cell) {
        const int width = std::min(cell.width(), 20);
        return QRect(cell.right() - width + 1, cell.top(), width, cell.height());
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (paintsValue_) {
            QStyleOptionViewItem rest(option);
            // The value gets the pixels left of the button: in a cell covering 0 to 99 the text
            // area ends at 79, so a long value is cut there instead of running under the button.
            rest.rect.setRight(ButtonRect(option.rect).left() - 1);
            TPropValueCellDelegate::paint(painter, rest, index);
        } else {
            // This call deliberately skips the direct base class, whose painting would use the
            // row's object; the button column shows just the plain cell background and selection.
            QStyledItemDelegate::paint(painter, option, index);
        }
        if (!shown_()) return;
        QStyleOptionButton button;
        button.rect = ButtonRect(option.rect);
        button.text = QString(QChar(0x2026));
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        // The style option may carry no widget, and then the application's style draws the button.
        const QWidget* widget = option.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // The command runs on release. The press has by then reached the view and moved the
        // current row, and returning true keeps the release from the base delegate.
        if (event->type() == QEvent::MouseButtonRelease && shown_()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->position().toPoint())) {
                pressed_(index);
                return true;
            }
        }
        return TPropValueCellDelegate::editorEvent(event, model, option, index);
    }

private:
    bool paintsValue_;
    std::function<bool()> shown_;
    std::function<void(const QModelIndex&)> pressed_;
};

}  // namespace

// ---- the editor ----

TfrmTypoSizeEditor::TfrmTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* sortament, bool extended,
                                       std::function<void(om::Object*)> reported, QWidget* parent)
    : TManagedForm(parent, Qt::Dialog), space_(space), logic_(space, mode, sortament, extended, std::move(reported), this) {
    setObjectName(QStringLiteral("frmTypoSizeEditor"));
    setWindowTitle(mode == 0 ? tre("Ввод типоразмера") : tre("Редактирование типоразмера"));
    SetHelpContextOf(this, 709);
    resize(620, 380);
    auto* layout = new QVBoxLayout(this);
    tvPropValue_ = makeGrid(this, "tvPropValue", &logic_.Values(), false);
    tvPropValue_->setColumnWidth(0, 24);
    // The value's ellipsis is always there; the last column's only while the value can be changed. Either opens
    // the value dialog for its row.
    const auto rowObject = [this](const QModelIndex& index) { return logic_.Values().ObjectAt(index.row()); };
    // The row must become the focused one first, because UpdateValue works on the focused value.
    // Setting the current index is not enough: currentRowChanged stays silent when the row is
    // already current, so the focus is also set directly. The action's state is read after that,
    // for the new focus rather than the previous one.
    const auto edit = [this](const QModelIndex& index) {
        tvPropValue_->setCurrentIndex(logic_.Values().index(index.row(), 1));
        logic_.SetFocusedValue(logic_.Values().ObjectAt(index.row()));
        if (logic_.ActionUpdate()->isEnabled()) logic_.UpdateValue();
    };
    // A view does not own its column delegates, so the grid is passed as their parent and deletes
    // them. In this column the button is drawn even while the change action is disabled; a press
    // then just moves the focus.
    tvPropValue_->setItemDelegateForColumn(2, new TEllipsisCellDelegate(rowObject, true, [] { return true; }, edit,
                                                                         tvPropValue_));
    tvPropValue_->setItemDelegateForColumn(
        kEditColumn,
        new TEllipsisCellDelegate(rowObject, false, [this] { return logic_.ActionUpdate()->isEnabled(); }, edit,
                                  tvPropValue_));
    QHeaderView* header = tvPropValue_->horizontalHeader();
    // The last section holds the button and must not stretch. Column 5 takes the spare width
    // instead, and column 6 stays fixed at 24 pixels.
    header->setStretchLastSection(false);
    // Lowers the header's minimum below the two 24-pixel columns: a style minimum of 30 becomes
    // 20, while one of 16 is left alone.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 20));
    header->setSectionResizeMode(kEditColumn - 1, QHeaderView::Stretch);
    header->setSectionResizeMode(kEditColumn, QHeaderView::Fixed);
    tvPropValue_->setColumnWidth(kEditColumn, 24);
    // A shortcut of an action works only through a widget the action was added to, so this makes
    // them available from the grid.
    tvPropValue_->addActions({logic_.ActionUpdate(), logic_.ActionSelectAll(), logic_.ActionUnSelectAll(),
                              logic_.ActionInvertSelection()});
    layout->addWidget(tvPropValue_, 1);
    auto* designation = new QHBoxLayout;
    designation->addWidget(new QLabel(tre("Обозначение"), this));
    lbItemValue_ = new QLabel(this);
    lbItemValue_->setObjectName(QStringLiteral("lbItemValue"));
    lbItemValue_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lbItemValue_->font();
    bold.setBold(true);
    lbItemValue_->setFont(bold);
    designation->addWidget(lbItemValue_, 1);
    layout->addLayout(designation);
    auto* bottom = new QHBoxLayout;
    cbContinue_ = new QCheckBox(tre("Непрерывный ввод"), this);
    cbContinue_->setObjectName(QStringLiteral("cbContinue"));
    bottom->addWidget(cbContinue_);
    bottom->addStretch();
    btnOK_ = new QPushButton(tre("OK"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    // Insert mode opens no undo block in this form, so this button takes back only the value still
    // being entered, through Discard in done.
    btnCancel_ = new QPushButton(mode == 0 ? tre("&Закрыть") : tre("Отмена"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* help = new QPushButton(tre("Справка"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    bottom->addWidget(btnOK_);
    bottom->addWidget(btnCancel_);
    bottom->addWidget(help);
    layout->addLayout(bottom);
    connect(btnOK_, &QPushButton::clicked, this, [this] { OkClick(); });
    // reject leads to done, as the Escape key does, so the commit, rollback or discard decision is
    // made in that one place.
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(709); });
    connect(cbContinue_, &QCheckBox::toggled, this, [this](bool on) { logic_.Continue = on; });
    connect(tvPropValue_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { logic_.SetFocusedValue(logic_.Values().ObjectAt(current.row())); });
    // The press before this signal has already made the row current, so the focus is on the
    // clicked row when the check is inverted.
    connect(tvPropValue_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0) logic_.InvertSelection();
    });
    // Column 0 is left out because clicks there already change the check box and should not open
    // the value dialog as well.
    connect(tvPropValue_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() != 0 && logic_.ActionUpdate()->isEnabled()) logic_.UpdateValue();
    });
    // The grid shows the values; a value is entered in the value dialog, which typing on a row opens with what was
    // typed (a number typed here is not lost).
    tvPropValue_->setToolTip(tre("Значение размера вводится в окне значения: наберите его на строке размера, нажмите "
                                 "F4 или кнопку «…»"));
    tvPropValue_->installEventFilter(this);
    logic_.OnChanged = [this] { Refresh(); };
    ApplyFontPage(tvPropValue_, fmpDSV);
}

// logic_ is a member and outlives this body, so its callback is cut first; a change raised during
// its teardown would otherwise call Refresh on a half-destroyed form.
TfrmTypoSizeEditor::~TfrmTypoSizeEditor() { logic_.OnChanged = nullptr; }

bool TfrmTypoSizeEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvPropValue_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Typing "5" or a shifted letter counts. Enter and Escape carry unprintable text, a space
        // is excluded, and Ctrl, Alt or Meta combinations are left for shortcuts, so all of these
        // keep their usual handling.
        const bool typing = !text.isEmpty() && text.front().isPrint() && !text.front().isSpace() &&
                            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (typing && logic_.ActionUpdate()->isEnabled()) {
            logic_.UpdateValue(text);
            // Consuming the key keeps it from the grid's own keyboard search, which would move the
            // current row.
            return true;
        }
    }
    return TManagedForm::eventFilter(watched, event);
}

// The undo block opens before the logic starts, so that whatever the logic changes from then on
// falls inside it. Without an undo manager undoStarted_ stays false, and done then neither commits
// nor asks nor rolls back.
void TfrmTypoSizeEditor::Start(om::Object* typoSize) {
    if (logic_.Mode() == 1 && space_.UndoManager()) {
        space_.UndoManager()->Start(tre("Редактирование типоразмера"));
        undoStarted_ = true;
    }
    logic_.Start(typoSize);
    cbContinue_->setVisible(logic_.ContinueVisible());
    // In insert mode this turns the box from unchecked to checked, and the toggled signal sets
    // logic_.Continue; continuous input is thus on until the user clears it.
    cbContinue_->setChecked(logic_.ContinueVisible());
    Refresh();
}

// Runs after every change the logic reports. Widths are measured anew each time, and the value
// column gets 24 extra pixels so its 20-pixel button does not cover the text.
void TfrmTypoSizeEditor::Refresh() {
    if (!lbItemValue_) return;
    // The edit buttons depend on the action's state, which the model does not signal, so the whole
    // viewport is repainted.
    tvPropValue_->viewport()->update();
    // The names, values, units and prefixes whole ("Вспомогательное"); the suffix column takes the rest.
    for (int column = 1; column < kEditColumn - 1; ++column)
        tvPropValue_->setColumnWidth(column, std::max(static_cast<QAbstractItemView*>(tvPropValue_)->sizeHintForColumn(column) + (column == 2 ? 24 : 0),
                                                      tvPropValue_->horizontalHeader()->sectionSizeHint(column)));
    lbItemValue_->setText(logic_.Designation());
    const int row = logic_.Values().IndexOf(logic_.FocusedValue());
    if (row >= 0 && tvPropValue_->currentIndex().row() != row) {
        // Without the block, moving the current row would call SetFocusedValue again from within a
        // refresh. It also silences the view's own reaction, and the repaint requested above is
        // what shows the new row.
        const QSignalBlocker block(tvPropValue_->selectionModel());
        tvPropValue_->setCurrentIndex(logic_.Values().index(row, 1));
    }
}

void TfrmTypoSizeEditor::OkClick() {
    if (logic_.Ok()) accept();
    else Refresh();
}

// Called after the modal loop as a safety net. An update closed through done has cleared
// undoStarted_, so nothing is rolled back twice. A cancelled insert has already been discarded in
// done and reaches Discard a second time here, so Discard must tolerate repetition.
void TfrmTypoSizeEditor::CloseOpenWork() {
    if (undoStarted_) {
        undoStarted_ = false;
        space_.UndoManager()->RollBack();
    }
    if (logic_.Mode() == 0 && !logic_.Accepted()) logic_.Discard();
}

void TfrmTypoSizeEditor::done(int result) {
    if (logic_.Mode() == 1 && undoStarted_) {
        TUndoManager* undo = space_.UndoManager();
        // Both conditions are needed: the logic took the value and the dialog is closing as
        // accepted. Anything else goes the cancel way.
        if (logic_.Accepted() && result == QDialog::Accepted) {
            undo->Commit();
        } else {
            // A refusal returns before the base class is called, so the window stays open with its
            // block still running, and the next attempt to close asks again.
            if (!undo->ConfirmCancel(1)) return;
            undo->RollBack();
        }
        undoStarted_ = false;
    } else if (logic_.Mode() == 0 && !logic_.Accepted()) {
        logic_.Discard();
    }
    TManagedForm::done(result);
}

void ExecuteTypoSizeEditor(TCatalogSpace& space, int mode, om::Object* typoSize, bool extended,
                           std::function<void(om::Object*)> reported, om::Object* sortament) {
    TfrmTypoSizeEditor editor(space, mode, sortament, extended, std::move(reported));
    // Start comes before the modal loop so the form appears already filled, with its undo block
    // open in update mode.
    editor.Start(typoSize);
    ExecModal(editor);
    editor.CloseOpenWork();
}

}  // namespace materials
