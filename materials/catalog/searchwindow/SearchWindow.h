#pragma once
// The search window "Поиск" (one per process, not modal), its context window "Область поиска" and the condition
// editor "Условие поиска". Thin views over TSearchWindowLogic and the condition in hand.

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/searchwindow/SearchWindowLogic.h"
#include "materials/controls/ListDataSource.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTableView;
class QTreeView;
class QTreeWidget;
class QStandardItemModel;

namespace materials {

class TBoldReferenceHandle;
class TCatalogTreeModel;
class TdxBoldBarStatic;
class TListTableView;

// The groups a search can be limited to, one tree per tab; the tabs follow the object type.
class TfrmSearchContext : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmSearchContext(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmSearchContext() override;
    void SetObjectType(int objectType);
    void SetContextType(int contextType);
    int ContextType() const;
    void SetNode(om::Object* node);
    om::Object* SelectedObject() const;
    // The group's path, else "<tab>.Все".
    QString ContextText() const;
    bool Chosen() const { return chosen_; }
    void Choose();
    void Collapse();
    QTabWidget* Tabs() const { return tabs_; }
    QTreeView* Tree(int contextType) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCatalogSpace& space_;
    QTabWidget* tabs_ = nullptr;
    std::vector<std::pair<int, QTreeView*>> trees_;
    std::vector<std::unique_ptr<TCatalogTreeModel>> models_;
    bool chosen_ = false;
};

// Edits the condition in place (0 add, 1 change, 2 view); true when OK was pressed. The editor belongs to `owner`
// (the search window): the window manager keeps it above that window and places it over it.
bool EditSearchCondition(TCatalogSpace& space, TSearchCondition& condition, int mode, QWidget* owner = nullptr);

// The condition editor's "Свойство" chooses in the object picker "propdef" of the space's registry (the button
// stays disabled without it): the request's Kind is 0 other, 1 property value, 2 defined size, 5 property value of
// a sortament-instance search, its Current the condition's definition, its Accept takes the definition the user
// picked (the chooser then closes). The set page docks the set-value editor of the space's property panel provider
// (ISearchSetEditor); without one the set is typed as its text.

class TfrmSearchConditionEditor : public TManagedForm {
    Q_OBJECT
public:
    TfrmSearchConditionEditor(TCatalogSpace& space, TSearchCondition& condition, int mode, QWidget* parent = nullptr);
    void LoadCondition();
    // Writes the inputs into the condition; false when nothing can be written (a property search without one).
    bool Apply();
    bool OkEnabled() const;
    QComboBox* SearchTypeBox() const { return cbSearchType_; }
    QLineEdit* TextEdit() const { return edValueText_; }
    QCheckBox* SqlLikeBox() const { return cbSQLLike_; }
    QLineEdit* NumberEdit() const { return edValueNum_; }
    QComboBox* NumericOperationBox() const { return cbOpNumeric_; }
    QPushButton* OkButton() const { return btnOK_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    QPushButton* HelpButton() const { return btnHelp_; }
    QPushButton* PropertyButton() const { return btnPropDef_; }
    // "Ед.измерения": the units of the definition's measured quantity, by designation.
    QComboBox* UnitBox() const { return cbUnit_; }
    om::Object* SelectedUnit() const;
    int Page() const;
    // The manager's pick: a colour definition is not searched for and is refused with an error box.
    bool TakePropDef(om::Object* propDef);
    // The pick of "Выбор типа свойства" for a classifier search: the definition's value page; no partial inclusion.
    void TakeExternalPropDef(om::Object* definition);
    // "Свойство": the property-definition manager, or "Выбор типа свойства" for a classifier search.
    void ChooseProperty();
    ISearchSetEditor* SetEditor() const { return setEditor_.get(); }
    QComboBox* EnumBox() const { return cbEnum_; }

protected:
    // Opens with the focus in the condition's value, so that what is typed and Enter make the condition.
    void DoShow() override;

private:
    void SearchTypeChanged();
    void ShowPageOf(om::Object* propDef);
    // Fills the unit list with the units of the entity and selects `wanted` when it is one of them, else the first.
    void ShowUnits(om::Object* entity, om::Object* wanted);
    void SelectUnit(om::Object* unit);
    void UpdateOk();

    TCatalogSpace& space_;
    TSearchCondition& condition_;
    int mode_;
    bool numberValid_ = true;
    QComboBox* cbSearchType_ = nullptr;
    QWidget* pnPropDef_ = nullptr;
    QLineEdit* edPropDef_ = nullptr;
    QPushButton* btnPropDef_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QComboBox* cbOpNumeric_ = nullptr;
    QLineEdit* edValueNum_ = nullptr;
    QLabel* imageError_ = nullptr;
    QComboBox* cbUnit_ = nullptr;
    std::vector<om::Object*> units_;
    QCheckBox* cbRangeNotStrong_ = nullptr;
    QComboBox* cbOpEnum_ = nullptr;
    QComboBox* cbEnum_ = nullptr;
    QLineEdit* edValueText_ = nullptr;
    QCheckBox* cbSQLLike_ = nullptr;
    std::array<QRadioButton*, 3> rgTextOp_{};
    QRadioButton* rbYes_ = nullptr;
    QRadioButton* rbNo_ = nullptr;
    QComboBox* cbOpEnumSet_ = nullptr;
    QLineEdit* edSet_ = nullptr;
    std::unique_ptr<ISearchSetEditor> setEditor_;
    std::array<QRadioButton*, 3> rgStatus_{};
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QPushButton* btnHelp_ = nullptr;
};

class TfrmSearch : public TManagedForm, public IClientBlockingForm, public IFavoritesActionOwner {
    Q_OBJECT
public:
    explicit TfrmSearch(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmSearch() override;

    TSearchWindowLogic& Logic() { return *logic_; }
    void SetEditMode(bool on) { editMode_ = on; }
    void SyncView();
    void AddCondition();
    void ChangeCondition(bool viewOnly);
    void DeleteConditions();
    void ChooseNode(int which);
    void RunSearch();
    void ShowResultsAsTree(bool on);
    om::Object* CurrentResult() const;
    // "Назначить категорию...": the current result, or the objects of several selected list rows.
    void AssignCategories();
    QTableView* Conditions() const;
    // The results toolbar's count of the shown results.
    TdxBoldBarStatic* FoundItem() const { return found_; }
    QLabel* HiddenLabel() const { return lbHidden_; }
    QTableView* ResultList() const { return tvResults_; }
    QTreeWidget* ResultTree() const { return btv_; }
    QComboBox* ObjectTypeBox() const { return cbObjectType_; }
    QTextEdit* Description() const { return description_; }
    QAction* Action(const QString& name) const;
    QAction* GetFavoritesAction() override { return Action(QStringLiteral("ActionSelected")); }
    // What "Включить в избранное" adds: the related object of the current result (a sortament-material outside the
    // views that list it under a shape or processing stands for its sortament).
    om::Object* FavoriteObject() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FillResults();
    void UpdateActions();
    int FocusedCondition() const;
    void FocusCondition(int row);
    // "Найдено объектов: %d" of the list shown.
    void ShowFoundCount(const TSearchList& shown);

    std::unique_ptr<TSearchWindowLogic> logic_;
    std::array<std::unique_ptr<TfrmSearchContext>, 2> contexts_;
    bool editMode_ = false;
    QComboBox* cbObjectType_ = nullptr;
    QCheckBox* cbRangeContext_ = nullptr;
    std::array<QLineEdit*, 2> edContext_{};
    std::array<QPushButton*, 2> btnContext_{};
    std::array<QLabel*, 2> imgContext_{};
    TListTableView* tvConditions_ = nullptr;
    TList conditionList_;
    QRadioButton* rbAnd_ = nullptr;
    QRadioButton* rbOr_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableView* tvResults_ = nullptr;
    QStandardItemModel* results_ = nullptr;
    QTreeWidget* btv_ = nullptr;
    QStackedWidget* resultPages_ = nullptr;
    TdxBoldBarStatic* found_ = nullptr;
    QLabel* lbHidden_ = nullptr;  // the results the applicability mode hides
    TBoldReferenceHandle* shownResults_ = nullptr;
    QTextEdit* description_ = nullptr;
    QList<QAction*> actions_;
    bool filling_ = false;
};

// The one search window of the process, made on first use; Locate shows a reference in the catalog. It blocks the
// main window and is its transient (the form manager's rule for blocking windows).
TfrmSearch* ShowSearchWindow(TCatalogSpace& space, bool editMode, std::function<bool(const QString&)> locate);
TfrmSearch* SearchWindow();

}  // namespace materials
