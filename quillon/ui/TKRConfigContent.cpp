// The fastener-set configurator's set tree: selecting, moving, turning and deleting elements, and their warnings.
#include "quillon/ui/TKRConfig.h"

#include "quillon/component/InstanceHolder.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/StringUtils.h"

#include <algorithm>

namespace quillon {

// --- The set tree ----------------------------------------------------------------------------------------------

QStandardItem* TKRConfigForm::elementOf(QStandardItem* item) const {
    // Deeper rows carry larger level numbers, so the climb goes on from parameter or table rows
    // and stops at the first row whose level is not above lvElement.
    while (item && item->data(LevelRole).toInt() > lvElement)
        item = item->parent();
    // A walk begun on a group row stops at once and ends here as null, as does a null item, so
    // callers need to test only the result.
    return item && item->data(LevelRole).toInt() == lvElement ? item : nullptr;
}

QStandardItem* TKRConfigForm::groupOf(QStandardItem* item) const {
    // A top-level item has no parent in QStandardItemModel, so the loop ends on the group row
    // itself. A null item comes back as null.
    while (item && item->parent())
        item = item->parent();
    return item;
}

void TKRConfigForm::ContentSelectionChanged(QStandardItem* item) {
    // The selection is stored first because both calls below read selectedContent_ rather than
    // take the item as an argument.
    selectedContent_ = item;
    refreshElementButtons();
    UpdateWarnings();
}

void TKRConfigForm::refreshElementButtons() {
    // All four buttons are switched off up front, so each early return below leaves them disabled.
    // They come back on only for an element row that the model recognises.
    for (const char* name : {"tbMoveTKRElementUp", "tbMoveTKRElementDown", "tbRotateTKRElement", "tbDeleteTKRElement"})
        controls_.SetEnabled(QLatin1String(name), false);
    QStandardItem* item = selectedContent_;
    if (!item || item->data(LevelRole).toInt() != lvElement)
        return;
    // The row keeps the address of its InstanceHolder as an integer. The model turns it into an
    // Element, and a null answer leaves the buttons off.
    auto* holder = reinterpret_cast<InstanceHolder*>(item->data(HolderRole).value<quintptr>());
    const Element* element = model_.GetElementByIH(holder);
    if (!element)
        return;
    // The model decides about moving and the element about turning, while deletion is open to any
    // element the model knows.
    controls_.SetEnabled(QStringLiteral("tbMoveTKRElementUp"), model_.CanMoveUp(holder));
    controls_.SetEnabled(QStringLiteral("tbMoveTKRElementDown"), model_.CanMoveDown(holder));
    controls_.SetEnabled(QStringLiteral("tbRotateTKRElement"), element->Rotateble());
    controls_.SetEnabled(QStringLiteral("tbDeleteTKRElement"), true);
}

void TKRConfigForm::tbMoveTKRElementUpClick() {
    QStandardItem* item = selectedContent_;
    if (!item || item->data(LevelRole).toInt() != lvElement)
        return;
    auto* holder = reinterpret_cast<InstanceHolder*>(item->data(HolderRole).value<quintptr>());
    if (!model_.CanMoveUp(holder))
        return;
    // The model is changed first and the tree then repeats the step, so the row order must mirror
    // what MoveUp did. Both sides have to be kept in agreement when either is edited.
    model_.MoveUp(holder);
    // Group and row number are read before takeRow, because a detached item has no parent and no
    // row.
    QStandardItem* group = item->parent();
    const int row = item->row();
    QList<QStandardItem*> taken = group->takeRow(row);
    // Inside a group the row rises by one, so row 2 is put back at 1. From row 0 the element
    // leaves its group and becomes the last row of gTop, which is also expanded so that the
    // element stays visible.
    if (row > 0) {
        group->insertRow(row - 1, taken);
    } else if (groups_[gTop]) {
        groups_[gTop]->appendRow(taken);
        emit ContentNodeExpanded(groups_[gTop], true);
    }
    // takeRow hands the items over without deleting them, so this is the same item as before and
    // the selection stays valid after the move.
    selectedContent_ = taken.front();
    emit ContentChanged();
    emit ContentNodeSelected(selectedContent_);
    refreshElementButtons();
}

void TKRConfigForm::tbMoveTKRElementDownClick() {
    QStandardItem* item = selectedContent_;
    if (!item || item->data(LevelRole).toInt() != lvElement)
        return;
    auto* holder = reinterpret_cast<InstanceHolder*>(item->data(HolderRole).value<quintptr>());
    if (!model_.CanMoveDown(holder))
        return;
    model_.MoveDown(holder);
    QStandardItem* group = item->parent();
    const int row = item->row();
    // The count is taken while the row is still in the group. With three rows the last one is row
    // 2, which matches count - 1 in the test below.
    const int count = group->rowCount();
    QList<QStandardItem*> taken = group->takeRow(row);
    // The last row of a group other than gBottom crosses to the head of gBottom, the mirror of the
    // step from row 0 to the end of gTop.
    if (row == count - 1 && groups_[gBottom] && group != groups_[gBottom]) {
        groups_[gBottom]->insertRow(0, taken);
        emit ContentNodeExpanded(groups_[gBottom], true);
    } else {
        // The group is now one row shorter. Row 0 of three goes back at 1, while row 2 of three in
        // the bottom group gives min(3, 2) = 2 and returns to the end, since an insert past the
        // end would not be valid.
        group->insertRow(std::min(row + 1, group->rowCount()), taken);
    }
    selectedContent_ = taken.front();
    emit ContentChanged();
    emit ContentNodeSelected(selectedContent_);
    refreshElementButtons();
}

void TKRConfigForm::tbRotateTKRElementClick() {
    QStandardItem* item = selectedContent_;
    if (!item || item->data(LevelRole).toInt() != lvElement)
        return;
    if (Element* element = model_.GetElementByIH(reinterpret_cast<InstanceHolder*>(item->data(HolderRole).value<quintptr>())))
        element->Rotate();
    // Turning changes neither the rows nor their order, so nothing is rebuilt here. The preview is
    // redrawn only when the user presses the button enabled by this line.
    controls_.SetEnabled(QStringLiteral("btnRepaintPreview"), true);
}

void TKRConfigForm::tbDeleteTKRElementClick() {
    QStandardItem* item = selectedContent_;
    if (!item || item->data(LevelRole).toInt() != lvElement)
        return;
    // The holder address is fetched before removeRow, which deletes the item that stores it.
    auto* holder = reinterpret_cast<InstanceHolder*>(item->data(HolderRole).value<quintptr>());
    // The selection points at the row about to be deleted, so it is cleared before the removal to
    // keep any handler from following a dead pointer.
    selectedContent_ = nullptr;
    item->parent()->removeRow(item->row());
    model_.RemoveElement(holder);
    // The view list comes from the model's AvailableViews(), so it is rebuilt only after the
    // element has left the model. With no selection, the button refresh that follows turns all
    // four element buttons off.
    refreshViewList();
    refreshElementButtons();
    emit ContentChanged();
    UpdateWarnings();
}

void TKRConfigForm::ContentDblClick(QStandardItem* item) {
    // Only leaf rows below group level can open a table, and the next test also demands a stored
    // table address, since zero means the row has none.
    if (!item || item->hasChildren() || item->data(LevelRole).toInt() <= lvGroup)
        return;
    if (item->data(TableRole).value<quintptr>() == 0)
        return;
    // ShowPT(false) takes the table from selectedContent_, so the assignment has to come first.
    // The full selection handler runs after the window closes, so buttons and warnings reflect the
    // values chosen there.
    selectedContent_ = item;
    ShowPT(false);
    ContentSelectionChanged(item);
}

// --- Warnings ------------------------------------------------------------------------------------------------------

void TKRConfigForm::riseTKRWarning() {
    // The preview no longer matches the set, so redrawing is offered but not started.
    controls_.SetEnabled(QStringLiteral("btnRepaintPreview"), true);
    UpdateWarnings();
}

void TKRConfigForm::UpdateWarnings() {
    const bool compatible = model_.Compatible();
    InstanceHolder* pivot = model_.GetPivot() ? model_.GetPivot()->GetInstanceHolder() : nullptr;
    // Reference objects are demanded only in a solid document, outside the slave mode, before any
    // positioning, and while the main window shows btnPick. Failing one of these drops the
    // requirement.
    const bool needPositioning = is3D() && !FInSlaveSpcMode && !FWasPositioning &&
                                 main_.Controls().Visible(QStringLiteral("btnPick"));
    const bool needFirstHole = IsApertureJoint(FJoiningType) && !model_.FirstAperture();
    const bool needSecondHole = (FJoiningType == jtScrewAperture || FJoiningType == jtStudAperture) && !model_.SecondAperture();
    warnings_.clear();
    // The warning picture stands for errors in parts only. A set without a pivot gets text but no
    // picture, although it is still not ready for insertion.
    warningImage_ = !compatible && pivot;
    const bool required = !compatible || !pivot || needPositioning || needFirstHole || needSecondHole;
    if (required) {
        bool shown = false;
        // An element row with errors of its own takes over the whole text. In other cases,
        // including a selected row deeper than an element, shown stays false and the list of
        // required actions is built instead.
        if (pivot && selectedContent_ && selectedContent_->data(LevelRole).toInt() == lvElement) {
            const auto* holder = reinterpret_cast<const InstanceHolder*>(selectedContent_->data(HolderRole).value<quintptr>());
            const QString text = model_.GetElementWarningString(holder);
            // A lone bar counts as no warning, just like an empty text. The row marking at the end
            // uses the same test, so the two must be changed together.
            if (!text.isEmpty() && text != QLatin1String("|")) {
                warnings_.push_back(Tr(QStringLiteral("Ошибки в выбранном изделии:")));
                for (const QStringView line : TextsAfterMarks(u"|", u"|", text))
                    warnings_.push_back(line.toString());
                shown = true;
            }
        }
        if (!shown) {
            warnings_.push_back(Tr(QStringLiteral("Необходимые действия:")));
            if (needPositioning)
                warnings_.push_back(Tr(QStringLiteral("- укажите опорные объекты;")));
            if (!pivot) {
                // The wording follows the joint type: a stud or an eye bolt is named where the
                // joint needs one, and a bolt or screw otherwise.
                QString noun = QStringLiteral("болт или винт");
                if (IsStudJoint(FJoiningType))
                    noun = QStringLiteral("шпильку");
                else if (IsEyeBoltJoint(FJoiningType))
                    noun = QStringLiteral("рым-болт");
                warnings_.push_back(Tr(QStringLiteral("- добавьте %1;").arg(noun)));
            }
            if (needFirstHole)
                warnings_.push_back(Tr(QStringLiteral("- добавьте отверстие упорного конца;")));
            if (needSecondHole)
                warnings_.push_back(Tr(QStringLiteral("- добавьте отверстие ввинчиваемого конца;")));
            if (!compatible && pivot)
                warnings_.push_back(Tr(QStringLiteral("- устраните ошибки в изделиях (чтобы получить подробную информацию об "
                                                      "ошибке, укажите в списке изделие с восклицательным знаком);")));
        }
        // The last character of the last line is overwritten, not extended: "- добавьте шпильку;"
        // becomes "- добавьте шпильку.". Lines added to the list should therefore end in a mark
        // that may be lost.
        if (!warnings_.isEmpty() && !warnings_.back().isEmpty())
            warnings_.back().back() = QLatin1Char('.');
    }
    // Rows of all groups are marked again, not just the selected one, because a change to one
    // element can alter the fit of others. A group slot may be null, which the loop condition
    // covers, and -1 removes an earlier mark.
    for (QStandardItem* group : groups_)
        for (int r = 0; group && r < group->rowCount(); ++r) {
            QStandardItem* element = group->child(r, 0);
            const auto* holder = reinterpret_cast<const InstanceHolder*>(element->data(HolderRole).value<quintptr>());
            const QString text = model_.GetElementWarningString(holder);
            element->setData(!text.isEmpty() && text != QLatin1String("|") ? kWarningStateImage : -1, StateImageRole);
        }
    controls_.SetVisible(QStringLiteral("ImageWarning"), warningImage_);
    // Picking and inserting share one condition, so a single open requirement blocks both commands
    // of the main window.
    main_.Controls().SetEnabled(QStringLiteral("btnPick"), !required);
    main_.Controls().SetEnabled(QStringLiteral("mInsert"), !required);
    emit WarningsChanged();
}

}  // namespace quillon
