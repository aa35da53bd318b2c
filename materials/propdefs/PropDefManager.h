#pragma once
// The property-definition manager window ("Свойства"): the trees of the domains' definitions on pages, the commands
// of TPropDefManagerLogic in a toolbar, a context menu and keys, the quick search, the description of the selected
// object, and the buttons. Modal, as a chooser or docked into another window.
//
//   TPropDefManagerSettings s;
//   InitPropDefManagerSettings(s);
//   s.Domains = 1 << pdDesignation;
//   om::Object* chosen = SelectPropDef(space, s);

#include "materials/propdefs/PropDefManagerLogic.h"

#include <QDialog>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace materials {

class TCustomRegistry;
class TfrmDescriptionEditor;
class TlxSearchBoxBarManager;

class TfrmPropDefManager : public QDialog {
    Q_OBJECT
public:
    TfrmPropDefManager(TCatalogSpace& space, const TPropDefManagerSettings& settings, QWidget* parent = nullptr);
    ~TfrmPropDefManager() override;

    TPropDefManagerLogic& Logic() { return *logic_; }
    QTabWidget* Pages() const { return pages_; }
    QTreeView* TreeView(int page) const { return views_[size_t(page)]; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QToolBar* MainBar() const { return barMain_; }
    QLabel* RootPathLabel() const { return lbRootPath_; }
    TfrmDescriptionEditor* Description() const { return description_; }
    QMenu* ContextMenu() const { return menu_; }
    // Selects the object in its page's tree; false when it has no domain or is not found.
    bool LocateObject(om::Object* object);
    void RefreshButtons();
    // The "Вид" menu's stored state under "\startup\TfrmPropDefManager": the toolbar shown or not (shown when
    // nothing is stored); the description and the quick-search bar always start hidden. Nothing without the menu.
    void LoadSettings(TCustomRegistry& registry);
    void SaveSettings(TCustomRegistry& registry);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectNode(int page, const QModelIndex& node);
    void PageChanged(int index);

    std::unique_ptr<TPropDefManagerLogic> logic_;
    QTabWidget* pages_ = nullptr;
    std::array<QTreeView*, kPropDefPageCount> views_{};
    QToolBar* barMain_ = nullptr;
    QToolBar* barSearch_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QLabel* lbRootPath_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* viewToolBar_ = nullptr;
    bool shown_ = false;
};

// Modal: shows the window and answers none. Docked (DockHost set): the living window, inside its host.
TfrmPropDefManager* ShowPropDefManager(TCatalogSpace& space, const TPropDefManagerSettings& settings);
// The chooser: the chosen definition, none when nothing was chosen (with OnAction the handler chooses).
om::Object* SelectPropDef(TCatalogSpace& space, TPropDefManagerSettings settings);

}  // namespace materials
