// The browser window's search panel and its result list.
#include "quillon/ui/MainForm.h"

#include "quillon/ui/FindFrame.h"
#include "quillon/ui/NodeImages.h"

#include "quillon/component/InstanceHolder.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/core/Localization.h"

namespace quillon {

// Builds the search panel once, on the first call with a session; later calls only show or hide
// it. It is visible when tbFind is checked and the panel exists.
void MainForm::CreateFind() {
    if (!frFind_ && fSISystemState) {
        frFind_ = std::make_unique<FindFrame>(*this, *fSISystemState);
        frFind_->localize();
        frFind_->FillDesPartTypes();
        // The stored part type applies once the list is there.
        frFind_->LoadLastOptions();
        connect(frFind_.get(), &FindFrame::ResultsChanged, this, &MainForm::fillSRList);
        emit FindFrameCreated();
    }
    const bool shown = controls_.Checked(QStringLiteral("tbFind")) && frFind_;
    controls_.SetVisible(QStringLiteral("pnFind"), shown);
    if (shown)
        emit FindShown();
}

void MainForm::mFindClick() {
    tbFindClick(!controls_.Checked(QStringLiteral("tbFind")));
}

// Keeps the button and the menu entry in the same state. Both are set before CreateFind, which
// reads the button to decide whether to show the panel.
void MainForm::tbFindClick(bool down) {
    controls_.SetChecked(QStringLiteral("tbFind"), down);
    controls_.SetChecked(QStringLiteral("mFind"), down);
    CreateFind();
}

// Rebuilds the whole result list from the panel's results. A result without a node keeps its
// caption only.
void MainForm::fillSRList() {
    std::vector<ListItem> items;
    if (frFind_)
        for (const auto& [name, node] : frFind_->SR()) {
            ListItem item;
            item.Node = node;
            item.Caption = TranslateDataString(name);
            if (node) {
                item.Description = TranslateDataString(node->Description());
                // The flag lives on the node, so its images are loaded once and reused by later
                // searches.
                if (!node->HasLoadedImage) {
                    LoadNodeImages(*node);
                    node->HasLoadedImage = true;
                }
                item.BigImage = node->BImage;
                item.SmallImage = node->SImage;
            }
            items.push_back(std::move(item));
        }
    // The selection refers to rows of the old list, so it is cleared before they are replaced.
    srSelection_.clear();
    srList_.SetItems(std::move(items));
}

void MainForm::SRListDblClick() {
    const QModelIndexList rows = srSelection_.selectedRows();
    // With no row selected the current one is used; an invalid index gives row -1, which the check
    // below turns away.
    const int row = rows.isEmpty() ? srSelection_.currentIndex().row() : rows.front().row();
    if (row < 0 || row >= srList_.Count())
        return;
    AbstractNode* node = srList_.Item(row).Node;
    if (!node)
        return;
    tbFindClick(false);
    // This plain location serves nodes that are not parts. For a part, its own FindLocation comes
    // first, then the holder's BigLocation.
    QString location = QStringLiteral("PART:") + node->OID() + QStringLiteral("[]");
    if (auto* part = dynamic_cast<AbstractPartNode*>(node)) {
        if (!part->FindLocation.isEmpty())
            location = part->FindLocation;
        else if (InstanceHolder* holder = part->GetInstanceHolder())
            location = holder->BigLocation();
    }
    GoToLocation(location);
}

}  // namespace quillon
