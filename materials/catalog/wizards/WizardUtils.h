#pragma once
// The group wizard (one wizard for the groups of every catalog tree) and what the tree windows need around the
// wizards: a new group or leaf under the selected node of a tree, shown there afterwards; the lookups by name
// among future siblings that the duplicate questions ask; the program's edit modes against the wizard modes.
//
// Edit modes: 0 insert, 1 update, anything else inform.

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace materials {

TlxWizardMode EditModeToWizardMode(int editMode);

// The wizard of an object's host: designed in insert mode with its managed controls, then set to the edit mode;
// its class, the caption of its additional button ("Показать отчет") and its caption when inserting.
void PrepareObjectWizard(TlxCustomWizard& wizard, int editMode, std::initializer_list<QWidget*> managedControls,
                         const QString& wizardClass, const QString& additionalCaption, const QString& insertCaption);
// A step of a host: the request for input when inserting, the page's name when changing or informing.
TlxWizardStep* AddObjectStep(TlxCustomWizard& wizard, QWidget* panel, const QString& insertCaption,
                             const QString& caption);

// Runs a window of an object on the catalog space its windows use, else on one made over its object space for the
// run; false when there is neither.
bool RunWithCatalogSpace(om::Object& object, const std::function<bool(TCatalogSpace&)>& run);
int WizardModeToEditMode(TlxWizardMode mode);

// A tree a new object is made in.
class IWizardTree {
public:
    virtual ~IWizardTree() = default;
    // The business element of the selected node; none when nothing is selected.
    virtual om::Object* SelectedElement() = 0;
    // Shows the object in the tree: its group path expanded, its node selected.
    virtual void ShowObject(om::Object* object) = 0;
};

// An execute function of a leaf wizard: (space, edit mode, object, make persistent, parent group) -> the object.
using TLeafWizard = std::function<om::Object*(TCatalogSpace& space, int editMode, om::Object* object,
                                              bool makePersistent, om::Object* parentGroup)>;
// The leaf wizards are object pickers registered as "wizard." and the leaf class ("wizard.Material",
// "wizard.GOST_Proxy", "wizard.Sortament", "wizard.SortamentMember"): the request's Mode, Current, MakePersistent
// and Parent are the wizard's arguments. The wizard registered for the leaf class as a leaf wizard; empty when none
// is registered.
TLeafWizard RegisteredLeafWizard(const TCatalogSpace& space, const QString& leafClass);
// A leaf wizard as such a picker.
void RegisterLeafWizard(TExtensionSet& into, const QString& leafClass, TLeafWizard wizard);

// The group created, changed or shown; none when cancelled. Group is none in insert mode.
om::Object* ExecuteGroupWizard(TCatalogSpace& space, int editMode, const QString& groupClass, bool makePersistent,
                               om::Object* propDefDomain, om::Object* parentGroup, om::Object* group);
// A new group of the class under the selected group (the selected leaf's group; at the top without a selection).
om::Object* NewGroupInTree(TCatalogSpace& space, IWizardTree& tree, const QString& groupClass, bool makePersistent,
                           om::Object* propDefDomain);
// A new group of the selected group's class, under it; none without a selected group.
om::Object* NewGroupLikeSelected(TCatalogSpace& space, IWizardTree& tree, om::Object* propDefDomain,
                                 bool makePersistent);
// Runs the leaf wizard for the selected group; none without one.
om::Object* NewLeafInTree(TCatalogSpace& space, IWizardTree& tree, const TLeafWizard& leafWizard, bool makePersistent);

// A leaf of the group named Name (letter case ignored), Exclude left out; none for an empty name.
om::Object* FindLeafByName(TCatalogSpace& space, const QString& name, om::Object* parentGroup, om::Object* exclude);
// The first object of ListExpression on Root whose member has the text Value (letter case ignored), Exclude left
// out; none for an empty value.
om::Object* FindObjectByMember(TCatalogSpace& space, const QString& memberName, const QString& value, om::Object* root,
                               om::Object* exclude, const QString& listExpression);
// The group named Name among those that would be siblings of a group of GroupClass placed as the arguments say:
// every subgroup of ParentGroup, else the root groups of the domain, else the root groups of the class.
om::Object* FindGroupByName(TCatalogSpace& space, om::Object* parentGroup, const QString& groupClass,
                            om::Object* propDefDomain, const QString& name, om::Object* exclude);

// The host of the group wizard (never shown): the one step with the root box, the name and the description.
class TfrmGroupWizard : public QWidget {
    Q_OBJECT
public:
    TfrmGroupWizard(TCatalogSpace& space, const QString& groupClass, om::Object* propDefDomain,
                    om::Object* parentGroup);
    ~TfrmGroupWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TMaterialsWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TMaterialsWizard> wizard) { objectWizard_ = std::move(wizard); }
    om::Object* Group() const { return group_; }
    void SetGroup(om::Object* group) { group_ = group; }
    bool HasProperties = false;

    QCheckBox* RootGroupBox() const { return cbRootGroup_; }
    QLineEdit* NameEdit() const { return edName_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    QWidget* RootGroupPanel() const { return pnRootGroup_; }

    // A group of that name where the group would go: the question; true when there is one.
    bool CheckGroupNameUnique();

private:
    void Bind();

    TCatalogSpace& space_;
    QString groupClass_;
    om::Object* propDefDomain_;
    om::Object* parentGroup_;
    om::Object* group_ = nullptr;
    TlxCustomWizard wizard_;
    std::unique_ptr<TMaterialsWizard> objectWizard_;
    QWidget* pnStep0_ = nullptr;
    QWidget* pnRootGroup_ = nullptr;
    QCheckBox* cbRootGroup_ = nullptr;
    QLineEdit* edName_ = nullptr;
    QWidget* pnDescription_ = nullptr;
};

}  // namespace materials
