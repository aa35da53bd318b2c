/*
 * Builds the property commands of a catalog window from one fixed table and hands them, with the
 * grid and a filter combo, to the provider registered in the space. The provider's frame then
 * works with those same action objects. Without a provider the commands still exist, but stay
 * disabled and are put on neither bar nor grid.
 */
#include "materials/catalog/core/PropertiesPanel.h"

#include "materials/forms/CommonImages.h"
#include "materials/foundation/Localizer.h"

#include <QComboBox>
#include <QKeySequence>
#include <QTableView>
#include <QToolBar>

namespace materials {

const std::vector<TActionDef>& PropertyActionDefs() {
    // The order is a contract: pictures and the frame find a command by its position, so a new
    // entry belongs at the end.
    static const std::vector<TActionDef> defs = {
        {"ActionPropertiesViewInherited", "Унаследованные свойства", "Alt+I"},
        {"ActionPropertiesInheritedInfo", "Информация об источнике свойства...", "Alt+F3"},
        {"ActionPropertiesInsert", "Добавить свойство...", "Ins"},
        {"ActionPropertiesUpdate", "Изменить значение...", "F4"},
        {"ActionPropertiesDelete", "Удалить", "Del"},
        {"ActionPropertiesCopy", "Копировать", "Ctrl+C"},
        {"ActionPropertiesPaste", "Вставить", "Ctrl+V"},
        {"ActionPropertiesClipBoard", "Буфер обмена...", "Shift+F3"},
        {"ActionPropertiesInform", "Подробнее...", "F3"},
        {"ActionPropertiesChangeFilter", "Изменить фильтр...", "Alt+F"},
        {"ActionPropertiesSelect", "Выбрать", "Ctrl+Return"},
        {"ActionPropertiesSorting", "Порядок сортировки", "Alt+S"},
        {"ActionPropertiesShowDescriptionInHint", "Показать описания значений свойств", ""},
        {"ActionPropertiesAnalogs", "Поиск аналога...", ""},
    };
    return defs;
}

TPropertiesPanel MakePropertiesPanel(QWidget& owner, const QString& section, int count, const int* images,
                                     TCatalogSpace& space, QToolBar& bar, QTableView& grid, TExpressionListModel& list,
                                     std::function<bool(const QString&)> locate) {
    TPropertiesPanel panel;
    const std::vector<TActionDef>& defs = PropertyActionDefs();
    // A count above the table's size is capped, so 20 gives fourteen actions. images, when given,
    // needs an entry for each action made.
    for (int i = 0; i < count && i < int(defs.size()); ++i) {
        // The owner widget is the parent and deletes the action; the panel's list only points to
        // it.
        auto* action = new QAction(Tr(QString::fromUtf8(defs[size_t(i)].Caption), section), &owner);
        if (images) action->setIcon(CommonIcon(images[i]));
        action->setObjectName(QString::fromLatin1(defs[size_t(i)].Name));
        if (*defs[size_t(i)].Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(defs[size_t(i)].Shortcut)));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        panel.Actions.push_back(action);
    }
    IPropertyPanelProvider* provider = PropertyPanels(space);
    // Filters and Frame stay null on this path, so callers must test them before use.
    if (!provider) {
        bar.hide();
        return panel;
    }
    panel.Filters = new QComboBox(&bar);
    panel.Filters->setObjectName(QStringLiteral("cbPropertiesFilters"));
    bar.addActions(panel.Actions);
    bar.addWidget(panel.Filters);
    // The shortcut context set above works through the widgets that hold the action, so the grid
    // needs the actions as well as the bar.
    grid.addActions(panel.Actions);
    panel.Frame = provider->MakeFrame(space, grid, list, *panel.Filters, panel.Actions, std::move(locate));
    return panel;
}

}  // namespace materials
