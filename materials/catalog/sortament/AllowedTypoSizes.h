#pragma once
// The allowed typo-sizes of a material in a sortament (TfrmAllowedTSV, "Типоразмеры для %s по %s"): every
// typo-size of the sortament with a mark for the allowed ones. The link's exclusion list (SMTSV) holds the sizes
// that are not allowed; an empty list allows all. On OK the marks become exclusions, and instances of this material
// in sizes that become excluded are deleted after confirmation.
//
//   EditAllowedTypoSizes(space, sortamentMaterial, 1);   // edit, inside an undo block of its own
//   EditAllowedTypoSizes(space, sortamentMaterial, 2);   // read-only

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/forms/ManagedForm.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace materials {

// The CRC-64 of the positions and item values of the link's allowed typo-sizes, in list order.
std::int64_t AllowedTypoSizesChecksum(TCatalogSpace& space, om::Object* sortamentMaterial);

// The sizes of the focused typo-size in the dialog's right grid: its values but the hidden one, in their order, then
// the hidden one when the designation shows it.
extern const QString kAllowedTypoSizeValues;

class TAllowedTypoSizesLogic : public QAbstractTableModel {
    Q_OBJECT
public:
    // Mode 1 edit, 2 inform.
    TAllowedTypoSizesLogic(TCatalogSpace& space, om::Object* sortamentMaterial, int mode, QObject* parent = nullptr);

    om::Object* Link() const { return link_; }
    int Mode() const { return mode_; }
    bool Editable() const { return mode_ == 1; }
    QString Caption() const;
    QString StatusText() const;

    // Every typo-size of the sortament, in item order.
    const std::vector<om::Object*>& AllSizes() const { return all_; }
    // The listed ones (only the marked with "only allowed", the filter applied).
    const std::vector<om::Object*>& Listed() const { return listed_; }
    bool IsMarked(om::Object* size) const { return marked_.count(size) > 0; }
    int MarkedCount() const { return int(marked_.size()); }

    bool OnlyAllowed() const { return onlyAllowed_; }
    void SetOnlyAllowed(bool on);
    // The filter: the item values that contain the text (letter case ignored), as a plain substring.
    void SetFilter(const QString& text);
    QString Filter() const { return filter_; }

    // The mark of the listed size at Row inverted; answers the row to focus afterwards (the same, or the new last
    // row when the list became shorter).
    int ToggleRow(int row);
    void SetMark(om::Object* size, bool on);
    // Over every typo-size of the sortament, whatever the filter lists.
    void SelectAll();
    void UnselectAll();
    void InvertSelection();

    std::int64_t SelectionChecksum() const;
    bool Changed() const { return SelectionChecksum() != setupChecksum_; }
    // OK: nothing changed, or the instances in newly excluded sizes confirmed and deleted and the exclusions written;
    // false keeps the dialog open with nothing written.
    bool Apply();
    // Whether the dialog may close (not by OK): unchanged, or the user drops the changes.
    bool CanClose();

    // The answers of the question boxes; unset: the message boxes.
    std::function<bool(const QString&)> Confirm;
    // Called when the listed sizes change, and with the row to focus after a check box of the grid shortened the
    // list.
    std::function<void()> OnListChanged;
    std::function<void(int row)> OnFocusRow;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void Relist();
    enum TMarkOp { moSet, moClear, moInvert };
    void SetSelectionOfAll(TMarkOp op);

    TCatalogSpace& space_;
    om::Object* link_;
    int mode_;
    std::vector<om::Object*> all_;
    std::vector<om::Object*> listed_;
    std::unordered_set<om::Object*> marked_;
    bool onlyAllowed_ = true;
    QString filter_;
    std::int64_t setupChecksum_ = 0;
    bool toggling_ = false;
};

class TfrmAllowedTSV : public TManagedForm {
    Q_OBJECT
public:
    TfrmAllowedTSV(TCatalogSpace& space, om::Object* sortamentMaterial, int mode, QWidget* parent = nullptr);
    ~TfrmAllowedTSV() override;

    TAllowedTypoSizesLogic& Logic() { return logic_; }
    QTableView* SizesGrid() const { return tvTypoSizes_; }
    QTableView* ValuesGrid() const { return tvPropValue_; }
    QLineEdit* FilterEdit() const { return lxLocator_; }
    QAction* ActionOnlyAllowed() const { return actionOnlyAllowed_; }
    QAction* ActionSelectAll() const { return actionSelectAll_; }
    QAction* ActionUnselectAll() const { return actionUnselectAll_; }
    QAction* ActionInvertSelection() const { return actionInvert_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    om::Object* FocusedSize() const;
    void FocusRow(int row);
    // OK: closes when Apply allows it.
    void OkClick();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FocusChanged();
    void ListChanged();
    void RunOverAll(void (TAllowedTypoSizesLogic::*operation)());
    void RemoveProgressHandler();

    TCatalogSpace& space_;
    TAllowedTypoSizesLogic logic_;
    TExpressionListModel values_;
    QTableView* tvTypoSizes_ = nullptr;
    QTableView* tvPropValue_ = nullptr;
    QLineEdit* lxLocator_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QAction* actionOnlyAllowed_ = nullptr;
    QAction* actionSelectAll_ = nullptr;
    QAction* actionUnselectAll_ = nullptr;
    QAction* actionInvert_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QWidget* pnButtons_ = nullptr;
    bool closingWithOk_ = false;
    bool handlerInstalled_ = false;
};

// Mode 1 edit (inside an undo block of its own: committed after OK, else rolled back), 2 inform; true after OK.
bool EditAllowedTypoSizes(TCatalogSpace& space, om::Object* sortamentMaterial, int mode);

}  // namespace materials
