/*
 * Queues objects in the designation builder, runs Execute and checks which typo-sizes were
 * rebuilt, what the user was told and whether a save was asked for. The fixture gives the undo
 * manager a writer that only counts, scripts the message service and hooks the builder's window to
 * note its texts before it closes. The builder outlives a test, so the base fixture empties its
 * queue afterwards. Designations are made from a hand-typed property, so the expected result is
 * known in advance.
 */
#include "materials/properties/tests/DesignationFixture.h"

#include "materials/foundation/MessageService.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationBuilder.h"
#include "materials/properties/DesignationBuilderWindow.h"
#include "platform/testing/WindowPicture.h"

#include <QLabel>
#include <QProgressBar>

namespace materials::propertiestest {
namespace {

// Counts the saves the undo manager asks for.
class CountingWriter : public IDatabaseWriter {
public:
    void WriteDirtyObjects(om::System&) override { ++Saves; }
    bool InDatabaseTransaction() const override { return false; }
    int Saves = 0;
};

class DesignationBuilderTest : public DesignationFixture {
protected:
    // The hook is static and runs inside Execute while the window still exists, so what the tests
    // check later is copied into members here.
    DesignationBuilderTest() : messages(scripted) {
        undo.SetSystemHandle(system.get(), &writer);
        TfrmDesignationBuilder::SetBeforeCloseHook([this](TfrmDesignationBuilder& window) {
            ++windowsShown;
            lastProgressMaximum = window.ProgressBar()->maximum();
            caption = window.windowTitle();
            waitText = window.WaitLabel()->text();
        });
    }
    // The hook captured this fixture; left in place, a window shown by a later test would write
    // into a destroyed object.
    ~DesignationBuilderTest() override { TfrmDesignationBuilder::SetBeforeCloseHook(nullptr); }

    // A sortament whose typo-size designations are the text of the auxiliary property.
    TSortament* HandTyped(const std::vector<QString>& texts, std::vector<TTypoSizeValue*>& sizes) {
        // The pattern's single left field is bound to the hidden property, so a rebuilt
        // designation equals that property's text: "10" gives "10".
        TSortament* sortament = Sortament(QStringLiteral("Профиль"));
        Layout(sortament->designationPattern(), {Property(GetHiddenPropDef(*system))});
        for (const QString& text : texts) {
            // The starting designation differs from the text, so finding the text in itemValue
            // proves a rebuild.
            TTypoSizeValue* size = TypoSize(sortament, QStringLiteral("старое"));
            TextValue(size, GetHiddenPropDef(*system), text);
            sizes.push_back(size);
        }
        return sortament;
    }

    // Order matters: the message scope is built on the scripted service, and the undo manager,
    // declared after the writer it points to, is destroyed before it. The object system belongs to
    // the base class and outlives them.
    TScriptedMessageService scripted;
    TMessageServiceScope messages;
    CountingWriter writer;
    TUndoManager undo{QStringLiteral("CustomDummy")};
    int windowsShown = 0;
    int lastProgressMaximum = 0;
    QString caption;
    QString waitText;
};

TEST_F(DesignationBuilderTest, AnObjectQueuedTwiceIsQueuedOnce) {
    TDesignationBuilder& builder = GetDesignationBuilder();
    TSortament* sortament = Sortament(QStringLiteral("Круг"));
    builder.AddObject(sortament);
    builder.AddObject(sortament);
    builder.AddObject(nullptr);
    // Three calls leave one entry: the second is a duplicate and the null object is ignored.
    EXPECT_EQ(builder.Count(), 1);
    // The model's "designation" follow-up list is the builder's queue.
    auto* item = system->create<TPropDefEnumItem>();
    item->setItemValue(QStringLiteral("У1"));
    EXPECT_EQ(builder.Count(), 2);
    EXPECT_EQ(builder.Queue().back(), item);
}

TEST_F(DesignationBuilderTest, AnEmptyQueueShowsTheWindowAndClosesWithoutAMessageOrASave) {
    TDesignationBuilder& builder = GetDesignationBuilder();
    // A save is allowed, yet none follows because nothing was rebuilt. Execute leaves the flag
    // false, so it must be set before a run that should save.
    builder.UpdateDatabase = true;
    builder.Execute(*system, &undo, 2);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_EQ(caption, QStringLiteral("Формирование обозначений типоразмеров"));
    EXPECT_EQ(waitText, QStringLiteral("Ждите..."));
    EXPECT_TRUE(scripted.Shown().empty());
    EXPECT_EQ(writer.Saves, 0);
    EXPECT_FALSE(builder.UpdateDatabase);
}

TEST_F(DesignationBuilderTest, ModeOneReturnsWithoutAWindowAndStillEmptiesTheQueue) {
    TDesignationBuilder& builder = GetDesignationBuilder();
    builder.AddObject(Sortament(QStringLiteral("Круг")));
    // Mode 1 shows no window, but the queue is dropped all the same and does not carry over to the
    // next run.
    builder.Execute(*system, &undo, 1);
    EXPECT_EQ(windowsShown, 0);
    EXPECT_EQ(builder.Count(), 0);
    EXPECT_FALSE(builder.UpdateDatabase);
}

TEST_F(DesignationBuilderTest, OverLongDesignationsAreCountedInOneMessageAndTheOthersRebuilt) {
    std::vector<TTypoSizeValue*> sizes;
    // 300 characters exceed the permitted length; three of the five texts are this long, hence the
    // 3 in the message.
    const QString tooLong(300, u'ж');
    TSortament* sortament =
        HandTyped({QStringLiteral("10"), tooLong, QStringLiteral("12"), tooLong, tooLong}, sizes);
    TDesignationBuilder& builder = GetDesignationBuilder();
    builder.AddObject(sortament);
    builder.UpdateDatabase = true;
    builder.Execute(*system, &undo, 2);
    ASSERT_EQ(scripted.Shown().size(), 1u);
    EXPECT_EQ(scripted.Last().Text,
              QStringLiteral("Не сформировано обозначение для 3 типоразмеров.\nПревышена допустимая длина обозначения."));
    EXPECT_EQ(sizes[0]->itemValue(), QStringLiteral("10"));
    EXPECT_EQ(sizes[2]->itemValue(), QStringLiteral("12"));
    // A refused typo-size gets a fixed placeholder, neither its old designation nor a shortened
    // new one.
    EXPECT_EQ(sizes[1]->itemValue(), QStringLiteral("Обозначение не сформировано"));
    // The sortament's first typo-size (made with it) is rebuilt too: six in all.
    EXPECT_EQ(lastProgressMaximum, 6);
    EXPECT_EQ(writer.Saves, 1);
    EXPECT_EQ(builder.Count(), 0);
}

TEST_F(DesignationBuilderTest, WithAnUndoBlockOpenNothingIsSaved) {
    std::vector<TTypoSizeValue*> sizes;
    TSortament* sortament = HandTyped({QStringLiteral("20")}, sizes);
    undo.Start();  // writes what was pending before the block
    // Taken after Start(), whose own write would otherwise be counted against the builder.
    const int savesBefore = writer.Saves;
    TDesignationBuilder& builder = GetDesignationBuilder();
    builder.AddObject(sortament);
    builder.UpdateDatabase = true;
    builder.Execute(*system, &undo, 2);
    EXPECT_EQ(sizes[0]->itemValue(), QStringLiteral("20"));
    // The rebuild still happens; just the save is left out while the block is open, although
    // UpdateDatabase was true.
    EXPECT_EQ(writer.Saves, savesBefore);
    undo.Commit();
}

TEST_F(DesignationBuilderTest, EnumerationItemsAndTypoSizesLeadToTheirTypoSizes) {
    std::vector<TTypoSizeValue*> sizes;
    HandTyped({QStringLiteral("a"), QStringLiteral("b")}, sizes);
    TPropDef* kind = TextProp(QStringLiteral("Исполнение"));
    kind->setPropType(1);
    auto* item = system->create<TPropDefEnumItem>();
    item->setPropDef(kind);
    auto* value = system->create<TPropValue>();
    value->setPropDef(kind);
    value->setFormatType(5);
    value->setEnumItem(item);
    // This ties the item to a typo-size: the value refers to the item and belongs to sizes[1].
    value->setPropHavingObject(sizes[1]);
    auto* material = system->create<TMaterial>();
    // Results keep the order of first discovery without repeats: the item gives sizes[1], sizes[0]
    // stands for itself, the material gives nothing, and the last sizes[1] is already there.
    const std::vector<om::Object*> found = TDesignationRebuild::TypoSizesOf({item, sizes[0], material, sizes[1]});
    EXPECT_EQ(found, (std::vector<om::Object*>{sizes[1], sizes[0]}));
}

TEST_F(DesignationBuilderTest, ADeletedQueuedObjectIsLeftAlone) {
    std::vector<TTypoSizeValue*> sizes;
    HandTyped({QStringLiteral("a"), QStringLiteral("b")}, sizes);
    TDesignationBuilder& builder = GetDesignationBuilder();
    builder.AddObject(sizes[0]);
    builder.AddObject(sizes[1]);
    // The queue still holds this pointer, so LiveQueue has to drop it and Execute must not follow
    // it.
    sizes[0]->deleteObject();  // never stored: freed
    EXPECT_EQ(builder.LiveQueue(*system), (std::vector<om::Object*>{sizes[1]}));
    builder.Execute(*system, &undo, 2);
    EXPECT_EQ(sizes[1]->itemValue(), QStringLiteral("b"));
}

TEST_F(DesignationBuilderTest, RecalculatingASortamentPatternRebuildsItsTypoSizesNow) {
    std::vector<TTypoSizeValue*> sizes;
    TSortament* sortament = HandTyped({QStringLiteral("30")}, sizes);
    TDesignationPattern* pattern = sortament->designationPattern();
    // With this flag set, the call below runs the builder at once instead of just queueing, and
    // clears the flag.
    pattern->NeedRecalculateDesignations = true;
    pattern->RecalulateDesignations(false);
    EXPECT_EQ(windowsShown, 1);
    EXPECT_EQ(sizes[0]->itemValue(), QStringLiteral("30"));
    EXPECT_EQ(writer.Saves, 0);
    EXPECT_FALSE(pattern->NeedRecalculateDesignations);
}

// The window while it works: its caption and the request to wait, above the progress.
TEST_F(DesignationBuilderTest, PictureOfTheWindow) {
    std::vector<TTypoSizeValue*> sizes;
    TSortament* sortament = HandTyped({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, sizes);
    bool pictured = false;
    // Replaces the fixture's hook, so windowsShown is not counted here. It refers to a local
    // variable, so no window may be shown after the test body ends.
    TfrmDesignationBuilder::SetBeforeCloseHook([&pictured](TfrmDesignationBuilder& window) {
        window.ProgressBar()->setValue(2);
        pictured = true;
        EXPECT_TRUE(suite::testing::CheckWindowPicture(window,
                                                       QStringLiteral(SUITE_PROPERTIES_SHOT_DIR "/designation-builder.png"),
                                                       {DesignationBuilderCaption(), QStringLiteral("Ждите...")}));
        EXPECT_TRUE(window.ProgressBar()->isVisible());
    });
    GetDesignationBuilder().AddObject(sortament);
    GetDesignationBuilder().Execute(*system, &undo, 2);
    // The checks sit inside the hook; without this line the test would pass if the hook never ran.
    EXPECT_TRUE(pictured) << "the window was shown";
}

}  // namespace
}  // namespace materials::propertiestest
