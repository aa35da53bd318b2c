#pragma once
// The typo-size list of one sortament material beside the instance list: a text filter, the switch between the
// typo-sizes that have visible instances and those allowed for the material, and pasting copied instances onto
// the selected typo-sizes. The frame owns no actions: the host hands it a list in a fixed order
// (0 filter, 1 base list, 2 typo-size editor, 3 paste).

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/controls/LocatorLogic.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace materials {

class TTypoSizeFrameLogic : public QObject {
    Q_OBJECT
public:
    // The typo-sizes of the pair's visible instances, and those made in this run that have none yet (varMadeTSV).
    static constexpr const char* kWithInstances =
        "sortamentEx->select(visible).typoSizeValue->union(allowedTSV->intersection(varMadeTSV))->asSet->"
        "orderby(itemOrder)";
    static constexpr const char* kAllowed = "allowedTSV->orderby(itemOrder)";

    explicit TTypoSizeFrameLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TTypoSizeFrameLogic() override;

    void SetActionList(const QList<QAction*>& actions);
    void SetSortamentMaterial(om::Object* sortamentMaterial);
    om::Object* SortamentMaterial() const { return list_.Root(); }
    void SetSortament(om::Object* sortament) { sortament_ = sortament; }
    om::Object* Sortament() const { return sortament_; }

    TExpressionListModel& List() { return list_; }
    // The filter bar above the list: its own logic, or the logic of the locator widget the host shows. The list
    // evaluates the locator's expression, the typed value reaching it as the variable varArgument.
    TlxLocatorLogic& Locator() { return *locator_; }
    void SetLocator(TlxLocatorLogic* locator);
    // Whether the filter bar is shown (the filter action checked).
    bool FilterShown() const { return locator_->Active(); }
    // What typing into the filter does (the filter counts as shown then).
    void SetFilterText(const QString& text);
    QString FilterText() const { return locator_->Text(); }
    // The rows shown: the list as filtered.
    std::vector<om::Object*> Rows() const { return list_.Objects(); }
    // The list evaluated again for the locator's text and method.
    void ApplyFilter();

    om::Object* GetFocused() const { return focused_; }
    void FocusObject(om::Object* object);
    void FocusRow(int row);
    void SetSelected(const std::vector<om::Object*>& selected) { selected_ = selected; }
    const std::vector<om::Object*>& Selected() const { return selected_; }

    void SetEditMode(bool on);
    void SetActive(bool on);
    void UpdateActions();
    // Re-reads the list, keeping the focused typo-size when it is still listed.
    void Refresh();

    // The typo-size window of the bound sortament (the editor action), the focused typo-size focused in it.
    void EditTypoSizes();
    // Paste of the clipboard's instances onto the selected typo-sizes; answers the message shown.
    QString Paste();

    // Whether the list shows only the typo-sizes with instances (the base list action checked).
    bool WithInstancesOnly() const;
    // What the list leaves out of the pair's allowed typo-sizes while it shows only those with instances: the count
    // and the action that shows them; empty when it leaves out none.
    QString HiddenNotice() const;

    std::function<void(om::Object*)> OnFocusedChanged;
    std::function<void(const QString&)> ShowInformation;
    // The filter bar must be shown (true, with the focus) or hidden.
    std::function<void(bool)> OnShowLocator;

private:
    QAction* At(int position) const;
    void ShowFilter(bool on);
    void SwitchBase(bool withInstances);
    void KeepFocused(om::Object* keep);
    void Forget(om::Object* object);
    // varMadeTSV: the typo-sizes made in this run (the catalog space keeps them).
    void UpdateMade();

    TCatalogSpace& space_;
    TExpressionListModel list_;
    QList<QPointer<QAction>> actions_;
    om::Object* sortament_ = nullptr;
    om::Object* focused_ = nullptr;
    std::vector<om::Object*> selected_;
    TlxLocatorLogic ownLocator_;
    TlxLocatorLogic* locator_ = &ownLocator_;
    bool editMode_ = false;
    bool active_ = false;
    int deletionListener_ = 0;
};

}  // namespace materials
