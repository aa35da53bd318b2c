// The browser window's widget: it builds its parts (MainWindowMenus.cpp, MainWindowTree.cpp, MainWindowPages.cpp,
// MainWindowTestPages.cpp), follows its logic's states (MainWindowStates.cpp), and keeps its place on the screen,
// its modal loop and its keys here.
#include "quillon/ui/MainWindow.h"

#include "quillon/component/TreeNodes.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <limits>

namespace quillon {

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

void MainWindow::AddPage(QWidget* page, const QString& caption) {
    pages_->addTab(page, caption);
    showPage();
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
