/*
 * Checks the parent climb on two chains, a frame directly in a form and a frame two levels below a
 * plain named container, before and after an object space is set.
 */
#include "materials/foundation/Exception.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/tests/SpaceFixture.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace materials {
namespace {

TEST(ObjectSpaceFormTest, FramesFindTheObjectSpaceOfTheirWindow) {
    spacetest::SpaceWidgetApplication();
    TObjectSpace space;
    TObjectSpaceForm form;
    QWidget frameInForm(&form);
    // A form without an object space does not end the search with an error; the chain just runs
    // out.
    EXPECT_EQ(GetFrameObjectSpace(&frameInForm), nullptr);
    form.SetObjectSpace(&space);
    EXPECT_EQ(GetFrameObjectSpace(&frameInForm), &space);
    QWidget container;
    QWidget inner(&container);
    QWidget frame(&inner);
    EXPECT_EQ(GetFrameObjectSpace(&frame), nullptr);
    SetWidgetObjectSpace(&container, &space);
    EXPECT_EQ(GetFrameObjectSpace(&frame), &space);
    EXPECT_EQ(GetFrameObjectSpace(&container), nullptr);  // the search starts at the parent
    EXPECT_EQ(GetFrameUndoManager(&frame), nullptr);      // not connected
    // The window's own look-up raises where the frame look-ups return null.
    EXPECT_THROW(TObjectSpaceForm().GetUndoManager(), EMaterialsError);
}

}  // namespace
}  // namespace materials
