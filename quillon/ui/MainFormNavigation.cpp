// The browser window's tree, list and navigation: the two-way link between the tree and the list through the
// selection model, expanding, double clicks, and going to a location.

#include "quillon/ui/MainForm.h"

#include "quillon/ui/NodeImages.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"

#include <algorithm>

namespace quillon {

namespace {

// The object identifier of a location: the text between ":" and "[".
QString oidOfLocation(const QString& location) {
    QString oid;
    // For a location such as "PART:123[D=10]" this gives "123"; FillTreeAccordingToLocation gives
    // up on a location that yields an empty identifier.
    ExtractBetween(QStringLiteral(":"), QStringLiteral("["), location, oid);
    return oid;
}

}  // namespace

// Collects the items in the order of the selection's ranges, which is the order of selecting and
// not necessarily that of the tree. Only column 0 counts, so an item whose whole row is selected
// comes once.
std::vector<TreeItem*> MainForm::SelectedItems() const {
    std::vector<TreeItem*> items;
    const QItemSelection selection = treeSelection_.selection();
    for (const QItemSelectionRange& range : selection)
        for (const QModelIndex& index : range.indexes())
            if (TreeItem* item = tree_.ItemOf(index); item && index.column() == 0)
                items.push_back(item);
    return items;
}

// First means first in the order of SelectedItems, not topmost in the tree. The result is null
// when nothing is selected, and the callers test for it.
TreeItem* MainForm::FirstSelected() const {
    const std::vector<TreeItem*> items = SelectedItems();
    return items.empty() ? nullptr : items.front();
}

std::vector<int> MainForm::SelectedListRows() const {
    // The icon view selects the caption cell alone, the report view whole rows: any selected cell counts.
    std::vector<int> rows;
    // A whole selected row brings one index per column, so repeats are dropped: indexes of rows 4,
    // 4, 2, 2 give 4, 2 and after sorting 2, 4. The sorting makes front() the topmost selected
    // row, which ListDblClick relies on.
    for (const QModelIndex& index : listSelection_.selectedIndexes())
        if (std::find(rows.begin(), rows.end(), index.row()) == rows.end())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TreeItem* MainForm::FindNodeByOID(const QString& oid) const {
    return tree_.FindByOID(oid);
}

int MainForm::FindListItemByOID(const QString& oid) const {
    return list_.FindByOID(oid);
}

// --- List ----------------------------------------------------------------------------------------------------

void MainForm::SetList(bool forceFill) {
    // Without a tree there is no node to show, and the null node makes FillList clear the list.
    if (tree_.IsEmpty()) {
        ShowList();
        FillList(nullptr, false, forceFill);
        return;
    }
    TreeItem* node = FirstSelected();
    // With no selection the first top-level node decides: expanded, it shows its children;
    // collapsed, the top level itself.
    if (!node) {
        ShowList();
        TreeItem* first = tree_.Top(0);
        FillList(first, first->Expanded, forceFill);
        return;
    }
    // While the selected node is the instantized one, neither ShowList nor FillList runs, so what
    // the window shows for it stays, even when forceFill is set.
    if (node == FInstantizedNode)
        return;
    ShowList();
    FillList(node, node->Expanded, forceFill);
}

// Fills the list with one level of the tree: the children of the node when showChildren is set,
// otherwise the level the node itself stands on. currListParentNode_ remembers which level that
// is. It is null both for the top level and for a cleared list, and listShowsSomething_ tells the
// two apart.
bool MainForm::FillList(TreeItem* node, bool showChildren, bool forceFill) {
    BusyCursor busy;
    if (!node) {
        list_.Clear();
        currListParentNode_ = nullptr;
        listShowsSomething_ = false;
        return true;
    }
    // The hidden root is replaced by null, so that a top-level node compares equal to the null
    // that currListParentNode_ holds for the top level.
    TreeItem* parent = node->Parent() == &tree_.Root() ? nullptr : node->Parent();
    // The level asked for is already shown, so the rows and their selection are kept. Going from
    // one collapsed node to its collapsed sibling ends here, since both have the same parent.
    // forceFill is for callers that know the rows must be rebuilt although the level is the same.
    if (!forceFill && listShowsSomething_) {
        if ((showChildren && currListParentNode_ == node) || (!showChildren && currListParentNode_ == parent))
            return true;
    }
    currListParentNode_ = showChildren ? node : parent;
    listShowsSomething_ = true;
    // Here null turns back into the root, because the children have to be read from a real item.
    const TreeItem* owner = showChildren ? node : (parent ? parent : &tree_.Root());
    std::vector<ListItem> items;
    if (!tree_.IsEmpty())
        for (int i = 0; i < owner->ChildCount(); ++i) {
            const TreeItem* child = owner->Child(i);
            ListItem item;
            item.Node = child->Node;
            item.Caption = child->Text;
            // An item without a node gets a row with its caption alone. Pictures are loaded the
            // first time a node reaches the list or is shown under an expanded parent, and
            // HasLoadedImage spares the second load.
            if (child->Node) {
                if (!child->Node->HasLoadedImage)
                    LoadNodeImages(*child->Node);
                item.Description = TranslateDataString(child->Node->Description());
                item.BigImage = child->Node->BImage;
                item.SmallImage = child->Node->SImage;
            }
            items.push_back(std::move(item));
        }
    // The old selection refers to rows about to be replaced, so it is cleared first. The flag
    // keeps ListSelectionChanged from passing this clearing on to Selector_ as if the user had
    // deselected everything.
    syncingSelection_ = true;
    listSelection_.clear();
    list_.SetItems(std::move(items));
    syncingSelection_ = false;
    return true;
}

// Sets the toolbar button and the menu item of each style as a pair, then rebuilds the list in the
// new style and gives srList_ the same one.
void MainForm::SetListViewStyle(ContentListModel::ViewStyle style) {
    const bool icons = style == ContentListModel::vsIcon;
    controls_.SetChecked(QStringLiteral("tbListViewStyleIcon"), icons);
    controls_.SetChecked(QStringLiteral("mViewStyleIcons"), icons);
    controls_.SetChecked(QStringLiteral("tbListViewStyleReport"), !icons);
    controls_.SetChecked(QStringLiteral("mViewStyleReport"), !icons);
    syncingSelection_ = true;
    listSelection_.clear();
    syncingSelection_ = false;
    list_.SetStyle(style);
    // Forced, because the level shown has not changed and FillList would otherwise return without
    // rebuilding the rows.
    SetList(true);
    srList_.SetStyle(style);
    emit ListStyleChanged(style);
}

// --- Selection -----------------------------------------------------------------------------------------------

void MainForm::TreeSelectionChanged() {
    // Selections made by the window itself, as in SelectorSelectionChanged, must not go back to
    // Selector_, or the two would keep answering each other.
    if (syncingSelection_)
        return;
    const std::vector<TreeItem*> items = SelectedItems();
    QStringList oids;
    for (const TreeItem* item : items)
        if (item->Node)
            oids.append(item->Node->OID());
    // The active folder follows the first selected item alone and is set before the selection is
    // handed over.
    if (!items.empty() && items.front()->Node)
        Selector_->SetActiveFolder(items.front()->Node->ParentOID());
    // The identifiers travel as one string with a carriage return between them; an empty selection
    // sends an empty string, which is how deselecting is reported.
    Selector_->SetSelections(oids.join(QChar(13)));
}

void MainForm::ListSelectionChanged() {
    if (syncingSelection_)
        return;
    // Works like TreeSelectionChanged but leaves the active folder alone: the rows belong to the
    // level already shown.
    QStringList oids;
    for (int row : SelectedListRows())
        if (list_.Item(row).Node)
            oids.append(list_.Item(row).Node->OID());
    Selector_->SetSelections(oids.join(QChar(13)));
}

// Brings the tree and the list in line with the selection held by Selector_, whichever side it
// came from. The argument is not used; the identifiers are read one by one from Selector_.
void MainForm::SelectorSelectionChanged(const QString&) {
    SetInstantizedNode(nullptr);
    Selector_->BeginUpdate();
    syncingSelection_ = true;
    // SetList must run before the clearing, since it reads the tree's present selection to choose
    // the level. The flag is raised again after it because FillList lowers the flag when it
    // finishes; without that the two clear() calls would run back through the handlers. With
    // nothing selected in Selector_, the list and both selection models are not touched here.
    if (Selector_->SelectionCount() > 0) {
        syncingSelection_ = false;
        SetList(false);
        syncingSelection_ = true;
        treeSelection_.clear();
        listSelection_.clear();
    }
    for (int i = 0; i < Selector_->SelectionCount(); ++i) {
        const QString& oid = Selector_->GetSelection(i);
        // An identifier may be found in the tree, in the list, in both or in neither, so the two
        // are looked up separately. Select adds to what is already selected; ClearAndSelect would
        // leave only the last identifier of a multiple selection.
        if (TreeItem* item = FindNodeByOID(oid)) {
            const QModelIndex index = tree_.IndexOf(item);
            treeSelection_.setCurrentIndex(index, QItemSelectionModel::Select);
        }
        const int row = FindListItemByOID(oid);
        if (row >= 0)
            listSelection_.select(list_.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    syncingSelection_ = false;
    Selector_->EndUpdate();
    // Comes last, so that the state of the controls is worked out from the finished selection.
    SetControlsEnability();
}

void MainForm::SelectorFolderChanged(const QString&) {
    // Not forced: when the right level is already shown, the rows stay.
    SetList(false);
}

void MainForm::SelectNode(TreeItem* item) {
    if (!item)
        return;
    // Visible: every parent expanded.
    std::vector<TreeItem*> parents;
    // The parents are gathered from the item outwards and then opened in reverse, so the outermost
    // opens first and each level is visible before the next one opens in it.
    for (TreeItem* p = item->Parent(); p && p != &tree_.Root(); p = p->Parent())
        parents.push_back(p);
    for (auto at = parents.rbegin(); at != parents.rend(); ++at)
        SetExpanded(*at, true);
    emit ItemShown(item);
    // Here syncingSelection_ is not raised on purpose of the call: the new selection replaces the
    // old one and may pass through TreeSelectionChanged to Selector_ like a click.
    treeSelection_.setCurrentIndex(tree_.IndexOf(item), QItemSelectionModel::ClearAndSelect);
}

// Does nothing for null or for an item already in the wanted state, so callers need not check. The
// flag of the item and that of its node are kept equal.
void MainForm::SetExpanded(TreeItem* item, bool expanded) {
    if (!item || item->Expanded == expanded)
        return;
    if (expanded) {
        // TreeExpanding: the children's pictures.
        LoadChildImages(tree_, item);
        item->Expanded = true;
        emit ItemExpansionChanged(item, true);
        // TreeExpanded.
        if (item->Node)
            item->Node->Expanded = true;
        SetList(true);
        tree_.SortChildren(item);
    } else {
        item->Expanded = false;
        emit ItemExpansionChanged(item, false);
        if (item->Node)
            item->Node->Expanded = false;
        // If the collapsed item is the selected one, the list now has to show its siblings instead
        // of its children; FillList sees the change of level by itself, so no forcing is needed.
        SetList(false);
    }
}

// Changes the flags directly instead of calling SetExpanded, which would run SetList once for each
// open item.
void MainForm::CollapseAll() {
    for (TreeItem* item : tree_.AllItems())
        if (item->Expanded) {
            item->Expanded = false;
            if (item->Node)
                item->Node->Expanded = false;
            emit ItemExpansionChanged(item, false);
        }
}

// --- Double clicks -------------------------------------------------------------------------------------------

void MainForm::InstantizeNode(AbstractNode* node) {
    if (!node)
        return;
    // Classes go on to their parameters, a fastener set opens in its own frame, a favourite leads
    // to its stored location, and other types, such as folders, are opened in the tree.
    switch (node->NodeType()) {
    case ntPartClass:
    case ntKTEClass: GoToPartElement(node); break;
    case ntTKR:
        if (TKRConfigFrame* frame = OpenTKRFrame()) {
            frame->EditTKRConfig(node->OID());
            frame->TKRConfigShow();
        }
        break;
    case ntFavorite: GoToFavElement(node); break;
    default:
        if (TreeItem* item = FindNodeByOID(node->OID()))
            SetExpanded(item, true);
        // SetExpanded returns early for an item that is already open, so the list is brought up to
        // date here as well.
        SetList(false);
        break;
    }
}

void MainForm::TreeDblClick() {
    TreeItem* item = FirstSelected();
    if (!item)
        return;
    // The item may have no node; InstantizeNode ignores null, and the type below is then 0.
    InstantizeNode(item->Node);
    // In test mode a class double-clicked is also made ready for the test run.
    const int type = item->Node ? item->Node->NodeType() : 0;
    if (fSISystemState && fSISystemState->TestMode && (type == ntPartClass || type == ntKTEClass || type == ntFavorite))
        GetTestOrt(true);
}

void MainForm::ListDblClick() {
    // With several rows selected, the topmost one is opened.
    const std::vector<int> rows = SelectedListRows();
    if (rows.empty())
        return;
    AbstractNode* node = list_.Item(rows.front()).Node;
    if (!node)
        return;
    // On the fastener-set tab only sets and their folders open.
    if (currentTab_ != tabTKR || node->NodeType() == ntTKRFolder || node->NodeType() == ntTKR)
        InstantizeNode(node);
}

bool MainForm::TryToInstantize() {
    TreeItem* item = FirstSelected();
    return item && TryToInstantize(item->Node);
}

bool MainForm::TryToInstantize(AbstractNode* node) {
    const bool result = DoInstantationOrPositioning(node);
    // After a success the tree item of the node is remembered, after a failure the previous one is
    // dropped. The result comes from the instantation itself, so it can be true even if the node
    // has no item in the present tree.
    SetInstantizedNode(result && node ? FindNodeByOID(node->OID()) : nullptr);
    return result;
}

// The order matters: the parameters are filled from the last locations once the node is
// instantized, and the derived values and preview are asked for after that. The attribute types
// are read whether or not the derived values came, and the result reports the latter.
bool MainForm::GoToPartElement(AbstractNode* node) {
    if (!TryToInstantize(node))
        return false;
    FillParamsAccordingToLastLocations();
    ShowParamsPanel();
    const bool derived = ReGetDerivedAndPreview(node);
    Content::GetAttrTypes(node, *fSISystemState);
    return derived;
}

// --- Locations -----------------------------------------------------------------------------------------------

void MainForm::tabOfType(int type) {
    // A type that belongs to none of the three tabs leaves this at -1, and the current tab stays.
    int tab = -1;
    if (type == ntPartClass || type == ntPartFolder)
        tab = tabMain;
    else if (type == ntKTEClass || type == ntKTEFolder)
        tab = tabKTE;
    else if (type == ntTKR || type == ntTKRFolder || type == ntTKRLazyFolder)
        tab = tabTKR;
    if (tab >= 0 && TabVisible(tab) && tab != currentTab_) {
        currentTab_ = tab;
        emit TabsChanged();
        UpdateCurrentTree();
    }
}

bool MainForm::FillTreeAccordingToLocation(const QString& location, bool) {
    if (location.isEmpty())
        return false;
    const QString oid = oidOfLocation(location);
    if (oid.isEmpty())
        return false;
    // The node is looked up in the content and not in the tree, because its type decides which
    // tab, and so which tree, must be current before the item can be searched for.
    const AbstractNode* node = Content::GetNodeByOID(oid);
    if (!node)
        return false;
    tabOfType(node->NodeType());
    TreeItem* item = FindNodeByOID(oid);
    if (!item)
        return false;
    // SelectNode opens the parents only. A folder is the goal itself, so it is opened too and its
    // contents appear in the list.
    SelectNode(item);
    const int type = node->NodeType();
    if (type == ntPartFolder || type == ntKTEFolder || type == ntTKRFolder || type == ntTKRLazyFolder)
        SetExpanded(item, true);
    return true;
}

bool MainForm::GoToLocation(const QString& location) {
    QString edited;
    // The marker is looked for in Parametr, not in the location, and this step runs even when the
    // location is empty.
    if (ExtractBetween(QStringLiteral("<TKRLOC>"), QStringLiteral("</TKRLOC>"), Parametr, edited))
        refreshTKR();
    else
        FilterTKRConfigTree();
    if (location.isEmpty())
        return false;
    bool result = false;
    if (FillTreeAccordingToLocation(location)) {
        // Pending events run here and may change the tree, so the item is searched for again
        // instead of being kept from before.
        ProcessMessages();
        TreeItem* item = FindNodeByOID(oidOfLocation(location));
        if (!item) {
            ShowMessage(Tr(QStringLiteral("Выбранный элемент недоступен.")), ProductTitle(), MsgIcon::Information);
            // Returns directly, since the message has been shown and the common one at the end
            // would repeat it.
            return false;
        }
        result = true;
        AbstractNode* node = item->Node;
        const int type = node ? node->NodeType() : 0;
        // Here the values come from the location itself, unlike GoToPartElement, which takes them
        // from the last locations. Once the node is instantized, the result is that of the derived
        // values.
        if (type != ntTKR && type != ntTKRFolder) {
            if (TryToInstantize(node)) {
                FillParamsAccordingToLocation(location, node);
                ShowParamsPanel();
                result = ReGetDerivedAndPreview(node);
                Content::GetAttrTypes(node, *fSISystemState);
                ProcessMessages();
            }
        } else {
            QString values;
            // Without values between the brackets, as in "X:12[]", there is nothing to show in the
            // frame, and reaching the item in the tree is enough.
            ExtractBetween(QStringLiteral("["), QStringLiteral("]"), location, values);
            TKRConfigFrame* frame = values.isEmpty() ? nullptr : OpenTKRFrame();
            if (frame) {
                // A location with this prefix is opened by the identifier of its item alone;
                // another one is handed over whole, together with the current document.
                if (location.startsWith(QLatin1String("PART:")))
                    frame->EditTKRConfig(item->Node->OID());
                else
                    frame->GoToTKRLocation(location, fSISystemState->DocumentID);
                frame->TKRConfigShow();
            }
        }
    }
    if (!result)
        ShowMessage(Tr(QStringLiteral("Выбранный элемент недоступен.")), ProductTitle(), MsgIcon::Information);
    return result;
}

// --- Favourites and recent items -----------------------------------------------------------------------------

bool MainForm::GoToFavElement(AbstractNode* node) {
    // The cast gives null for a null node as well as for a node of another class, so one test
    // covers both.
    const auto* favorite = dynamic_cast<const FavoriteNode*>(node);
    if (!favorite || favorite->NodeType() == ntFavoriteFolder)
        return false;
    Command = 0;
    return GoToLocation(favorite->Location);
}

void MainForm::UpdateLastInsertedItems(const QStringList& locations, const QStringList& descriptions) {
    controls_.SetEnabled(QStringLiteral("mLastInserted"), !locations.isEmpty());
    for (qsizetype i = 0; i < locations.size(); ++i) {
        // Index 0 goes to mli7, index 1 to mli6 and index 6 to mli1. Locations past the seventh
        // also go to mli1, each replacing the text before it.
        const int number = i <= 6 ? int(7 - i) : 1;
        const QString name = QStringLiteral("mli%1").arg(number);
        controls_.SetText(name, descriptions.value(i));
        // The hint is more than a tip: RecentItemClick reads the location back from it. The
        // description, by contrast, may be missing, and value() then gives an empty text.
        controls_.SetHint(name, locations[i]);
        controls_.SetVisible(name, true);
    }
}

void MainForm::RecentItemClick(int number) {
    const QString location = controls_.Hint(QStringLiteral("mli%1").arg(number));
    // An entry that was never filled has no location in its hint, and a click on it does nothing.
    if (!location.isEmpty())
        GoToLocation(location);
}

}  // namespace quillon
