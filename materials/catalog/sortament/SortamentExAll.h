#pragma once
// All instances of one sortament (TfrmSortamentExAll, "Экземпляры сортаментов"): the instances of every material
// of the chosen sortament with their designations, codes and codes by the codifier, to inspect, change, recode,
// categorise or delete. The sortament chosen last is offered again at the next opening.
//
//   ShowAllSortamentInstances(space, editMode, [&](QObject* caller, const QString& location) {
//       return mainWindow.Navigate(caller, location);
//   });

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/forms/ManagedForm.h"

#include <QItemSelectionModel>
#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace materials {

// Shows an object in the catalog: (the window asking, the object's location); true when it was found.
using TShowInCatalog = std::function<bool(QObject* caller, const QString& location)>;

// The sortament chosen last in the run, forgotten with ForgetLastSortament (the catalog's reload).
void ForgetLastSortament();

class TSortamentExAllLogic : public QObject {
    Q_OBJECT
public:
    TSortamentExAllLogic(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog, QObject* parent = nullptr);
    ~TSortamentExAllLogic() override;

    bool EditMode() const { return editMode_; }
    // The sortaments offered: the applicable ones by name and document.
    const std::vector<om::Object*>& Sortaments() const { return sortaments_; }
    QStringList SortamentTexts() const;
    om::Object* Sortament() const { return sortament_; }
    TExpressionListModel& Instances() { return instances_; }
    QItemSelectionModel& Selection() { return selection_; }
    int InstanceCount() const;

    // The show step: the sortament remembered from an earlier opening, unless it is gone.
    void FormShow();
    // The combo's choice: the grid cleared, the sortament remembered, its instances listed, the first focused.
    void ChooseSortament(om::Object* sortament);

    om::Object* FocusedInstance() const;
    std::vector<om::Object*> SelectedInstances() const;
    int SelectedCount() const;
    void FocusRow(int row);

    void Inform();
    void Update();
    void Codification();
    void Categories();
    void Delete();
    void ShowObject();
    void SelectAll();
    void UnselectAll();
    void UpdateActions();

    // The code by the codifier of an instance, and whether it differs from its code (drawn red).
    static QString CodeByCodifier(om::Object* instance);
    static bool CodeDiffers(om::Object* instance);

    QAction* ActionCodification() const { return actionCodification_; }
    QAction* ActionCategory() const { return actionCategory_; }
    QAction* ActionInform() const { return actionInform_; }
    QAction* ActionUpdate() const { return actionUpdate_; }
    QAction* ActionDelete() const { return actionDelete_; }
    QAction* ActionShowObject() const { return actionShowObject_; }
    QAction* ActionSelectAll() const { return actionSelectAll_; }
    QAction* ActionUnSelectAll() const { return actionUnSelectAll_; }
    QList<QAction*> Actions() const { return actions_; }

    // The answers of the question boxes; unset: the message boxes.
    std::function<bool(const QString&)> Confirm;
    // The window asking to show an object (passed to the callback).
    QObject* Caller = nullptr;
    // After a change of the list, the focus or the choice.
    std::function<void()> OnChanged;

private:
    QAction* MakeAction(const char* name, const QString& caption, const QString& key);

    TCatalogSpace& space_;
    bool editMode_;
    TShowInCatalog showInCatalog_;
    std::vector<om::Object*> sortaments_;
    om::Object* sortament_ = nullptr;
    TExpressionListModel instances_;
    QItemSelectionModel selection_;
    QList<QAction*> actions_;
    QAction* actionCodification_ = nullptr;
    QAction* actionCategory_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionUpdate_ = nullptr;
    QAction* actionDelete_ = nullptr;
    QAction* actionShowObject_ = nullptr;
    QAction* actionSelectAll_ = nullptr;
    QAction* actionUnSelectAll_ = nullptr;
    int deletionListener_ = -1;
};

class TfrmSortamentExAll : public TManagedForm {
    Q_OBJECT
public:
    TfrmSortamentExAll(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog, QWidget* parent = nullptr);
    ~TfrmSortamentExAll() override;

    TSortamentExAllLogic& Logic() { return logic_; }
    QComboBox* SortamentBox() const { return cbSortament_; }
    QTableView* Grid() const { return viewSortamentEx_; }
    QLabel* CountLabel() const { return count_; }
    QLabel* MaterialLabel() const { return material_; }
    QLabel* TypoSizeLabel() const { return typoSize_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* ExitButton() const { return btnExit_; }
    // The show step (also run by the first showing).
    void FormShow();
    void OkClick();
    void done(int result) override;
    // A block the window did not close (it was never closed by its buttons) is rolled back.
    void RollBackOpenBlock();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();

    TCatalogSpace& space_;
    TSortamentExAllLogic logic_;
    QComboBox* cbSortament_ = nullptr;
    QLabel* count_ = nullptr;
    QTableView* viewSortamentEx_ = nullptr;
    QLabel* material_ = nullptr;
    QLabel* typoSize_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnExit_ = nullptr;
    bool shown_ = false;
    bool okPressed_ = false;
    bool undoStarted_ = false;
};

// Modal; in edit mode every change runs in one undo block, kept by "O&K".
void ShowAllSortamentInstances(TCatalogSpace& space, bool editMode, TShowInCatalog showInCatalog);

}  // namespace materials
