#pragma once
// The pair-properties module window (TfrmMainPairProperties, "Свойства пар материалов") and the registration of
// property groups (TfrmExtAppSetup, "Добавление/Удаление групп свойств"); its clipboard (TfrmClipBoardPairProperties,
// "Буфер обмена") is declared beside the modules' clipboard window in ModuleWindow.h. One module window per process;
// the main window is disabled while it is open.
//
//   ShowPairProperties(space, nullptr, false, navigate);          // from the main window's menu
//   ShowPairPropertiesAt(space, material, navigate);              // "Показать в" -> "Свойства пар материалов"

#include "materials/modules/core/ModuleWindow.h"
#include "materials/modules/material/PairPropertiesLogic.h"

#include <QDialog>
#include <QStringView>

#include <functional>
#include <memory>

namespace materials {

namespace extid {
// The openers of the material modules' windows (the coatings: Extensions.h).
inline constexpr QStringView Glue = u"glue";
inline constexpr QStringView PairProperties = u"pairproperties";
inline constexpr QStringView Composites = u"composites";
}  // namespace extid

class TfrmMainPairProperties : public TPropertyModuleWindow<TPairPropertiesLogic, TfrmClipBoardPairProperties> {
    Q_OBJECT
public:
    explicit TfrmMainPairProperties(TCatalogSpace& space, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    QComboBox* Applications() const { return apps_; }

private:
    void GridChanged();

    QTableView* grid_ = nullptr;
    QComboBox* apps_ = nullptr;
};

class TfrmExtAppSetup : public QDialog {
    Q_OBJECT
public:
    TfrmExtAppSetup(TCatalogSpace& space, bool allowEdit, QWidget* parent = nullptr);
    TExtAppSetupLogic& Logic() { return logic_; }
    QListWidget* List() const { return list_; }

private:
    void Fill();

    TExtAppSetupLogic logic_;
    QListWidget* list_ = nullptr;
};

// The single module window, made on first use and bound to the space.
TfrmMainPairProperties* GetPairPropertiesForm(TCatalogSpace& space);
// Prepares the window with the start pair (none: no start) and, unless prepareOnly, shows it.
TfrmMainPairProperties* ShowPairProperties(TCatalogSpace& space, TAssembly* assembly, bool prepareOnly,
                                           std::function<bool(const QString&)> showInCatalog);
// Shows the window with an object (a material or material group) focused in both trees.
TfrmMainPairProperties* ShowPairPropertiesAt(TCatalogSpace& space, om::Object* object,
                                             std::function<bool(const QString&)> showInCatalog);
// The registrations of property groups, modal; changeable only when allowed.
void ShowExtAppSetup(TCatalogSpace& space, bool allowEdit);

// The module windows behind the main window's commands: in "Инструменты" and in "Показать в" at a material or group
// ("glue", "pairproperties", "coatings", "composites"), and the windows of their objects by class.
void InstallModuleWindows(TExtensionSet& into);

}  // namespace materials
