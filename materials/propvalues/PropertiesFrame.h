#pragma once
// The properties frame: the property values of one object in a grid, with the property actions of the window that
// embeds it. The host lends its action list; the frame binds its handlers to the actions by position:
//   0 show inherited, 1 source of an inherited value, 2 add, 3 edit, 4 delete, 5 copy, 6 paste, 7 clipboard,
//   8 inform, 9 filters, 10 (no effect), 11 ordering, 12 description marks, 13 analog search.
// A handler whose window is not part of the program is not bound, and the host keeps that action disabled.

#include "materials/catalog/core/ExpressionListModel.h"

#include <QList>
#include <QObject>

#include <QPoint>
#include <QRect>

#include <functional>
#include <optional>
#include <set>
#include <vector>

class QAction;

namespace materials {

class TPropertiesFrameLogic : public QObject {
    Q_OBJECT
public:
    // Over the host's list of values (its expression becomes the holder's ordered values).
    TPropertiesFrameLogic(TCatalogSpace& space, TExpressionListModel& list, QObject* parent = nullptr);
    ~TPropertiesFrameLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TExpressionListModel& List() const { return list_; }
    void BindActions(const QList<QAction*>& actions);
    QAction* ActionAt(int position) const;

    om::Object* GetPropHavingObject() const { return holder_; }
    // Shows the values of the object (its really-property-having object); none shows nothing.
    void SetPropHavingObject(om::Object* object);
    void SetAllowEdit(bool allow);
    bool AllowEdit() const { return allowEdit_; }
    void SetActive(bool active);
    bool Active() const { return active_; }
    void SetShowInherited(bool show);
    bool ShowInherited() const;
    void SetShowDescriptionHints(bool show);
    bool GetShowDescriptionHints() const { return descriptionHints_; }
    void Refresh() { list_.Refresh(); }
    // The checksum of the holder's own values (0 without a holder): wizards notice changes by it.
    std::int64_t GetOwnValuesChecksum() const;

    // Filters: with the host's filter combo attached, values of invisible definitions are hidden and a chosen filter
    // shows only the values of its groups.
    void AttachFilters(bool attached);
    bool FiltersAttached() const { return filtersAttached_; }
    // "Все свойства" first, then the user's filters by name.
    QStringList FilterEntries() const;
    // Chooses the filter of that name ("Все свойства" for an empty or unknown one) and applies it; the entry chosen.
    int SelectFilter(const QString& name);
    QString ChosenFilter() const;
    void ChangeFilter();
    std::function<void()> OnFiltersChanged;
    // Domains (0-7) whose clipboard values may be pasted; empty: every value.
    std::set<int> AcceptedDomains{0};

    // What the view reports: the focused row's value and the selected ones.
    void SetFocused(om::Object* value) { focused_ = value; UpdateActions(); }
    void SetSelection(std::vector<om::Object*> values) { selected_ = std::move(values); UpdateActions(); }
    TPropValue* GetFocusedPropValue() const;
    int SelectedCount() const { return int(selected_.size()); }

    void UpdateActions();
    // The handlers.
    void Insert();
    void Update();
    void Delete();
    void Copy();
    void Paste();
    void ShowClipBoard();
    void Inform();
    void InheritedInfo();
    void Analogs();
    void Sorting();
    // A double click: edit, else inform, else the inherited value's source.
    void DoubleClick();
    // The units a value's definition may be shown in, in their order; choosing one makes it the user's unit of the
    // entity (every value of the entity shows in it) and stores the binding in the user's configuration.
    static std::vector<TMeasurementUnit*> UnitsOf(om::Object* value);
    void SetUserUnit(om::Object* value, TMeasurementUnit* unit);
    // The description of a value (enumeration item's description, or the sets of an enumeration set).
    static QString ValueDescription(om::Object* value);
    // With description marks on, the description a value cell marks in its corner (empty: no mark).
    QString MarkedDescription(om::Object* value) const;
    // The corner of a value cell that opens the description balloon: the 10 pixels left of its right edge, the 8
    // pixels below its top.
    static bool InDescriptionCorner(const QRect& cell, const QPoint& pos);
    // A mouse move over the grid at `pos`, over a value cell `cell` of `row` or elsewhere (row -1): whether the
    // balloon changes, and its text (empty: hidden). A move to the same position again changes nothing.
    bool DescriptionBalloonMove(const QPoint& pos, int row, const QRect& cell, QString& text);

    // Hooks of the host: the view focuses a value, the selection is cleared to the focused row, the analog search
    // shows what it found, the program's clipboard window.
    std::function<void(om::Object*)> OnFocusValue;
    std::function<void()> OnClearSelection;
    // Told when the selected values are copied, before the selection is cleared.
    std::function<void()> OnCopyRows;
    std::function<bool(const QString&)> OnLocate;
    std::function<void()> OnShowClipBoard;
    std::function<void()> OnActionsUpdated;

private:
    bool IsOwn(om::Object* value) const;
    static bool IsDesignation(om::Object* value);
    static int DomainId(om::Object* value);
    bool Accepts(om::Object* object) const;
    void RunEdit(const QString& label, const std::function<void()>& edit);
    void ApplyFilter();

    TCatalogSpace& space_;
    TExpressionListModel& list_;
    QList<QAction*> actions_;
    om::Object* holder_ = nullptr;
    om::Object* focused_ = nullptr;
    std::vector<om::Object*> selected_;
    bool allowEdit_ = false;
    bool active_ = false;
    bool descriptionHints_ = false;
    bool showInherited_ = false;
    bool filtersAttached_ = false;
    TConfigKey* filter_ = nullptr;
    int deletionListener_ = 0;
    std::optional<QPoint> balloonPos_;
};

}  // namespace materials
