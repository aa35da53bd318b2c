#pragma once
// The choice of a property definition of the external classifier ("Выбор типа свойства", TfrmSelectExternalPropDef):
// the definitions of every category by name, each with its unit, its type and its category. The window shows it.

#include "materials/catalog/core/CatalogSpace.h"

#include <QStringList>

#include <vector>

namespace materials {

class TSelectExternalPropDefLogic {
public:
    enum TColumn : int { colName = 0, colUnit, colType, colCategory, colCount };

    explicit TSelectExternalPropDefLogic(TCatalogSpace& space);

    // Reads the definitions again (the classifier may have changed since the last choice).
    void Refresh();
    int RowCount() const { return int(rows_.size()); }
    // The definition of a row; none out of range.
    om::Object* Definition(int row) const;
    // The row of a definition; -1 when it is not listed.
    int RowOf(om::Object* definition) const;
    // "Наименование", "Ед.изм.", "Тип", "Категория".
    static QStringList Headers();
    QString Cell(int row, int column) const;
    // "Вы&брать" needs a focused row.
    bool SelectEnabled(int focusedRow) const { return Definition(focusedRow) != nullptr; }

private:
    TCatalogSpace& space_;
    std::vector<om::Object*> rows_;
};

}  // namespace materials
