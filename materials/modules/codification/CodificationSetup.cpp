/*
 * Lays out the setup dialog as tab pages of grids over the logic's list models, with a toolbar for
 * each list and a row of buttons. The grids report the focused list and row to the logic, which
 * enables the commands to match; the logic answers through OnFocus, which selects an object's row.
 * Showing the window starts the logic's undo block, and done() ends it by committing after OK or
 * by asking the logic whether the window may close.
 */
#include "materials/modules/codification/CodificationSetup.h"

#include "materials/catalog/core/WindowTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/TypoSizeCodes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace materials {

namespace {

const QString kSetupWindowSection = QStringLiteral("TfrmCodificationSetup");
constexpr int kSetupHelp = 316;

// The actions of a list, by name.
const std::array<QStringList, 5> kListActions{{
    {"ActionNewAttribute", "ActionUpdateAttribute", "ActionDeleteAttribute", "ActionInformAttribute"},
    {"ActionNewAttributeItem", "ActionUpdateAttributeItem", "ActionDeleteAttributeItem"},
    {"ActionNewTable", "ActionUpdateTable", "ActionDeleteTable", "ActionInformTable", "ActionAllCodes"},
    {"ActionNewTemplate", "ActionUpdateTemplate", "ActionDeleteTemplate", "ActionInformTemplate"},
    {"ActionNewTemplateItem", "ActionUpdateTemplateItem", "ActionDeleteTemplateItem", "ActionInformTemplateItem",
     "ActionMoveUp", "ActionMoveDown", "ActionTableTemplateItem"},
}};
// The "Изменить..." of a list, run by a double click.
const char* const kListUpdate[] = {"ActionUpdateAttribute", "ActionUpdateAttributeItem", "ActionUpdateTable",
                                   "ActionUpdateTemplate", "ActionUpdateTemplateItem"};

}  // namespace

TfrmCodificationSetup::TfrmCodificationSetup(TCatalogSpace& space, QWidget* parent)
    : TManagedForm(parent), logic_(std::make_unique<TCodificationSetupLogic>(space)) {
    SetUpModuleWindow(this, "frmCodificationSetup", Tr(QStringLiteral("Настройка кодификатора"), kSetupWindowSection),
                      {560, 420}, {760, 540}, kSetupHelp);
    TCodificationSetupLogic& l = *logic_;
    auto* root = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    // Builds one list's panel. The list index picks the model, the action names, the double-click
    // command and the slot in grids_, so those tables must all keep the order of TSetupList.
    const auto listPanel = [&](int list, const QString& caption, QWidget* parent) {
        auto* panel = new QWidget(parent);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        if (!caption.isEmpty()) layout->addWidget(new QLabel(caption, panel));
        auto* bar = new QToolBar(panel);
        QTableView* grid = MakeRowGrid(panel, "tvList", false);
        grid->setObjectName(QStringLiteral("tvList%1").arg(list));
        // The model is set before the connection below, because setModel gives the view a new
        // selection model and a connection to the earlier one would report nothing.
        grid->setModel(&l.List(list));
        for (const QString& name : kListActions[size_t(list)]) {
            bar->addAction(l.Action(name));
            // The grid holds the actions as well as the toolbar: their shortcuts act where a
            // widget that carries them, or a child of it, has the focus.
            grid->addAction(l.Action(name));
        }
        // The filter lets the window see FocusIn on the grid, which is how the logic learns which
        // list is in use.
        grid->installEventFilter(this);
        // An invalid index, as when the list becomes empty, is passed on as row -1, meaning that
        // nothing is focused.
        connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, list](const QModelIndex& i) { logic_->SetFocusedRow(list, i.isValid() ? i.row() : -1); });
        // A double click obeys the same conditions as the menu command: with "Изменить..."
        // disabled for the focused row, nothing happens.
        connect(grid, &QTableView::doubleClicked, this, [this, list] {
            if (QAction* update = logic_->Action(QString::fromLatin1(kListUpdate[list])); update->isEnabled()) update->trigger();
        });
        grids_[size_t(list)] = grid;
        layout->addWidget(bar);
        layout->addWidget(grid, 1);
        return panel;
    };
    auto* attributes = new QSplitter(Qt::Horizontal, pages_);
    listPanel(slAttributes, Tr(QStringLiteral("Атрибуты"), kSetupWindowSection), attributes);
    listPanel(slAttributeValues, Tr(QStringLiteral("Значения атрибутов"), kSetupWindowSection), attributes);
    pages_->addTab(attributes, Tr(QStringLiteral("Темы кодификации - атрибуты"), kSetupWindowSection));
    pages_->addTab(listPanel(slTables, QString(), pages_), Tr(QStringLiteral("Таблицы кодификации"), kSetupWindowSection));
    auto* templates = new QSplitter(Qt::Vertical, pages_);
    listPanel(slTemplates, Tr(QStringLiteral("Шаблоны"), kSetupWindowSection), templates);
    listPanel(slTemplateItems, Tr(QStringLiteral("Элементы шаблона"), kSetupWindowSection), templates);
    pages_->addTab(templates, Tr(QStringLiteral("Шаблоны"), kSetupWindowSection));
    pages_->addTab(new QWidget(pages_), Tr(QStringLiteral("Опции"), kSetupWindowSection));
    auto* tsvPage = new QWidget(pages_);
    auto* tsvLayout = new QVBoxLayout(tsvPage);
    tsv_ = new TframeTSVCodes(space, tsvPage);
    auto* tsvBar = new QToolBar(tsvPage);
    tsvBar->addActions({tsv_->ActionOnlyAssigned(), tsv_->ActionAbility(), tsv_->ActionLocator(), tsv_->ActionDeleteCode()});
    // Plain Del already belongs to the delete commands of the lists.
    tsv_->ActionDeleteCode()->setShortcut(QKeySequence(QStringLiteral("Ctrl+Del")));
    tsvLayout->addWidget(tsvBar);
    tsvLayout->addWidget(tsv_, 1);
    pages_->addTab(tsvPage, Tr(QStringLiteral("Кодификация типоразмеров"), kSetupWindowSection));
    root->addWidget(pages_, 1);
    // Maps a page to the first list on it: page 0 to slAttributes, 1 to slTables, 2 to
    // slTemplates. The two later pages have no grid in grids_, so the focus stays where Qt puts
    // it.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        const int first[] = {slAttributes, slTables, slTemplates};
        if (page >= 0 && page < 3) grids_[size_t(first[page])]->setFocus();
    });
    // The window carries the actions too, so their keys also work from its other controls. Ins
    // belongs to five actions, of which the logic enables at most one, that of the focused list.
    addActions(l.Actions());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeNamedButton(Tr(QStringLiteral("O&K"), kSetupWindowSection), this, "btnOk");
    QPushButton* cancel = MakeNamedButton(Tr(QStringLiteral("О&тмена"), kSetupWindowSection), this, "btnCancel");
    QPushButton* help = MakeNamedButton(Tr(QStringLiteral("С&правка"), kSetupWindowSection), this, "btnHelp");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    // The flag is set before accept(), since accept() runs done(), which reads it to choose
    // between committing and asking.
    connect(ok, &QPushButton::clicked, this, [this] {
        confirmed_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kSetupHelp); });
    // An object that its list doesn't show, for instance one its expression filters out, gives a
    // row below 0; the selection then stays, but the grid still takes the focus.
    l.OnFocus = [this](int list, om::Object* object) {
        const int row = logic_->List(list).IndexOf(object);
        if (row >= 0) grids_[size_t(list)]->selectRow(row);
        grids_[size_t(list)]->setFocus();
    };
}

TfrmCodificationSetup::~TfrmCodificationSetup() {
    // The grids are child widgets, deleted by the base class after logic_ and its models are gone,
    // so they let go of the models here.
    for (QTableView* grid : grids_) grid->setModel(nullptr);
}

bool TfrmCodificationSetup::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed and then passed on, so the grid still handles its focus as usual.
    if (event->type() == QEvent::FocusIn)
        for (size_t i = 0; i < grids_.size(); ++i)
            if (grids_[i] == watched) logic_->SetFocusedList(int(i));
    return TManagedForm::eventFilter(watched, event);
}

void TfrmCodificationSetup::DoShow() {
    TManagedForm::DoShow();
    // Cleared at each showing; otherwise a window confirmed once and shown again would commit on
    // Cancel.
    confirmed_ = false;
    logic_->Start();
}

// OK and Cancel both end here. Returning without the base call keeps the dialog open, which
// happens when the user declines to discard the changes.
void TfrmCodificationSetup::done(int result) {
    if (confirmed_) {
        logic_->Confirm();
    } else if (!logic_->CloseQuery()) {
        return;
    }
    TManagedForm::done(result);
}

int ShowCodificationSetup(TCatalogSpace& space) {
    TfrmCodificationSetup window(space);
    // When the window was shown and closed, done() has already ended the undo block, and the
    // CloseQuery below returns at once without asking.
    const int result = ExecModal(window);
    // A run that never showed the window (a test's runner) leaves nothing open.
    window.Logic().CloseQuery();
    return result;
}

}  // namespace materials
