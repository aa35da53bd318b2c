/*
 * Checks that filling a combo box drops its earlier items and keeps the order of the standard
 * colours.
 */
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/widgets/ColorItems.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include "materials/foundation/widgets/tests/WidgetTestApplication.h"

using namespace materials;

TEST(ColorUtilsTest, ComboGetsTheSixteenColoursInListOrder) {
    // Qt widgets need an application object before the first one is made.
    WidgetTestApplication();
    QComboBox combo;
    combo.addItem(QStringLiteral("старый"));
    FillColorItems(&combo);
    // Seventeen would mean the old item had survived.
    ASSERT_EQ(combo.count(), 16);
    EXPECT_EQ(combo.itemText(9), QStringLiteral("Красный"));
    EXPECT_EQ(combo.itemData(9).value<TColor>(), RGBColor(255, 0, 0));
}
