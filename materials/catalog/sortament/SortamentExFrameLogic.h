#pragma once
// The sortament instances of one typo-size within one sortament material. The frame owns no actions: the host hands
// it a list in a fixed order (0 insert, 1 update, 2 delete, 3 copy, 4 inform, 5 sort order, 6 add to favourites,
// 7 choose, then optionally 8 mapped object, 9 analog search, 10 category assignment); a host may hand a shorter
// list and the missing trailing positions are skipped.

#include "materials/catalog/core/ExpressionListModel.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace materials {

class TTypoSizeFrameLogic;
class TSortamentExDrawing;

class TSortamentExFrameLogic : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kListExpression =
        "sortamentEx->select((sortamentMaterial=varSortamentMaterial) and visible)->orderby(derivedOrder)";

    explicit TSortamentExFrameLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSortamentExFrameLogic() override;

    void SetActionList(const QList<QAction*>& actions);
    // The host's own "Выбрать", whose visibility the frame's choose action follows.
    void SetSelectAction(QAction* action) { selectAction_ = action; }
    // The user's status drawing (status pictures and colours); none: the defaults.
    void SetDrawing(const TSortamentExDrawing* drawing);
    // Whether the status column shows (drawing on and some status showing its picture).
    bool StatusColumnVisible() const;
    // The host's typo-size list, refreshed when the instances of a typo-size change.
    void SetTypoSizes(TTypoSizeFrameLogic* typoSizes) { typoSizes_ = typoSizes; }

    void SetSortamentMaterial(om::Object* sortamentMaterial);
    om::Object* SortamentMaterial() const { return pair_; }
    void SetTypoSizeValue(om::Object* typoSizeValue);
    om::Object* TypoSizeValue() const { return list_.Root(); }

    TExpressionListModel& List() { return list_; }
    om::Object* GetCurrent() const { return current_; }
    void FocusInstance(om::Object* instance);
    void FocusRow(int row);
    void SetSelected(const std::vector<om::Object*>& selected);
    const std::vector<om::Object*>& Selected() const { return selected_; }

    void SetEditMode(bool on);
    void SetActive(bool on);
    void SetTypoSizesActive(bool on);
    bool IsActive() const { return active_; }
    void UpdateActions();

    // The commands behind the positions (also what a double click or a test runs).
    // A new instance of the bound material link and typo-size in the instance wizard.
    void Insert();
    void Update();
    void Delete();
    void Copy();
    void Choose();
    // "Порядок сортировки": the sort order of the TU document's pattern, then the list in its new order.
    void EditSortOrder();
    om::Object* SortOrderPattern() const;

    // Told every change of the current instance.
    std::function<void(om::Object*)> OnCurrentChanged;
    // The host's way to show an object in the catalog, handed on to the analog search.
    std::function<bool(const QString&)> Locate;
    // Yes/No question; unset: yes.
    std::function<bool(const QString&)> Confirm;
    // The focus message the frame posts to itself, handled when the grid has settled: the row to focus again.
    std::function<void(int)> OnFocusRowMessage;

private:
    QAction* At(int position) const;
    void SetCurrent(om::Object* instance);
    void PostFocusRow(int row);
    void Forget(om::Object* object);

    TCatalogSpace& space_;
    TExpressionListModel list_;
    QList<QPointer<QAction>> actions_;
    QPointer<QAction> selectAction_;
    TTypoSizeFrameLogic* typoSizes_ = nullptr;
    const TSortamentExDrawing* drawing_ = nullptr;
    std::unique_ptr<TSortamentExDrawing> defaultDrawing_;
    om::Object* pair_ = nullptr;
    om::Object* current_ = nullptr;
    std::vector<om::Object*> selected_;
    bool editMode_ = false;
    bool active_ = false;
    bool typoSizesActive_ = false;
    int deletionListener_ = 0;
    void MarkMaterialApplicable(om::Object* instance);
    // The bound material link has no TU document: insert stays off until another is bound.
    bool noDocument_ = false;
};

}  // namespace materials
