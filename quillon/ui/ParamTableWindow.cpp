/*
 * Shows a ParamTableForm as a dialog with measuring buttons, a one-row filter grid, the row list
 * and the closing buttons. What the user does goes to the form's methods; the form's signals come
 * back to showFilters, showLayout, showSelection and applyControl, which rewrite the widgets from
 * its state. While they write, updating_ is set, so that the widgets' own signals are not taken
 * for the user's actions. buildColumns makes the filter editors and runs again when the number of
 * columns changes. The form is held by reference and must outlive the dialog.
 */
#include "quillon/ui/ParamTableWindow.h"

#include "quillon/ui/HelpViewer.h"

#include "quillon/component/ParamTable.h"

#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace quillon {

namespace {

// ParamTableForm::ShowChess reckons with the same 18 pixels a row; change both together.
constexpr int kRowHeight = 18;
// A header wider than this goes on two lines, so that a table of seven columns fits a screen 1024 pixels wide.
constexpr int kHeaderLineWidth = 110;

// A header as its column shows it: on two lines, broken at the blank nearest its middle, when it is too wide for one.
QString headerLines(const QString& header, const QFontMetrics& metrics) {
    if (metrics.horizontalAdvance(header) <= kHeaderLineWidth)
        return header;
    qsizetype best = -1;
    // In "Thread size, mm" the length is 15 and the middle 7; the blanks at 6 and 12 are 1 and 5
    // away, so it breaks after "Thread". At a tie the left blank wins.
    for (qsizetype at = header.indexOf(QLatin1Char(' ')); at >= 0; at = header.indexOf(QLatin1Char(' '), at + 1))
        if (best < 0 || std::abs(at - header.size() / 2) < std::abs(best - header.size() / 2))
            best = at;
    // The line break takes the blank's place. A header without a blank stays on one line however
    // wide it is.
    return best < 0 ? header : header.left(best) + QLatin1Char('\n') + header.mid(best + 1);
}

}  // namespace

// Object names matter here: they are the keys of the form's ControlStates, and applyControl finds
// the widgets by them. A renamed widget would no longer follow its state.
ParamTableDialog::ParamTableDialog(ParamTableForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setObjectName(QStringLiteral("frmParamTable"));
    setSizeGripEnabled(true);
    if (parent)
        setWindowIcon(parent->windowIcon());
    ControlStates& c = form.Controls();
    setWindowTitle(c.Text(QStringLiteral("frmParamTable")));
    auto* layout = new QVBoxLayout(this);

    auto* tools = new QToolBar;
    tools->setObjectName(QStringLiteral("ToolBarMeasure"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Pairs each button with the type the form puts into the command. The captions are narrow
    // UTF-8 literals, hence the fromUtf8 below.
    const struct {
        const char* name;
        const char* caption;
        ParamTableForm::MeasureType type;
    } measures[] = {{"tbMeasureLength", "Длина", ParamTableForm::mtLength},
                    {"tbMeasureWidth", "Расстояние", ParamTableForm::mtDistance},
                    {"tbMeasureDiameter", "Диаметр", ParamTableForm::mtDiameter},
                    {"tbMeasureAngle", "Угол", ParamTableForm::mtAngle},
                    {"tbMeasureThread", "Резьба", ParamTableForm::mtThread}};
    for (const auto& measure : measures) {
        auto* act = new QAction(Tr(QString::fromUtf8(measure.caption)), this);
        act->setObjectName(QLatin1String(measure.name));
        // Copied for the lambda, which is called long after the local table of buttons is gone.
        const ParamTableForm::MeasureType type = measure.type;
        connect(act, &QAction::triggered, this, [this, type] { form_.MeasureClick(type); });
        tools->addAction(act);
    }
    QAction* separator = tools->addSeparator();
    separator->setObjectName(QStringLiteral("tbMeasureSeparator"));
    auto* measured = new QLineEdit;
    measured->setObjectName(QStringLiteral("edMeasureValue"));
    measured->setReadOnly(true);
    measured->setMaximumWidth(120);
    // A widget in a toolbar is shown and hidden through the action addWidget returns, not by its
    // own setVisible. The action is named so that applyControl can find it from the field's name.
    tools->addWidget(measured)->setObjectName(QStringLiteral("edMeasureValueAction"));
    layout->addWidget(tools);

    band_ = new QLabel;
    band_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    band_->setObjectName(QStringLiteral("tlFiltersBand"));
    band_->setAlignment(Qt::AlignCenter);
    band_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(band_);

    filters_ = new QTableView;
    filters_->setObjectName(QStringLiteral("tlFilters"));
    // This model carries the headers and one empty row whose cells hold the editors; the filter
    // values themselves stay in the form.
    filters_->setModel(&filterModel_);
    filters_->verticalHeader()->hide();
    filters_->horizontalHeader()->setSectionsMovable(true);
    filters_->horizontalHeader()->setSectionsClickable(true);
    filters_->horizontalHeader()->setSortIndicatorShown(true);
    // Both scroll bars are hidden, but the horizontal one still works and is driven by the row
    // list's bar below.
    filters_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filters_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    filters_->setSelectionMode(QAbstractItemView::NoSelection);
    filters_->installEventFilter(this);
    layout->addWidget(filters_);

    rows_ = new QTableView;
    rows_->setObjectName(QStringLiteral("tlParamTable"));
    // The model belongs to the form. It is set before the connection to selectionModel() further
    // down, because setModel gives the view a new selection model.
    rows_->setModel(&form_.Rows());
    rows_->horizontalHeader()->hide();
    rows_->verticalHeader()->hide();
    rows_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setShowGrid(true);
    rows_->installEventFilter(this);
    layout->addWidget(rows_, 1);
    // The row list scrolls sideways with the filter row.
    connect(rows_->horizontalScrollBar(), &QScrollBar::valueChanged, filters_->horizontalScrollBar(),
            &QScrollBar::setValue);

    auto* bottom = new QHBoxLayout;
    total_ = new QLabel;
    total_->setTextFormat(Qt::PlainText);  // names and texts of the catalog, shown as written
    total_->setObjectName(QStringLiteral("lbTotal"));
    bottom->addWidget(total_);
    bottom->addStretch();
    for (const char* name : {"btnApply", "btnCancel", "btnHelp"}) {
        auto* button = new QPushButton(c.Text(QLatin1String(name)));
        button->setObjectName(QLatin1String(name));
        // Inside a dialog push buttons are auto-default and would answer Enter. Enter in a filter
        // field is meant to apply the filter, not to press a button.
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    // Adding the layout makes the dialog the parent of the buttons; findChild below finds them
    // only after that.
    layout->addLayout(bottom);
    connect(findChild<QPushButton*>(QStringLiteral("btnApply")), &QPushButton::clicked, this, [this] { form_.btnApplyClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("btnCancel")), &QPushButton::clicked, this,
            [this] { form_.btnCancelClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("btnHelp")), &QPushButton::clicked, this, [] { ShowHelpContext(50); });

    // The header has already moved its section when this arrives. The filter layout takes over the
    // move first, since FilterColumnMoved arranges the row list after it. Moves made by showLayout
    // are skipped through updating_.
    connect(filters_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int logical, int, int newVisual) {
        if (updating_)
            return;
        form_.FilterLayout().MoveColumn(logical, newVisual);
        form_.FilterColumnMoved();
    });
    connect(filters_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!updating_)
            form_.FilterColumnResized(logical, size);
    });
    // The header turns its sort indicator before it sends sectionClicked, so the order read here
    // is already the new one.
    connect(filters_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        const Qt::SortOrder order = filters_->horizontalHeader()->sortIndicatorOrder();
        form_.SortByColumn(logical, order);
    });
    connect(rows_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (!updating_ && current.isValid())
            form_.FocusRow(current.row());
    });
    // The clicked row is focused first, so the form closes with that row selected.
    connect(rows_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        form_.FocusRow(index.row());
        form_.RowDoubleClick();
    });
    connect(&form_, &ParamTableForm::FiltersChanged, this, &ParamTableDialog::showFilters);
    connect(&form_, &ParamTableForm::LayoutChanged, this, &ParamTableDialog::showLayout);
    connect(&form_, &ParamTableForm::SelectionChanged, this, &ParamTableDialog::showSelection);
    // A new number of rows can make the row list's scroll bar come or go, so the spacer is decided
    // again. The reset of the model has also cleared the view's selection, which is put back here.
    connect(&form_, &ParamTableForm::RowsChanged, this, [this] {
        form_.ShowChess(rows_->viewport()->height());
        showSelection(form_.SelectedRow());
    });
    connect(&c, &ControlStates::Changed, this, &ParamTableDialog::applyControl);
    // The form filled its control states before this dialog was connected, so each is applied once
    // by hand.
    for (const auto& [name, state] : c.All())
        applyControl(name);
    form_.SetView(this);
    // Set before buildColumns, which widens the window from this size when the columns need more
    // room.
    resize(760, 460);
    buildColumns();
}

// The form lives on after the dialog, so it is told that its view is gone.
ParamTableDialog::~ParamTableDialog() {
    form_.SetView(nullptr);
}

// Starts in the row list, so that Enter and Ctrl+B work there without a click.
int ParamTableDialog::Exec() {
    rows_->setFocus();
    return exec();
}

// QDialog comes here for Escape and for the window's close button. Both go through the form and
// end like the Cancel button, with mrCancel.
void ParamTableDialog::reject() {
    form_.btnCancelClick();
}

// Makes a header and an editor per column, then sizes the columns and the window and fills
// everything from the form. Called by the constructor and by showFilters when the column count no
// longer matches.
void ParamTableDialog::buildColumns() {
    updating_ = true;
    band_->setText(form_.BandCaption());
    const int count = form_.ColCount();
    // Clearing the model makes the view discard the old editors, so the pointers in editors_ are
    // replaced before anyone uses them.
    filterModel_.clear();
    filterModel_.setRowCount(1);
    filterModel_.setColumnCount(count);
    editors_.assign(std::size_t(count), nullptr);
    for (int col = 0; col < count; ++col) {
        // The tooltip keeps the full caption, while the header shows the display name, perhaps on
        // two lines.
        auto* header = new QStandardItem(headerLines(form_.FilterHeader(col), filters_->horizontalHeader()->fontMetrics()));
        header->setToolTip(form_.FilterCaption(col));
        filterModel_.setHorizontalHeaderItem(col, header);
        QWidget* editor = nullptr;
        if (form_.IsFreeColumn(col)) {
            auto* box = new QWidget;
            auto* boxLayout = new QHBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->setSpacing(0);
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("filterEdit%1").arg(col));
            // The field inside gets the keys and the focus, not the box around it, so the filter
            // is installed on the field.
            edit->installEventFilter(this);
            auto* apply = new QToolButton;
            apply->setObjectName(QStringLiteral("filterApply%1").arg(col));
            apply->setText(QStringLiteral("√"));
            boxLayout->addWidget(edit, 1);
            boxLayout->addWidget(apply);
            connect(apply, &QToolButton::clicked, this, [this, col, edit] { form_.ApplyFilter(col, edit->text()); });
            connect(edit, &QLineEdit::returnPressed, this, [this, col, edit] { form_.FilterEnter(col, edit->text()); });
            editor = box;
        } else {
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("filterCombo%1").arg(col));
            combo->installEventFilter(this);
            // activated comes from the user's choice and not from setCurrentIndex. The item's text
            // is passed on, and the form turns it back into the value it stands for.
            connect(combo, &QComboBox::activated, this, [this, col, combo](int index) {
                if (!updating_)
                    form_.ApplyFilter(col, combo->itemText(index));
            });
            editor = combo;
        }
        editors_[std::size_t(col)] = editor;
        // The view takes ownership of the editor; editors_ only points to it.
        filters_->setIndexWidget(filterModel_.index(0, col), editor);
    }
    updating_ = false;
    // One row of editors under the captions, as high as the editors want.
    int editorHeight = 24;
    // 24 is the least height; the tallest editor decides above that.
    for (QWidget* editor : editors_)
        editorHeight = std::max(editorHeight, editor->sizeHint().height());
    filters_->verticalHeader()->setDefaultSectionSize(editorHeight);
    filters_->verticalHeader()->resizeSection(0, editorHeight);
    // Exactly the header, one row and the frame: a header of 40, editors of 24 and a frame of 1
    // give 40 + 24 + 2 = 66.
    filters_->setFixedHeight(filters_->horizontalHeader()->sizeHint().height() + editorHeight + 2 * filters_->frameWidth());
    // Each column as wide as its header, which is whole.
    const QHeaderView* header = filters_->horizontalHeader();
    columnsWidth_ = 0;
    for (int col = 0; col < count; ++col) {
        // A header wanting 62 pixels gets 80, one wanting 130 gets 130.
        const int width = std::max(80, header->sectionSizeHint(col));
        // The width goes through the form so that the filter grid and the row list both get it.
        // Hidden columns get a width too but do not count towards the window's.
        form_.FilterColumnResized(col, width);
        if (!form_.FilterLayout().At(col).hidden)
            columnsWidth_ += width;
    }
    // The dialog may not be on its final screen yet, so the parent's screen is used when there is
    // a parent.
    if (const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen())
        FitColumnsOn(shown->availableGeometry());
    // editors_ now has an entry per column, so showFilters fills the editors and does not call
    // this method again.
    showLayout();
    showFilters();
    form_.ShowChess(rows_->viewport()->height());
    showSelection(form_.SelectedRow());
}

// Adds scroll bar, frame and margins to the column widths and widens the window if that is more
// than it has. With columns of 900, a bar of 16, a frame of 1 and margins of 9 it wants 936, which
// fits the 1008 left on a screen 1024 wide; wanting 1136 it would get 1008. A window already wide
// enough is left alone.
void ParamTableDialog::FitColumnsOn(const QRect& available) {
    const QMargins margins = layout()->contentsMargins();
    const int wanted = columnsWidth_ + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * rows_->frameWidth() +
                       margins.left() + margins.right();
    // The window manager's frame is not known before the window shows: a usual one is left for.
    const int room = available.width() - 16;
    if (wanted > width())
        resize(std::min(wanted, room), height());
}

void ParamTableDialog::showFilters() {
    // Another table may have been assigned with a different number of columns. buildColumns ends
    // by calling this method again, hence the return.
    if (int(editors_.size()) != form_.ColCount()) {
        buildColumns();
        return;
    }
    // The editors are rewritten below, and their signals must not apply a filter.
    updating_ = true;
    for (int col = 0; col < form_.ColCount(); ++col) {
        QWidget* editor = editors_[std::size_t(col)];
        if (editor)
            editor->setEnabled(!form_.IsFilterLocked(col));
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->clear();
            combo->addItems(form_.FilterItems(col));
            // The filter in force may be missing from the list, above all in a locked column,
            // whose list is empty. It is then added as the last item, so the cell still shows it;
            // choosing it changes nothing, because ApplyFilter ignores the text already shown.
            const int at = combo->findText(form_.FilterText(col));
            if (at >= 0) {
                combo->setCurrentIndex(at);
            } else {
                combo->addItem(form_.FilterText(col));
                combo->setCurrentIndex(combo->count() - 1);
            }
        } else if (auto* edit = editor ? editor->findChild<QLineEdit*>() : nullptr) {
            edit->setText(form_.FilterText(col));
        }
    }
    updating_ = false;
}

// Brings both headers to the form's order, visibility and widths. Going from left to right, each
// move fetches a section from further right and leaves the settled ones in place. moveSection
// wants visual positions, while hiding and resizing take the logical index.
void ParamTableDialog::showLayout() {
    updating_ = true;
    ColumnLayout& filters = form_.FilterLayout();
    ColumnLayout& table = form_.TableLayout();
    QHeaderView* filterHeader = filters_->horizontalHeader();
    QHeaderView* rowHeader = rows_->horizontalHeader();
    for (int visual = 0; visual < filters.ColumnCount(); ++visual) {
        const int logical = filters.LogicalAt(visual);
        if (logical < filterHeader->count() && filterHeader->visualIndex(logical) != visual)
            filterHeader->moveSection(filterHeader->visualIndex(logical), visual);
        filters_->setColumnHidden(logical, filters.At(logical).hidden);
        filterHeader->resizeSection(logical, filters.At(logical).width);
    }
    // The row list's header is hidden, but its sections still decide where the columns stand and
    // how wide they are.
    for (int visual = 0; visual < table.ColumnCount(); ++visual) {
        const int logical = table.LogicalAt(visual);
        if (logical < rowHeader->count() && rowHeader->visualIndex(logical) != visual)
            rowHeader->moveSection(rowHeader->visualIndex(logical), visual);
        rows_->setColumnHidden(logical, table.At(logical).hidden);
        rowHeader->resizeSection(logical, table.At(logical).width);
    }
    updating_ = false;
}

// Writes the total as well, so one signal from the form refreshes both. Without updating_, setting
// the current row would call FocusRow, whose signal leads back here.
void ParamTableDialog::showSelection(int row) {
    updating_ = true;
    total_->setText(form_.TotalText());
    if (row >= 0 && row < form_.Rows().Count()) {
        const QModelIndex index = form_.Rows().index(row, 0);
        rows_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        rows_->scrollTo(index, QAbstractItemView::PositionAtTop);
    } else {
        rows_->selectionModel()->clearSelection();
    }
    updating_ = false;
}

void ParamTableDialog::applyControl(const QString& name) {
    const ControlState& state = form_.Controls()[name];
    if (name == QLatin1String("lbTotal")) {
        total_->setText(state.text);
        return;
    }
    // A name may have no match and is then passed over; frmParamTable is the dialog itself, not a
    // child of it.
    for (QObject* object : findChildren<QObject*>(name)) {
        if (auto* act = qobject_cast<QAction*>(object)) {
            act->setVisible(state.visible);
            act->setEnabled(state.enabled);
            // With no hint the action keeps its default tooltip, which is its text.
            if (!state.hint.isEmpty())
                act->setToolTip(state.hint);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                edit->setText(state.text);
            // Finds the toolbar action that holds the measured value's field; widgets outside the
            // toolbar have none and are shown or hidden directly.
            if (QAction* holder = findChild<QAction*>(name + QStringLiteral("Action")))
                holder->setVisible(state.visible);
            else
                widget->setVisible(state.visible);
            widget->setEnabled(state.enabled);
        }
    }
}

bool ParamTableDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // True for the filter grid, an editor or a widget inside one, such as the text field in
        // its box.
        const bool inFilters = watched == filters_ || std::any_of(editors_.begin(), editors_.end(), [&](QWidget* editor) {
                                   return editor && (editor == watched || editor->isAncestorOf(qobject_cast<QWidget*>(watched)));
                               });
        // Taking the key here keeps it from QDialog, which would call reject and close with
        // mrCancel instead of mrFilterEscape.
        if (inFilters && key->key() == Qt::Key_Escape) {
            form_.FilterEscape();
            return true;
        }
        if (watched == rows_ && (key->modifiers() & Qt::ControlModifier)) {
            if (key->key() == Qt::Key_B) {
                form_.FocusMiddleRow();
                return true;
            }
            if (key->key() == Qt::Key_A) {
                rows_->selectAll();
                return true;
            }
        }
        // Enter in the row list acts as OK; no button does this by itself, since auto-default is
        // off.
        if (watched == rows_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            form_.btnApplyClick();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Finds the column of the editor that got the focus and gives the form its present text as
        // the one to return to. The event is not consumed, so the editor still receives its focus.
        for (std::size_t col = 0; col < editors_.size(); ++col) {
            QWidget* editor = editors_[col];
            if (!editor || (editor != watched && !editor->isAncestorOf(qobject_cast<QWidget*>(watched))))
                continue;
            QString text;
            if (auto* combo = qobject_cast<QComboBox*>(editor))
                text = combo->currentText();
            else if (auto* edit = editor->findChild<QLineEdit*>())
                text = edit->text();
            form_.FilterEditing(int(col), text);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The row list grows and shrinks with the window, so whether it needs a scroll bar, and with it
// the spacer, is worked out anew.
void ParamTableDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    form_.ShowChess(rows_->viewport()->height());
}

}  // namespace quillon
