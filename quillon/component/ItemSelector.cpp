/*
 * Keeps one active folder and one sorted, duplicate-free selection, and calls the matching
 * callback after a change has been stored.
 */
#include "quillon/component/ItemSelector.h"

#include <algorithm>

namespace quillon {

void ItemSelector::SetActiveFolder(const QString& folderOID) {
    if (FUpdating || folderOID == FActiveFolderOID)
        return;
    // Stored before the callback runs, so a listener that sets the same folder again stops at the
    // check above.
    FActiveFolderOID = folderOID;
    if (FCallBackOnFolderChange)
        FCallBackOnFolderChange(folderOID);
}

void ItemSelector::SetSelections(const QString& selectionsCommaText) {
    if (FUpdating || selectionsCommaText == FSelections.join(QLatin1Char(',')))
        return;
    FSelections.clear();
    for (const QString& oid : selectionsCommaText.split(QChar(13), Qt::SkipEmptyParts)) {
        // Finds the sorted place ignoring case; for b, A, B the list becomes A, b, because B meets
        // b and the first spelling stays.
        const auto at = std::lower_bound(FSelections.begin(), FSelections.end(), oid, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        if (at == FSelections.end() || QString::compare(*at, oid, Qt::CaseInsensitive) != 0)
            FSelections.insert(at, oid);
    }
    if (FCallBackOnSelectionChange)
        FCallBackOnSelectionChange(selectionsCommaText);
}

}  // namespace quillon
