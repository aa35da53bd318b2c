#pragma once
// The wizard of a codification group (TfrmCodificationGroup, "Новая группа кодификации"): its name, its code, unique
// among its siblings, and whether it is a root group; one step with the description page.

#include "materials/catalog/wizards/MaterialsWizard.h"

class QCheckBox;
class QLineEdit;

namespace materials {

class TCodificationGroupWizard;

class TfrmCodificationGroup : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCodificationGroup(int editMode);
    ~TfrmCodificationGroup() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TCodificationGroupWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TCodificationGroupWizard> wizard);
    QLineEdit* NameEdit() const { return edName_; }
    QLineEdit* CodeEdit() const { return edCode_; }
    QCheckBox* RootCheck() const { return cbRoot_; }
    QWidget* DescriptionHost() const { return pnDescription_; }

private:
    TlxCustomWizard wizard_;
    std::unique_ptr<TCodificationGroupWizard> objectWizard_;
    QWidget* pnMain_ = nullptr;
    QLineEdit* edName_ = nullptr;
    QLineEdit* edCode_ = nullptr;
    QCheckBox* cbRoot_ = nullptr;
    QWidget* pnDescription_ = nullptr;
};

class TCodificationGroupWizard : public TMaterialsWizard {
public:
    TCodificationGroupWizard(TfrmCodificationGroup& host, om::Object* parent, TCatalogSpace& space);
    void Show() override;
    void FocusFirst() override;
    bool CanNext() override;
    void GetCheckSum() override;
    // Refuses a code another group of the same level has: the error, and the wizard stays open.
    bool ApplyGroup();

private:
    TfrmCodificationGroup& host_;
    om::Object* parent_;
};

// The group wizard: mode 0 insert (a new group under the parent, none: a root group), 1 update, 2 inform; the group,
// none when cancelled.
om::Object* ExecuteCodificationGroupEditor(TCatalogSpace& space, int mode, om::Object* group, om::Object* parent);

}  // namespace materials
