#pragma once
// The analogs window "Поиск аналога" (TfrmObjectAnalogs): the property rows of the source to tick, the kinds of
// object to search, "&Найти"/"С&топ", the results as a list or a tree with the commands on a result (show in the
// catalog, details, favourites) and the conditions saved as condition files.
//
//   ShowObjectAnalogs(space, material, nullptr, editMode, locate);   // modal

#include "materials/catalog/analogs/AnalogsWindowLogic.h"
#include "materials/catalog/core/PropertiesPanel.h"
#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace materials {

class TfrmObjectAnalogs : public TManagedForm, public IStoredPlacement, public IStoredSettings {
    Q_OBJECT
public:
    TfrmObjectAnalogs(TCatalogSpace& space, om::Object* source, om::Object* owner, QWidget* parent = nullptr);
    ~TfrmObjectAnalogs() override;

    TObjectAnalogsLogic& Logic() const { return *logic_; }
    // The caller's way to show a result in the catalog (from its simpleLocation); none hides the command.
    void SetLocate(std::function<bool(const QString&)> locate);
    void SetCategoriesAllowed(bool on);

    QAction* Action(const QString& name) const;
    QTreeWidget* Grid() const { return grid_; }
    QCheckBox* ClassBox(int item) const { return classBoxes_[size_t(item)]; }
    QPushButton* FindButton() const { return btnFind_; }
    QTreeWidget* ResultList() const { return list_; }
    QTreeWidget* ResultTree() const { return tree_; }
    QLabel* StatusText() const { return status_; }
    QLabel* Count() const { return count_; }
    QSplitter* SettingsSplitter() const { return settingsSplitter_; }
    QSplitter* ResultsSplitter() const { return resultsSplitter_; }
    QWidget* SubPropertiesPanel() const { return subPanel_; }
    QTableView* SubPropertiesGrid() const { return subGrid_; }

    // "&Найти", or the stop request while searching.
    void FindOrStop();
    void ShowResultsAsTree(bool on);
    // The current result: the focused record of the list, the focused node's object of the tree.
    om::Object* CurrentResult() const;
    void SaveConditions(const QString& fileName);
    void UpdateActions();
    // "Свойства объекта": the object-properties panel and its splitter shown or hidden.
    void ShowSubProperties(bool on);

    // The height of the settings panel, the width and the toggle of the object-properties panel.
    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    // A row's ellipsis (or a double click on its value): the value edited, the conditions built anew.
    void EditValue(int row);
    int FocusedRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FillGrid();
    void FillResults();
    void FillTree();
    void RefreshStatus();
    void CurrentResultChanged();
    // The objects "Назначить категорию..." works on.
    std::vector<om::Object*> CategoryTargets() const;
    // The width of the object-properties panel, while it is shown, for the next opening and showing.
    void KeepSubPropertiesWidth();

    std::unique_ptr<TObjectAnalogsLogic> logic_;
    std::function<bool(const QString&)> locate_;
    QList<QAction*> actions_;
    QTreeWidget* grid_ = nullptr;
    std::array<QCheckBox*, aiCount> classBoxes_{};
    QTreeWidget* list_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QSplitter* settingsSplitter_ = nullptr;
    QSplitter* resultsSplitter_ = nullptr;
    QWidget* subPanel_ = nullptr;
    QTableView* subGrid_ = nullptr;
    // The properties frame over the object properties (none without the property-value windows).
    std::unique_ptr<IPropertiesFrame> subFrame_;
    QLabel* statusImage_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* count_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* btnFind_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    bool filling_ = false;
    bool treeBuilt_ = false;
    bool bound_ = false;
};

// The analog search of a property-having object, or of one property value shown by Owner: the window runs
// modally. Categories allowed (the caller's edit mode) shows "Назначить категорию...".
void ShowObjectAnalogs(TCatalogSpace& space, om::Object* source, om::Object* owner, bool categoriesAllowed,
                       std::function<bool(const QString&)> locate);
// Whether the analog search has anything to start from: a property value, or an object with property values.
bool CanShowObjectAnalogs(TCatalogSpace& space, om::Object* source);

}  // namespace materials
