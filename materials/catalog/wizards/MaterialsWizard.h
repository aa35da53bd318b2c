#pragma once
// The base of the catalog's object wizards (material, sortament, instance, document, property definition,
// context, coating, supplier, group, ...). A host (never shown) holds its step panels and a TlxCustomWizard; its
// wizard events call a TMaterialsWizard, which does what every object wizard shares:
// - makes the new object in insert mode, or takes the given one;
// - runs the whole edit in one undo block (none in inform mode), closed by exactly one of RollBack (cancel),
//   Commit or MakePersistent (apply);
// - adds the common pages the page flags ask for (suppliers, summary; properties and description where their
//   subsystems registered page providers, IWizardPageProvider) as extra steps from a holder it lends to the wizard;
// - keeps the object's code field and, for tree leaves, the name field, and asks the user about duplicates.
//
//   TMaterialsWizard w(host.Wizard, makePersistent, "MaterialGroup", flags, "TfrmGroupWizard", space);
//   om::Object* group = w.Setup(nullptr);    // insert: a new group
//   ...captions, help context...
//   om::Object* result = w.Execute();        // the object after apply or inform, none after cancel

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/forms/Wizard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTextEdit;
class QVBoxLayout;

namespace materials {

class TExpressionListModel;
class TframeSummaryPage;
class TMaterialsWizard;

// The pages a wizard asks for (one byte of bits).
enum TWizardPageFlag : quint8 {
    wpSummary = 0x02,      // summary step, insert mode only
    wpProperties = 0x04,   // properties step, property-having objects
    wpDescription = 0x08,  // description page, docked into the host's DescriptionHost
    wpSuppliers = 0x10,    // suppliers step, materials and sortament instances
    wpNameCombo = 0x20,    // a leaf's name edit offers the existing names
    wpUniqueName = 0x40,   // a leaf's name is checked against its siblings
};
// The windows of other subsystems the object wizards open, each registered in the space's registry; a command whose
// window is not registered is disabled:
// - the codifier "codifier" (its Start the object, its Text the proposed name; true when it coded the object) and
//   the information of a code "codification.info" (its Start the codification object, its Text the name);
// - the object's HTML report "report" (its Start the object);
// - the questions before a material's applicability is switched on or off, "applicability.confirm" (its Start the
//   material, its Mode 1 on, 0 off; false keeps the applicability as it was).
// The page of the registered provider of the key (pkProperties, pkDescription) for the object; none without one.
std::unique_ptr<IWizardObjectPage> MakeWizardPage(TCatalogSpace& space, TWizardPageKey key, om::Object& object,
                                                  bool editable);
bool HasObjectReport(const TCatalogSpace& space);
void ShowObjectReport(TCatalogSpace& space, om::Object* object);

// The holder of the common pages: never shown; its panels are lent to the wizard as steps.
class TfrmCommonWizardPages : public QWidget {
    Q_OBJECT
public:
    TfrmCommonWizardPages(TCatalogSpace& space, TlxWizardMode mode);
    ~TfrmCommonWizardPages() override;

    TCatalogSpace& Space() const { return space_; }
    TlxWizardMode Mode() const { return mode_; }
    om::Object* GetRootObject() const { return root_; }
    void SetRootObject(om::Object* object) { root_ = object; }
    // The supplier list shown: the edited material's or sortament instance's suppliers; none hides the rows.
    void SetSuppliers(om::Object* owner);
    om::Object* GetSuppliersOwner() const { return suppliersOwner_; }
    om::Object* GetFocusedSupplier() const;
    void FocusSupplier(om::Object* supplier);
    void SetSelectedSuppliers(const std::vector<om::Object*>& suppliers);
    // A chosen supplier, or a supplier group whose suppliers on every level are taken: new ones are linked,
    // those already linked are reported.
    void AddSuppliers(om::Object* item);
    void UpdateSupplierActions();
    void InsertSupplier();
    void DeleteSuppliers();
    void InformSupplier();

    QWidget* SuppliersPage() const { return pnSuppliersPage_; }
    QWidget* SummaryPanel() const { return pnSummaryPage_; }
    TframeSummaryPage* SummaryPage() const { return summary_; }
    TExpressionListModel& SupplierList() const { return *suppliers_; }
    QTableView* SuppliersView() const { return tvSuppliers_; }
    QAction* ActionInsertSupplier() const { return actionInsert_; }
    QAction* ActionDeleteSupplier() const { return actionDelete_; }
    QAction* ActionInformSupplier() const { return actionInform_; }
    // The text of the focused supplier's link comment; none without a focused supplier.
    QTextEdit* SupplierComment() const;
    // Writes an edited comment into its link (not in inform mode).
    void SaveComment();
    // The comment frame of a supplier link (the wizard's description frame).
    std::function<std::unique_ptr<IWizardObjectPage>(om::Object& link)> MakeCommentPage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusedSupplierChanged();
    void BindComment(om::Object* link);
    void LinkSupplier(om::Object* supplier);
    void UnlinkSupplier(om::Object* supplier);

    TCatalogSpace& space_;
    TlxWizardMode mode_;
    om::Object* root_ = nullptr;
    om::Object* suppliersOwner_ = nullptr;
    QWidget* pnSuppliersPage_ = nullptr;
    QWidget* pnSummaryPage_ = nullptr;
    TframeSummaryPage* summary_ = nullptr;
    std::unique_ptr<TExpressionListModel> suppliers_;
    QTableView* tvSuppliers_ = nullptr;
    QWidget* commentHost_ = nullptr;
    std::unique_ptr<IWizardObjectPage> comment_;
    om::Object* commentOf_ = nullptr;
    QAction* actionInsert_ = nullptr;
    QAction* actionDelete_ = nullptr;
    QAction* actionInform_ = nullptr;
    QPushButton* btnInsert_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnInform_ = nullptr;
    QVBoxLayout* buttons_ = nullptr;
};

class TMaterialsWizard {
public:
    // The wizard's mode must be set before; outside inform mode an undo block opens here.
    TMaterialsWizard(TlxCustomWizard& wizard, bool makePersistent, const QString& objectClass, quint8 pageFlags,
                     const QString& formClass, TCatalogSpace& space);
    virtual ~TMaterialsWizard();
    TMaterialsWizard(const TMaterialsWizard&) = delete;
    TMaterialsWizard& operator=(const TMaterialsWizard&) = delete;

    TlxCustomWizard& Wizard() const { return wizard_; }
    TlxWizardMode Mode() const { return wizard_.Mode(); }
    TCatalogSpace& Space() const { return space_; }
    const QString& FormClass() const { return formClass_; }
    om::Object* EditedObject() const { return edited_; }
    quint8 PageFlags() const { return pageFlags_; }
    quint8 RequestedPageFlags() const { return requestedFlags_; }
    bool UndoStarted() const { return undoStarted_; }

    // Called once, before Execute: the new object (insert) or Object, and the common pages.
    virtual om::Object* Setup(om::Object* object);
    // Translates the wizard, runs it and ends the undo block; the object after apply or inform, none after cancel.
    om::Object* Execute();

    virtual QString GetObjectCaption();
    virtual void Show();
    virtual void FocusFirst() {}
    virtual void Apply();
    virtual void Cancel();
    virtual bool CanNext() { return true; }
    virtual void GetCheckSum();

    // The panel the description page is docked into (set before Setup).
    QPointer<QWidget> DescriptionHost;

    IWizardObjectPage* GetDescriptionEditor() const { return description_.get(); }
    IWizardObjectPage* GetPropertiesFrame() const { return properties_.get(); }
    TframeSummaryPage* GetSummaryPage() const;
    TfrmCommonWizardPages* GetSuppliersPage() const;
    // The page key of the current step (0 for a step of the host).
    int GetCurrentPageKey() const;
    TlxWizardStep* FindStep(int key) const;
    // The summary's "Свойства" (the object's own values by property name) and "Производители/поставщики".
    void AddPropertiesSummary();
    void AddSuppliersSummary();
    // The object's derivedObjectID into the checksum.
    void AddToCheckSum(om::Object* object);

    // The code field: an edit with the codifier as its button, and the buttons that unlink the code and show it.
    void BindNameEdit(QLineEdit* codeEdit, QAbstractButton* unlinkButton, std::function<void()> onCodeChanged,
                      QAbstractButton* detailsButton);
    void ArrangeNameControls(QLineEdit* edit, QAbstractButton* unlinkButton, QAbstractButton* detailsButton);
    QAction* CodifierButton() const { return codifierAction_; }
    void CodeChanged();
    void CodeButtonClick();
    void UnlinkClick();
    void DetailsClick();
    void UpdateCodeButtons();
    // A code another object has: the user is asked whether to show it; true then, and the caller refuses Next.
    bool CheckCodeUnique();

    // The running wizards, oldest first; the first whose host is of FormClass.
    static TMaterialsWizard* FindMaterialsWizard(const QString& formClass);

protected:
    // The object the properties and description pages show (the edited one unless a wizard edits another's).
    virtual om::Object* PagesObjectOf(om::Object* edited) { return edited; }

    TlxCustomWizard& wizard_;
    TCatalogSpace& space_;
    quint8 pageFlags_;

private:
    void AddStep(QWidget* panel, const QString& caption, int key, QObject* page, const QString& owner);

    QString formClass_;
    QString objectClass_;
    quint8 requestedFlags_;
    bool undoStarted_ = false;
    bool undoClosed_ = false;
    om::Object* edited_ = nullptr;
    TfrmCommonWizardPages* holder_ = nullptr;
    std::unique_ptr<IWizardObjectPage> properties_;
    std::unique_ptr<IWizardObjectPage> description_;
    QPointer<QLineEdit> codeEdit_;
    QPointer<QAbstractButton> unlinkButton_;
    QPointer<QAbstractButton> detailsButton_;
    QPointer<QAction> codifierAction_;
    std::function<void()> onCodeChanged_;
};

// The program's texts with "%s" and "%d" filled in order.
QString WizardFormat(const QString& format, const QStringList& values);

// The object's displayValue; empty for none.
QString GetDisplayNameOrEmpty(om::Object* object);

// The wizard of a tree leaf: its name (a text edit, or a combo box offering the existing names), the group it
// lives in, and the check of its name among its siblings.
class TAbsTreeLeafWizard : public TMaterialsWizard {
public:
    // NameEdit is a QLineEdit or an editable QComboBox; ParentLabel shows the parent group's path.
    TAbsTreeLeafWizard(TlxCustomWizard& wizard, QLabel* parentLabel, QWidget* nameEdit, om::Object* parentGroup,
                       const QString& leafClassName, bool makePersistent, const QString& objectClass,
                       quint8 pageFlags, const QString& formClass, TCatalogSpace& space);

    om::Object* Setup(om::Object* object) override;
    void Show() override;
    void FocusFirst() override;
    void Apply() override;
    bool CanNext() override;
    void GetCheckSum() override;
    QString GetObjectCaption() override;

    // The trimmed text of the name edit.
    QString GetName() const;
    QString NameText() const;
    // "<prefix or displayName>: <name>".
    QString GetStatusBarText(const QString& prefix = {}) const;
    // A sibling of that name: the question built from Format; true when there is one.
    bool CheckNameUnique(const QString& format);
    om::Object* GetParent() const { return parentGroup_; }
    void NameChanged();
    void FillNameCombo();

private:
    void SetNameText(const QString& text);
    void ShowParentPath();

    QPointer<QLabel> parentLabel_;
    QPointer<QWidget> nameEdit_;
    om::Object* parentGroup_;
    QString leafClassName_;
    bool fillingCombo_ = false;
};

}  // namespace materials
