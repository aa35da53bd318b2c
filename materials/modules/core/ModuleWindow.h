#pragma once
// What the material modules' windows share in their view: the module window over a TModuleLogic (its frame, the
// two trees with their path bars and the active tree's bar marked, the fast-search bar, the view toggles kept in
// the settings, the edit-mode status) and the property clipboard window ("Буфер обмена") over a
// TPropertyModuleLogic. Each module's windows derive from these under their own class names (TfrmMainGlue,
// TfrmClipBoardGlue, ...) and add only what is their own: TModuleWindowOf hands a window its own logic under its
// own type, TPropertyModuleWindow adds the clipboard window of a property module.

#include "materials/controls/BoldBar.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"
#include "materials/modules/core/ModuleLogic.h"
#include "materials/modules/core/ModuleTools.h"

#include <QDialog>
#include <QTableView>

#include <memory>

// The widgets the module windows are built of and hand out to their callers; each module's header relies on these.
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;
class QToolBar;
class QTreeView;
class QVBoxLayout;

namespace materials {


class TGlueLogic;
class TPairPropertiesLogic;
class TlxSearchBoxBarManager;

// A module window: one per process, bound to its catalog space, letting go of the model while the object space
// reloads and keeping the check marks of its view toggles beside its placement.
class TModuleWindow : public TManagedForm, public IStoredSettings, public IReloadable {
    Q_OBJECT
public:
    QTreeView* Tree(int side) const { return trees_[side]; }
    QLabel* EditStateLabel() const { return editState_; }
    QToolBar* SearchBar() const { return searchBar_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    // The window's view toggles ("Панель быстрого поиска", "Панель инструментов", ...), in their saved order.
    const QList<QAction*>& ViewToggles() const { return viewToggles_; }

    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    void SetAttached(bool attached) override;

protected:
    // The window owns the logic; `section` is the window's class name: its localizer section.
    TModuleWindow(std::unique_ptr<TModuleLogic> logic, const QString& section, QWidget* parent);
    TModuleLogic& ModuleLogic() const { return *module_; }
    // Shows one of the logic's models in a view of the window, which lets go of it before the logic goes.
    void ShowModel(QAbstractItemView* view, QAbstractItemModel& model) { views_.Show(view, model); }

    // A view toggle of the window (checked), kept with the others.
    QAction* MakeViewToggle(const char* name, const QString& caption);
    // The view toggles every module window has, made first and so first in the saved order: the fast-search bar, the
    // tool bar, the status bar and the path bars ("Строки выбранных объектов").
    struct TStandardToggles {
        QAction* Search = nullptr;
        QAction* Bar = nullptr;
        QAction* Status = nullptr;
        QAction* Path = nullptr;
    };
    TStandardToggles MakeStandardViewToggles();
    // The standard toggles show and hide their parts: the fast-search bar, the tool bar, the status bar and the
    // trees' path bars.
    void ShowWithStandardToggles(const TStandardToggles& toggles, QWidget* toolBar, QWidget* statusBar);
    // The window's layout, with no margins to speak of.
    QVBoxLayout* MakeRoot();
    // The fast-search bar over the active tree, added to the layout.
    void AddSearchBar(QBoxLayout* root);
    // A tree's panel: its caption, its path bar and the tree (named, with the actions as its context menu); the
    // tree reports its node and, when `followResets`, its being read again to the logic.
    struct TTreePanel {
        QWidget* Panel = nullptr;
        QLabel* Caption = nullptr;
    };
    TTreePanel MakeTreePanel(QWidget* parent, int side, const QString& caption, const QString& treeName,
                             const QList<QAction*>& actions, bool followResets = true);
    // The status bar: "Режим" and the edit state, a click on which switches the mode.
    QWidget* MakeStatusBar();
    // The logic's tree hooks: show a node, collapse, focus a tree.
    void BindTrees();
    // The path bars (the active tree's marked) and the edit state.
    void ShowTreeState();
    // A toggle shows and hides a part of the window.
    void ShowWith(QAction* toggle, QWidget* part);

    void DoShow() override;
    void DoClose() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString section_;
    QTreeView* trees_[2] = {nullptr, nullptr};
    TdxBoldStatusBarTextPanelStyle* paths_[2] = {nullptr, nullptr};
    QLabel* editState_ = nullptr;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QList<QAction*> viewToggles_;

private:
    std::unique_ptr<TModuleLogic> module_;
    TLogicViews views_;
};

// The module's clipboard of property values: delete, paste and clear its rows; Esc closes it.
class TfrmModuleClipboard : public QDialog {
    Q_OBJECT
public:
    QTableView* Grid() const { return grid_; }
    void UpdateActionStates();
    std::vector<int> SelectedRows() const;

protected:
    // `section` names the window class ("TfrmClipBoardGlue"); the grid is named `gridName`.
    TfrmModuleClipboard(TPropertyModuleLogic& logic, const QString& section, const char* gridName, int help,
                        QWidget* parent);
    void showEvent(QShowEvent* event) override;

private:
    TPropertyModuleLogic& logic_;
    QTableView* grid_ = nullptr;
    QAction* remove_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* clear_ = nullptr;
};

// The clipboard window under each property module's own class name, which the localizer's rules and the kept
// settings know it by; each module's source gives its grid's name and its help topic.
class TfrmClipBoardGlue : public TfrmModuleClipboard {
    Q_OBJECT
public:
    TfrmClipBoardGlue(TGlueLogic& logic, QWidget* parent = nullptr);
};

class TfrmClipBoardPairProperties : public TfrmModuleClipboard {
    Q_OBJECT
public:
    TfrmClipBoardPairProperties(TPairPropertiesLogic& logic, QWidget* parent = nullptr);
};

// A module window over its own kind of logic (`TLogic`, made on the catalog space), which it hands out under that
// type.
template <class TLogic>
class TModuleWindowOf : public TModuleWindow {
public:
    TLogic& Logic() const { return static_cast<TLogic&>(ModuleLogic()); }

protected:
    TModuleWindowOf(TCatalogSpace& space, const QString& section, QWidget* parent)
        : TModuleWindow(std::make_unique<TLogic>(space), section, parent) {}
};

// A property module's window (glueability, pair properties): it disables the main window while it is open and
// keeps the module's clipboard window (`TClipboard`, a TfrmModuleClipboard over the logic). Its four view toggles
// are "Панель быстрого поиска", "Панель инструментов", "Строка состояния", "Строки выбранных объектов".
template <class TLogic, class TClipboard>
class TPropertyModuleWindow : public TModuleWindowOf<TLogic>, public IClientBlockingForm {
public:
    TClipboard* Clipboard() const { return clipboard_; }

protected:
    using TModuleWindowOf<TLogic>::TModuleWindowOf;

    // The clipboard window, made once the window's own grids are set up; the logic's clipboard command shows it.
    void MakeClipboard() {
        clipboard_ = new TClipboard(this->Logic(), this);
        this->ShowModel(clipboard_->Grid(), this->Logic().ClipboardValues());
        this->Logic().OnShowClipboard = [this] { ExecModal(*clipboard_); };
    }
    // The path bars, the edit state and the clipboard's commands.
    void ShowState() {
        if (!this->editState_) return;
        this->ShowTreeState();
        if (clipboard_) clipboard_->UpdateActionStates();
    }

private:
    TClipboard* clipboard_ = nullptr;
};

// A view toggle of a window (checked), appended to its toggles; the caption is translated in `section`.
QAction* MakeViewToggle(QWidget* window, QList<QAction*>& toggles, const char* name, const QString& caption,
                        const QString& section);
// A module window's status bar ("StatusBar"): "Режим" and the edit state (`state`), a click on which triggers
// `editMode`.
QWidget* MakeModeStatusBar(QWidget* window, const QString& section, QAction* editMode, QLabel*& state);

// The rows selected in a grid, in order.
std::vector<int> SelectedRowsOf(QTableView* grid);

}  // namespace materials
