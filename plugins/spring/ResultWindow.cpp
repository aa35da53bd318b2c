/*
 * Shows the variants as five one-column tables side by side that behave like one table.
 * ResultLogic owns the texts and the selection; the window passes clicks to it and then copies its
 * answer back to the grids. Refresh redraws the cells and selectInAll keeps the highlighted row
 * the same in each column. OK or a double click goes through ResultLogic::Confirm, which writes
 * the files, and the dialog is accepted only after that returns true. ShowResultForm turns the
 * dialog's outcome into its return value and the cancel flag.
 */
#include "plugins/spring/ResultWindow.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/common/widgets/ReportPreviewWindow.h"
#include "plugins/spring/SpringPlugin.h"
#include "plugins/spring/SpringReport.h"
#include "plugins/spring/UserDataWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace plugins::spring {

namespace {

constexpr int resultGridRows = 9;
constexpr int resultRowHeight = 20;

// Builds one column of the table. The grid takes no focus, so a click on a row leaves the keyboard
// with the buttons, and its context menu consists of the actions added to it.
QTableWidget* makeResultGrid(QWidget* parent, int index) {
    auto* grid = new QTableWidget(resultGridRows, 1, parent);
    grid->setObjectName(QStringLiteral("StringGrid%1").arg(index + 1));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->horizontalHeader()->setDefaultSectionSize(88);
    grid->verticalHeader()->setDefaultSectionSize(resultRowHeight);
    // Scroll bars are off, so the widget must hold its rows at full size: 9 * 20 + 4 = 184 pixels
    // high, and the 88 pixel column plus 4 wide.
    grid->setFixedSize(92, resultGridRows * resultRowHeight + 4);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

}  // namespace

// logic_ is built in the initializer list, so the rows are calculated and their texts ready before
// the first widget exists.
ResultWindow::ResultWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent)
    : QDialog(parent), plugin_(plugin), logic_(core, plugin) {
    setObjectName(QStringLiteral("TFormResult"));
    setWindowTitle(QStringLiteral("Результаты расчета"));
    auto* layout = new QVBoxLayout(this);
    auto* table = new QGridLayout;
    const char* headers[ResultLogic::ColumnCount][2] = {{"Диаметр", "проволоки, мм"}, {"Число", "витков"},
                                                         {"Длина", "L2, мм"},         {"Рабочий", "ход H, мм"},
                                                         {"Коэф.", "запаса"}};
    // One action shared by the five grids, so the context menu does the same whichever column is
    // clicked.
    auto* details = new QAction(QStringLiteral("Подробно"), this);
    details->setObjectName(QStringLiteral("N1"));
    connect(details, &QAction::triggered, this, &ResultWindow::ViewData);
    for (int c = 0; c < ResultLogic::ColumnCount; ++c) {
        auto* top = new QLabel(QString::fromUtf8(headers[c][0]), this);
        auto* bottom = new QLabel(QString::fromUtf8(headers[c][1]), this);
        top->setAlignment(Qt::AlignCenter);
        bottom->setAlignment(Qt::AlignCenter);
        table->addWidget(top, 0, c);
        table->addWidget(bottom, 1, c);
        grids_[std::size_t(c)] = makeResultGrid(this, c);
        grids_[std::size_t(c)]->addAction(details);
        table->addWidget(grids_[std::size_t(c)], 2, c);
        connect(grids_[std::size_t(c)], &QTableWidget::cellClicked, this, [this](int row, int) { RowClicked(row); });
        connect(grids_[std::size_t(c)], &QTableWidget::cellDoubleClicked, this, [this](int, int) {
            // The first click of a double click has already gone through RowClicked, so the flag
            // tells whether this row was refused. Without the test, a double click on the blank
            // own row would confirm the variant selected earlier.
            if (!logic_.SelectionRefused()) {
                Confirm();
            }
        });
    }
    layout->addLayout(table);

    auto* buttons = new QHBoxLayout;
    auto* view = new QPushButton(QStringLiteral("Подробно"), this);
    view->setObjectName(QStringLiteral("ButtonViewData"));
    connect(view, &QPushButton::clicked, this, &ResultWindow::ViewData);
    auto* own = new QPushButton(QStringLiteral("Свой вариант"), this);
    own->setObjectName(QStringLiteral("ButtonUserData"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto* help = new QPushButton(QStringLiteral("Справка"), this);
    help->setObjectName(QStringLiteral("ButtonHelp"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    for (QPushButton* b : {view, own, ok, cancel, help}) {
        // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
        // then take Enter away from OK.
        b->setAutoDefault(b == ok);
        buttons->addWidget(b);
    }
    // Enter confirms, whichever grid row is selected.
    ok->setFocus();
    connect(own, &QPushButton::clicked, this, &ResultWindow::OwnVariant);
    connect(ok, &QPushButton::clicked, this, &ResultWindow::Confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { plugin_.ShowHelp(logic_.Core().kind == SpringKind::Extension ? 80 : 32); });
    layout->addLayout(buttons);
    // Must come after the loop that fills grids_, because it writes into each of the five.
    Refresh();
}

void ResultWindow::Refresh() {
    for (int c = 0; c < ResultLogic::ColumnCount; ++c) {
        // Fills the full nine rows; where there is no variant, Cell returns empty text, so the row
        // stays blank.
        for (int r = 0; r < resultGridRows; ++r) {
            auto* item = new QTableWidgetItem(ShownNumbers(logic_.Cell(c, r)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFont(QFont(QStringLiteral("monospace")));
            // The table takes ownership of the new item and deletes the one it replaces, so
            // repeated calls do not pile up items.
            grids_[std::size_t(c)]->setItem(r, 0, item);
        }
    }
    selectInAll(logic_.SelectedRow() - 1);
}

void ResultWindow::selectInAll(int row) {
    for (QTableWidget* grid : grids_) {
        // Moving the current cell from code should not look like a user's action, so the grid's
        // own signals are held back for the call. The highlight still changes, since the selection
        // model is a separate object.
        const QSignalBlocker block(grid);
        grid->setCurrentCell(row, 0);
    }
}

void ResultWindow::RowClicked(int row) {
    logic_.SelectCell(row);
    // A refused row leaves the selection where it was, in every grid.
    selectInAll(logic_.SelectedRow() - 1);
}

void ResultWindow::Confirm() {
    plugin_.Guard([this] {
        // An exception from writing the files skips accept(), so the form stays open and the
        // choice can be confirmed again.
        if (logic_.Confirm(this)) {
            accept();
        }
    });
}

void ResultWindow::ViewData() {
    plugin_.Guard([this] {
        // The report is built from the state, so the selected row has to be loaded and calculated
        // before the options are made.
        logic_.LoadSelectedRow();
        ReportPreviewWindow preview(
            SpringPreviewOptions(plugin_, logic_.Core(), DesignReportTemplateOf(logic_.Core().kind), SpringReportData::Computed, this), this);
        // The hook has to run before exec(), which returns only when the preview is closed.
        if (previewShown) {
            previewShown(preview);
        }
        preview.exec();
    });
}

void ResultWindow::OwnVariant() {
    // The copy is taken before the form opens, because the form edits the last row in place. Any
    // ending other than OK, closing the window included, puts d and n back.
    logic_.SaveOwnRow();
    // The callback lets the form redraw this table while it is still open.
    UserDataWindow form(logic_, [this] { Refresh(); }, this);
    if (form.exec() != QDialog::Accepted) {
        logic_.RestoreOwnRow();
        return;
    }
    // Rounds d and n, recalculates the row and selects it; the grids show this only after the
    // Refresh that follows.
    logic_.ConfirmOwnVariant();
    Refresh();
}

bool ShowResultForm(SpringCore& core, SpringPlugin& plugin, QWidget* form) {
    ResultWindow result(core, plugin, form);
    if (result.exec() == QDialog::Accepted) {
        return true;
    }
    // Set on each ending without acceptance. On the accepted path ResultLogic::Confirm has already
    // cleared the flag.
    plugin.resultCancelFlag = true;
    return false;
}

}  // namespace plugins::spring
