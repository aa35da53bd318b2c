/*
 * Fills a combo box from StandardColors() in list order; a null combo box is ignored.
 */
#include "materials/foundation/widgets/ColorItems.h"

#include "materials/foundation/ColorUtils.h"

#include <QComboBox>

namespace materials {

void FillColorItems(QComboBox* combo) {
    if (!combo) return;
    combo->clear();
    for (const auto& [name, color] : StandardColors()) combo->addItem(name, QVariant::fromValue(color));
}

}  // namespace materials
