#pragma once
// Small pieces the module and codification windows share.

#include "platform/objectmodel/ocl/ExpressionHandle.h"

#include <QAction>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QDialog;
class QTableView;
class QToolBar;
class QTreeView;
class QWidget;

namespace om {
class Object;
}

namespace materials {

class TCatalogTreeModel;
class TCustomRegistry;
class TCatalogSpace;
class TlxSearchBoxBarManager;
class TlxSearchBoxController;
enum class TlxButtonType;

// An action of a window's logic: the caption translated in the window's localizer section, the hint the caption
// without '&', the shortcut when given.
QAction* MakeModuleAction(QObject* owner, const char* name, const QString& caption, const QString& section,
                          const QString& shortcut = {}, bool checkable = false);

// The one window of its class in the process, bound to the catalog space: a closed window of another space is made
// again.
template <class Window> QPointer<Window>& SingleWindowSlot() {
    static QPointer<Window> instance;
    return instance;
}
// Hears of every catalog space at the start of its end (TCatalogSpace::AddEndHandler).
void OnCatalogSpaceEnd(std::function<void(TCatalogSpace&)> handler);
// Drops the one window of its class when it was made for this catalog space (the space is about to go).
template <class Window> void DropSingleWindowOf(TCatalogSpace& space) {
    QPointer<Window>& instance = SingleWindowSlot<Window>();
    if (instance && &instance->Logic().Space() == &space) delete instance.data();
}
// The window goes with the catalog space it was made for, whoever made the space (a request or an object's window
// may run on a space of its own while the main window has none).
template <class Window> Window* SingleWindowFor(TCatalogSpace& space) {
    static const bool dropsWithItsSpace = [] {
        OnCatalogSpaceEnd([](TCatalogSpace& going) { DropSingleWindowOf<Window>(going); });
        return true;
    }();
    (void)dropsWithItsSpace;
    QPointer<Window>& instance = SingleWindowSlot<Window>();
    if (instance && &instance->Logic().Space() != &space && !instance->isVisible()) delete instance.data();
    if (!instance) instance = new Window(space);
    return instance;
}

// Shows a module window with the object (a material or material group) focused in its trees; a window already shown
// goes there at once.
template <class Window> Window* ShowModuleWindowAt(Window* window, om::Object* object) {
    window->Logic().SetStartObject(object);
    if (window->isVisible()) window->Logic().FormShow();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The frame of a module window: name, caption, sizes, help context, and the buttons of a sizeable dialog.
void SetUpModuleWindow(QDialog* window, const char* name, const QString& caption, QSize minimum, QSize size, int help);
// The tree of codification groups of a window (headerless, read-only, its actions as context menu).
QTreeView* MakeGroupTreeView(QWidget* parent);
// A read-only grid of rows, one or several selected, its actions as context menu.
QTableView* MakeRowGrid(QWidget* parent, const char* name, bool multiSelect);
// A separator for a window's menus and bars.
QAction* MakeSeparator(QWidget* owner);
// Shows a tree node: its parents expanded, the node current (an invalid node clears the current one).
void ShowTreeNode(QTreeView* tree, const QModelIndex& node);
// Puts a new tree model in place of the old one: the view is told (replaced) while the old one still lives.
void ReplaceTreeModel(std::unique_ptr<TCatalogTreeModel>& tree, std::unique_ptr<TCatalogTreeModel> fresh,
                      const std::function<void()>& replaced);

// "Показать в справочнике" of a module window: the main window's callback shows the location in the catalog; when
// it was shown, `close` closes the module window (and what it was called from). True when shown.
bool ShowInCatalogAndClose(const std::function<bool(const QString&)>& showInCatalog, const QString& location,
                           const std::function<void()>& close);

// The fast-find kind of the modules' material trees (materials and their groups).
inline constexpr int kModuleFindKind = 17;

// The fast search of a module's material tree from the node shown: a hit goes to `select`; visible hits only
// while the applicability mode is on, composites (and the groups above them) only when asked. True when found.
bool ModuleFastFind(TCatalogSpace& space, TCatalogTreeModel& tree, const QModelIndex& node,
                    const std::function<void(const QModelIndex&)>& select, TlxSearchBoxController& controller,
                    TlxButtonType button, bool ability, bool compositesOnly = false);

// The fast-search bar of a module window's material trees: a tool bar "FastSearch" holding the search box (four
// methods, "содержит" chosen first, the buttons off while the text is empty); a find button runs `find`, Escape in
// the text returns the focus to the control `escapeTo` names. The window places the bar; the box is its child.
struct TModuleSearchBar {
    QToolBar* Bar = nullptr;
    TlxSearchBoxBarManager* Box = nullptr;
};
TModuleSearchBar MakeModuleSearchBar(QWidget* window, std::function<QWidget*()> escapeTo,
                                     std::function<void(TlxSearchBoxController&, TlxButtonType)> find);

// A choice box's items and current item, set without telling its listeners (they hear only the user's choices).
void ShowChoices(QComboBox* box, const QStringList& items, int current);

// The views in which a window shows its logic's models. A window's widgets outlive its members, the logic with its
// models among them; declared after the logic, this lets every view go of its model before the model goes, so that
// no window has to list its views again in its destructor.
class TLogicViews {
public:
    TLogicViews() = default;
    TLogicViews(const TLogicViews&) = delete;
    TLogicViews& operator=(const TLogicViews&) = delete;
    ~TLogicViews();
    void Show(QAbstractItemView* view, QAbstractItemModel& model);

private:
    std::vector<QPointer<QAbstractItemView>> views_;
};

// Follows a switch of the current user's configuration ("abilityChecked", ...) whoever sets it, this window or
// another: `changed` hears the new value once the change is done (from the event loop). Detached (the object space
// reloads) it holds nothing of the model; attached again it reads the switch without telling.
class TConfigSwitchWatch : public QObject {
public:
    TConfigSwitchWatch(TCatalogSpace& space, const QString& member, std::function<void(bool)> changed,
                       QObject* parent = nullptr);
    void SetAttached(bool attached);
    bool Value() const { return value_; }

private:
    void Read(bool tell);

    om::ocl::ExpressionHandle handle_;
    QString expression_;
    std::function<void(bool)> changed_;
    bool value_ = false;
    bool attached_ = true;
};

}  // namespace materials
