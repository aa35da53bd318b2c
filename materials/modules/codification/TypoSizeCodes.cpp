/*
 * Edits the codes of one sortament's values in a grid panel, wraps that panel in a dialog and
 * offers a modal tree for picking the sortament. The panel passes the choice, filters, width and
 * code edits to its logic_ object, and Refresh copies the resulting state into the widgets. The
 * toggles and the filter box do not refresh by themselves: they depend on logic_ calling
 * OnChanged. While Refresh writes, filling_ is set and the panel's handlers ignore the signals
 * this causes, which stops them from looping back as edits. ShowTypoSizeCodes opens the dialog,
 * and SelectSortament returns the pick or null.
 */
#include "materials/modules/codification/TypoSizeCodes.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/TreeDescriptions.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/core/ModuleTools.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kTypoSizeCodesSection = QStringLiteral("TfrmCodificationTSV");
constexpr int kTypoSizeCodesHelp = 322;
constexpr int kSortamentSelectHelp = 901;

// Describes the tree from groups that are part of nothing down to sortaments. A group's parts can
// be groups again, so one description serves any depth; a sortament has no parts and ends the
// branch.
TTreeDescription sortamentChoiceTree() {
    TTreeDescription tree;
    tree.Name = QStringLiteral("btvSortamentSelect");
    tree.Kind = -1;
    tree.RootExpression = QStringLiteral("SortamentGroup.allInstances->select(partOf=nil)->orderby(name)");
    TNodeDescription group;
    group.Name = QStringLiteral("SortamentGroup");
    group.ContextClass = QStringLiteral("SortamentGroup");
    group.Parts.push_back({QStringLiteral("parts->filterOnType(SortamentGroup)->orderby(name)"), QString(), QString(), false, false});
    group.Parts.push_back({QStringLiteral("parts->filterOnType(Sortament)->orderby(nameAndDocument)"), QString(), QString(), false, false});
    group.Text = QStringLiteral("name");
    TNodeDescription sortament;
    sortament.Name = QStringLiteral("Sortament");
    sortament.ContextClass = QStringLiteral("Sortament");
    sortament.Text = QStringLiteral("nameAndDocument");
    tree.Descriptions = {group, sortament};
    return tree;
}

}  // namespace

TframeTSVCodes::TframeTSVCodes(TCatalogSpace& space, QWidget* parent) : QWidget(parent), space_(space) {
    setObjectName(QStringLiteral("frameTSVCodes"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* header = new QGridLayout;
    sortament_ = new QLineEdit(this);
    sortament_->setObjectName(QStringLiteral("edSortament"));
    sortament_->setReadOnly(true);
    choose_ = new QToolButton(this);
    choose_->setText(QStringLiteral("..."));
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lbCount"));
    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("edCodeSize"));
    width_->setRange(1, 10);
    header->addWidget(new QLabel(Tr(QStringLiteral("Сортамент"), kTypoSizeCodesSection), this), 0, 0);
    header->addWidget(sortament_, 0, 1);
    header->addWidget(choose_, 0, 2);
    header->addWidget(new QLabel(Tr(QStringLiteral("Типоразмеров"), kTypoSizeCodesSection), this), 1, 0);
    header->addWidget(count_, 1, 1);
    header->addWidget(new QLabel(Tr(QStringLiteral("Размерность"), kTypoSizeCodesSection), this), 2, 0);
    header->addWidget(width_, 2, 1);
    root->addLayout(header);
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("edFilter"));
    filter_->setPlaceholderText(Tr(QStringLiteral("Фильтрация"), kTypoSizeCodesSection));
    filter_->hide();
    root->addWidget(filter_);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("tvTypoSizes"));
    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({Tr(QStringLiteral("Типоразмер"), kTypoSizeCodesSection), Tr(QStringLiteral("Код"), kTypoSizeCodesSection)});
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(grid_, 1);

    onlyAssigned_ = MakeModuleAction(this, "ActionTSVOnlyAssigned", QStringLiteral("Показать только типоразмеры с назначенными кодами"),
                                     kTypoSizeCodesSection, QStringLiteral("Ctrl+F"), true);
    deleteCode_ = MakeModuleAction(this, "ActionTSVDeleteCode", QStringLiteral("Удалить код"), kTypoSizeCodesSection, QStringLiteral("Del"));
    locator_ = MakeModuleAction(this, "ActionTSVLocator", QStringLiteral("Показать фильтр"), kTypoSizeCodesSection, QStringLiteral("Alt+F"), true);
    ability_ = MakeModuleAction(this, "ActionTSVAbility", QStringLiteral("Показать типоразмеры с экземплярами сортамента"),
                                kTypoSizeCodesSection, {}, true);
    BindToggle(onlyAssigned_, this, [this](bool on) { logic_.SetOnlyAssigned(on); });
    BindToggle(ability_, this, [this](bool on) { logic_.SetWithInstances(on); });
    // Hiding the box also clears it; the change of text reaches SetFilter, so an invisible filter
    // does not stay in force.
    BindToggle(locator_, this, [this](bool on) {
        filter_->setVisible(on);
        if (on) filter_->setFocus();
        else filter_->clear();
    });
    BindAction(deleteCode_, this, [this] {
        logic_.DeleteCode(logic_.FocusedValue());
        Refresh();
    });
    grid_->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid_->addActions({onlyAssigned_, ability_, locator_, deleteCode_});

    connect(choose_, &QToolButton::clicked, this, [this] {
        if (om::Object* chosen = SelectSortament(space_, logic_.Sortament())) logic_.SetSortament(chosen);
        Refresh();
    });
    connect(width_, &QSpinBox::valueChanged, this, [this](int value) {
        // Refresh sets the box itself. Without this test that would store the shown width and
        // start a second Refresh inside the first.
        if (filling_) return;
        logic_.SetWidth(value);
        Refresh();
    });
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) { logic_.SetFilter(text); });
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Only column 1 is editable; the flag drops the signals from setItem, which would
        // otherwise be taken as typed codes.
        if (!filling_ && column == 1) CodeEdited(row, grid_->item(row, 1)->text().trimmed());
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Filling can move the current cell, and storing that would overwrite the focused row
        // Refresh is about to restore.
        if (filling_) return;
        logic_.SetFocusedRow(row);
        UpdateActions();
    });
    logic_.OnChanged = [this] {
        if (!filling_) Refresh();
    };
    Refresh();
}

// The hook captures this, so it is removed before the members and child widgets go.
TframeTSVCodes::~TframeTSVCodes() { logic_.OnChanged = nullptr; }

void TframeTSVCodes::Refresh() {
    filling_ = true;
    sortament_->setText(logic_.SortamentText());
    choose_->setEnabled(!logic_.SortamentFixed());
    width_->setEnabled(logic_.Sortament() != nullptr);
    // The box accepts 1 to 10, so a width of 0 is shown as 1 and one of 12 as 10. With filling_
    // set, the shown number is not written back.
    width_->setValue(std::max(1, logic_.Width()));
    const std::vector<om::Object*>& rows = logic_.Rows();
    count_->setText(QString::number(rows.size()));
    // Keeps the headers and the lines that remain; setItem then replaces the old items and the
    // grid deletes them.
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* value = new QTableWidgetItem(TextOf(rows[size_t(r)], u"itemValue"));
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        auto* code = new QTableWidgetItem(logic_.CodeOf(rows[size_t(r)]));
        if (logic_.WrongWidth(rows[size_t(r)])) code->setForeground(Qt::red);
        grid_->setItem(r, 0, value);
        grid_->setItem(r, 1, code);
    }
    // Puts the current cell back on the code column by row number, while filling_ still mutes the
    // handler. A negative number means there is no row to restore.
    if (logic_.FocusedRow() >= 0) grid_->setCurrentCell(logic_.FocusedRow(), 1);
    filling_ = false;
    UpdateActions();
}

void TframeTSVCodes::UpdateActions() {
    onlyAssigned_->setEnabled(logic_.Sortament() != nullptr);
    ability_->setEnabled(logic_.Sortament() != nullptr);
    locator_->setEnabled(logic_.Sortament() != nullptr);
    // Needs a code on the focused line. Del has its own meaning in the filter and width boxes, so
    // the action is disabled when this runs with the focus in either.
    deleteCode_->setEnabled(!logic_.CodeOf(logic_.FocusedValue()).isEmpty() && !filter_->hasFocus() && !width_->hasFocus());
}

void TframeTSVCodes::CodeEdited(int row, const QString& text) {
    // The object is fetched first, since the calls below can lead through OnChanged to Refresh and
    // a changed list, where the number may mean another line. An out-of-range row gives null.
    om::Object* value = row >= 0 && row < int(logic_.Rows().size()) ? logic_.Rows()[size_t(row)] : nullptr;
    logic_.SetFocusedRow(row);
    const QString refusal = logic_.SetCode(value, text);
    if (!refusal.isEmpty()) ShowErrorMessage(refusal);
    // Also needed after a refusal: it puts the stored code back over the rejected text.
    Refresh();
}

// The toolbar, the window and the grid's context menu share the frame's action objects, so their
// checked and enabled states agree. The frame has to exist before its actions can be added.
TfrmCodificationTSV::TfrmCodificationTSV(TCatalogSpace& space, QWidget* parent) : TManagedForm(parent) {
    setObjectName(QStringLiteral("frmCodificationTSV"));
    setWindowTitle(Tr(QStringLiteral("Кодификация типоразмеров"), kTypoSizeCodesSection));
    setMinimumSize(420, 360);
    resize(520, 480);
    SetHelpContextOf(this, kTypoSizeCodesHelp);
    auto* root = new QVBoxLayout(this);
    frame_ = new TframeTSVCodes(space, this);
    auto* bar = new QToolBar(this);
    bar->addActions({frame_->ActionOnlyAssigned(), frame_->ActionAbility(), frame_->ActionLocator(), frame_->ActionDeleteCode()});
    root->addWidget(bar);
    root->addWidget(frame_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close = MakeNamedButton(Tr(QStringLiteral("Закрыть"), kTypoSizeCodesSection), this, "btnClose");
    QPushButton* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kTypoSizeCodesSection), this, "btnHelp");
    buttons->addWidget(close);
    buttons->addWidget(help);
    root->addLayout(buttons);
    QAction* exit = MakeModuleAction(this, "ActionExit", QStringLiteral("Закрыть"), kTypoSizeCodesSection, QStringLiteral("Alt+X"));
    connect(exit, &QAction::triggered, this, &QDialog::accept);
    addActions({exit, frame_->ActionOnlyAssigned(), frame_->ActionAbility(), frame_->ActionLocator(), frame_->ActionDeleteCode()});
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kTypoSizeCodesHelp); });
}

void ShowTypoSizeCodes(TCatalogSpace& space, om::Object* codificationObject) {
    TfrmCodificationTSV window(space);
    if (codificationObject) window.Frame().Logic().SetCodificationObject(codificationObject);
    // The constructor filled the panel before the object was set, so it is filled again here. With
    // a null object the sortament is left for the user to choose.
    window.Frame().Refresh();
    ExecModal(window);
}

om::Object* SelectSortament(TCatalogSpace& space, om::Object* start) {
    TManagedForm window;
    window.setObjectName(QStringLiteral("frmSortamentSelect"));
    window.setWindowTitle(Tr(QStringLiteral("Выбор сортамента"), QStringLiteral("TfrmSortamentSelect")));
    window.resize(420, 460);
    SetHelpContextOf(&window, kSortamentSelectHelp);
    auto* root = new QVBoxLayout(&window);
    TCatalogTreeModel model(space, sortamentChoiceTree());
    auto* tree = new QTreeView(&window);
    tree->setObjectName(QStringLiteral("btvSortament"));
    tree->setHeaderHidden(true);
    tree->setModel(&model);
    root->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* choose = MakeNamedButton(Tr(QStringLiteral("Вы&брать"), QStringLiteral("TfrmSortamentSelect")), &window, "btnSelect");
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), QStringLiteral("TfrmSortamentSelect")), &window, "btnCancel");
    buttons->addWidget(choose);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    om::Object* chosen = nullptr;
    const auto current = [&] { return model.ObjectAt(tree->currentIndex()); };
    const auto update = [&] { choose->setEnabled(IsKindOf(current(), u"Sortament")); };
    // setModel gives the view a new selection model, so this connection has to follow it.
    QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, &window, update);
    const auto accept = [&] {
        // A double click on a group also arrives here; it must not close the window, as only a
        // sortament may be returned.
        if (!IsKindOf(current(), u"Sortament")) return;
        chosen = current();
        window.accept();
    };
    QObject::connect(choose, &QPushButton::clicked, &window, accept);
    QObject::connect(tree, &QTreeView::doubleClicked, &window, accept);
    QObject::connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
    if (start) {
        const QModelIndex node = model.Locate(start);
        // Opens the ancestors from the nearest up: for a sortament in group B inside group A,
        // first B, then A. An object not in the tree has an invalid node, so the loop does not
        // run.
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent()) tree->expand(p);
        if (node.isValid()) tree->setCurrentIndex(node);
    }
    // With nothing preselected no currentChanged arrives, so the button's first state is set by
    // hand.
    update();
    ExecModal(window);
    // model was declared after window and is destroyed first, so the tree lets go of it while both
    // still exist.
    tree->setModel(nullptr);
    return chosen;
}

}  // namespace materials
