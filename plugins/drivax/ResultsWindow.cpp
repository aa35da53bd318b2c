/*
 * Shows the variants in a grid and passes toolbar, menu and title commands to the results logic.
 * The logic owns the rows and their order; grid row n shows logic row n, so each change of the
 * rows is followed by Refill and a new selection. Commands act on the current row and do nothing
 * without one. Both restore actions follow whether that row's diameters differ from the computed
 * ones. Finishing and returning to the main window raise the same close flag and differ in the
 * dialog result.
 */
#include "plugins/drivax/ResultsWindow.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/drivax/EditDiamWindow.h"
#include "plugins/drivax/ReportWindow.h"
#include "plugins/drivax/ToolCommand.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace plugins::drivax {

namespace {

// Lengths and diameters print without trailing zeros, so 1250.0 gives "1250"; the ratio and the
// safety factor always have three decimals, so 2.5 gives "2.500" before ShownNumbers is applied.
QString resultsCellText(const VariantRow& r, ResultColumn c) {
    switch (c) {
    case ResultColumn::MarkNtd: return r.MarkNtd;
    case ResultColumn::D1: return ShownNumbers(QString::number(r.D1, 'g', 10));
    case ResultColumn::D2: return ShownNumbers(QString::number(r.D2, 'g', 10));
    case ResultColumn::L: return ShownNumbers(QString::number(r.L, 'g', 10));
    case ResultColumn::U: return ShownNumbers(QString::number(r.U, 'f', 3));
    case ResultColumn::A: return ShownNumbers(QString::number(r.A, 'g', 10));
    case ResultColumn::Z: return QString::number(r.Z);
    case ResultColumn::KZ: return ShownNumbers(QString::number(r.KZ, 'f', 3));
    }
    return {};
}

QString resultsTitleWithMarker(ResultColumn c, SortMarker m) {
    // Three title lines: one word a line.
    const QString title = ResultsLogic::ColumnTitle(c).replace(u' ', u'\n');
    // The marker follows a plain space and stays on the line of the last word: "Число", then
    // "ремней ▼".
    return m == SortMarker::Down ? title + QStringLiteral(" ▼") : m == SortMarker::Up ? title + QStringLiteral(" ▲") : title;
}

}  // namespace

ResultsWindow::ResultsWindow(ResultsLogic& logic, int editDecimals, QWidget* parent)
    : QDialog(parent), logic_(logic), editDecimals_(editDecimals), grid_(new QTableWidget(this)) {
    setObjectName(QStringLiteral("FormResProjCalc"));
    setWindowTitle(QStringLiteral("Подобранные передачи"));
    auto* bar = new QToolBar(this);
    // Takes member functions as well as lambdas as the slot, and returns the action so that the
    // restore command can be enabled and disabled later.
    auto addTool = [&](const char* name, const QString& text, const QString& hint, const QKeySequence& key, auto slot) {
        QAction* a = AddToolCommand(bar, name, text, hint, key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addTool("siWriteData", QStringLiteral("Записать"), QStringLiteral("Записать данные"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
        // The hook is optional; without it the command does nothing.
        if (writeData) {
            writeData();
        }
    });
    addTool("siViewResult", QStringLiteral("Просмотр"), QStringLiteral("Просмотр результата расчета"), QKeySequence(),
            &ResultsWindow::ViewResult);
    addTool("siEditDiam", QStringLiteral("Диаметры"), QStringLiteral("Изменить диаметры шкивов"), QKeySequence(),
            &ResultsWindow::EditDiameters);
    restore_ = addTool("siRestoreDiam", QStringLiteral("Восстановить"),
                       QStringLiteral("Восстановить расчетные значения\nдиаметров шкивов"), QKeySequence(),
                       &ResultsWindow::RestoreDiameters);
    addTool("siGoMain", QStringLiteral("Возврат"), QStringLiteral("Возврат в главное окно"), QKeySequence(Qt::CTRL | Qt::Key_W),
            &ResultsWindow::GoMain);
    addTool("siCalcOk", QStringLiteral("Закончить"), QStringLiteral("Закончить расчеты"), QKeySequence(Qt::CTRL | Qt::Key_Return),
            &ResultsWindow::FinishCalculation);

    grid_->setObjectName(QStringLiteral("DBGrid"));
    grid_->setColumnCount(ResultColumnCount);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Room for three text lines, since the titles carry one word a line.
    grid_->horizontalHeader()->setMinimumHeight(3 * fontMetrics().height() + 6);
    grid_->setWordWrap(true);
    grid_->setColumnWidth(0, 170);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The variant is remembered by RECNO because sorting moves it to another row; the grid
        // alone would keep the old row number and so select a different variant. With no current
        // row, -1 matches nothing.
        const int row = CurrentRow();
        const int recno = row >= 0 ? logic_.Rows()[std::size_t(row)].RECNO : -1;
        logic_.ClickTitle(ResultColumn(section));
        Refill();
        for (int i = 0; i < int(logic_.Rows().size()); ++i) {
            if (logic_.Rows()[std::size_t(i)].RECNO == recno) {
                SelectRow(i);
            }
        }
    });
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &ResultsWindow::updateRestore);

    auto* popup = new QMenu(this);
    QAction* view = popup->addAction(QStringLiteral("Просмотр результата расчета"), this, &ResultsWindow::ViewResult);
    view->setShortcut(Qt::Key_F3);
    QAction* edit = popup->addAction(QStringLiteral("Изменить диаметры шкивов"), this, &ResultsWindow::EditDiameters);
    edit->setShortcut(Qt::Key_F4);
    restoreMenu_ = popup->addAction(QStringLiteral("Восстановить расчетные значения"), this, &ResultsWindow::RestoreDiameters);
    restoreMenu_->setShortcut(Qt::Key_F9);
    for (QAction* a : {view, edit, restoreMenu_}) {
        // The keys work only while the grid or one of its children has the focus, and for that the
        // actions must be added to the grid as well as to the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid_->addAction(a);
    }
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint& at) {
        // The state of the restore entry is brought up to date before the menu appears.
        updateRestore();
        popup->popup(grid_->viewport()->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(grid_);
    // Has to come after both restore actions exist, because it ends in updateRestore, and before
    // the measuring below, which reads the header items it creates.
    Refill();
    // The captions wrap between their words; each column is as wide as its longest word (highlighted in bold, as
    // the selected row's columns are), so that "Передаточное" is not cut, and the window as wide as its columns.
    QHeaderView* header = grid_->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    // Starts at 1, since the first column is sized by its contents and needs no common minimum.
    for (int c = 1; c < ResultColumnCount; ++c)
        for (const QString& word :
             grid_->horizontalHeaderItem(c)->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word));
    // With a widest word of 90 and a header margin of 4, a section is at least 90 + 8 + 4 = 102
    // pixels wide.
    header->setMinimumSectionSize(widest + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4);
    const QMargins margins = layout->contentsMargins();
    // The first column counts as 170 and the other seven at their minimum: with 102 that is 170 +
    // 714 = 884, to which the frame, scroll bar and layout margins are added.
    const int columns = 170 + (ResultColumnCount - 1) * header->minimumSectionSize() + 2 * grid_->frameWidth() +
                        grid_->verticalScrollBar()->sizeHint().width() + margins.left() + margins.right();
    // Never narrower than 860 by itself, but the screen limit below comes last and wins. Without a
    // primary screen no limit is applied.
    int width = std::max(860, columns);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width() - 16);
    resize(width, 420);
    SelectRow(0);
}

// Rebuilds titles and cells from the logic without choosing a row; callers restore the selection
// themselves. The grid owns the new items and deletes those they replace.
void ResultsWindow::Refill() {
    QStringList titles;
    for (int c = 0; c < ResultColumnCount; ++c) {
        titles.push_back(resultsTitleWithMarker(ResultColumn(c), logic_.Marker(ResultColumn(c))));
    }
    grid_->setHorizontalHeaderLabels(titles);
    const auto& rows = logic_.Rows();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < ResultColumnCount; ++c) {
            auto* item = new QTableWidgetItem(resultsCellText(rows[std::size_t(r)], ResultColumn(c)));
            if (c != int(ResultColumn::MarkNtd)) {
                item->setTextAlignment(Qt::AlignCenter);
            }
            grid_->setItem(r, c, item);
        }
    }
    updateRestore();
}

int ResultsWindow::CurrentRow() const {
    const int row = grid_->currentRow();
    // The result can index Rows() directly, because a grid row beyond the logic's rows also gives
    // -1.
    return row >= 0 && row < int(logic_.Rows().size()) ? row : -1;
}

// A row outside the grid is ignored, so the constructor can ask for row 0 even when there are no
// variants.
void ResultsWindow::SelectRow(int row) {
    if (row >= 0 && row < grid_->rowCount()) {
        grid_->setCurrentCell(row, 0);
        grid_->selectRow(row);
    }
    // Selecting the row that is already selected need not signal a change, yet its diameters may
    // have just been changed, so the actions are refreshed explicitly.
    updateRestore();
}

void ResultsWindow::updateRestore() {
    const bool enabled = logic_.RestoreEnabled(CurrentRow());
    restore_->setEnabled(enabled);
    restoreMenu_->setEnabled(enabled);
}

QString ResultsWindow::messageCaption() const {
    return logic_.MessageCaption();
}

void ResultsWindow::ViewResult() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    // The report takes its values from the state, so the variant has to be recomputed there first.
    logic_.View(row);
    ShowDriveReport(this, logic_.State(), reportShown);
}

// Asks for new diameters through the askDiameters hook when it is set and through the editor
// window otherwise. Nothing changes unless the answer is confirmed.
void ResultsWindow::EditDiameters() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    const DiameterEdit values = logic_.EditDiameters(row);
    double d1 = values.D1;
    double d2 = values.D2;
    bool confirmed = false;
    // One groove check serves both ways of asking; the editor window receives it as a function.
    const auto problem = [this, row](double a, double b) { return logic_.GrooveProblem(row, a, b); };
    if (askDiameters) {
        confirmed = askDiameters(values, d1, d2);
        if (confirmed) {
            if (const auto text = problem(d1, d2)) {
                CurrentPrompter().ShowMessage(this, messageCaption(), *text, MessageIcon::Exclamation);
                // A refused pair must not go on to ApplyDiameters, which throws for an uncovered
                // diameter.
                confirmed = false;
            }
        }
    } else {
        EditDiamWindow window(values, editDecimals_, problem, messageCaption(), this);
        confirmed = window.exec() == QDialog::Accepted;
        d1 = window.D1();
        d2 = window.D2();
    }
    if (confirmed) {
        logic_.ApplyDiameters(row, d1, d2);
        Refill();
        // The same index is still right, because applying diameters does not sort the rows again.
        SelectRow(row);
    }
}

void ResultsWindow::RestoreDiameters() {
    const int row = CurrentRow();
    // Repeats the condition of the actions, so that a direct call on an unchanged row does not
    // recompute it.
    if (row < 0 || !logic_.RestoreEnabled(row)) {
        return;
    }
    logic_.Restore(row);
    Refill();
    SelectRow(row);
}

void ResultsWindow::FinishCalculation() {
    const int row = CurrentRow();
    if (row < 0) {
        return;
    }
    try {
        logic_.Finish(row);
    } catch (const PluginError& e) {
        // When the data file cannot be written, the window stays open with the close flag
        // untouched, and the user can try again or leave another way.
        CurrentPrompter().ShowMessage(this, messageCaption(), e.Message(), MessageIcon::Error);
        return;
    }
    // Set before the dialog ends, so it can be read as soon as exec() returns.
    closeCalcWindow_ = true;
    // Queued, so the dialog closes from the event loop after the command's own handler has
    // returned.
    QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

// Leaves without writing the variant: the flag is raised as in FinishCalculation, but the dialog
// ends as rejected.
void ResultsWindow::GoMain() {
    closeCalcWindow_ = true;
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

}  // namespace plugins::drivax
