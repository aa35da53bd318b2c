#pragma once
// The typo-size list of one sortament material beside the instance list: a text filter, the switch between the
// typo-sizes that have visible instances and those allowed for the material, and pasting copied instances onto
// the selected typo-sizes. The frame owns no actions: the host hands it a list in a fixed order
// (0 filter, 1 base list, 2 typo-size editor, 3 paste).

#include "materials/catalog/ExpressionListModel.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace materials {

class TTypoSizeFrameLogic : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWithInstances = "sortamentEx->select(visible).typoSizeValue->asSet->orderby(itemOrder)";
    static constexpr const char* kAllowed = "allowedTSV->orderby(itemOrder)";

    explicit TTypoSizeFrameLogic(TCatalogSpace& space, QObject* parent = nullptr);

    void SetActionList(const QList<QAction*>& actions);
    void SetSortamentMaterial(om::Object* sortamentMaterial);
    om::Object* SortamentMaterial() const { return list_.Root(); }
    void SetSortament(om::Object* sortament) { sortament_ = sortament; }
    om::Object* Sortament() const { return sortament_; }

    TExpressionListModel& List() { return list_; }
    // The filter text (matched anywhere in the typo-size, without regard to case); rows that fail it are hidden.
    void SetFilterText(const QString& text);
    QString FilterText() const { return filter_; }
    // The rows shown: the list passed through the filter.
    std::vector<om::Object*> Rows() const;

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

    // Paste of the clipboard's instances onto the selected typo-sizes; answers the message shown.
    QString Paste();

    std::function<void(om::Object*)> OnFocusedChanged;
    std::function<void(const QString&)> ShowInformation;

private:
    QAction* At(int position) const;
    void ShowFilter(bool on);
    void SwitchBase(bool withInstances);

    TCatalogSpace& space_;
    TExpressionListModel list_;
    QList<QPointer<QAction>> actions_;
    om::Object* sortament_ = nullptr;
    om::Object* focused_ = nullptr;
    std::vector<om::Object*> selected_;
    QString filter_;
    bool editMode_ = false;
    bool active_ = false;
};

}  // namespace materials
