#pragma once
// The behaviour of the property-definition manager ("Свойства"): one tree per domain (common, sortament,
// designation, coating and supplier properties), the commands on definitions and their groups, the choice of a
// definition, and the undo block of a modal window. Three ways of use, chosen by TPropDefManagerSettings: a modal
// manager (ShowPropDefManager), a chooser that returns the chosen definition (SelectPropDef) and a panel docked
// into another window (ShowPropDefManager with a DockHost).

#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/controls/LxCommon.h"

#include <QAction>
#include <QIcon>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace materials {

class TlxSearchBoxController;

// Domains of property definitions, also the bits of TPropDefManagerSettings::Domains.
enum TPropDefDomainKind : int { pdCommon = 0, pdSortament = 1, pdDesignation = 2, pdCoating = 3, pdSupplier = 4 };
constexpr int kPropDefPageCount = 5;

struct TPropDefManagerSettings {
    bool Editable = false;       // the user may change the catalog; OK commits
    bool SelectionMode = false;  // the window chooses a definition ("Вы&брать")
    bool AllowCreate = true;     // new groups and definitions even when not Editable
    quint8 Domains = 1 << pdCommon;
    // Kind 2: the selection changed; 0: "Выбрать" (handled stays non-zero when the handler chose); 1: closing.
    std::function<void(int kind, om::Object* object, int& handled)> OnAction;
    om::Object* RootGroup = nullptr;  // the common page shows only this group's subtree
    om::Object* Current = nullptr;    // selected on opening; after SelectPropDef the chosen definition
    QPointer<QWidget> DockHost;
    QIcon Icon;
    quint8 HelpKind = 0;  // 0 -> 27, 1 -> 824, 2 -> 925; selection mode 803
    bool BringToFront = false;
    bool SearchInToolbar = true;
    QString CoatingFilter;  // a condition on the definitions of the coating page
    bool MakePersistent = true;
};
void InitPropDefManagerSettings(TPropDefManagerSettings& settings);

// The tree of a page: the domain's top groups (or RootGroup's subtree), subgroups and definitions by name.
TTreeDescription PropDefTreeDescription(int page, om::Object* domain, om::Object* rootGroup,
                                        const QString& coatingFilter);
// The types "Новое свойство..." offers no definition of on a page.
std::set<int> DisabledPropTypesOfPage(int page, const QString& coatingFilter);

class TPropDefManagerLogic : public QObject, public IWizardTree {
    Q_OBJECT
public:
    TPropDefManagerLogic(TCatalogSpace& space, const TPropDefManagerSettings& settings, QObject* parent = nullptr);
    ~TPropDefManagerLogic() override;

    TCatalogSpace& Space() const { return space_; }
    const TPropDefManagerSettings& Settings() const { return settings_; }
    bool Docked() const { return settings_.DockHost != nullptr; }

    // ---- pages ----
    bool PageVisible(int page) const { return (settings_.Domains >> page) & 1; }
    int VisiblePageCount() const;
    bool TabsVisible() const { return VisiblePageCount() > 1; }
    static QString PageCaption(int page);
    om::Object* PageDomain(int page) const { return domains_[size_t(page)]; }
    TCatalogTreeModel* Tree(int page) const { return trees_[size_t(page)].get(); }
    int CurrentPage() const { return page_; }
    void SetCurrentPage(int page);
    QString WindowCaption() const;
    // The path of RootGroup shown above the trees; empty without one.
    QString RootPath() const;
    int HelpContext() const;
    // The quick search's tree kind of a page (11-14, 29).
    static int FastFindKind(int page) { return page == pdSupplier ? 29 : 11 + page; }

    // ---- selection ----
    void SetSelected(const QModelIndex& node);
    om::Object* Selected() const;
    QModelIndex SelectedNode() const { return selected_; }
    // The node of Current (or of an object): its page made current, the node found; invalid when it is not shown.
    QModelIndex Locate(om::Object* object);

    // ---- buttons ----
    bool OkVisible() const { return settings_.Editable || settings_.SelectionMode; }
    bool OkEnabled() const;
    QString OkCaption() const;
    QString CancelCaption() const;
    bool ViewMenuVisible() const { return !settings_.SelectionMode; }

    // ---- commands ----
    QAction* Action(const QString& name) const;
    void UpdateActions();
    // "Выбрать": true when the window is to close.
    bool Select();
    // "O&K" of a manager that is no chooser: the window closes keeping what was changed.
    void Confirm() { closing_ = true; }
    void DoubleClick();
    void NewGroup();
    void NewPropDef();
    void Update();
    void Delete();
    void Inform();
    void ObjectsInfo();
    void Copy();
    void Cut();
    void Paste();
    om::Object* CutObject() const { return cut_; }

    // ---- the modal window's undo block ----
    void Started();
    // The close question; true when the window may close (the block is then ended).
    bool CanClose();
    bool Closing() const { return closing_; }

    // ---- quick search ----
    bool FastFind(TlxSearchBoxController& controller, TlxButtonType button);

    // IWizardTree: new objects go under the selected node and are shown there.
    om::Object* SelectedElement() override { return Selected(); }
    void ShowObject(om::Object* object) override;

    // Hooks of the window.
    std::function<void(int page, const QModelIndex&)> OnSelectNode;
    std::function<void()> OnCollapse;
    std::function<void()> OnClose;
    std::function<void()> OnClipBoardWindow;
    // The links window of a definition (information or deletion); the program's window by default.
    std::function<void(om::Object* propDef, bool deleteMode, int helpContext)> ShowLinks;

private:
    QAction* Make(const char* name, const QString& caption, const QString& shortcut);
    bool CanPasteCut() const;
    int ClipboardPropDefsOfPage() const;
    bool UndoWanted() const;

    TCatalogSpace& space_;
    TPropDefManagerSettings settings_;
    std::array<om::Object*, kPropDefPageCount> domains_{};
    std::array<std::unique_ptr<TCatalogTreeModel>, kPropDefPageCount> trees_;
    int page_ = 0;
    QPersistentModelIndex selected_;
    om::Object* cut_ = nullptr;
    bool closing_ = false;
    bool undoStarted_ = false;
    int deletionListener_ = 0;
    std::map<QString, QAction*> actions_;
};

}  // namespace materials
