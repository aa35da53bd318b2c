#pragma once
// The property panel of a catalog window: its fourteen commands and the frame the property-value windows make
// (IPropertyPanelProvider, registered by the property values).

#include "materials/catalog/core/Extensions.h"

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

// The property panel of a catalog window: the first `count` property commands (captions in the window's localizer
// section, the pictures by position when given), disabled until the frame enables them, acting within the widget
// that has them; then the frame the space's property panel provider makes, with the commands on the bar and the
// grid and the filter combo on the bar. Without a provider no frame: the bar is hidden and the grid only shows the
// values.
struct TPropertiesPanel {
    QList<QAction*> Actions;
    QComboBox* Filters = nullptr;
    std::unique_ptr<IPropertiesFrame> Frame;
};
TPropertiesPanel MakePropertiesPanel(QWidget& owner, const QString& section, int count, const int* images,
                                     TCatalogSpace& space, QToolBar& bar, QTableView& grid, TExpressionListModel& list,
                                     std::function<bool(const QString&)> locate);

}  // namespace materials
