/*
 * Shows the codes of a codification table in a modal grid, or one sub-object's attribute values
 * with their codes, and lets the last column be edited. The rules and model changes belong to
 * logic_; the window keeps rows_, the objects behind the grid lines in the same order, to turn a
 * row number into an object. An edit, deletion, new value or filter change goes to logic_, after
 * which Refresh rebuilds the grid and Focus finds a line again by object. The filling_ flag mutes
 * the edit handler while code writes cells.
 */
#include "materials/modules/codification/TableCodes.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationDialogs.h"
#include "materials/modules/core/ModuleTools.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kTableCodesSection = QStringLiteral("TfrmCodificationObjectAll");

}  // namespace

TfrmCodificationObjectAll::TfrmCodificationObjectAll(TCatalogSpace& space, om::Object* table, om::Object* subObject)
    : logic_(table, subObject) {
    setObjectName(QStringLiteral("frmCodificationObjectAll"));
    setWindowTitle(logic_.Caption());
    resize(560, 440);
    SetHelpContextOf(this, logic_.SubObjectPage() ? 903 : 315);
    // The hook holds space by reference, so the space must outlive the window. With it set,
    // DeleteCode leaves the whole deletion to ExecuteCodificationDelete.
    logic_.Delete = [&space](om::Object* code) { return ExecuteCodificationDelete(space, code); };
    auto* root = new QVBoxLayout(this);
    auto* header = new QFormLayout;
    header->addRow(Tr(QStringLiteral("Таблица"), kTableCodesSection), new QLabel(logic_.TableName(), this));
    header->addRow(Tr(QStringLiteral("Атрибут"), kTableCodesSection), new QLabel(logic_.AttributeName(), this));
    header->addRow(Tr(QStringLiteral("Размерность"), kTableCodesSection), new QLabel(QString::number(logic_.Width()), this));
    root->addLayout(header);
    select_ = MakeModuleAction(this, "ActionSelect", QStringLiteral("Вы&брать"), kTableCodesSection, QStringLiteral("Ctrl+Return"));
    delete_ = MakeModuleAction(this, "ActionDelete", QStringLiteral("Удалить код"), kTableCodesSection, QStringLiteral("Del"));
    addValue_ = MakeModuleAction(this, "ActionAddAttributeItem", QStringLiteral("Добавить значение атрибута..."), kTableCodesSection,
                                 QStringLiteral("Ins"));
    onlyAssigned_ = MakeModuleAction(this, "ActionOnlyAssigned", QStringLiteral("Показать только с назначенными кодами"),
                                     kTableCodesSection, QStringLiteral("Ctrl+F"), true);
    auto* bar = new QToolBar(this);
    if (logic_.SubObjectPage()) bar->addActions({select_, addValue_, onlyAssigned_});
    else bar->addAction(delete_);
    root->addWidget(bar);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("tvCodes"));
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(grid_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = MakeNamedButton(Tr(QStringLiteral("Закрыть"), kTableCodesSection), this, "btnClose");
    buttons->addWidget(close);
    root->addLayout(buttons);
    addActions({select_, delete_, addValue_, onlyAssigned_});
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    BindAction(select_, this, [this] {
        // A value without a code keeps the window open. chosen_ is set only here, so closing any
        // other way returns null.
        if (TCodificationCode* code = logic_.CodeOf(CurrentRow())) {
            chosen_ = code;
            accept();
        }
    });
    BindAction(delete_, this, [this] {
        logic_.DeleteCode(CurrentRow());
        Refresh();
    });
    BindAction(addValue_, this, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, Tr(QStringLiteral("Ввод значения"), kTableCodesSection), logic_.AttributeName(),
                                                   QLineEdit::Normal, QString(), &ok);
        // ok tells a cancelled prompt from one accepted with no text; the latter goes on to
        // AddValue and gets its refusal.
        if (!ok) return;
        om::Object* created = nullptr;
        const QString refusal = logic_.AddValue(text, &created);
        if (!refusal.isEmpty()) {
            ShowWarningMessage(refusal);
            return;
        }
        // The new object is in rows_ only after the refresh, so Focus must come second. With the
        // assigned-only filter on, a new value has no code yet, is not listed, and the current
        // line stays.
        Refresh();
        Focus(created);
    });
    BindToggle(onlyAssigned_, this, [this](bool on) {
        logic_.SetOnlyAssigned(on);
        Refresh();
    });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // setItem emits cellChanged as well, so without the filling_ test each cell written by
        // Refresh would come back as a user edit. The code column is the last one: index 1 of two
        // columns, 2 of three.
        if (!filling_ && column == grid_->columnCount() - 1) CodeEdited(row, grid_->item(row, column)->text().trimmed());
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column != grid_->columnCount() - 1 && select_->isEnabled()) select_->trigger();
    });
    Refresh();
}

om::Object* TfrmCodificationObjectAll::CurrentRow() const {
    const int row = grid_->currentRow();
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

void TfrmCodificationObjectAll::Refresh() {
    filling_ = true;
    // Taken before rows_ is replaced, since the row number belongs to the old list. The object may
    // be deleted by now; Focus only compares its address.
    om::Object* current = CurrentRow();
    rows_ = logic_.Rows();
    const bool sub = logic_.SubObjectPage();
    grid_->clear();
    grid_->setColumnCount(sub ? 2 : 3);
    QStringList captions;
    if (!sub) captions << Tr(QStringLiteral("Объект"), kTableCodesSection);
    captions << Tr(QStringLiteral("Значение атрибута"), kTableCodesSection) << Tr(QStringLiteral("Код"), kTableCodesSection);
    grid_->setHorizontalHeaderLabels(captions);
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        om::Object* row = rows_[size_t(r)];
        int column = 0;
        const auto fixed = [&](const QString& text, bool red) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (red) item->setForeground(Qt::red);
            grid_->setItem(r, column++, item);
        };
        if (!sub) fixed(logic_.SubObjectText(row), false);
        const bool empty = logic_.EmptyValue(row);
        fixed(empty ? CodificationText(u"[не используется]") : logic_.ValueText(row), empty);
        TCodificationCode* code = logic_.CodeOf(row);
        auto* codeItem = new QTableWidgetItem(code ? code->code() : QString());
        // A stored code of another length than the table's width is red: with width 4, "012" is
        // red and "0123" is not. A missing code stays an empty cell.
        if (code && code->code().size() != logic_.Width()) codeItem->setForeground(Qt::red);
        grid_->setItem(r, column, codeItem);
    }
    filling_ = false;
    Focus(current);
}

void TfrmCodificationObjectAll::Focus(om::Object* row) {
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    // A null or unlisted object leaves the current cell alone. Column 0 is not the code column, so
    // on the full table deletion is available after this.
    if (it != rows_.end()) grid_->setCurrentCell(int(it - rows_.begin()), 0);
    UpdateActions();
}

void TfrmCodificationObjectAll::UpdateActions() {
    const bool sub = logic_.SubObjectPage();
    om::Object* row = CurrentRow();
    select_->setEnabled(sub && logic_.CodeOf(row));
    delete_->setEnabled(!sub && row && grid_->currentColumn() != grid_->columnCount() - 1);
    addValue_->setEnabled(sub);
    onlyAssigned_->setEnabled(sub);
}

// The object is fetched before Refresh because the row number may mean another line afterwards:
// the full table's sort order includes the code. Refreshing after a refusal also puts the stored
// code back in the cell.
void TfrmCodificationObjectAll::CodeEdited(int row, const QString& text) {
    om::Object* target = row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
    const QString refusal = logic_.SetCode(target, text);
    if (!refusal.isEmpty()) ShowErrorMessage(refusal);
    Refresh();
    Focus(target);
}

// Rows are attribute values when a sub-object is given, so preselect has to be a value, not its
// code, to be found.
om::Object* ShowCodificationTableCodes(TCatalogSpace& space, om::Object* table, om::Object* subObject, om::Object* preselect) {
    TfrmCodificationObjectAll window(space, table, subObject);
    window.Focus(preselect);
    ExecModal(window);
    return window.Chosen();
}

}  // namespace materials
