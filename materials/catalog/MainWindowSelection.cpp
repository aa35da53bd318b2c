// Navigation of the main window to a saved-object reference or a chain of tree nodes, the reference of the
// current object, the interactive selection automation clients ask for (the "Файл" menu's "Выбрать" and
// "Отменить выбор") and the window's private messages.
#include "materials/catalog/MainWindowLogic.h"

#include "materials/forms/FormManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/space/CoreObject.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

namespace materials {

// ---- navigation ----

int TMainWindowLogic::TabOfKind(int kind) const {
    // The three kinds of GOST share one tab, so the way back from tab to kind needs the node as
    // well, see TreeKindOf. A kind not listed gives -1, which NavigateByReference treats as not
    // found.
    switch (kind) {
    case tkMaterial: return mtMaterial;
    case tkProcessing: return mtProcessing;
    case tkShape: return mtShape;
    case tkGostMat:
    case tkGostSort:
    case tkGostTU: return mtGost;
    case tkSortament: return mtSortament;
    default: return -1;
    }
}

// Selects the node reached by the chain: its first object is sought in the whole tree, each
// further one only below the node before it. A false result does not undo what was done, so the
// tab may already have changed. The chain is taken by value because a trailing instance is cut off
// it.
bool TMainWindowLogic::NavigateChain(int tab, std::vector<om::Object*> chain) {
    if (chain.empty()) return false;
    SetActiveTab(tab);
    TCatalogTreeModel& tree = Tree(tab);
    // Pending changes are applied before the search, so that the nodes are sought in the updated
    // tree and the index found is not outdated by them.
    tree.ApplyPendingChanges();
    QModelIndex node = tree.Locate(chain.front());
    if (!node.isValid()) return false;
    om::Object* instance = nullptr;
    // An instance at the end is shown in the instance list and not in the tree, so it is set
    // aside. A chain of a single object is left whole, as something must remain to locate.
    if (chain.size() > 1 && IsKindOf(chain.back(), u"SortamentEx")) {
        instance = chain.back();
        chain.pop_back();
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        // The search is bound to the parent node because one material can stand under several
        // sortaments; a search of the whole tree could land in the wrong branch.
        node = tree.ChildShowing(node, chain[i]);
        if (!node.isValid()) return false;
    }
    if (OnSelectNode) OnSelectNode(tab, node);
    SelectNode(tab, node);
    if (!instance) return true;
    // The instance's typo size is focused first and the instance second. The check after that
    // makes success depend on where the list really stands, not on the request.
    typoSizes_.FocusObject(LinkOf(instance, u"typoSizeValue"));
    instances_.FocusInstance(instance);
    if (instances_.GetCurrent() != instance) return false;
    instances_.SetActive(true);
    return true;
}

// Resolves the reference to objects and walks to them. An empty chain, an object that was not
// found or a kind without a tab ends the attempt before the tab or the cursor is touched.
bool TMainWindowLogic::NavigateByReference(const TCatalogReference& reference) {
    std::vector<om::Object*> chain = reference.Resolve(space_);
    if (chain.empty() || std::find(chain.begin(), chain.end(), nullptr) != chain.end()) return false;
    const int tab = TabOfKind(reference.Kind());
    if (tab < 0) return false;
    TFormManager& forms = GetFormManager();
    forms.PushCursor(Qt::WaitCursor);
    bool found = false;
    try {
        found = NavigateChain(tab, TCatalogReference::WithPairs(space_, chain));
    } catch (...) {
        // The wait cursor is taken back on the error path too; without this it would stay on the
        // stack after the exception had passed.
        forms.PopCursor();
        throw;
    }
    forms.PopCursor();
    return found;
}

// Tries the reference as written and then, if that fails, the location the object reports now. A
// caller window is closed only on success, so after a failure the user can go on choosing in it.
bool TMainWindowLogic::Navigate(QObject* caller, const QString& reference) {
    const TCatalogReference parsed = TCatalogReference::FromText(reference);
    if (parsed.IsEmpty()) return false;
    bool found = NavigateByReference(parsed);
    om::Object* object = nullptr;
    if (!found) {
        // The object may have moved: found by its key, it is navigated to by its own location.
        const TReferencePart& last = parsed.Parts().back();
        object = FindReferencedObject(space_, last.ClassName, last.Key);
        if (object) {
            QString location;
            try {
                // A location that cannot be read counts as no location: the search ends as not
                // found and not as an error.
                location = TextOf(object, u"simpleLocation");
            } catch (const std::exception&) {
                location.clear();
            }
            // The same text would fail in the same way, so the second attempt is made only with a
            // different location.
            if (!location.isEmpty() && location != reference)
                found = NavigateByReference(TCatalogReference::FromText(location));
        }
    }
    // The object is passed along even though navigation failed: null means it was not found by its
    // key, non-null that it exists but could not be shown in the tree.
    if (!found && OnNotFound)
        OnNotFound(reference, object, parsed.Kind() == tkLegacy ? std::set<int>{3} : std::set<int>{0, 1});
    treeActive_ = true;
    UpdateActionStates();
    // The logic itself and its parent are excluded, so a request from the window's own side does
    // not close the window.
    if (found && caller && caller != this && caller != parent()) {
        if (auto* w = qobject_cast<QWidget*>(caller)) w->close();
    }
    return found;
}

int TMainWindowLogic::GetTreeKind() { return TreeKindOf(activeTab_, selected_[size_t(activeTab_)]); }

QString TMainWindowLogic::NodeReference(int tab, const QModelIndex& node) {
    const std::vector<om::Object*> chain = NodeChain(tab, node);
    if (chain.empty()) return QString();
    return TCatalogReference::FromChain(space_, TreeKindOf(tab, node), chain).Text();
}

// For the other tabs the tab alone gives the kind. On the GOST tab the groupType of the node's
// root decides: 2 gives tkGostSort, 4 gives tkGostTU and any other value tkGostMat.
int TMainWindowLogic::TreeKindOf(int tab, const QModelIndex& node) {
    if (tab != mtGost) return TabKind(tab);
    switch (IntOf(Tree(mtGost).ObjectAt(Tree(mtGost).RootOf(node)), u"groupType")) {
    case 2: return tkGostSort;
    case 4: return tkGostTU;
    default: return tkGostMat;
    }
}

// Turns a tree node into the objects of a reference, from the root down. An invalid node gives an
// empty chain, which callers turn into an empty reference.
std::vector<om::Object*> TMainWindowLogic::NodeChain(int tab, const QModelIndex& node) {
    std::vector<om::Object*> path;
    for (QModelIndex i = node; i.isValid(); i = i.parent()) path.insert(path.begin(), Tree(tab).ObjectAt(i));
    std::vector<om::Object*> chain;
    for (size_t i = 0; i < path.size(); ++i) {
        om::Object* o = path[i];
        // A group is kept only when it is the chosen node itself: group, subgroup, material gives
        // just the material, while choosing the subgroup gives the subgroup.
        if (IsKindOf(o, u"AbsTreeNode") && i + 1 < path.size()) continue;  // groups are found through their members
        if (IsKindOf(o, u"SortamentMaterial")) {
            om::Object* m = LinkOf(o, u"material");
            om::Object* srt = LinkOf(o, u"sortament");
            // A pair node stands for whichever side the path does not have yet. Below material M
            // the pair M and S adds S; below S it adds M, because M is not in the chain so far.
            o = std::find(chain.begin(), chain.end(), m) != chain.end() ? srt : m;
        }
        chain.push_back(o);
    }
    return chain;
}

// Gives the reference of the object, or of the selected node when the object is null. If the
// object is the end of the selected path, the whole path is kept, so the reference also tells
// under which parent it was chosen.
QString TMainWindowLogic::GetCurrentReference(om::Object* object) {
    const QModelIndex node = selected_[size_t(activeTab_)];
    std::vector<om::Object*> chain = NodeChain(activeTab_, node);
    if (object && (chain.empty() || chain.back() != object)) {
        if (IsKindOf(object, u"SortamentEx")) {
            om::Object* pair = LinkOf(object, u"sortamentMaterial");
            // An instance outside the selected path is described by its pair, sortament first,
            // whatever tab is active.
            return TCatalogReference::FromChain(space_, tkSortament,
                                                {LinkOf(pair, u"sortament"), LinkOf(pair, u"material"), object})
                .Text();
        }
        chain = {object};
    }
    if (chain.empty()) return QString();
    return TCatalogReference::FromChain(space_, GetTreeKind(), chain).Text();
}

// Builds the path for the current summary row and navigates to it. The kind asked for matters only
// for an instance, which can be reached from several tabs; other objects fix the kind by their
// class.
void TMainWindowLogic::ShowAtTab(int kind) {
    om::Object* r = summaryRow_;
    if (!r) return;
    std::vector<om::Object*> chain;
    if (IsKindOf(r, u"SortamentEx")) {
        om::Object* pair = LinkOf(r, u"sortamentMaterial");
        om::Object* m = LinkOf(pair, u"material");
        om::Object* srt = LinkOf(pair, u"sortament");
        switch (kind) {
        case tkMaterial: chain = {m, srt, r}; break;
        case tkSortament: chain = {srt, m, r}; break;
        case tkProcessing: chain = {LinkOf(srt, u"processing"), srt, m, r}; break;
        case tkShape: chain = {LinkOf(srt, u"shape"), srt, m, r}; break;
        // The remaining kinds lead to the GOST tab, where the path starts at the material's GOST.
        default: chain = {LinkOf(m, u"gost_Mat"), m, srt, r}; break;
        }
    } else {
        chain = {r};
        if (IsKindOf(r, u"Material") || IsKindOf(r, u"MaterialGroup")) kind = tkMaterial;
        else if (IsKindOf(r, u"Shape") || IsKindOf(r, u"ShapeGroup")) kind = tkShape;
        else if (IsKindOf(r, u"Processing") || IsKindOf(r, u"ProcessingGroup")) kind = tkProcessing;
        else if (IsKindOf(r, u"Sortament") || IsKindOf(r, u"SortamentGroup")) kind = tkSortament;
        else if (IsKindOf(r, u"GostGroup")) kind = tkGostSort;
        else if (IsKindOf(r, u"GOST_Mat")) kind = tkGostMat;
        else if (IsKindOf(r, u"GOST_SORT")) kind = tkGostSort;
        else if (IsKindOf(r, u"GOST_TU")) kind = tkGostTU;
        else return;
    }
    // A link can be unset, for example a sortament without a shape; the path is then incomplete
    // and the window stays where it is.
    if (std::find(chain.begin(), chain.end(), nullptr) != chain.end()) return;
    Navigate(this, TCatalogReference::FromChain(space_, kind, chain).Text());
}

// ---- selection ----

bool TMainWindowLogic::ChooseLocation(const QString& reference) {
    // Only a running selection keeps the choice; outside one the chooser still closes as after a choice.
    if (selecting_) {
        chosen_ = true;
        chosenLocation_ = reference;
    }
    return true;
}

bool TMainWindowLogic::ChooseObject(om::Object* object) { return ChooseLocation(GetCurrentReference(object)); }

// Sets only the flag; the waiting loop in Select notices it after the current event. Outside a
// selection it has no lasting effect, as Select clears the flag when it starts.
void TMainWindowLogic::CloseQuery() { cancelled_ = true; }

// The result tells the caller whether a selection was running to be cancelled.
bool TMainWindowLogic::CancelSelection() {
    if (!selecting_) return false;
    cancelled_ = true;
    return true;
}

// Runs a selection and returns whether something was chosen. location is both input and output:
// the place to open at, then the choice; after a cancel it keeps its old text.
bool TMainWindowLogic::Select(bool show, QString& location, QObject* owner) {
    Q_UNUSED(owner);
    TCoreObject& core = GetCoreObject();
    const bool automation = IsAutomation ? IsAutomation() : core.Automation();
    if (!automation) {
        if (core.Busy()) {
            // This return comes before the guard object exists, so the busy mark of the selection
            // already running is not cleared by the refused client.
            location = QString::fromUtf16(kBusyMarker);
            return false;
        }
        core.SetBusy(true);
    }
    // A choice made before this call answers nothing here.
    cancelled_ = selectedFlag_ = chosen_ = false;
    // On every way out, an error included, the window stops selecting and the program is free for the next client.
    struct TSelectionEnd {
        TMainWindowLogic& logic;
        TCoreObject& core;
        bool automation;
        ~TSelectionEnd() {
            logic.cancelled_ = logic.selectedFlag_ = logic.chosen_ = false;
            // The flag is still set here only when an exception left the selection early; the
            // normal path clears it after the loop. Errors are held back because an exception
            // leaving a destructor would end the program.
            if (logic.selecting_) {
                logic.selecting_ = false;
                try {
                    logic.UpdateActionStates();
                    logic.instances_.UpdateActions();
                } catch (...) {
                    // the actions follow at the next change
                }
            }
            // Mirrors the start: under automation the busy mark was not set by this call, so it is
            // not cleared either.
            if (!automation) core.SetBusy(false);
        }
    } end{*this, core, automation};
    if (show) {
        if (OnShowWindow) OnShowWindow();
        // Set before any window is opened, because ChooseLocation keeps a choice only while this
        // flag is on.
        selecting_ = true;
        UpdateActionStates();
        // A coating assignment is chosen in the coatings module, opened at it; what it chooses ends the selection.
        // A module that fails to open is shown as the error and counts as closed without a choice; one already open
        // for another caller leaves this selection to the window.
        bool opened = false;
        if (!location.isEmpty() && TCatalogReference::FromText(location).Kind() == tkCoatingAssembly &&
            HasOpener(space_, extid::Coatings)) {
            try {
                opened = OpenRegisteredWindow(extid::Coatings, nullptr, location, true);
            } catch (const std::exception& e) {
                opened = true;
                ShowErrorMessage(UserErrorText(e));
            }
        }
        if (!opened && !location.isEmpty()) Navigate(this, location);
        // The application's events are handled one at a time until the selection ends: the whole interface stays
        // live, and whatever ends the selection does so from one of those events.
        while (!cancelled_ && !selectedFlag_ && !chosen_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        // Cleared before the updates, so that the actions are computed for a window that is no
        // longer selecting.
        selecting_ = false;
        UpdateActionStates();
        instances_.UpdateActions();
        if (automation && OnCloseWindow) OnCloseWindow();
    } else {
        if (OnShowWindow) OnShowWindow();
        if (!location.isEmpty()) Navigate(this, location);
    }
    const bool result = selectedFlag_ || chosen_;
    // The flags are read here, before the guard clears them on return. A choice made in the window
    // is turned into a reference now, from the current node; one made through ChooseLocation was
    // stored as text.
    if (result) location = selectedFlag_ ? GetCurrentReference() : chosenLocation_;
    return result;
}

// Both messages are queued, so the sender gets control back before anything happens. The reference
// is captured by value to outlive the call, and with this as context a pending call is dropped if
// the logic is destroyed first. Other message numbers are ignored.
void TMainWindowLogic::PostMessage(int message, const QString& reference) {
    if (message == kMsgNavigate) {
        QMetaObject::invokeMethod(this, [this, reference] {
            Navigate(this, reference);
            ShowCurrentObject(selected_[size_t(activeTab_)]);
            UpdateActionStates();
        }, Qt::QueuedConnection);
    } else if (message == kMsgRepaintTree) {
        QMetaObject::invokeMethod(this, [this] {
            if (OnRepaintTree) OnRepaintTree();
        }, Qt::QueuedConnection);
    }
}

}  // namespace materials
