#pragma once
// The coatings module's windows: the module (TfrmMainCoating, "Покрытия"), the assignment dialog (TfrmSetCoating,
// "Назначение покрытия"), the coating kinds manager (TfrmCoatingManager, "Виды покрытий") with the objects of a
// kind (TfrmCoatingAssignedToObjects), the coating kind wizard (TfrmCoatingWizard) and the lists setup
// (TfrmCoatingExtAppSetup, "Добавление/Удаление свойств"). The module is one window per process, shown modally.
//
//   TAssemblyMember* chosen = ExecuteCoatingModule(space, nullptr, location, true, {});   // a choice

#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/forms/Wizard.h"
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/core/ModuleWindow.h"

#include <QDialog>
#include <QStyledItemDelegate>

namespace materials {

// The module's five view toggles are "Панель быстрого поиска", "Панель инструментов", "Строка состояния",
// "Строки выбранных объектов", "Информация о покрытии".
class TfrmMainCoating : public TModuleWindowOf<TCoatingLogic> {
    Q_OBJECT
public:
    explicit TfrmMainCoating(TCatalogSpace& space, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    QComboBox* Lists() const { return lists_; }

private:
    void ShowState();

    QComboBox* lists_ = nullptr;
    QTableView* grid_ = nullptr;
    QTextEdit* coatingText_ = nullptr;
    QLabel* itemCaption_ = nullptr;
    QTextEdit* itemText_ = nullptr;
};

// The cell editors of the assignment grid: numbers through the pattern validator with the value dialog as the
// ellipsis, enumerations as a fixed list, texts as plain text.
class TSetCoatingDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TSetCoatingDelegate(TSetCoatingLogic& logic, QObject* parent = nullptr) : QStyledItemDelegate(parent), logic_(logic) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    // The editor whose text the dialog follows has closed (or gone).
    void EditorClosed(QWidget* editor) const;

private:
    TSetCoatingLogic& logic_;
    mutable QWidget* typingEditor_ = nullptr;
};

class TfrmSetCoating : public QDialog {
    Q_OBJECT
public:
    TfrmSetCoating(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly,
                   QWidget* parent = nullptr);
    TSetCoatingLogic& Logic() { return logic_; }
    QTableView* Grid() const { return grid_; }
    QLabel* Status() const { return status_; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSetCoatingLogic logic_;
    QTableView* grid_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* coatingName_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    bool opened_ = false;
};

class TfrmCoatingManager : public QDialog {
    Q_OBJECT
public:
    TfrmCoatingManager(TCatalogSpace& space, bool editable, QWidget* parent = nullptr);
    ~TfrmCoatingManager() override;
    TCoatingManagerLogic& Logic() { return logic_; }
    QTreeView* Tree() const { return tree_; }
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TCoatingManagerLogic logic_;
    QTreeView* tree_ = nullptr;
    QTextEdit* description_ = nullptr;
};

class TfrmCoatingAssignedToObjects : public QDialog {
    Q_OBJECT
public:
    TfrmCoatingAssignedToObjects(TCoating* coating, const std::vector<om::Object*>& objects, bool deleteMode,
                                 QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }

private:
    std::vector<om::Object*> objects_;
    QListWidget* list_ = nullptr;
};

class TfrmCoatingExtAppSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCoatingExtAppSetup(TCatalogSpace& space, QWidget* parent = nullptr);
    TCoatingListsLogic& Logic() { return logic_; }
    QListWidget* List() const { return list_; }

private:
    void Fill();
    TCoatingListsLogic logic_;
    QListWidget* list_ = nullptr;
};

// The host of the coating kind wizard (never shown): name and group, description, designation pattern.
class TfrmCoatingWizard : public QWidget {
    Q_OBJECT
public:
    TfrmCoatingWizard(TCatalogSpace& space, int editMode);
    ~TfrmCoatingWizard() override;
    TlxCustomWizard& Wizard() { return wizard_; }
    TAbsTreeLeafWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TAbsTreeLeafWizard> wizard) { objectWizard_ = std::move(wizard); }
    QComboBox* NameEdit() const { return edName_; }
    QLabel* PartOfLabel() const { return edPartOf_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    QLineEdit* PatternEdit() const { return edPattern_; }
    TCoating* Coating() const;
    // The pattern is still the placeholder of a new coating.
    bool PatternNotSetUp() const;
    void SetUpPattern();

private:
    void Bind();
    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TAbsTreeLeafWizard> objectWizard_;
    QComboBox* edName_ = nullptr;
    QLabel* edPartOf_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    QLineEdit* edPattern_ = nullptr;
    QPushButton* btnSetTemplate_ = nullptr;
};

TfrmMainCoating* GetCoatingForm(TCatalogSpace& space);
// The module, modal: positioned at the saved object or location, choosing in select mode; the chosen member.
TAssemblyMember* ExecuteCoatingModule(TCatalogSpace& space, om::Object* savedObject, const QString& location,
                                      bool selectMode, std::function<bool(const QString&)> showInCatalog,
                                      std::function<bool()> checkWriteAccess = {});
void ExecuteSetCoating(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list, TAssembly* assembly);
void ShowCoatingManager(TCatalogSpace& space, bool editable);
bool ShowCoatingAssignedObjects(TCoating* coating, const std::vector<om::Object*>& objects, bool deleteMode);
void ShowCoatingExtAppSetup(TCatalogSpace& space);
om::Object* ExecuteCoatingWizard(TCatalogSpace& space, int editMode, om::Object* coating, bool makePersistent,
                                 om::Object* group);
// The coating kind's window for the model's object editors and the main window's "Покрытия" commands ("coatings":
// choosing with the request's Select, at its Location or Start; false when the module is open for another caller).
void InstallCoatingWindows(TExtensionSet& into);

}  // namespace materials
