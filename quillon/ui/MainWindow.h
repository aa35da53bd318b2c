#pragma once
// The browser window's widget over its logic (MainForm.h).

#include "quillon/ui/MainForm.h"

#include <QDialog>
#include <QMenu>

class QAction;
class QLabel;
class QListView;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeView;

class QScrollArea;

namespace quillon {

class FindFrameWidget;

// The browser window's widget: menus, tool bars, the tab strip with the catalog tree, the list page and the
// parameter page. It shows its logic (MainForm) and forwards what the user does; object names are those of
// the controls the logic names. Its code is split by concern: MainWindow.cpp builds the whole and keeps its
// place, modal loop and keys; the files MainWindow<Concern>.cpp hold the parts named below.
class MainWindow : public QDialog, public MainFormView {
    Q_OBJECT
public:
    MainWindow(MainForm& form, QWidget* owner);
    ~MainWindow() override;

    MainForm& Form() { return form_; }
    QTreeView* TreeView() const { return tree_; }
    QTreeView* ParamTreeView() const { return paramTree_; }
    // Adds a page to the right-hand page control (its object name is the page's name).
    void AddPage(QWidget* page, const QString& caption);

    int Exec() override;
    void Done(int result) override;
    WindowPositions Positions() const override;
    void ApplyPositions(const WindowPositions& positions) override;
    // The same on a screen whose free area is given (ApplyPositions: the primary screen's).
    void ApplyPositionsOn(const WindowPositions& positions, const QRect& area);
    QTreeView* ExtraInfView() const { return extraInf_; }
    // The width the tree panel opens with when none was kept: as wide as its tabs, within the window.
    int DesignedTreeWidth(int windowWidth) const;
    void SetStayOnTop(bool onTop) override;
    void BringToFront() override;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* action(const char* name, const QString& shortcut = QString(), bool checkable = false);
    // The menus and tool bars (MainWindowMenus.cpp).
    void buildMenus();
    void buildToolBars();
    // The tree panel (MainWindowTree.cpp).
    void buildTreePanel();
    void wireFavorites();
    // Dragging favourites in the tree; true when the event was taken.
    bool treeDragEvent(QEvent* event);
    QPoint dragFrom_{-1, -1};
    // The pages (MainWindowPages.cpp, MainWindowTestPages.cpp).
    void buildPages();
    QWidget* buildPreviewPage();
    QWidget* buildCheckPage();
    QWidget* buildTestPage();
    QScrollArea* testSettings_ = nullptr;
    // The logic's states shown (MainWindowStates.cpp).
    void applyControl(const QString& name);
    void applyAllControls();
    void showTabs();
    void showPage();
    void showPicture();
    void showWarning();
    void showListStyle();
    void showFindFrame();

    MainForm& form_;
    bool maximizeOnShow_ = false;
    QSplitter* treeSplitter_ = nullptr;
    QWidget* treePanel_ = nullptr;
    // The tree panel's width when it was last shown: the fastener-set page hides the panel, and a hidden
    // panel has no width of its own to keep.
    int shownTreeWidth_ = WindowPositions().treeWidth;
    void showTreePanel(bool visible);
    QTabBar* tabs_ = nullptr;
    QTreeView* tree_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListView* listIcons_ = nullptr;
    QTreeView* listReport_ = nullptr;
    QWidget* findPanel_ = nullptr;
    FindFrameWidget* findFrame_ = nullptr;
    QStackedWidget* srStack_ = nullptr;
    QListView* srIcons_ = nullptr;
    QTreeView* srReport_ = nullptr;
    QWidget* warningPanel_ = nullptr;
    QPlainTextEdit* warningMemo_ = nullptr;
    QLabel* paramsTop_ = nullptr;
    QLabel* band_ = nullptr;
    QTreeView* paramTree_ = nullptr;
    QSplitter* picturePanel_ = nullptr;
    QSplitter* paramsSplitter_ = nullptr;
    QTabWidget* pictures_ = nullptr;
    QLabel* picture_ = nullptr;
    QLabel* preview2D_ = nullptr;
    QTreeView* extraInf_ = nullptr;
    QMenu* popup_ = nullptr;
    bool updatingTabs_ = false;
};

}  // namespace quillon
