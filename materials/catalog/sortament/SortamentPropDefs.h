#pragma once
// A sortament's defined sizes: the property definitions whose values every typo-size of the sortament carries,
// kept as SortamentPropDef links with their order numbers (`options`, 1..n). The frame lists, adds, deletes and
// orders them (in the sortament wizard and in the ordering window "Сортировка определяемых размеров"); the
// selection "Выбор определяемых размеров" chooses definitions of the domain "Свойства сортаментов".
//
//   TSortamentPropDefFrameLogic frame(space);
//   frame.SetSortament(sortament);
//   frame.AddDefinedSizeWithValues(width);          // the link (order max+1) and an empty value per typo-size
//   frame.SortDefinedSizesAlphabetically();
//   OrderDefinedSizes(space, sortament);            // the ordering window in an undo block of its own

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/forms/ManagedForm.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolBar;

namespace materials {

class TCustomProgressIndicator;

// The order number a new defined size of the sortament gets: one above the largest (1 when there is none).
int NextDefinedSizeOrder(TCatalogSpace& space, om::Object* sortament);
// The sortament's defined-size links ordered by their order number.
std::vector<om::Object*> OrderedDefinedSizes(TCatalogSpace& space, om::Object* sortament);
// The domain "Свойства сортаментов" of the catalog; none when the catalog has none.
om::Object* SortamentPropDefDomain(TCatalogSpace& space);

// The new-definition command of the selection makes the definition in the object picker "propdef.sortament" of the
// space's registry: the definition wizard in insert mode, made persistent, for the request's Parent group; the new
// definition or none. None registered: the command stays disabled.

class TSortamentPropDefFrameLogic : public QObject {
    Q_OBJECT
public:
    explicit TSortamentPropDefFrameLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TSortamentPropDefFrameLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TExpressionListModel& List() { return list_; }
    QItemSelectionModel& Selection() { return selection_; }

    void SetSortament(om::Object* sortament);
    om::Object* Sortament() const { return sortament_; }
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }

    // The add flow: the selection with the definitions' callback, then the last row focused; the initial element
    // is the group the selection starts at.
    void AddPropDefs(om::Object* initialGroup);
    // One chosen definition: ignored when the sortament has it; else the link with the next order number and an
    // empty value (numeric definitions: format 1) for every typo-size. True when it was added.
    bool AddDefinedSizeWithValues(om::Object* propDef);
    // Asks, refuses the sizes the designation pattern uses (naming them) and deletes the others with one value
    // per typo-size each; renumbers.
    void DeleteSelectedDefinedSizes();
    // The last value of the link's definition of every typo-size of the sortament.
    void RemoveDefinedSizeValues(om::Object* link);
    void Inform();
    void MoveDefinedSizeUp();
    void MoveDefinedSizeDown();
    void SortDefinedSizesAlphabetically();
    void RenumberDefinedSizes();

    bool CanDelete() const;
    bool CanInform() const;
    bool CanSortAlphabetically() const;
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    om::Object* FocusedDefinedSize() const;
    std::vector<om::Object*> SelectedDefinedSizes() const;
    void FocusRow(int row);
    void Focus(om::Object* link);
    void Refresh();

    // The answers of the question boxes; unset: the message boxes.
    std::function<bool(const QString&)> Confirm;
    // The selection of definitions; unset: SelectSortamentPropDefs.
    std::function<om::Object*(om::Object* initial, std::function<void(om::Object*)> onSelect)> SelectPropDefs;
    // The progress of a deletion (the frame's bar); unset: none.
    TCustomProgressIndicator* Progress = nullptr;
    // After every change of the list or the focus.
    std::function<void()> OnChanged;

private:
    int OrderOf(om::Object* link) const;
    // The values with what their deletion reads loaded first, deleted one after another with the progress.
    void DeleteValues(const std::vector<om::Object*>& doomed);

    TCatalogSpace& space_;
    TExpressionListModel list_;
    QItemSelectionModel selection_;
    om::Object* sortament_ = nullptr;
    bool editable_ = true;
};

// The frame's widget: the grid "Наименование" and the progress bar of deletions.
class TfrmSortamentPropDef : public QWidget {
    Q_OBJECT
public:
    TfrmSortamentPropDef(TSortamentPropDefFrameLogic& logic, QWidget* parent = nullptr);
    ~TfrmSortamentPropDef() override;

    TSortamentPropDefFrameLogic& Logic() const { return logic_; }
    QTableView* Grid() const { return tvSortamentPropDef_; }
    QWidget* ProgressPanel() const { return pnProgressBar_; }

private:
    TSortamentPropDefFrameLogic& logic_;
    QTableView* tvSortamentPropDef_ = nullptr;
    QWidget* pnProgressBar_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    std::unique_ptr<TCustomProgressIndicator> progress_;
};

// The selection of definitions of the sortament-properties domain.
class TSortamentPropDefSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    TSortamentPropDefSelectLogic(TCatalogSpace& space, std::function<void(om::Object*)> onSelect,
                                 QObject* parent = nullptr);
    void FormShow();
    void UpdateActions() override;
    // The focused element (with a callback every selected one, definitions passed to it) becomes the result;
    // true when the window closes.
    bool Select();
    void NewPropDef();
    void NewGroup();
    void Inform();

    om::Object* Initial = nullptr;
    om::Object* Result() const { return result_; }
    bool HasCallback() const { return bool(onSelect_); }
    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionNewPropDef() const { return actionNewPropDef_; }
    QAction* ActionNewGroup() const { return actionNewGroup_; }
    QAction* ActionInform() const { return actionInform_; }
    QAction* ActionCollapse() const { return actionCollapse_; }

private:
    std::function<void(om::Object*)> onSelect_;
    om::Object* domain_ = nullptr;
    om::Object* result_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionNewPropDef_ = nullptr;
    QAction* actionNewGroup_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionCollapse_ = nullptr;
};

class TfrmSortamentPropDefSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmSortamentPropDefSelect(TCatalogSpace& space, std::function<void(om::Object*)> onSelect,
                               QWidget* parent = nullptr);
    TSortamentPropDefSelectLogic& Logic() const { return static_cast<TSortamentPropDefSelectLogic&>(BaseLogic()); }

protected:
    // Every node expanded, then the element to show first located.
    void FormShow() override;
};

// Modal; the last chosen element, none. With a callback several nodes may be chosen and "Непрерывный ввод" is
// offered.
om::Object* SelectSortamentPropDefs(TCatalogSpace& space, om::Object* initial, std::function<void(om::Object*)> onSelect);

// The ordering window: the frame and "По алфавиту", "На позицию вверх", "На позицию вниз".
class TfrmSortamentDefSizesOrdering : public TManagedForm {
    Q_OBJECT
public:
    TfrmSortamentDefSizesOrdering(TCatalogSpace& space, om::Object* sortament, QWidget* parent = nullptr);
    ~TfrmSortamentDefSizesOrdering() override;

    TSortamentPropDefFrameLogic& Frame() { return frame_; }
    TfrmSortamentPropDef* FrameWidget() const { return frameWidget_; }
    QAction* ActionSortOrderABC() const { return actionABC_; }
    QAction* ActionCtrlUp() const { return actionUp_; }
    QAction* ActionCtrlDown() const { return actionDown_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    void UpdateActions();
    // "О&тмена": the undo manager's question; false keeps the window open.
    void CancelClick();

private:
    TCatalogSpace& space_;
    TSortamentPropDefFrameLogic frame_;
    TfrmSortamentPropDef* frameWidget_ = nullptr;
    QAction* actionABC_ = nullptr;
    QAction* actionUp_ = nullptr;
    QAction* actionDown_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

// Modal, inside an undo block of the catalog's undo manager: committed after "O&K", rolled back otherwise.
bool OrderDefinedSizes(TCatalogSpace& space, om::Object* sortament);

}  // namespace materials
