#pragma once
// The browser's selection of catalog items and its active folder, which the tree and the list share so that
// they stay in step:
//
//   selector.SetCallBackOnFolderChange([this](const QString& folder) { SelectorFolderChanged(folder); });
//   selector.SetActiveFolder(node->ParentOID());  // the listener hears of it unless updates are suspended

#include <QString>
#include <QStringList>

#include <functional>

namespace quillon {

// The browser's current selection of catalog items (node OIDs) and its active folder; it tells the browser
// when either changes, so that the tree and the list stay in step. Updates can be suspended while the browser
// rewrites its views (calls made meanwhile are dropped, not replayed).
class ItemSelector {
public:
    using OnSelectionChange = std::function<void(const QString& selectedCommaOID)>;
    using OnFolderChange = std::function<void(const QString& folderOID)>;

    void SetCallBackOnSelectionChange(OnSelectionChange callback) { FCallBackOnSelectionChange = std::move(callback); }
    void SetCallBackOnFolderChange(OnFolderChange callback) { FCallBackOnFolderChange = std::move(callback); }

    // No nesting: one EndUpdate ends any number of BeginUpdate.
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate() { FUpdating = false; }

    int SelectionCount() const { return int(FSelections.size()); }
    // By position in the sorted selection (the caller keeps it in range).
    const QString& GetSelection(int index) const { return FSelections[index]; }
    const QString& ActiveFolderOID() const { return FActiveFolderOID; }

    // Another folder becomes active and is announced.
    void SetActiveFolder(const QString& folderOID);
    // OIDs separated by carriage returns. When the text differs from the selection joined by "," the
    // selection becomes its non-empty pieces (sorted ignoring case, each once) and the text is announced.
    void SetSelections(const QString& selectionsCommaText);

private:
    OnSelectionChange FCallBackOnSelectionChange;
    OnFolderChange FCallBackOnFolderChange;
    QStringList FSelections;
    QString FActiveFolderOID;
    bool FUpdating = false;
};

}  // namespace quillon
