/*
 * Builds a dialog whose labels and grids only display what logic_ holds; the model objects and the
 * undo block belong to the logic. The constructor makes one tab and one grid per page of the
 * logic, so a page number, a tab index and an index in grids_ mean the same page. A choice made in
 * any of the three ways runs through Choose and then RefreshPages, which reads everything from the
 * model again. OK confirms the logic before the dialog accepts, and a different result reaching
 * done cancels it.
 */
#include "materials/modules/codification/CodeAssignment.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/codification/Codification.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kCodeAssignmentSection = QStringLiteral("TfrmCodificationObjectForm");
constexpr int kCodeAssignmentHelp = 900;

QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::StyledPanel);
    // The text can be marked with the mouse, so a code can be copied from the header though it
    // can't be edited there.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

// logic_ is built before the body runs, so the undo block is open and the pages exist by the time
// the tabs are made from them.
TfrmCodificationObjectForm::TfrmCodificationObjectForm(TCatalogSpace& space, om::Object* native, om::Object* group,
                                                       const QString& proposedName)
    : logic_(space, native, group, proposedName) {
    setObjectName(QStringLiteral("frmCodificationObjectForm"));
    setWindowTitle(Tr(QStringLiteral("Назначение кода"), kCodeAssignmentSection));
    setMinimumSize(460, 380);
    resize(560, 460);
    SetHelpContextOf(this, kCodeAssignmentHelp);
    auto* root = new QVBoxLayout(this);
    auto* header = new QFormLayout;
    object_ = valueLabel(this);
    codifierCode_ = valueLabel(this);
    ownCode_ = valueLabel(this);
    groupCode_ = valueLabel(this);
    header->addRow(Tr(QStringLiteral("Объект кодификации"), kCodeAssignmentSection), object_);
    header->addRow(Tr(QStringLiteral("Код по кодификатору"), kCodeAssignmentSection), codifierCode_);
    header->addRow(Tr(QStringLiteral("Код"), kCodeAssignmentSection), ownCode_);
    header->addRow(Tr(QStringLiteral("Код группы"), kCodeAssignmentSection), groupCode_);
    root->addLayout(header);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcItems"));
    for (int i = 0; i < int(logic_.Pages().size()); ++i) {
        const TCodeItemPage& page = *logic_.Pages()[size_t(i)];
        auto* box = new QGroupBox(page.CodeCaption(), pages_);
        auto* layout = new QVBoxLayout(box);
        auto* grid = new QTableWidget(box);
        grid->setObjectName(QStringLiteral("tvRows%1").arg(i));
        grid->setColumnCount(3);
        grid->horizontalHeader()->hide();
        grid->verticalHeader()->hide();
        // Column 1 takes the spare width; RefreshPages fits column 0 to its text and fixes column
        // 2 at 28 pixels.
        grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Row 0 is the code row because TCodeItemPage::Rows puts it first; a double click on
        // another row does nothing. The lambda keeps the page number, which Choose checks against
        // the range.
        connect(grid, &QTableWidget::cellDoubleClicked, this, [this, i](int row) {
            if (row == 0) Choose(i);
        });
        layout->addWidget(grid);
        grids_.push_back(grid);
        pages_->addTab(box, page.Caption());
    }
    pages_->tabBar()->setVisible(logic_.TabsVisible());
    root->addWidget(pages_, 1);

    actionChoose_ = new QAction(Tr(QStringLiteral("Таблица кодификации..."), kCodeAssignmentSection), this);
    actionChoose_->setObjectName(QStringLiteral("ActionCode"));
    actionChoose_->setShortcut(QKeySequence(QStringLiteral("F4")));
    // Without pages currentIndex is -1, which the logic's Choose refuses.
    connect(actionChoose_, &QAction::triggered, this, [this] { Choose(pages_->currentIndex()); });
    // The action stands in no menu or toolbar, so it has to be added to the window for F4 to work.
    addAction(actionChoose_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = MakeNamedButton(Tr(QStringLiteral("O&K"), kCodeAssignmentSection), this, "btnOk");
    btnOk_->setDefault(true);
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kCodeAssignmentSection), this, "btnCancel");
    QPushButton* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kCodeAssignmentSection), this, "btnHelp");
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        // Confirm returns nothing and leaves the logic unfinished while a piece has no code, so
        // Confirmed decides whether the dialog may close.
        logic_.Confirm();
        if (logic_.Confirmed()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kCodeAssignmentHelp); });
    // The first fill comes last because it writes to the labels, the grids and the OK button made
    // above.
    RefreshPages();
}

TfrmCodificationObjectForm::~TfrmCodificationObjectForm() = default;

// Must not run after the logic's Cancel: that empties the logic's pages while grids_ keeps its
// size, and the loop takes its count from grids_.
void TfrmCodificationObjectForm::RefreshPages() {
    object_->setText(logic_.ObjectName());
    codifierCode_->setText(logic_.CodifierCode());
    ownCode_->setText(logic_.OwnCode());
    groupCode_->setText(logic_.GroupCode());
    for (int i = 0; i < grids_.size(); ++i) {
        const TCodeItemPage& page = *logic_.Pages()[size_t(i)];
        QTableWidget* grid = grids_[i];
        const std::vector<TCodeAssignmentRow> rows = page.Rows();
        grid->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const TCodeAssignmentRow& row = rows[size_t(r)];
            auto* name = new QTableWidgetItem(row.Name);
            auto* value = new QTableWidgetItem(row.Value);
            // The code row is tested first, so a missing code appears in bold with the nil code
            // and not in red. Other rows turn red when they refer to no object.
            if (row.IsCode) {
                QFont bold = name->font();
                bold.setBold(true);
                name->setFont(bold);
                value->setFont(bold);
            } else if (!row.Reference) {
                name->setForeground(Qt::red);
                value->setForeground(Qt::red);
            }
            // The grid owns its items and deletes the earlier one when a cell is set again, so
            // repeated refreshes leave nothing behind.
            grid->setItem(r, 0, name);
            grid->setItem(r, 1, value);
            if (row.IsCode) {
                auto* button = new QToolButton(grid);
                button->setText(QStringLiteral("..."));
                button->setEnabled(page.CanChoose());
                connect(button, &QToolButton::clicked, this, [this, i] { Choose(i); });
                grid->setCellWidget(r, 2, button);
            } else {
                grid->setItem(r, 2, new QTableWidgetItem);
            }
        }
        grid->resizeColumnToContents(0);
        grid->setColumnWidth(2, 28);
    }
    // OK follows the state after each choice; with two pages and one code it stays disabled.
    btnOk_->setEnabled(logic_.CanConfirm());
}

void TfrmCodificationObjectForm::Choose(int page) {
    // When no code was taken the model is unchanged as far as the page goes, and the grids stay as
    // they are.
    if (logic_.Choose(page)) RefreshPages();
}

void TfrmCodificationObjectForm::done(int result) {
    // The logic is cancelled before the base closes the window. After OK this is skipped, since
    // the block is committed already.
    if (result != QDialog::Accepted) logic_.Cancel();
    TManagedForm::done(result);
}

bool ExecuteCodeAssignment(TCatalogSpace& space, om::Object* object, om::Object* group, const QString& proposedName) {
    TfrmCodificationObjectForm window(space, object, group, proposedName);
    ExecModal(window);
    // Covers a return from the modal run that left the logic open; when done has cancelled
    // already, the second Cancel does nothing.
    if (!window.Logic().Confirmed()) window.Logic().Cancel();
    return window.Logic().Confirmed();
}

}  // namespace materials
