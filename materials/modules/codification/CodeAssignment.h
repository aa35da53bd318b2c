#pragma once
// The code assignment window (TfrmCodificationObjectForm, "Назначение кода") over TCodeAssignmentLogic: the header,
// one tab per template item with its rows and the choice of its code, OK while every piece has a code.

#include "materials/forms/ManagedForm.h"
#include "materials/modules/codification/CodeAssignmentLogic.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace materials {

class TfrmCodificationObjectForm : public TManagedForm {
    Q_OBJECT
public:
    TfrmCodificationObjectForm(TCatalogSpace& space, om::Object* native, om::Object* group, const QString& proposedName);
    ~TfrmCodificationObjectForm() override;

    TCodeAssignmentLogic& Logic() { return logic_; }
    QTabWidget* Pages() const { return pages_; }
    QTableWidget* PageGrid(int page) const { return grids_.value(page); }
    QPushButton* OkButton() const { return btnOk_; }
    QAction* ActionChoose() const { return actionChoose_; }
    // Reads every page and the header again.
    void RefreshPages();

    void done(int result) override;

private:
    void Choose(int page);

    TCodeAssignmentLogic logic_;
    QLabel* object_ = nullptr;
    QLabel* codifierCode_ = nullptr;
    QLabel* ownCode_ = nullptr;
    QLabel* groupCode_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QList<QTableWidget*> grids_;
    QPushButton* btnOk_ = nullptr;
    QAction* actionChoose_ = nullptr;
};

// The assignment of the object's code in the group; true when confirmed with OK.
bool ExecuteCodeAssignment(TCatalogSpace& space, om::Object* object, om::Object* group, const QString& proposedName);

}  // namespace materials
