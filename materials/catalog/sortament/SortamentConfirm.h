#pragma once
// The confirmations shown before edits of a sortament delete sortament instances implicitly: removing a material
// link or changing its TU document, excluding typo-sizes for a material, deleting typo-sizes. The dialog lists the
// instances that will go ("Удаляемые экземпляры сортаментов") and answers whether the user pressed "O&K"; it
// deletes nothing itself.
//
//   if (!pair->list(u"sortamentEx").isEmpty() && !ConfirmDeleteSortamentMaterial(space, pair)) return;
//   if (!ConfirmDeleteSortamentInstances(space, doomed)) return;

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ManagedForm.h"

#include <QAbstractTableModel>

#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace materials {

// Rows of objects with a text per column (read with the expression of each column), for lists that no single
// object's expression gives.
class TObjectTextRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TObjectTextRowsModel(TCatalogSpace& space, QStringList captions, QStringList expressions, QObject* parent = nullptr);
    ~TObjectTextRowsModel() override;
    void SetObjects(std::vector<om::Object*> objects);
    const std::vector<om::Object*>& Objects() const { return rows_; }
    om::Object* ObjectAt(int row) const;
    int IndexOf(const om::Object* object) const;
    int Count() const { return int(rows_.size()); }
    QString CellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TCatalogSpace& space_;
    QStringList captions_;
    QStringList expressions_;
    std::vector<om::Object*> rows_;
    int listener_ = -1;
};

// The instances ordered by their name (letter case kept, as the catalog orders them).
std::vector<om::Object*> OrderedByName(std::vector<om::Object*> objects);

// The dialog of both confirmations ("Удаление объекта"): the instances, "Подробнее..." and the answer.
class TfrmCanDeleteTSV : public TManagedForm {
    Q_OBJECT
public:
    TfrmCanDeleteTSV(TCatalogSpace& space, const std::vector<om::Object*>& instances, int helpContext,
                     QWidget* parent = nullptr);
    ~TfrmCanDeleteTSV() override;

    TObjectTextRowsModel& Instances() { return instances_; }
    QTableView* Grid() const { return bgSort_; }
    QLabel* Title() const { return title_; }
    QAction* ActionInform() const { return actionInform_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    bool Result() const { return result_; }
    om::Object* FocusedInstance() const;
    void UpdateActions();
    void Inform();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCatalogSpace& space_;
    TObjectTextRowsModel instances_;
    QTableView* bgSort_ = nullptr;
    QLabel* title_ = nullptr;
    QAction* actionInform_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool result_ = false;
};

// The instances of one material link; false for none or a deleted link. Callers ask only when there are some.
bool ConfirmDeleteSortamentMaterial(TCatalogSpace& space, om::Object* sortamentMaterial);
// The instances of these typo-sizes; true at once, without a window, when there are none.
bool ConfirmDeleteTypoSizes(TCatalogSpace& space, const std::vector<om::Object*>& typoSizes);
// The given instances ("Удаление объектов"); true at once for an empty list.
bool ConfirmDeleteSortamentInstances(TCatalogSpace& space, const std::vector<om::Object*>& instances);

// Deletes a living sortament instance: its material link goes to the "applicability" follow-up first (the
// material may have lost its last usable instance) and the instance leaves the pending renames.
void DeleteSortamentInstance(om::Object* instance);

}  // namespace materials
