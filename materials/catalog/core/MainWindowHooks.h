#pragma once
// What the catalog's windows share with the main window without depending on it: the property panel of a catalog
// window (its fourteen commands and the frame the property-value windows make) and the hooks through which
// subsystems built above the catalog open their windows from the catalog's commands.

#include "materials/catalog/core/CatalogSpace.h"

#include <QAction>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QTableView;
class QToolBar;
class QWidget;

namespace materials {

class TExpressionListModel;

// An action of a list: its name, caption and shortcut.
struct TActionDef {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
};
// The fourteen actions of "ActionListProperties" in the positions the properties frame binds them by.
const std::vector<TActionDef>& PropertyActionDefs();

// The property-values frame of the window's property panel: it follows the current object, the edit mode and the
// focus, and carries out the actions of "ActionListProperties".
class IPropertiesFrame {
public:
    virtual ~IPropertiesFrame() = default;
    virtual void SetPropHavingObject(om::Object* object) = 0;
    virtual void SetAllowEdit(bool allow) = 0;
    virtual void SetActive(bool active) = 0;
    // The property-definition domains (a set of bits 0-7) whose values the frame takes from the clipboard.
    virtual void SetAcceptedDomains(quint8 domains) = 0;
};

// The property panel of a catalog window: the first `count` property commands (captions in the window's localizer
// section, the pictures by position when given), disabled until the frame enables them, acting within the widget
// that has them; then the frame the property-value windows make, with the commands on the bar and the grid and the
// filter combo on the bar. Without those windows no frame: the bar is hidden and the grid only shows the values.
struct TPropertiesPanel {
    QList<QAction*> Actions;
    QComboBox* Filters = nullptr;
    std::unique_ptr<IPropertiesFrame> Frame;
};
TPropertiesPanel MakePropertiesPanel(QWidget& owner, const QString& section, int count, const int* images,
                                     TCatalogSpace& space, QToolBar& bar, QTableView& grid, TExpressionListModel& list,
                                     std::function<bool(const QString&)> locate);

// Windows of later subsystems that the main window's commands open; a command whose window is not installed stays
// disabled.
struct TMainWindowHooks {
    // "Свойства...": the property-definition manager, editable with the window's edit mode.
    std::function<void(TCatalogSpace& space, bool editable)> ShowPropDefManager;
    // The property panel's frame over its grid, list and filter combo, bound to the actions (by position) of
    // "ActionListProperties"; `locate` shows a saved-object reference in the catalog. Unset: the grid only shows the
    // values and the combo stays hidden.
    std::function<std::unique_ptr<IPropertiesFrame>(TCatalogSpace& space, QTableView& grid, TExpressionListModel& list,
                                                    QComboBox& filters, const QList<QAction*>& actions,
                                                    std::function<bool(const QString&)> locate)>
        MakePropertiesFrame;
    // "Информация об источнике свойства...": the source of an inherited value, by the object that holds it.
    std::function<void(om::Object& holder)> ShowPropertySource;
    // A property value edited in the value dialog for its holder; true when the dialog stored it.
    std::function<bool(TCatalogSpace& space, om::Object& value, om::Object* holder)> EditPropValue;
    // "Контексты...": the context manager, editable with the window's edit mode.
    std::function<void(TCatalogSpace& space, bool editable)> ShowContextManager;
    // "Классификатор материалов по коду...": the classifier by code, choosing when the window is selecting, with
    // the window's way to show a location; the object chosen, none.
    std::function<om::Object*(TCatalogSpace& space, bool select, std::function<bool(const QString&)> showLocation)>
        ShowCodeClassifier;
    // "Кодификатор..." (no object) and "Кодификация объекта..." (the selected material or instance): the codifier.
    std::function<bool(TCatalogSpace& space, om::Object* object)> ShowCodifier;
    // "Категории объектов...": the access-category window, editable with the window's edit mode, showing objects
    // in the catalog through `showInCatalog`.
    std::function<void(TCatalogSpace& space, bool editable, std::function<bool(const QString&)> showInCatalog)>
        ShowAdmCategories;
    // "Фильтр по категориям...": the user's category filter; true when the user applied it.
    std::function<bool(TCatalogSpace& space)> ShowCategoryFilter;
    // "Назначение категорий объектам...": the category assignment of one object or catalog group, and of a list of
    // objects, editable as given.
    std::function<void(TCatalogSpace& space, om::Object* nodeOrObject, bool editable)> AssignCategoriesToObject;
    std::function<void(TCatalogSpace& space, const std::vector<om::Object*>& list, bool editable)> AssignCategoriesToList;
    // Whether categories may be assigned to the object (materials, instances, definitions, groups with parts).
    std::function<bool(om::Object* object)> MayAssignCategories;
    // "Проверка данных" (edit mode): the data doctor; true when it changed something (the window then refreshes).
    std::function<bool(TCatalogSpace& space)> ShowDataDoctor;
    // "Свойства пар материалов" (no start object) and "Показать в" -> "Свойства пар материалов" (the material or
    // group): the pair-properties module, showing objects in the catalog through `showInCatalog`, its edit mode
    // after the window's write probe.
    std::function<void(TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> showInCatalog,
                       std::function<bool()> checkWriteAccess)>
        ShowPairProperties;
    // "Склеиваемые материалы" and "Показать в" -> "Склеиваемые материалы": the glueability module, the same way.
    std::function<void(TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> showInCatalog,
                       std::function<bool()> checkWriteAccess)>
        ShowGlueModule;
    // "Композиционные материалы" and "Показать в" -> "Композиционные материалы": the composites window, the same way.
    std::function<void(TCatalogSpace& space, om::Object* start, std::function<bool(const QString&)> showInCatalog,
                       std::function<bool()> checkWriteAccess)>
        ShowComposites;
    // "Покрытия" (choosing while the window selects), "Показать в" -> "Покрытия" (start object) and a selection
    // asked at a coating assignment's location (the location, choosing): the coatings module, modal. False when
    // the module did not open (already open for another caller).
    std::function<bool(TCatalogSpace& space, om::Object* start, const QString& location, bool select,
                       std::function<bool(const QString&)> showInCatalog, std::function<bool()> checkWriteAccess)>
        ShowCoatingModule;
};
TMainWindowHooks& MainWindowHooks();

}  // namespace materials
