#pragma once
// The composite materials window (TfrmComposites, "Композиционные материалы") and the component editor
// (TfrmComponentEditor, "Изменение"). One composites window per process, shown without blocking other windows;
// the main window is disabled while it is open.
//
//   ShowComposites(space, material, navigate);                  // from the main window, with or without a start
//   ExecuteComponentEditor(space, true, link->partSostav(), lastUnit);

#include "materials/forms/FormInterfaces.h"
#include "materials/forms/ManagedForm.h"
#include "materials/modules/material/CompositesLogic.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTableView;
class QToolBar;
class QTreeView;

namespace materials {

class IPropertiesFrame;
class TfrmDescriptionEditor;
class TlxSearchBoxBarManager;

class TfrmComposites : public TManagedForm, public IClientBlockingForm, public IStoredSettings, public IReloadable {
    Q_OBJECT
public:
    explicit TfrmComposites(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmComposites() override;

    TCompositesLogic& Logic() { return *logic_; }
    QTreeView* TreeView() const { return tree_; }
    QTableView* Grid(int part) const;  // cpSostav, cpRecept or cpMemberOf
    QTabWidget* Pages() const { return pages_; }
    QTableView* PropertyGrid() const { return properties_; }
    QLabel* PathLabel() const { return path_; }
    QLabel* EditStateLabel() const { return editState_; }
    QToolBar* SearchBar() const { return searchBar_; }
    TlxSearchBoxBarManager* SearchBox() const { return searchBox_; }
    QWidget* RightPanel() const;
    // The property values' frame; none when the program has no property-value windows (the grid then only shows).
    IPropertiesFrame* PropertiesFrame() const { return propertiesFrame_.get(); }
    // "Панель инструментов", "Строка состояния", "Панель свойств", "Строка выбранного объекта",
    // "Панель быстрого поиска".
    const QList<QAction*>& ViewToggles() const { return viewToggles_; }

    // The view toggles, "pnRight.Width", "pcProperties.Height" and "ActionCompositesOnly.Checked".
    void LoadSettings(TCustomRegistry& registry) override;
    void SaveSettings(TCustomRegistry& registry) override;
    void SetAttached(bool attached) override;

protected:
    void DoShow() override;
    void DoClose() override;

private:
    void MakePropertiesFrame();
    void FocusChanged(QWidget* now);
    void ShownChanged();
    void StateChanged();

    TCatalogSpace& space_;
    std::unique_ptr<TCompositesLogic> logic_;
    QTreeView* tree_ = nullptr;
    QTableView* grids_[3] = {nullptr, nullptr, nullptr};
    QTabWidget* pages_ = nullptr;
    QSplitter* body_ = nullptr;
    QSplitter* pnRight_ = nullptr;
    QTabWidget* pcProperties_ = nullptr;
    QToolBar* propertiesBar_ = nullptr;
    QTableView* properties_ = nullptr;
    QComboBox* propertyFilters_ = nullptr;
    QList<QAction*> propertyActions_;
    std::unique_ptr<IPropertiesFrame> propertiesFrame_;
    TfrmDescriptionEditor* description_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QToolBar* searchBar_ = nullptr;
    TlxSearchBoxBarManager* searchBox_ = nullptr;
    QWidget* pnSelected_ = nullptr;
    QLabel* path_ = nullptr;
    QWidget* status_ = nullptr;
    QLabel* editState_ = nullptr;
    QList<QAction*> viewToggles_;
    QMetaObject::Connection focus_;
};

class TfrmComponentEditor : public QDialog {
    Q_OBJECT
public:
    TfrmComponentEditor(TCatalogSpace& space, bool editMode, TCompositePart* part, TMeasurementUnit* lastUnit,
                        QWidget* parent = nullptr);
    TComponentEditorLogic& Logic() { return logic_; }
    QCheckBox* UnknownBox() const { return unknown_; }
    QButtonGroup* ValueTypes() const { return valueTypes_.Buttons; }
    QButtonGroup* Bases() const { return bases_.Buttons; }
    QLineEdit* MinEdit() const { return min_.Edit; }
    QLineEdit* MaxEdit() const { return max_.Edit; }
    QLineEdit* UnitEdit() const { return unit_; }
    QToolButton* UnitButton() const { return chooseUnit_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A choice among radio buttons (numbered from 0) in a titled box.
    struct TRadioChoice {
        QWidget* Box = nullptr;
        QButtonGroup* Buttons = nullptr;
    };
    // A bound of the value: its caption and its editor.
    struct TBoundEdit {
        QLabel* Caption = nullptr;
        QLineEdit* Edit = nullptr;
    };
    TRadioChoice MakeChoice(const QString& caption, const char* name, const QStringList& items);
    TBoundEdit MakeBound(const QString& caption, const char* name);
    void Show();

    TComponentEditorLogic logic_;
    QCheckBox* unknown_ = nullptr;
    TRadioChoice valueTypes_;
    TBoundEdit min_;
    TBoundEdit max_;
    QLineEdit* unit_ = nullptr;
    QToolButton* chooseUnit_ = nullptr;
    TRadioChoice bases_;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The single composites window, made on first use and bound to the space.
TfrmComposites* GetCompositesForm(TCatalogSpace& space);
// Shows the window, with the object (a material or material group) located in the tree when given.
TfrmComposites* ShowComposites(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog);
// The component editor on a part, modal, its changes kept on OK and rolled back otherwise; the part's unit after it.
TMeasurementUnit* ExecuteComponentEditor(TCatalogSpace& space, bool editMode, TCompositePart* part,
                                         TMeasurementUnit* lastUnit);

}  // namespace materials
