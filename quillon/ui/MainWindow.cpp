#include "quillon/ui/MainWindow.h"

#include "quillon/ui/FindWidgets.h"
#include "quillon/ui/NodeImages.h"

#include "quillon/component/Content.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/core/Localization.h"
#include "quillon/ui/PreviewWidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTextCursor>
#include <QDrag>
#include <QMimeData>
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <QTimer>

#include <functional>
#include <limits>

namespace quillon {

namespace {

// Keeps a name/value list (a tree whose first column names and whose last shows the value) to its width, as a
// narrow window leaves it: it never scrolls sideways; the name column is as wide as its longest name, up to half the
// width (a user may drag it); the value column takes the rest; a text longer than its cell goes on more lines.
class FittedNameValueColumns : public QObject {
    // A row as high as its texts need on the lines they take in their columns (a tree measures its rows without
    // the columns' widths).
    class WrappedRows : public QStyledItemDelegate {
    public:
        explicit WrappedRows(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            QStyleOptionViewItem cell(option);
            int width = view_->columnWidth(index.column());
            if (index.column() == 0) {
                int depth = view_->rootIsDecorated() ? 1 : 0;
                for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) ++depth;
                width -= depth * view_->indentation();
            }
            // The style wraps within a valid rectangle only.
            cell.rect = QRect(0, 0, std::max(width, 1), std::max(option.rect.height(), 1));
            return QStyledItemDelegate::sizeHint(cell, index);
        }

    private:
        QTreeView* view_;
    };

public:
    explicit FittedNameValueColumns(QTreeView* view) : QObject(view), view_(view) {
        view->setItemDelegate(new WrappedRows(view));
        view->setWordWrap(true);
        view->setTextElideMode(Qt::ElideNone);
        view->setUniformRowHeights(false);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->header()->setStretchLastSection(true);
        view->header()->setSectionResizeMode(QHeaderView::Interactive);
        view->viewport()->installEventFilter(this);
        QAbstractItemModel* model = view->model();
        connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { schedule(true); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { schedule(true); });
        connect(view, &QTreeView::expanded, this, [this] { schedule(true); });
        // A column the user dragged keeps its width; the rows take the heights their texts need in it.
        connect(view->header(), &QHeaderView::sectionResized, this, [this] { schedule(false); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_->viewport() && event->type() == QEvent::Resize) schedule(true);
        return QObject::eventFilter(watched, event);
    }

private:
    // Once after the changes the application is handling now: the view has laid out its rows by then.
    void schedule(bool columns) {
        fitColumns_ = fitColumns_ || columns;
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] { fit(); });
        }
    }
    void fit() {
        pending_ = false;
        QHeaderView* header = view_->header();
        if (fitColumns_) {
            fitColumns_ = false;
            // The names whole when the values fit beside them; else the two share the width, neither cutting a word.
            const int width = view_->viewport()->width();
            const int last = header->count() - 1;
            const int names = std::max(widest(0, false), header->sectionSizeHint(0));
            const int values = std::max(widest(last, false), header->sectionSizeHint(last));
            int shown = std::min(names, std::max(width / 2, width - values));
            shown = std::max(shown, std::max(widest(0, true), header->sectionSizeHint(0)));
            shown = std::min(shown, width - std::max(widest(last, true), header->sectionSizeHint(last)));
            const QSignalBlocker block(header);
            header->resizeSection(0, std::max(shown, std::min(widest(0, true), width)));
        }
        // Row heights are measured when the rows are laid out: again, in the widths the columns have now.
        view_->doItemsLayout();
    }

    // The width the longest text of a column (or its longest word) takes in its cell on one line, with the tree's
    // indentation; the rows of collapsed branches left out.
    int widest(int column, bool words) const {
        const QFontMetrics metrics(view_->font());
        const int margins = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 2;
        int widest = 0;
        const QAbstractItemModel* model = view_->model();
        std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& parent, int depth) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QString text = model->index(row, column, parent).data(Qt::DisplayRole).toString();
                for (const QString& word : words ? text.split(u' ', Qt::SkipEmptyParts) : QStringList{text})
                    widest = std::max(widest, metrics.horizontalAdvance(word) + margins + (column == 0 ? depth * view_->indentation() : 0));
                const QModelIndex first = model->index(row, 0, parent);
                if (view_->isExpanded(first)) walk(first, depth + 1);
            }
        };
        walk(QModelIndex(), view_->rootIsDecorated() ? 1 : 0);
        return widest;
    }

    QTreeView* view_;
    bool pending_ = false;
    bool fitColumns_ = false;
};

// The picture beside the derived values while the panel is wide enough for both, above them on a narrow page.
class StackedWhenNarrow : public QObject {
public:
    StackedWhenNarrow(QSplitter* panel, QTabWidget* pictures) : QObject(panel), panel_(panel), pictures_(pictures) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == panel_ && event->type() == QEvent::Resize) {
            // The picture's tabs whole, and beside them room for a name and a value.
            const int needed = pictures_->tabBar()->sizeHint().width() + 12 + 280;
            const Qt::Orientation wanted = panel_->width() < needed ? Qt::Vertical : Qt::Horizontal;
            if (wanted != panel_->orientation()) {
                panel_->setOrientation(wanted);
                const int length = wanted == Qt::Vertical ? panel_->height() : panel_->width();
                const int first = wanted == Qt::Vertical ? length / 2 : std::min(265, length * 2 / 5);
                panel_->setSizes({first, std::max(length - first, 0)});
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSplitter* panel_;
    QTabWidget* pictures_;
};

}  // namespace

MainWindow::MainWindow(MainForm& form, QWidget* owner) : QDialog(owner), form_(form) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    buildMenus();
    buildToolBars();
    treeSplitter_ = new QSplitter(Qt::Horizontal);
    treeSplitter_->setObjectName(QStringLiteral("splitterTree"));
    buildTreePanel();
    buildPages();
    pages_->addTab(buildTestPage(), QString());
    pages_->addTab(buildCheckPage(), QString());
    wireFavorites();
    treeSplitter_->addWidget(treePanel_);
    treeSplitter_->addWidget(pages_);
    treeSplitter_->setStretchFactor(1, 1);
    // Dragged to the edge, the tree stops at its smallest width instead of vanishing with its tab strip.
    treeSplitter_->setCollapsible(0, false);
    layout->addWidget(treeSplitter_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (const char* name : {"btnPick", "btnClose", "btnHelp"}) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
    connect(findChild<QPushButton*>(QStringLiteral("btnPick")), &QPushButton::clicked, this, [this] { form_.btnPickClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("btnClose")), &QPushButton::clicked, this, [this] { form_.btnCloseClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("btnHelp")), &QPushButton::clicked, this, [this] { form_.btnHelpClick(); });

    connect(&form_.Controls(), &ControlStates::Changed, this, &MainWindow::applyControl);
    connect(&form_, &MainForm::TabsChanged, this, &MainWindow::showTabs);
    connect(&form_, &MainForm::PageChanged, this, &MainWindow::showPage);
    connect(&form_, &MainForm::PictureChanged, this, &MainWindow::showPicture);
    connect(&form_, &MainForm::WarningChanged, this, &MainWindow::showWarning);
    connect(&form_, &MainForm::ListStyleChanged, this, &MainWindow::showListStyle);
    connect(&form_, &MainForm::ItemExpansionChanged, this, [this](TreeItem* item, bool expanded) {
        tree_->setExpanded(form_.Tree().IndexOf(item), expanded);
    });
    connect(&form_, &MainForm::ItemShown, this, [this](TreeItem* item) { tree_->scrollTo(form_.Tree().IndexOf(item)); });
    connect(&form_, &MainForm::ParamsExpandAll, this, [this] { paramTree_->expandAll(); });
    connect(&form_, &MainForm::ParamRowFocused, this,
            [this](ParamRow* row) { paramTree_->setCurrentIndex(form_.Params().IndexOf(row)); });
    connect(&form_.Params(), &ParamTreeModel::BandCaptionChanged, band_, &QLabel::setText);
    connect(&form_.Params(), &QAbstractItemModel::modelReset, this, [this] { paramTree_->expandAll(); });

    resize(1000, 700);
    form_.SetView(this);
    applyAllControls();
    // The test settings are shown whole in height once their texts are set; only their width scrolls.
    testSettings_->setMinimumHeight(testSettings_->widget()->sizeHint().height() +
                                    testSettings_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    showTabs();
    showPage();
    showWarning();
    showListStyle();
}

MainWindow::~MainWindow() {
    form_.SetView(nullptr);
}

QAction* MainWindow::action(const char* name, const QString& shortcut, bool checkable) {
    auto* act = new QAction(this);
    act->setObjectName(QLatin1String(name));
    if (!shortcut.isEmpty())
        act->setShortcut(QKeySequence(shortcut));
    act->setCheckable(checkable);
    return act;
}

void MainWindow::buildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);
    const auto menu = [&](QMenu* parent, const char* name) {
        QMenu* m = parent ? parent->addMenu(QString()) : bar->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu(nullptr, "MFile");
    QAction* insert = action("mInsert", QStringLiteral("Ctrl+I"));
    connect(insert, &QAction::triggered, this, [this] { form_.btnPickClick(); });
    file->addAction(insert);
    QAction* rexnal = action("mRexnal", QStringLiteral("Ctrl+T"));
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    file->addAction(rexnal);
    QAction* exportItem = action("mExport", QStringLiteral("Ctrl+E"));
    connect(exportItem, &QAction::triggered, this, [this] { form_.ExportToAnyFormat(); });
    file->addAction(exportItem);
    QMenu* recent = menu(file, "mLastInserted");
    for (int i = 1; i <= 7; ++i) {
        QAction* item = action(QStringLiteral("mli%1").arg(i).toLatin1().constData());
        connect(item, &QAction::triggered, this, [this, i] { form_.RecentItemClick(i); });
        recent->addAction(item);
    }
    file->addSeparator();
    QAction* exit = action("mExit", QStringLiteral("Ctrl+Q"));
    connect(exit, &QAction::triggered, this, [this] { form_.btnCloseClick(); });
    file->addAction(exit);

    QMenu* view = menu(nullptr, "MView");
    QMenu* docID = menu(view, "mDocID");
    QAction* doc2D = action("mDocID2D", QString(), true);
    QAction* doc3D = action("mDocID3D", QString(), true);
    connect(doc2D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("2D")); });
    connect(doc3D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("3DSolid")); });
    docID->addAction(doc2D);
    docID->addAction(doc3D);
    QMenu* style = menu(view, "mViewStyle");
    QAction* icons = action("mViewStyleIcons", QString(), true);
    QAction* report = action("mViewStyleReport", QString(), true);
    connect(icons, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsIcon); });
    connect(report, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsReport); });
    style->addAction(icons);
    style->addAction(report);

    QMenu* service = menu(nullptr, "MService");
    service->addAction(action("mAddToFav", QStringLiteral("Ctrl+D")));
    QAction* find = action("mFind", QStringLiteral("Ctrl+F"));
    connect(find, &QAction::triggered, this, [this] { form_.mFindClick(); });
    service->addAction(find);
    QAction* extraProps = action("mExtraProp", QStringLiteral("Ctrl+P"));
    connect(extraProps, &QAction::triggered, this, [this] { form_.ExtraPropClick(); });
    service->addAction(extraProps);

    QMenu* help = menu(nullptr, "MHelp");
    QAction* contents = action("mHelpContent", QStringLiteral("F1"));
    connect(contents, &QAction::triggered, this, [this] { form_.HelpContents(); });
    help->addAction(contents);
    QAction* about = action("mAbout");
    connect(about, &QAction::triggered, this, [this] { form_.AboutClick(); });
    help->addAction(about);

    // The hidden shortcuts: search, collapse the tree, choose a tab.
    QAction* designations = action("_mSaveAllDesignations", QStringLiteral("Ctrl+Alt+D"));
    connect(designations, &QAction::triggered, this, [this] { form_.GenerateAllDesignations(); });
    addAction(designations);
    QAction* indexParams = action("ShowIndexParams1", QStringLiteral("Ctrl+Shift+F12"));
    connect(indexParams, &QAction::triggered, this, [this] { form_.ShowIndexParams(); });
    addAction(indexParams);
    QAction* findAgain = action("AlternativeFind1", QStringLiteral("F3"));
    connect(findAgain, &QAction::triggered, this, [this] { form_.mFindClick(); });
    addAction(findAgain);
    QAction* collapse = action("CollapsTree1", QStringLiteral("Ctrl+F4"));
    connect(collapse, &QAction::triggered, this, [this] { form_.CollapseAll(); });
    addAction(collapse);
    const char* const tabs[] = {"Main1", "KTE1", "KR1", "User1", "Fav1"};
    for (int tab = 0; tab < 5; ++tab) {
        QAction* select = action(tabs[tab], QStringLiteral("Ctrl+F%1").arg(5 + tab));
        connect(select, &QAction::triggered, this, [this, tab] { form_.SelectTab(tab); });
        addAction(select);
    }
}

void MainWindow::buildToolBars() {
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    // The buttons show their pictures, their texts as hints; "Экспорт" and "Добавить в избранное" their captions too.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    QAction* exportButton = action("tbExport");
    exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(exportButton, &QAction::triggered, this, [this] { form_.ExportToAnyFormat(); });
    bar->addAction(exportButton);
    QAction* rexnal = action("tbRexnal");
    rexnal->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    bar->addAction(rexnal);
    QAction* favourite = action("tbAddToFav");
    bar->addAction(favourite);
    QAction* findButton = action("tbFind", QString(), true);
    findButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(findButton, &QAction::triggered, this, [this](bool down) { form_.tbFindClick(down); });
    bar->addAction(findButton);
    QAction* doc2D = action("tbDocID2D", QString(), true);
    QAction* doc3D = action("tbDocID3D", QString(), true);
    connect(doc2D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("2D")); });
    connect(doc3D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("3DSolid")); });
    bar->addAction(doc2D);
    bar->addAction(doc3D);
    bar->addSeparator();
    QAction* icons = action("tbListViewStyleIcon", QString(), true);
    QAction* report = action("tbListViewStyleReport", QString(), true);
    icons->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    report->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(icons, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsIcon); });
    connect(report, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsReport); });
    bar->addAction(icons);
    bar->addAction(report);
    bar->addSeparator();
    QAction* help = action("tbHelp");
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    connect(help, &QAction::triggered, this, [this] { form_.HelpContents(); });
    bar->addAction(help);
    QAction* about = action("tbAbout");
    about->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(about, &QAction::triggered, this, [this] { form_.AboutClick(); });
    bar->addAction(about);
    for (QAction* captioned : {exportButton, favourite})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(captioned)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout()->addWidget(bar);
}

void MainWindow::buildTreePanel() {
    treePanel_ = new QWidget;
    treePanel_->setObjectName(QStringLiteral("pnTree"));
    auto* layout = new QVBoxLayout(treePanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("tcCurrentTree"));
    tabs_->setExpanding(false);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setUsesScrollButtons(true);
    for (int tab = 0; tab < MainForm::kTabCount; ++tab)
        tabs_->addTab(form_.TabCaption(tab));
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!updatingTabs_)
            form_.SelectTab(index);
    });
    layout->addWidget(tabs_);

    auto* tkr = new QToolBar;
    tkr->setObjectName(QStringLiteral("ToolBarTKR"));
    tkr->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const char* name : {"tbCreateTKR", "tbEditTKR", "tbRefreshTKR", "tbRenameTKR", "tbDeleteTKR"})
        tkr->addAction(action(name));
    layout->addWidget(tkr);
    auto* fav = new QToolBar;
    fav->setObjectName(QStringLiteral("ToolBarFavorite"));
    fav->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* go = action("tbFavGoto");
    connect(go, &QAction::triggered, this, [this] {
        if (TreeItem* item = form_.FirstSelected())
            form_.GoToFavElement(item->Node);
    });
    fav->addAction(go);
    for (const char* name : {"tbFavAddFolder", "tbFavRename", "tbFavDelete"})
        fav->addAction(action(name));
    layout->addWidget(fav);

    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("Tree"));
    tree_->setHeaderHidden(true);
    tree_->setModel(&form_.Tree());
    tree_->setSelectionModel(&form_.TreeSelection());
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->installEventFilter(this);
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        form_.SetExpanded(form_.Tree().ItemOf(index), true);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        form_.SetExpanded(form_.Tree().ItemOf(index), false);
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this] { form_.TreeDblClick(); });
    connect(&form_.Tree(), &QAbstractItemModel::modelReset, this, [this] {
        for (TreeItem* item : form_.Tree().AllItems())
            if (item->Expanded)
                tree_->setExpanded(form_.Tree().IndexOf(item), true);
    });

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PMMain"));
    popup_->addAction(action("PM_AddToFav"));
    QAction* rexnal = action("PM_Rexnal");
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    popup_->addAction(rexnal);
    for (const char* name : {"PM_CreatConf", "PM_EditConf", "PM_RefreshTKR", "PM_RenameConf", "PM_DeleteConf"})
        popup_->addAction(action(name));
    QAction* favGo = action("PM_FavGoTo");
    connect(favGo, &QAction::triggered, this, [this] {
        if (TreeItem* item = form_.FirstSelected())
            form_.GoToFavElement(item->Node);
    });
    popup_->addAction(favGo);
    for (const char* name : {"PM_FavAddFolder", "PM_FavRename", "PM_FavDelete"})
        popup_->addAction(action(name));
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        bool any = false;
        for (QAction* item : popup_->actions())
            any = any || item->isVisible();
        if (any)
            popup_->popup(tree_->viewport()->mapToGlobal(at));
    });
    layout->addWidget(tree_, 1);
}

void MainWindow::buildPages() {
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PCParams"));

    // The list page.
    auto* list = new QWidget;
    list->setObjectName(QLatin1String(MainForm::kPageList));
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    warningPanel_ = new QWidget;
    warningPanel_->setObjectName(QStringLiteral("PanelWarningMessage"));
    auto* warningLayout = new QHBoxLayout(warningPanel_);
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    warningLayout->addWidget(icon, 0, Qt::AlignTop);
    warningMemo_ = new QPlainTextEdit;
    warningMemo_->setObjectName(QStringLiteral("memoWarnMessage"));
    warningMemo_->setReadOnly(true);
    warningMemo_->setMaximumHeight(110);
    warningLayout->addWidget(warningMemo_, 1);
    listLayout->addWidget(warningPanel_);
    // The search panel: the search frame (made on first use) over the result list; it takes the list's place.
    findPanel_ = new QWidget;
    findPanel_->setObjectName(QStringLiteral("pnFind"));
    findPanel_->setVisible(false);
    auto* findLayout = new QVBoxLayout(findPanel_);
    findLayout->setContentsMargins(0, 0, 0, 0);
    srStack_ = new QStackedWidget;
    srIcons_ = new QListView;
    srIcons_->setObjectName(QStringLiteral("SRList"));
    srIcons_->setViewMode(QListView::IconMode);
    srIcons_->setResizeMode(QListView::Adjust);
    srIcons_->setMovement(QListView::Static);
    srIcons_->setWordWrap(true);
    srIcons_->setIconSize(QSize(96, 96));
    srIcons_->setGridSize(QSize(140, 150));
    srIcons_->setSpacing(4);
    srReport_ = new QTreeView;
    srReport_->setObjectName(QStringLiteral("SRListReport"));
    srReport_->setRootIsDecorated(false);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(srIcons_), static_cast<QAbstractItemView*>(srReport_)}) {
        view->setModel(&form_.SRList());
        view->setSelectionModel(&form_.SRSelection());
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { form_.SRListDblClick(); });
    }
    srReport_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    srStack_->addWidget(srIcons_);
    srStack_->addWidget(srReport_);
    findLayout->addWidget(srStack_, 1);
    listLayout->addWidget(findPanel_, 1);
    connect(&form_, &MainForm::FindFrameCreated, this, &MainWindow::showFindFrame);
    connect(&form_, &MainForm::FindShown, this, [this] {
        if (findFrame_)
            findFrame_->FocusSearchText();
    });
    listStack_ = new QStackedWidget;
    listIcons_ = new QListView;
    listIcons_->setObjectName(QStringLiteral("List"));
    listIcons_->setViewMode(QListView::IconMode);
    listIcons_->setResizeMode(QListView::Adjust);
    listIcons_->setMovement(QListView::Static);
    listIcons_->setWordWrap(true);
    listIcons_->setIconSize(QSize(96, 96));
    listIcons_->setGridSize(QSize(140, 150));
    listIcons_->setSpacing(4);
    listIcons_->setModel(&form_.List());
    listIcons_->setSelectionModel(&form_.ListSelection());
    listIcons_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listIcons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listReport_ = new QTreeView;
    listReport_->setObjectName(QStringLiteral("ListReport"));
    listReport_->setRootIsDecorated(false);
    listReport_->setModel(&form_.List());
    listReport_->setSelectionModel(&form_.ListSelection());
    listReport_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listReport_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listReport_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listIcons_), static_cast<QAbstractItemView*>(listReport_)}) {
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, [this] { form_.ListDblClick(); });
    }
    listStack_->addWidget(listIcons_);
    listStack_->addWidget(listReport_);
    listLayout->addWidget(listStack_, 1);
    pages_->addTab(list, QString());

    // The parameter page.
    auto* params = new QWidget;
    params->setObjectName(QLatin1String(MainForm::kPageParams));
    auto* paramsLayout = new QVBoxLayout(params);
    paramsLayout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("pnParamsTopPanel"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 2, 4, 2);
    paramsTop_ = new QLabel;
    paramsTop_->setObjectName(QStringLiteral("pnParamsTop"));
    QFont bold = paramsTop_->font();
    bold.setBold(true);
    paramsTop_->setFont(bold);
    paramsTop_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    topLayout->addWidget(paramsTop_, 1);
    auto* info = new QLabel;
    info->setObjectName(QStringLiteral("imginfo"));
    info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    topLayout->addWidget(info);
    paramsLayout->addWidget(top);

    paramsSplitter_ = new QSplitter(Qt::Vertical);
    paramsSplitter_->setObjectName(QStringLiteral("splitterParams"));
    auto* treeBox = new QWidget;
    auto* treeLayout = new QVBoxLayout(treeBox);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    band_ = new QLabel;
    band_->setObjectName(QStringLiteral("TLPartParamBand"));
    band_->setAlignment(Qt::AlignCenter);
    band_->setFrameShape(QFrame::StyledPanel);
    band_->setMinimumHeight(20);
    treeLayout->addWidget(band_);
    paramTree_ = new QTreeView;
    paramTree_->setObjectName(QStringLiteral("TLPartParam"));
    paramTree_->setModel(&form_.Params());
    paramTree_->setColumnHidden(1, true);
    paramTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    paramTree_->setExpandsOnDoubleClick(false);
    paramTree_->setAlternatingRowColors(false);
    new FittedNameValueColumns(paramTree_);
    paramTree_->installEventFilter(this);
    paramTree_->viewport()->installEventFilter(this);
    connect(paramTree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        form_.ParamRowDblClick(form_.Params().RowOf(index));
    });
    treeLayout->addWidget(paramTree_, 1);
    paramsSplitter_->addWidget(treeBox);

    picturePanel_ = new QSplitter(Qt::Horizontal);
    picturePanel_->setObjectName(QStringLiteral("pnPic_n_ExtraInf"));
    pictures_ = new QTabWidget;
    pictures_->setObjectName(QStringLiteral("pcPics"));
    auto* picturePage = new QWidget;
    picturePage->setObjectName(QStringLiteral("TSPicture"));
    auto* pictureLayout = new QVBoxLayout(picturePage);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("cxImage"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setAutoFillBackground(true);
    QPalette palette = picture_->palette();
    palette.setColor(QPalette::Window, QColor(228, 233, 239));
    picture_->setPalette(palette);
    picture_->setMinimumSize(120, 120);
    pictureLayout->addWidget(picture_);
    pictures_->addTab(picturePage, QString());
    pictures_->addTab(buildPreviewPage(), QString());
    connect(pictures_, &QTabWidget::currentChanged, this, [this](int index) { form_.PicsPageChanged(index); });
    connect(&form_, &MainForm::PicsPageChangedTo, pictures_, &QTabWidget::setCurrentIndex);
    picturePanel_->addWidget(pictures_);
    extraInf_ = new QTreeView;
    extraInf_->setObjectName(QStringLiteral("TLExtraInf"));
    extraInf_->setRootIsDecorated(false);
    extraInf_->setModel(&form_.ExtraInf());
    extraInf_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    new FittedNameValueColumns(extraInf_);
    picturePanel_->addWidget(extraInf_);
    picturePanel_->setStretchFactor(1, 1);
    new StackedWhenNarrow(picturePanel_, pictures_);
    paramsSplitter_->addWidget(picturePanel_);
    paramsSplitter_->setStretchFactor(0, 1);
    paramsLayout->addWidget(paramsSplitter_, 1);
    pages_->addTab(params, QString());
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = pages_->widget(index); page && !updatingTabs_)
            form_.SetCurrentPage(page->objectName());
    });
}

QWidget* MainWindow::buildPreviewPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TS3DModel"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QToolBar;
    top->setObjectName(QStringLiteral("pn3DmodelTop"));
    top->setIconSize(QSize(16, 16));
    QAction* normalize = action("tbNormalizePreview");
    normalize->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(normalize, &QAction::triggered, this, [this] { form_.NormalizePreview(); });
    top->addAction(normalize);
    QAction* twice = action("tbDoublePaintSize", QString(), true);
    twice->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    connect(twice, &QAction::toggled, this, [this](bool down) {
        if (down != form_.Controls().Checked(QStringLiteral("tbDoublePaintSize")))
            form_.DoublePaintSize(down);
    });
    top->addAction(twice);
    auto* zoom = new QSlider(Qt::Horizontal);
    zoom->setObjectName(QStringLiteral("TrackBarZoomChange"));
    zoom->setRange(1, 100);
    zoom->setValue(form_.PreviewZoom());
    connect(zoom, &QSlider::valueChanged, this, [this](int value) {
        if (value != form_.PreviewZoom())
            form_.SetPreviewZoom(value);
    });
    connect(&form_, &MainForm::Preview3DChanged, zoom, [this, zoom] {
        const QSignalBlocker block(zoom);
        zoom->setValue(form_.PreviewZoom());
    });
    top->addWidget(zoom);
    layout->addWidget(top);
    auto* stack = new QWidget;
    auto* stackLayout = new QGridLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    preview2D_ = new QLabel;
    preview2D_->setObjectName(QStringLiteral("Preview2DImage"));
    preview2D_->setAlignment(Qt::AlignCenter);
    preview2D_->setMinimumSize(120, 120);
    preview2D_->setStyleSheet(QStringLiteral("background: white"));
    stackLayout->addWidget(preview2D_, 0, 0);
    stackLayout->addWidget(new PreviewPaintBox(form_), 0, 0);
    auto* wait = new QWidget;
    wait->setObjectName(QStringLiteral("pnWaitImage"));
    auto* waitLayout = new QVBoxLayout(wait);
    waitLayout->addWidget(new WaitPaintBox(form_.PreviewWait()), 0, Qt::AlignCenter);
    wait->setVisible(false);
    stackLayout->addWidget(wait, 0, 0, Qt::AlignCenter);
    layout->addWidget(stack, 1);
    connect(&form_, &MainForm::PreviewWaitChanged, wait, &QWidget::setVisible);
    connect(&form_, &MainForm::Preview2DChanged, this, [this] {
        const QImage& image = form_.Preview2D();
        const QSize room = preview2D_->size().expandedTo(QSize(96, 96));
        preview2D_->setPixmap(QPixmap::fromImage(
            image.width() > room.width() || image.height() > room.height()
                ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image));
    });
    return page;
}

void MainWindow::wireFavorites() {
    const auto on = [this](const char* name, auto slot) {
        for (QAction* act : findChildren<QAction*>(QLatin1String(name)))
            connect(act, &QAction::triggered, this, slot);
    };
    for (const char* name : {"mAddToFav", "tbAddToFav", "PM_AddToFav"})
        on(name, [this] { form_.AddToFavorite(); });
    for (const char* name : {"tbFavAddFolder", "PM_FavAddFolder"})
        on(name, [this] { form_.AddFavFolder(); });
    for (const char* name : {"tbFavRename", "PM_FavRename"})
        on(name, [this] {
            if (TreeItem* item = form_.FirstSelected())
                form_.RenameFavNode(item->Node);
        });
    for (const char* name : {"tbFavDelete", "PM_FavDelete"})
        on(name, [this] { form_.DeleteFavNode(); });
    // The fastener-set commands.
    for (const char* name : {"tbCreateTKR", "PM_CreatConf"})
        on(name, [this] { form_.createTKRConfig(); });
    for (const char* name : {"tbEditTKR", "PM_EditConf"})
        on(name, [this] { form_.EditTKRConfig(); });
    for (const char* name : {"tbRefreshTKR", "PM_RefreshTKR"})
        on(name, [this] { form_.refreshTKR(); });
    for (const char* name : {"tbRenameTKR", "PM_RenameConf"})
        on(name, [this] { form_.RenameTKRNode(form_.FirstSelected()); });
    for (const char* name : {"tbDeleteTKR", "PM_DeleteConf"})
        on(name, [this] { form_.DeleteTKRConfig(); });
    tree_->viewport()->installEventFilter(this);
    tree_->viewport()->setAcceptDrops(true);
}

bool MainWindow::treeDragEvent(QEvent* event) {
    static const QString kMime = QStringLiteral("application/x-quillon-favourite");
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        dragFrom_ = mouse->button() == Qt::LeftButton ? mouse->position().toPoint() : QPoint(-1, -1);
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!(mouse->buttons() & Qt::LeftButton) || dragFrom_.x() < 0 || form_.CurrentTab() != MainForm::tabFavorites ||
            (mouse->position().toPoint() - dragFrom_).manhattanLength() < QApplication::startDragDistance())
            return false;
        TreeItem* item = form_.Tree().ItemOf(tree_->indexAt(dragFrom_));
        dragFrom_ = QPoint(-1, -1);
        if (!item || !item->Node || item->Node->OID() == QLatin1String(kFavoriteRootOID))
            return false;
        form_.SelectNode(item);
        form_.DragStart();
        auto* drag = new QDrag(tree_);
        auto* mime = new QMimeData;
        mime->setData(kMime, item->Node->OID().toUtf8());
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
        form_.DragEnd();
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        TreeItem* target = form_.Tree().ItemOf(tree_->indexAt(drag->position().toPoint()));
        if (drag->mimeData()->hasFormat(kMime) && form_.CanDropOn(target))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        form_.DropOn(form_.Tree().ItemOf(tree_->indexAt(drop->position().toPoint())));
        drop->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

void MainWindow::AddPage(QWidget* page, const QString& caption) {
    pages_->addTab(page, caption);
    showPage();
}

// --- States --------------------------------------------------------------------------------------------------

void MainWindow::applyControl(const QString& name) {
    const ControlState& state = form_.Controls()[name];
    if (name == QLatin1String("frmMain")) {
        setWindowTitle(state.text);
        return;
    }
    if (name.startsWith(QLatin1String("tab")) && name.size() == 4) {
        tabs_->setTabText(name.at(3).digitValue(), state.text);
        return;
    }
    if (name == QLatin1String("pnFind")) {
        findPanel_->setVisible(state.visible);
        listStack_->setVisible(!state.visible);
        return;
    }
    if (name == QLatin1String("pnTree")) {
        showTreePanel(state.visible);
        return;
    }
    if (name == QLatin1String("TreeMultiSelect")) {
        tree_->setSelectionMode(state.checked ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        return;
    }
    if (name == QLatin1String("btnPick")) {
        // Without the insert button the window gets a minimise button.
        const bool minimize = !state.visible;
        if (minimize != bool(windowFlags() & Qt::WindowMinimizeButtonHint) && !isVisible())
            setWindowFlag(Qt::WindowMinimizeButtonHint, minimize);
    }
    for (int page = 0; page < pages_->count(); ++page)
        if (pages_->widget(page)->objectName() == name) {
            if (!state.text.isEmpty())
                pages_->setTabText(page, state.text);
            pages_->setTabVisible(page, state.visible);
            return;
        }
    for (int page = 0; page < pictures_->count(); ++page)
        if (pictures_->widget(page)->objectName() == name) {
            if (!state.text.isEmpty())
                pictures_->setTabText(page, state.text);
            return;
        }
    for (QObject* object : findChildren<QObject*>(name)) {
        if (auto* act = qobject_cast<QAction*>(object)) {
            act->setVisible(state.visible);
            act->setEnabled(state.enabled);
            if (act->isCheckable())
                act->setChecked(state.checked);
            act->setText(state.text.isEmpty() ? state.hint : state.text);
            act->setToolTip(state.hint.isEmpty() ? state.text : state.hint);
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            menu->setTitle(state.text);
            menu->setEnabled(state.enabled);
            menu->menuAction()->setVisible(state.visible);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            if (widget == warningPanel_ || widget == warningMemo_)
                continue;
            widget->setVisible(state.visible);
            widget->setEnabled(state.enabled);
            if (!state.hint.isEmpty())
                widget->setToolTip(state.hint);
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->isCheckable() &&
                                                                   !qobject_cast<QRadioButton*>(widget)) {
                const QSignalBlocker quiet(button);
                button->setChecked(state.checked);
            }
            if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !state.text.isEmpty())
                button->setText(state.text);
            else if (auto* label = qobject_cast<QLabel*>(widget); label && !state.text.isEmpty())
                label->setText(state.text);
            else if (auto* box = qobject_cast<QGroupBox*>(widget); box && !state.text.isEmpty())
                box->setTitle(state.text);
        }
    }
}

void MainWindow::applyAllControls() {
    for (const auto& [name, state] : form_.Controls().All())
        applyControl(name);
}

void MainWindow::showTabs() {
    updatingTabs_ = true;
    for (int tab = 0; tab < MainForm::kTabCount; ++tab)
        tabs_->setTabVisible(tab, form_.TabVisible(tab));
    tabs_->setCurrentIndex(form_.CurrentTab());
    updatingTabs_ = false;
}

void MainWindow::showPage() {
    // Leaving the fastener-set page, the tree comes back at the width of the set's parts panel that stood in
    // its place.
    if (const auto* parts = findChild<QWidget*>(QStringLiteral("pnTKRElements"));
        parts && parts->isVisible() && treePanel_->isHidden() && form_.CurrentPage() != QLatin1String(MainForm::kPageKTE))
        shownTreeWidth_ = parts->width();
    updatingTabs_ = true;
    pages_->tabBar()->setVisible(form_.PageTabsVisible());
    for (int page = 0; page < pages_->count(); ++page)
        if (pages_->widget(page)->objectName() == form_.CurrentPage())
            pages_->setCurrentIndex(page);
    updatingTabs_ = false;
}

void MainWindow::showPicture() {
    const QImage& image = form_.Picture();
    if (image.isNull()) {
        picture_->clear();
        return;
    }
    const QSize room = picture_->size().boundedTo(QSize(600, 600)).expandedTo(QSize(96, 96));
    QImage shown = image.width() > room.width() || image.height() > room.height()
                       ? image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       : image;
    picture_->setPixmap(QPixmap::fromImage(shown));
}

void MainWindow::showWarning() {
    warningPanel_->setVisible(form_.WarningVisible());
    warningMemo_->setPlainText(form_.WarningText());
}

void MainWindow::showListStyle() {
    const bool icons = form_.List().Style() == ContentListModel::vsIcon;
    listStack_->setCurrentWidget(icons ? static_cast<QWidget*>(listIcons_) : static_cast<QWidget*>(listReport_));
    srStack_->setCurrentWidget(icons ? static_cast<QWidget*>(srIcons_) : static_cast<QWidget*>(srReport_));
}

QWidget* MainWindow::buildTestPage() {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(MainForm::kPageTestMode));
    auto* layout = new QVBoxLayout(page);
    auto* settings = new QGroupBox;
    settings->setObjectName(QStringLiteral("gbTestSettings"));
    settings->setFlat(true);
    auto* settingsLayout = new QHBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    // What to test.
    auto* what = new QGroupBox;
    what->setObjectName(QStringLiteral("RGWhatTest"));
    auto* whatLayout = new QVBoxLayout(what);
    auto* all = new QRadioButton;
    all->setObjectName(QStringLiteral("rbTestAll"));
    auto* branch = new QRadioButton;
    branch->setObjectName(QStringLiteral("rbTestBranch"));
    (form_.TestSettings().WhatTest == 1 ? branch : all)->setChecked(true);
    connect(all, &QRadioButton::toggled, this, [this](bool on) { form_.TestSettings().WhatTest = on ? 0 : 1; });
    whatLayout->addWidget(all);
    whatLayout->addWidget(branch);
    left->addWidget(what);
    // Typo-sizes and parameters.
    auto* params = new QGroupBox;
    params->setObjectName(QStringLiteral("gbTestParams"));
    auto* paramsLayout = new QFormLayout(params);
    const auto spin = [this](const char* name, int value, const std::function<void(int)>& store) {
        auto* box = new QSpinBox;
        box->setObjectName(QLatin1String(name));
        box->setRange(1, 1000000);
        box->setValue(value);
        connect(box, &QSpinBox::valueChanged, this, store);
        return box;
    };
    auto* stepLabel = new QLabel;
    stepLabel->setObjectName(QStringLiteral("lbStep"));
    paramsLayout->addRow(stepLabel, spin("SEStep", form_.TestSettings().Step, [this](int v) { form_.TestSettings().Step = v; }));
    auto* beginLabel = new QLabel;
    beginLabel->setObjectName(QStringLiteral("lbBeginFrom"));
    paramsLayout->addRow(beginLabel,
                         spin("SEBeginFrom", form_.TestSettings().BeginFrom, [this](int v) { form_.TestSettings().BeginFrom = v; }));
    auto* testParams = new QListWidget;
    testParams->setObjectName(QStringLiteral("clbTestParams"));
    paramsLayout->addRow(testParams);
    const auto fillParams = [this, testParams] {
        const QSignalBlocker quiet(testParams);
        testParams->clear();
        for (const MainForm::TestParam& param : form_.TestParams()) {
            auto* item = new QListWidgetItem(TranslateDataString(param.Name), testParams);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(param.Checked ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(&form_, &MainForm::TestParamsChanged, testParams, fillParams);
    connect(testParams, &QListWidget::itemChanged, this, [this, testParams](QListWidgetItem* item) {
        form_.SetTestParamChecked(testParams->row(item), item->checkState() == Qt::Checked);
    });
    left->addWidget(params, 1);
    settingsLayout->addLayout(left, 1);
    // Checks.
    auto* checks = new QVBoxLayout;
    const auto option = [this, checks](const char* name) {
        auto* box = new QCheckBox;
        box->setObjectName(QLatin1String(name));
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { form_.SetTestOption(QLatin1String(name), on); });
        checks->addWidget(box);
        return box;
    };
    for (const char* name : {"CBInsertToCad", "CBCheckBuild", "CBCheckMIP", "CBAddStandart", "CBOverwriteStandart",
                             "CBCheckGeometry", "cbCheckFileNames", "cbSaveToOtherFormats", "CBDeleteFromCashModels"})
        option(name);
    option("CBCheckMass");
    auto* mass = new QHBoxLayout;
    const auto massBox = [this](const char* name, double value, const std::function<void(double)>& store) {
        auto* box = new QDoubleSpinBox;
        box->setObjectName(QLatin1String(name));
        // Numbers show with the program's separator, not the system's.
        box->setLocale(QLocale::c());
        box->setDecimals(4);
        box->setRange(0, 1000000);
        box->setValue(value);
        connect(box, &QDoubleSpinBox::valueChanged, this, store);
        return box;
    };
    auto* from = new QLabel;
    from->setObjectName(QStringLiteral("lbMinMass"));
    auto* to = new QLabel;
    to->setObjectName(QStringLiteral("lbMaxMass"));
    mass->addWidget(from);
    mass->addWidget(massBox("SEMinMass", form_.TestSettings().MinMass, [this](double v) { form_.TestSettings().MinMass = v; }));
    mass->addWidget(to);
    mass->addWidget(massBox("SEMaxMass", form_.TestSettings().MaxMass, [this](double v) { form_.TestSettings().MaxMass = v; }));
    mass->addStretch();
    checks->addLayout(mass);
    for (const char* name : {"CBChangeViews", "CBShowPTRowCount", "CBShowSucc"})
        option(name);
    checks->addStretch();
    settingsLayout->addLayout(checks, 1);
    // The settings scroll in a narrow window rather than widen the page.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sbTestSettings"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(settings);
    testSettings_ = scroll;
    layout->addWidget(scroll);
    // Run.
    auto* run = new QHBoxLayout;
    auto* test = new QPushButton;
    test->setObjectName(QStringLiteral("btnTest"));
    connect(test, &QPushButton::clicked, this, [this] { form_.btnTestClick(); });
    auto* stop = new QPushButton;
    stop->setObjectName(QStringLiteral("btnStop"));
    connect(stop, &QPushButton::clicked, this, [this] { form_.btnStopClick(); });
    auto* pause = new QPushButton;
    pause->setObjectName(QStringLiteral("btnPauseTest"));
    pause->setCheckable(true);
    connect(pause, &QPushButton::clicked, this, [this] { form_.btnPauseTestClick(); });
    auto* selected = new QPushButton;
    selected->setObjectName(QStringLiteral("lbSelected"));
    selected->setFlat(true);
    connect(selected, &QPushButton::clicked, this, [this] { form_.lbSelectedClick(); });
    auto* tested = new QLabel;
    tested->setObjectName(QStringLiteral("lbTested"));
    for (QPushButton* button : {test, stop, pause, selected}) {
        button->setAutoDefault(false);
        run->addWidget(button);
    }
    run->addWidget(tested, 1);
    layout->addLayout(run);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("MemoTestProgress"));
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    connect(&form_, &MainForm::TestProgressChanged, memo, [this, memo] {
        memo->setPlainText(form_.TestProgress().join(QLatin1Char('\n')));
        memo->moveCursor(QTextCursor::End);
    });
    return page;
}

QWidget* MainWindow::buildCheckPage() {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(MainForm::kPageExtraFun));
    auto* layout = new QVBoxLayout(page);
    auto* buttons = new QHBoxLayout;
    auto* create = new QPushButton;
    create->setObjectName(QStringLiteral("btnCreateLocation"));
    connect(create, &QPushButton::clicked, this, [this] { form_.btnCreateLocationClick(); });
    auto* check = new QPushButton;
    check->setObjectName(QStringLiteral("btnCheckLocations"));
    connect(check, &QPushButton::clicked, this, [this] { form_.btnCheckLocationsClick(); });
    buttons->addWidget(create);
    buttons->addWidget(check);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* group = new QGroupBox;
    group->setObjectName(QStringLiteral("gbFindClassById"));
    auto* groupLayout = new QHBoxLayout(group);
    auto* id = new QLineEdit;
    id->setObjectName(QStringLiteral("edFindObjectId"));
    auto* find = new QPushButton;
    find->setObjectName(QStringLiteral("btnFindClassById"));
    connect(find, &QPushButton::clicked, this, [this, id] { form_.btnFindClassByIdClick(id->text()); });
    connect(id, &QLineEdit::returnPressed, this, [this, id] { form_.btnFindClassByIdClick(id->text()); });
    groupLayout->addWidget(id, 1);
    groupLayout->addWidget(find);
    layout->addWidget(group);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(QStringLiteral("MemoTestProgress"));
    memo->setReadOnly(true);
    layout->addWidget(memo, 1);
    connect(&form_, &MainForm::TestProgressChanged, memo, [this, memo] { memo->setPlainText(form_.TestProgress().join(QLatin1Char('\n'))); });
    for (QPushButton* button : {create, check, find})
        button->setAutoDefault(false);
    return page;
}

void MainWindow::showFindFrame() {
    if (findFrame_ || !form_.Find())
        return;
    findFrame_ = new FindFrameWidget(*form_.Find(), findPanel_);
    static_cast<QVBoxLayout*>(findPanel_->layout())->insertWidget(0, findFrame_);
}

// --- Modal loop and place ------------------------------------------------------------------------------------

int MainWindow::Exec() {
    form_.FormActivate();
    if (maximizeOnShow_)
        setWindowState(windowState() | Qt::WindowMaximized);
    return exec();
}

void MainWindow::Done(int result) {
    form_.FormClose();
    done(result);
}

void MainWindow::reject() {
    form_.btnCloseClick();
}

void MainWindow::showTreePanel(bool visible) {
    if (visible == !treePanel_->isHidden())
        return;
    if (visible) {
        treePanel_->setVisible(true);
        const int total = std::max(treeSplitter_->width(), shownTreeWidth_ + 200);
        treeSplitter_->setSizes({shownTreeWidth_, total - shownTreeWidth_});
        return;
    }
    if (const int width = treeSplitter_->sizes().value(0); width > 0)
        shownTreeWidth_ = width;
    treePanel_->setVisible(false);
}

WindowPositions MainWindow::Positions() const {
    WindowPositions p;
    p.maximized = isMaximized();
    const QRect frame = geometry();
    p.left = frame.left();
    p.top = frame.top();
    p.width = frame.width();
    p.height = frame.height();
    const int treeWidth = treeSplitter_->sizes().value(0);
    p.treeWidth = treePanel_->isHidden() || treeWidth <= 0 ? shownTreeWidth_ : treeWidth;
    const QList<int> panel = paramsSplitter_->sizes();
    p.picturePanelHeight = panel.value(1, p.picturePanelHeight);
    const QList<int> pictures = picturePanel_->sizes();
    if (picturePanel_->orientation() == Qt::Horizontal)
        p.picturesWidth = pictures.value(0, p.picturesWidth);
    return p;
}

int MainWindow::DesignedTreeWidth(int windowWidth) const {
    // The tree panel shows its tabs whole ("Крепежные соединения" not behind scroll arrows), as far as the window
    // leaves room for the pages beside it.
    const QMargins margins = treePanel_->layout() ? treePanel_->layout()->contentsMargins() : QMargins();
    const int tabsWidth = tabs_->sizeHint().width() + margins.left() + margins.right() + 4;
    return std::max(std::min(tabsWidth, windowWidth - 300), 200);
}

void MainWindow::ApplyPositions(const WindowPositions& p) {
    const QScreen* screen = QApplication::primaryScreen();
    ApplyPositionsOn(p, screen ? screen->availableGeometry() : QRect());
}

void MainWindow::ApplyPositionsOn(const WindowPositions& p, const QRect& area) {
    QRect wanted(p.left, p.top, std::max(p.width, 400), std::max(p.height, 300));
    // A first start (no tree width kept) opens the window as wide as the tree's tabs and the pages beside them
    // need, so that a part's parameter names and values are not cut; within the screen, frame included.
    const int pagesWidth = 480;
    if (p.treeWidth <= 0)
        wanted.setWidth(std::max(wanted.width(), DesignedTreeWidth(std::numeric_limits<int>::max() / 2) + pagesWidth));
    // Kept on a screen.
    if (area.isValid()) {
        if (p.treeWidth <= 0) {
            // The first place is whole on the screen, the window manager's frame included (a 1024 x 768 screen).
            const QSize frame(16, 40);
            // Never below the usual first size, which a screen of 1024 x 768 holds.
            wanted.setWidth(std::max(std::min(wanted.width(), area.width() - frame.width()), std::max(p.width, 400)));
            if (wanted.right() + frame.width() > area.right())
                wanted.moveLeft(std::max(area.left(), area.right() - wanted.width() - frame.width()));
            if (wanted.bottom() + frame.height() > area.bottom())
                wanted.moveTop(std::max(area.top(), area.bottom() - wanted.height() - frame.height()));
        }
        if (!area.intersects(wanted))
            wanted.moveTopLeft(area.topLeft());
    }
    setGeometry(wanted);
    maximizeOnShow_ = p.maximized;
    if (p.maximized && isVisible())
        setWindowState(windowState() | Qt::WindowMaximized);
    // A stored width of nothing (kept by a session that ended with the panel hidden) is no width to show.
    const int treeWidth = p.treeWidth > 0 ? p.treeWidth : DesignedTreeWidth(wanted.width());
    shownTreeWidth_ = treeWidth;
    const int total = std::max(wanted.width() - 20, treeWidth + 200);
    treeSplitter_->setSizes({treeWidth, total - treeWidth});
    paramsSplitter_->setSizes({std::max(wanted.height() - p.picturePanelHeight - 120, 100), p.picturePanelHeight});
    if (picturePanel_->orientation() == Qt::Horizontal)
        picturePanel_->setSizes({p.picturesWidth, std::max(wanted.width() - treeWidth - p.picturesWidth, 100)});
}

void MainWindow::SetStayOnTop(bool onTop) {
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing the flags hides a shown window; they change only before it shows.
    if (!isVisible())
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
}

void MainWindow::BringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// --- Keys and mouse ------------------------------------------------------------------------------------------

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (tree_ && watched == tree_->viewport() && treeDragEvent(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((watched == srIcons_ || watched == srReport_) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            form_.SRListDblClick();
            return true;
        }
        if (watched == tree_ || watched == listIcons_ || watched == listReport_) {
            if (form_.TreeListKeyDown(key->key(), key->modifiers(), watched == tree_))
                return true;
        } else if (watched == paramTree_) {
            ParamRow* row = form_.Params().RowOf(paramTree_->currentIndex());
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                form_.ParamRowDblClick(row);
                return true;
            }
            if (key->key() == Qt::Key_C && (key->modifiers() & Qt::ControlModifier)) {
                form_.CopyParamRow(row);
                return true;
            }
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == paramTree_->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->modifiers() & Qt::ControlModifier) {
            const QModelIndex index = paramTree_->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                paramTree_->setCurrentIndex(index);
                form_.ParamRowDblClick(form_.Params().RowOf(index));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        form_.btnCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quillon
