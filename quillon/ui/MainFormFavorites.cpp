// The browser's favourites tab: adding the current element, folders, renaming, deleting and moving favourites
// by drag and drop. Every change is written to the favourites file at once.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SystemLog.h"

#include <algorithm>

namespace quillon {

namespace {

// A null node counts as not being the root, so callers check for null themselves.
bool isRoot(const AbstractNode* node) {
    return node && node->OID() == QLatin1String(kFavoriteRootOID);
}

}  // namespace

// The common last step of the changes below. A caller must not use its TreeItem pointers after
// this call, because the tab may be filled anew here. When saving throws, othersChanges stays
// false and the tab is not refilled, but a waiting notice is still shown.
void MainForm::saveFavorites() {
    bool othersChanges = false;
    try {
        othersChanges = Content::SaveFavorite();
    } catch (const std::exception& error) {
        // The change stays in the window for this session; the user learns that the file did not take it.
        SystemLogFatal(QStringLiteral("ERROR IN SAVE FAVORITE: ") + MessageOf(error));
        ShowMessage(Tr(QStringLiteral("Избранное не сохранено:")) + QLatin1Char('\n') +
                        UserErrorText(error, Tr(QStringLiteral("Не удалось записать файл избранного"))),
                    ProductTitle(), MsgIcon::Warning);
    }
    // Damaged lines another program wrote into the file are named (they stay in it as they are).
    if (const QString notice = Content::TakeFavoritesNotice(); !notice.isEmpty())
        ShowMessage(notice, ProductTitle(), MsgIcon::Warning);
    if (!othersChanges || currentTab_ != tabFavorites)
        return;
    // Another session's favourites came in: the tab is filled anew, the selection stays where it was.
    const TreeItem* selected = FirstSelected();
    // The id is copied before the refill, since the selected item belongs to the old contents.
    // Afterwards the item is looked up by that id, and if it is gone nothing is selected.
    const QString oid = selected && selected->Node ? selected->Node->OID() : QString();
    UpdateCurrentTree();
    if (TreeItem* item = oid.isEmpty() ? nullptr : tree_.FindByOID(oid))
        SelectNode(item);
}

// The element is taken from the first source that has one: the picked node, then the first
// selected list row, then the first selected tree item.
void MainForm::AddToFavorite() {
    if (!forms_ || !fSISystemState)
        return;
    AbstractNode* element = nullptr;
    if (FInstantizedNode) {
        element = FInstantizedNode->Node;
    } else if (const std::vector<int> rows = SelectedListRows(); !rows.empty() && rows.front() < list_.Count()) {
        element = list_.Item(rows.front()).Node;
    } else if (TreeItem* first = FirstSelected()) {
        element = first->Node;
    }
    if (!element)
        return;
    AddToFavForm* dialog = forms_->CreateAddToFavForm();
    dialog->SetSSS(fSISystemState);
    dialog->FillFolders();
    // An element chosen in the list may have no item in the tree, so item can be null from here
    // on. It is then kept without values, and the dialog offers its internal name.
    TreeItem* item = tree_.FindByOID(element->OID());
    // The chosen typo-size is kept with its values; anything else as its class or folder.
    const bool withValues = item && item == FInstantizedNode && !IsPositioningCommand(Command);
    dialog->EditName = withValues ? params_.BandCaption() : item ? item->Text : element->InternalName();
    if (dialog->ShowModal() == AddToFavForm::mrAdd) {
        auto* favorite = dynamic_cast<FavoriteNode*>(
            Content::AddNode(CreateGuidString(), dialog->EditName, dialog->SelectedFolderOID(), ntFavorite));
        if (favorite) {
            favorite->FavNodeType = element->NodeType();
            favorite->ImageFile = element->ImageFile;
            // holder stays null when the values are not wanted and also when there is no instance
            // to take them from; both cases end in the plain location below.
            InstanceHolder* holder = withValues ? instantizedHolder() : nullptr;
            if (holder) {
                favorite->Location = holder->FavLocation();
                favorite->Location.replace(QChar(1), QChar(2));
            } else {
                // The plain form has empty brackets, that is, no parameter values: an element with
                // the id X1 is stored as "PART:X1[]".
                favorite->Location = QStringLiteral("PART:") + element->OID() + QStringLiteral("[]");
            }
            saveFavorites();
        }
    }
    forms_->FreeAddToFavForm();
}

// Works only with a favourites folder selected on the favourites tab. If AddFavoriteFolderUnder
// reports that nothing was added, neither the file nor the list is touched.
void MainForm::AddFavFolder() {
    TreeItem* parent = FirstSelected();
    if (currentTab_ != tabFavorites || !parent || !parent->Node || parent->Node->NodeType() != ntFavoriteFolder)
        return;
    SetExpanded(parent, true);
    if (AddFavoriteFolderUnder(parent, tree_, fSISystemState)) {
        saveFavorites();
        SetList(true);
    }
}

// Only favourites and their folders can be renamed, and never the root. The query starts with the
// present name and changes only the local copy, so the node keeps its name when the user cancels.
void MainForm::RenameFavNode(AbstractNode* node) {
    if (!node || isRoot(node) || (node->NodeType() != ntFavorite && node->NodeType() != ntFavoriteFolder))
        return;
    QString name = node->InternalName();
    if (!QueryTextInput(Tr(QStringLiteral("Переименовать")), fSISystemState, name, Tr(QStringLiteral("Переименование"))))
        return;
    node->SetInternalName(name);
    // The tree item has its own text, so it is changed along with the node.
    if (TreeItem* item = tree_.FindByOID(node->OID())) {
        item->Text = name;
        tree_.ItemChanged(item);
    }
    saveFavorites();
    SetList(true);
}

void MainForm::DeleteFavNode() {
    TreeItem* item = FirstSelected();
    if (!item || !item->Node || isRoot(item->Node) || !fSISystemState ||
        (item->Node->NodeType() != ntFavorite && item->Node->NodeType() != ntFavoriteFolder))
        return;
    if (ShowMessage(Tr(QStringLiteral("Удалить")) + QLatin1Char(' ') + item->Text + QLatin1Char('?'), ProductTitle(),
                    MsgIcon::Question, MsgButtons::YesNo) != kMsgYes) {
        SetList(true);
        return;
    }
    AbstractNode* node = item->Node;
    // The cut list holds plain node pointers. It is emptied before the node is removed, so that no
    // later paste or marking works with a node that is gone.
    fCuttedNode.clear();
    Content::DelNode(*node, *fSISystemState);
    tree_.Delete(item);
    saveFavorites();
    SetList(true);
}

// --- Moving ------------------------------------------------------------------------------------------------------

void MainForm::CutNode() {
    if (currentTab_ == tabUser)
        return;
    // A new cut replaces the previous one. The two root nodes are left out, as they must keep
    // their place.
    fCuttedNode.clear();
    for (TreeItem* item : SelectedItems())
        if (item->Node && item->Node->OID() != QLatin1String(kUserClassificationOID) && !isRoot(item->Node))
            fCuttedNode.push_back(item->Node);
    markCut();
}

// Brings the Cut flags of the list rows and tree items into line with fCuttedNode. It serves for
// marking and unmarking alike: with an empty cut list every flag is cleared. Only entries whose
// flag differs are changed and announced.
void MainForm::markCut() {
    for (int row = 0; row < list_.Count(); ++row) {
        const bool cut = std::find(fCuttedNode.begin(), fCuttedNode.end(), list_.Item(row).Node) != fCuttedNode.end();
        if (list_.Item(row).Cut != cut) {
            list_.EditItem(row).Cut = cut;
            list_.ItemChanged(row);
        }
    }
    for (TreeItem* item : tree_.AllItems()) {
        const bool cut = std::find(fCuttedNode.begin(), fCuttedNode.end(), item->Node) != fCuttedNode.end();
        if (item->Cut != cut) {
            item->Cut = cut;
            tree_.ItemChanged(item);
        }
    }
}

// A drag is a cut followed by a paste: the nodes are cut here, CanDropOn judges the target, DropOn
// pastes, and DragEnd drops the cut.
void MainForm::DragStart() {
    if (currentTab_ == tabFavorites)
        CutNode();
}

// The cut ends with the drag whether or not anything was dropped, so a later paste cannot pick it
// up.
void MainForm::DragEnd() {
    fCuttedNode.clear();
    markCut();
}

// The target must be a favourites folder. The walk goes from it up through its parents: with
// folder A cut and B inside A, a drop on B meets A one step up and is refused, since A would
// otherwise end up below itself.
bool MainForm::CanDropOn(TreeItem* target) const {
    if (currentTab_ != tabFavorites || fCuttedNode.empty() || !target || !target->Node ||
        target->Node->NodeType() != ntFavoriteFolder)
        return false;
    // Not into itself nor below itself.
    for (TreeItem* up = target; up && up->Node; up = up->Parent())
        if (up->Node == fCuttedNode.front())
            return false;
    return true;
}

// PasteNode takes its destination from the selection, so the target has to be selected first.
void MainForm::DropOn(TreeItem* target) {
    if (!CanDropOn(target))
        return;
    SelectNode(target);
    PasteNode();
}

// Checks the target again because it uses whatever is selected; CanDropOn also refuses an empty
// selection.
void MainForm::PasteNode() {
    TreeItem* parent = FirstSelected();
    if (currentTab_ != tabFavorites || fCuttedNode.empty() || !CanDropOn(parent))
        return;
    AbstractNode* moved = fCuttedNode.front();
    TreeItem* item = tree_.FindByOID(moved->OID());
    if (!item)
        return;
    // The item moves in the tree and the node gets its new parent id before saveFavorites runs, as
    // that call may refill the tab.
    tree_.MoveTo(item, parent);
    // The favourites file keeps the new folder too.
    moved->SetParentOID(parent->Node->OID());
    saveFavorites();
    SetList(true);
}

}  // namespace quillon
