// The coatings' visibility under the user's material filter, which the server's windows install.

#include "materials/automation/tests/CoatingAssignments.h"
#include "materials/automation/windows/AutomationWindows.h"
#include "materials/model/ModelServices.h"
#include "materials/space/ObjectSpace.h"

#include <gtest/gtest.h>

namespace materials::automationtest {
namespace {

// Pins when a coating counts as visible: nothing is visible until an assignment exists, and one
// made to a group also reaches the material inside it. The property must match as well, so a newly
// created one gives false, as do an empty material, an empty property or an unknown identifier.
// The other test checks that the window services replace the space's filter object only while they
// live.
TEST_F(AutomationCoatingTest, CoatingIsVisibleForTheMaterialOrAParentGroup) {
    EXPECT_FALSE(IsCoatingVisibleForMaterial(coating, material->objectID(), prop->objectID()));
    Assign(group);
    EXPECT_TRUE(IsCoatingVisibleForMaterial(coating, material->objectID(), prop->objectID())) << "through the group";
    EXPECT_TRUE(IsCoatingVisibleForMaterial(coating, group->objectID(), prop->objectID()));
    auto* other = system->create<TPropDef>();
    EXPECT_FALSE(IsCoatingVisibleForMaterial(coating, material->objectID(), other->objectID()));
    EXPECT_FALSE(IsCoatingVisibleForMaterial(coating, QString(), prop->objectID()));
    EXPECT_FALSE(IsCoatingVisibleForMaterial(coating, material->objectID(), QString()));
    EXPECT_FALSE(IsCoatingVisibleForMaterial(coating, QStringLiteral("VNONE"), prop->objectID()));
}

TEST(AutomationWindowsTest, WindowsFillTheCoatingHookAndGiveItBack) {
    TObjectSpace space;
    ConfigurationFilterServices& own = space.Services().Filters();
    {
        // The inner scope makes the destructor run before the last check, which compares
        // addresses.
        TAutomationWindows windows(space);
        EXPECT_NE(&space.Services().Filters(), &own);
    }
    EXPECT_EQ(&space.Services().Filters(), &own);
}

}  // namespace
}  // namespace materials::automationtest
