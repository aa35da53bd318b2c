/*
 * Drives the joint model the way an editing session would. Init fixes the joint type, SetParametrs
 * gives pack width, diameter and pitches, AddElement and AddAperture place catalogue parts around
 * the packet, and the tests read back flags, warnings, views and texts. The fixture owns the model
 * and counts its callbacks; tests that need an unusual part edit the catalogue before a load. The
 * tests at the end feed TKRLocations hand-written texts made of a head, part entries and a
 * position block, and check what is read and which input raises Error.
 */
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TKRManager.h"
#include "quillon/component/tests/ComponentTestEnvironment.h"
#include "quillon/component/tests/ContentFixture.h"
#include "quillon/component/tests/TypoSizeFixtures.h"

#include "quillon/core/Errors.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using testing::ContentTest;
using testing::SessionLogLinesWith;

// Class OIDs as the fixture's catalogue spells them. Tests use them both to look parts up and to
// find the catalogue entry they want to change.
const QString kBolt = QStringLiteral("CLS_BOLT_GOST7798");
const QString kWasher = QStringLiteral("CLS_WASHER_GOST11371");
const QString kNut = QStringLiteral("CLS_NUT_GOST5915");
const QString kStud = QStringLiteral("CLS_STUD_GOST22032");
const QString kHole = QStringLiteral("CLS_HOLE_ISO273");
// These two name joint types, not parts. They stand after "TKR:" in a location text and decide
// which thread a measured pitch belongs to.
const QString kBoltOID = QStringLiteral("A259_9F066DC33FC24FFC");
const QString kStudOID = QStringLiteral("A259_839C6856C6D54DC4");

// The cast turns a missing node, or one of another kind, into null. AddElement answers null with
// null, so a wrong OID surfaces in the ASSERT_NE around the call.
AbstractPartNode* part(const QString& oid) {
    return dynamic_cast<AbstractPartNode*>(Content::GetNodeByOID(oid));
}

class TKRModelTest : public ContentTest {
protected:
    // A new set of the joint type with the frame's starting values.
    void start(TJoiningType type, const QString& docType = QStringLiteral("3DSolid")) {
        // The catalogue is loaded here, so a test that changes a part must do so before calling
        // start.
        load();
        state.DocumentID = docType;
        model.Init(&state, type, docType, false);
        // The callbacks are hooked up before SetParametrs, so both counters may be above zero when
        // start returns. Tests therefore compare with a value saved beforehand, not with zero.
        model.OnCheckCompatibility = [this](InstanceHolder*, int) { ++checks; };
        model.OnChangeParameter = [this] { ++parameterChanges; };
        model.SetParametrs(docType == QLatin1String("2D") ? QStringLiteral("Спереди") : QString(), 50, 10, 1.5, 1.5,
                           false);
    }
    // Looks the holder up by its present position, so the same index can mean another part after
    // an add, a move or a removal. The index must be that of an existing element.
    InstanceHolder* holderOf(int index) { return model.GetElement(index)->GetInstanceHolder(); }

    TKRManager model;
    int checks = 0;
    int parameterChanges = 0;
};

TEST_F(TKRModelTest, ANewSetHoldsThePivotAndThePacketAndWashersGoBeforeOrAfterThePacket) {
    start(jtBolt);
    // The pivot at 0 and the packet at 1 exist before a part is chosen; the pivot is then a slot
    // without an instance.
    EXPECT_EQ(model.ElementCount(), 2);
    EXPECT_EQ(model.PacketIndex(), 1);
    EXPECT_TRUE(model.Compatible());
    // Parts added on the packet are inserted before it, which shifts it from 1 to 2; parts added
    // under it go behind and leave PacketIndex alone.
    ASSERT_NE(model.AddElement(part(kWasher), pOnPacket), nullptr);
    EXPECT_EQ(model.ElementCount(), 3);
    EXPECT_EQ(model.PacketIndex(), 2);
    EXPECT_EQ(model.GetElement(1)->ElementType(), 5);
    ASSERT_NE(model.AddElement(part(kNut), pUnderPacket), nullptr);
    EXPECT_EQ(model.GetElement(3)->ElementType(), 4);
    EXPECT_EQ(model.IndexOf(holderOf(3)), 3);
    // A stud does not go on a bolt's set; a hole not on a set without holes.
    EXPECT_EQ(model.AddElement(part(kStud), pOnPacket), nullptr);
    EXPECT_EQ(model.AddElement(part(kHole), pOnPacket), nullptr);
    // A refused part gives null and leaves the set as it was, hence the unchanged count of 4.
    EXPECT_EQ(model.AddElement(nullptr, pOnPacket), nullptr);
    EXPECT_EQ(model.ElementCount(), 4);
    // The washer fits on the bolt only once the bolt is there; then it takes the set's diameter.
    ASSERT_NE(model.AddElement(part(kBolt), pOnPacket), nullptr);
    // The bolt fills the pivot slot and adds no element, so washer and nut keep the indexes 1 and
    // 3 used below.
    EXPECT_EQ(model.GetPivot()->ThreadDiameter(), 10);
    EXPECT_EQ(model.GetPivot()->ThreadStep(), 1.5);
    EXPECT_EQ(static_cast<ExternalElement*>(model.GetElement(1))->Width(), 2);
    EXPECT_TRUE(model.Compatible()) << model.GetElementWarningString(holderOf(3)).toStdString();
    // A lone bar is the text of an element without warnings; it is not empty.
    EXPECT_EQ(model.GetElementWarningString(holderOf(1)), "|");
    // Moving: the washer may go down past the packet, the nut is last.
    EXPECT_FALSE(model.CanMoveUp(holderOf(1)));
    // The washer stands directly after the pivot, which keeps the first place, so its only way is
    // down.
    EXPECT_TRUE(model.CanMoveDown(holderOf(1)));
    EXPECT_FALSE(model.CanMoveDown(holderOf(3)));
    EXPECT_FALSE(model.CanMoveUp(holderOf(0)));
    // MoveDown returns the new index. Washer and packet change places: the washer goes from 1 to 2
    // and the packet from 2 to 1.
    EXPECT_EQ(model.MoveDown(holderOf(1)), 2);
    EXPECT_EQ(model.PacketIndex(), 1);
    // The nut was not touched by the move and is still at 3; pivot, packet and washer remain.
    model.RemoveElement(holderOf(3));
    EXPECT_EQ(model.ElementCount(), 3);
}

TEST_F(TKRModelTest, ADiameterWithoutTheCurrentPitchTakesItsLargestAndTheSameParametersDoNothing) {
    start(jtBolt);
    model.AddElement(part(kBolt), pOnPacket);
    // Diameter 12 has a pitch of 1.5 in the thread table, so the requested one is kept.
    model.SetParametrs(QString(), 50, 12, 1.5, 1.5, false);
    EXPECT_EQ(model.TKRThreadStep(), 1.5);
    // Diameter 24 offers 0.75, 1, 2 and 3 but not 1.5, so both pitches fall to the largest, 3.
    model.SetParametrs(QString(), 50, 24, 1.5, 1.5, false);
    EXPECT_EQ(model.TKRThreadStep(), 3);
    EXPECT_EQ(model.TKRSecondThreadStep(), 3);
    // 13 is not in the thread table. Its only listed pitch is "0", and that replaces the 3 that
    // was passed.
    model.SetParametrs(QString(), 50, 13, 3, 3, false);
    EXPECT_EQ(model.TKRThreadStep(), 0);
    const int checksBefore = checks;
    const int changesBefore = parameterChanges;
    // The pitches have to be given as 0 here: the model stored 0 in place of 3, and only values
    // equal to the stored ones count as no change.
    model.SetParametrs(QString(), 50, 13, 0, 0, false);
    EXPECT_EQ(checks, checksBefore);
    EXPECT_EQ(parameterChanges, changesBefore);
    // The single setter makes the same comparison, so a repeated diameter starts no new check
    // either.
    model.SetTKRThreadDiameter(13);
    EXPECT_EQ(checks, checksBefore);
    // A size the bolt class lacks is flagged on the bolt.
    EXPECT_TRUE(HasFlag(model.GetPivot()->Compatibility(), cfDiameter));
    EXPECT_FALSE(model.Compatible());
    // The old pitch 0 is not one of 16's pitches, so the largest, 2, is taken. The flag goes away
    // without the bolt being added again.
    model.SetTKRThreadDiameter(16);
    EXPECT_EQ(model.TKRThreadStep(), 2);
    EXPECT_TRUE(model.Compatible());
}

TEST_F(TKRModelTest, AValueIsFoundInAColumnThatWritesItWithADecimalComma) {
    // Rewrites one diameter cell of the bolt's first table. This must precede start, which loads
    // the catalogue.
    for (outside::partsserver::PartClass& cls : catalog().classes)
        if (cls.oid == kBolt)
            for (QStringList& row : cls.tables[0].rows)
                if (row[0] == QLatin1String("12"))
                    row[0] = QStringLiteral("12,5");
    start(jtBolt);
    model.AddElement(part(kBolt), pOnPacket);
    Pivot& bolt = *model.GetPivot();
    // The search compares numbers, so 12.5 finds the cell "12,5". The attribute keeps the cell's
    // own spelling, while the filter returns the number.
    EXPECT_TRUE(bolt.SetParametr(atPivotDiameter, 12.5));
    EXPECT_EQ(bolt.FindAttrByType(atPivotDiameter)->Value(), "12,5");
    EXPECT_EQ(bolt.GetFilter(atPivotDiameter), 12.5);
    // GetFilter has two negative answers, -2 here and -1 for the reset filter below, so a test for
    // less than zero does not tell them apart.
    EXPECT_EQ(bolt.GetFilter(atHoleDiameter), -2);
    // -1 resets the filter and reports false; the process-wide prefilter stays.
    Content::SetPreFilter(QStringLiteral("[Резьба][Шаг резьбы] = \"1.75\"\x01\x02"));
    // Gives the bolt a prefilter of its own, different from the process-wide one, so that a mix-up
    // of the two would show in the check of Content::PreFilter().
    bolt.SetPrefilter(QStringLiteral("other\x01\x02"));
    EXPECT_FALSE(bolt.SetParametr(atPivotDiameter, -1));
    EXPECT_EQ(bolt.GetFilter(atPivotDiameter), -1);
    EXPECT_EQ(Content::PreFilter(), QStringLiteral("[Резьба][Шаг резьбы] = \"1.75\"\x01\x02"));
    // The prefilter belongs to the process, not to the fixture; left in place it would reach into
    // the tests that run after this one.
    Content::ClearPrefilter();
}

TEST_F(TKRModelTest, APivotTooShortForTheStackTakesTheShortestLengthThatReachesIt) {
    start(jtBolt);
    model.AddElement(part(kBolt), pOnPacket);
    // The packet is 50 wide and nothing else is on the bolt yet, so a length of 50 is just enough.
    EXPECT_EQ(model.GetPivot()->PivotLength(), 50);
    model.AddElement(part(kWasher), pOnPacket);  // 2 mm: the stack ends at 52
    Pivot& bolt = *model.GetPivot();
    // With the stack ending at 52 the 50 no longer reaches; 60 is the shortest length left.
    EXPECT_EQ(bolt.PivotLength(), 60);
    const Attribute* length = bolt.FindAttrByType(atPivotLength);
    ASSERT_NE(length, nullptr);
    // Rows that are too short are disabled, not removed, so RowCount still covers them. The loop
    // checks both directions: a row is enabled exactly when its length is at least 52.
    ParamTable& table = *length->OwnerPT();
    for (int row = 0; row < table.RowCount(); ++row)
        EXPECT_EQ(table.GetRow(row).Enabled, table.GetRow(row).GetInternalValue(length->OwnerColInd()).toDouble() >= 52)
            << row;
    EXPECT_TRUE(model.Compatible());
    // A stack no length reaches is flagged on the bolt (packet) and on the washer below it.
    model.AddElement(part(kWasher), pUnderPacket);
    // A packet of 200 is beyond the bolt's lengths, and 14 is a diameter the washer lacks, so the
    // washer below the packet collects two warnings at once.
    model.SetParametrs(QString(), 200, 14, 1.5, 1.5, false);
    // The order is pivot 0, upper washer 1, packet 2, lower washer 3.
    InstanceHolder* below = holderOf(3);
    // The text has one entry per problem, each closed by a bar: first the diameter, then the
    // length.
    EXPECT_TRUE(HasFlag(model.GetPivot()->Compatibility(), cfOnPivot));
    EXPECT_EQ(model.GetElementWarningString(below),
              "|- невозможно установить заданный диаметр для этого изделия;|- длины болта недостаточно для вставки "
              "этого изделия;|");
    // Without a holder the text is empty, unlike the lone bar of an element that has no warnings.
    EXPECT_EQ(model.GetElementWarningString(nullptr), "");
}

TEST_F(TKRModelTest, AStudOfItsOwnPitchesKeepsTheBlindHoleFlagClear) {
    start(jtStud);
    ASSERT_NE(model.AddElement(part(kStud), pUnderPacket), nullptr);
    // The stud becomes the pivot although it was added under the packet; the position does not
    // matter for a pivot part.
    EXPECT_EQ(model.GetPivot()->ElementType(), 3);
    EXPECT_EQ(model.AddElement(part(kBolt), pOnPacket), nullptr);
    // The cast is unchecked and relies on the pivot having just been built from a stud part.
    auto& stud = static_cast<Stud&>(*model.GetPivot());
    EXPECT_EQ(stud.SecondThreadStep(), 1.5);
    // An aperture length of 1 makes the recalculation raise cfMaxLength for this stud of type 3.
    // The second half repeats the same steps with type 13 and expects the flag to stay clear.
    model.SetPacketApertureLength(1);
    model.RecalcCompatibility(true);
    EXPECT_TRUE(HasFlag(stud.Compatibility(), cfMaxLength));
    // A stud of part type 13 never touches flag 1.
    for (outside::partsserver::PartClass& cls : catalog().classes)
        if (cls.oid == kStud)
            cls.partType = 13;
    // The nodes loaded so far were built from the old part type; clearing them lets start load the
    // changed class.
    Content::Clear();
    start(jtStud);
    model.AddElement(part(kStud), pUnderPacket);
    EXPECT_EQ(model.GetPivot()->ElementType(), 13);
    model.SetPacketApertureLength(1);
    model.RecalcCompatibility(true);
    EXPECT_FALSE(HasFlag(model.GetPivot()->Compatibility(), cfMaxLength));
}

TEST_F(TKRModelTest, AnElementWithoutPresentationTableOffersNoView) {
    // Takes the presentation table away from the nut only, so the bolt still offers views and the
    // two can be compared within one set.
    for (outside::partsserver::PartClass& cls : catalog().classes)
        if (cls.oid == kNut)
            cls.tables.erase(std::remove_if(cls.tables.begin(), cls.tables.end(),
                                            [](const auto& t) { return t.name == QStringLiteral("Отображение"); }),
                             cls.tables.end());
    start(jtBolt, QStringLiteral("2D"));
    model.AddElement(part(kBolt), pOnPacket);
    // For a 2D document start passes this view to the set, and the pivot takes it over when it is
    // added.
    EXPECT_EQ(model.GetPivot()->View(), "Спереди");
    EXPECT_EQ(model.GetPivot()->Detalization(), "Стандартный");
    model.SetTKRView2D(QStringLiteral("Сверху"));
    EXPECT_EQ(model.GetPivot()->View(), "Сверху");
    // With the bolt alone in the set, its own views are the ones on offer.
    EXPECT_EQ(model.AvailableViews()[svLeft], true);
    model.AddElement(part(kNut), pUnderPacket);
    Element& nut = *model.GetElement(2);
    EXPECT_EQ(nut.View(), "");
    EXPECT_EQ(nut.Detalization(), "");
    // The set is still shown from above, but the nut takes no view it does not have: its name
    // stays empty and its array all false.
    EXPECT_EQ(nut.HasView(), TViewArray{});
    // A view is available only if the parts of the set share it, so one part without views clears
    // the whole array.
    EXPECT_EQ(model.AvailableViews(), TViewArray{});
}

TEST_F(TKRModelTest, TheLocationTextListsThePartsAroundThePacketAndReadsBack) {
    start(jtBoltAperture, QStringLiteral("2D"));
    model.AddElement(part(kBolt), pOnPacket);
    model.AddElement(part(kWasher), pOnPacket);
    model.AddElement(part(kWasher), pUnderPacket);
    model.AddElement(part(kNut), pUnderPacket);
    // The hole goes into a list of its own: it is written to the location text but takes no place
    // in the stack.
    ASSERT_NE(model.AddAperture(part(kHole), 0), nullptr);
    model.SetTKRView2D(QStringLiteral("Сверху"));
    // The head reads: 5 parts, packet index 2, pack width 50, diameter 10, the two pitches, an
    // empty code and the view. The part entries follow.
    const QString location = model.GetTKRLocation(false);
    ASSERT_TRUE(location.startsWith(QStringLiteral("TKR:A259_3A46F059F284433A[5;2;50;10;1.5;1.5;;Сверху;[")))
        << location.toStdString();
    TKRLocations info;
    info.SetTKRLocation(location);
    EXPECT_EQ(info.PartCount(), 5);
    EXPECT_EQ(info.PackIndex(), 2);
    EXPECT_EQ(info.TKRCode(), "");
    EXPECT_EQ(info.TKRView(), svTop);
    // Parts are written in stack order with the hole last. Kind is true for the hole alone;
    // position is true for what lies above the packet, here bolt and first washer.
    const QStringList oids{kBolt, kWasher, kWasher, kNut, kHole};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(info.PartOIDs(i), oids[i]) << i;
        EXPECT_EQ(info.PartKinds(i), i == 4) << i;
        EXPECT_EQ(info.PartPositions(i), i < 2) << i;
        EXPECT_TRUE(info.PartLocations(i).startsWith(QStringLiteral("FAVLOC:") + oids[i] + QLatin1Char('['))) << i;
    }
    // The position block of the hole's placement: its parameters in place of the keys, codes and values listed.
    const QString block = TKRLocations::GetLocationPosParams(location);
    EXPECT_TRUE(block.startsWith(QStringLiteral("{[")));
    EXPECT_TRUE(block.contains(QStringLiteral("<<|[H]|[SL]|[D]|[P]|><"))) << block.toStdString();
    // The two functions cut the text at the same place, so their results joined give it back
    // whole.
    EXPECT_EQ(TKRLocations::GetUnPosLocation(location) + block, location);
    // Having a block is not enough to count as a position location.
    EXPECT_FALSE(info.IsPosLocation());

    // The set comes back from its text, washers and nut included.
    TKRManager copy;
    copy.Init(&state, jtBoltAperture, QStringLiteral("2D"), false);
    EXPECT_TRUE(copy.RestoreOnTKRLocation(location));
    // This 5 is not the 5 of PartCount: here it is pivot, two washers, nut and packet, while the
    // text counts the hole and leaves out the packet.
    EXPECT_EQ(copy.ElementCount(), 5);
    EXPECT_EQ(copy.PacketIndex(), 2);
    ASSERT_NE(copy.FirstAperture(), nullptr);
    EXPECT_EQ(copy.TKRView2D(), "Сверху");
    // Compared without the position block, so only the head and the part entries have to survive
    // the round trip.
    EXPECT_EQ(TKRLocations::GetUnPosLocation(copy.GetTKRLocation(false)), TKRLocations::GetUnPosLocation(location));
    // The caller stores the text to compare with; ConfigIsChanged holds the present set against
    // it, so widening the pack from 50 to 60 turns it true.
    copy.SavedLocation = location;
    EXPECT_FALSE(copy.ConfigIsChanged());
    copy.SetTKRPackWidth(60);
    EXPECT_TRUE(copy.ConfigIsChanged());
}

TEST_F(TKRModelTest, DescriptionAndDesignationNameThePartsInStackOrder) {
    start(jtBoltAperture, QStringLiteral("2D"));
    model.AddElement(part(kBolt), pOnPacket);
    model.AddElement(part(kNut), pUnderPacket);
    model.AddAperture(part(kHole), 0);
    // Joint prefix first, then the standards of bolt, nut and hole in stack order, parted by
    // semicolons.
    EXPECT_EQ(model.TKRDesignation(), "БГО(ГОСТ 7798-70;ГОСТ 5915-70;ISO 273)");
    const QString description = model.TKRDescription();
    EXPECT_TRUE(description.startsWith(QStringLiteral("Изделия над скрепляемыми деталями:(Болт М10x")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral(");Изделия под скрепляемыми деталями:(Гайка М10 ГОСТ 5915-70);")));
    EXPECT_TRUE(description.endsWith(QStringLiteral("Отверстие упорного конца:(Отверстие 10.5 ISO 273);")))
        << description.toStdString();
    // Twelve more washers push the description past its limit, and it is then cut to exactly 255
    // characters.
    for (int i = 0; i < 12; ++i)
        model.AddElement(part(kWasher), pOnPacket);
    EXPECT_EQ(model.TKRDescription().size(), 255);
    // The same OID opens this joint type's location texts, and the command equals the one
    // JoiningTypeData holds for jtBoltAperture.
    EXPECT_EQ(model.TKROID(), "A259_3A46F059F284433A");
    EXPECT_EQ(model.TKRCommand(), 768);
    EXPECT_EQ(model.GetConfigImagePath(), "Pictures\\Tkr\\Norvex_Bolt_Connection.jpg");
}

TEST_F(TKRModelTest, ALocationNamingAPartNotLoadedStopsTheRestore) {
    start(jtBolt);
    model.AddElement(part(kBolt), pOnPacket);
    QString location = model.GetTKRLocation(false);
    // Replaces the OID wherever it occurs in the text, so the unknown class is named consistently.
    location.replace(kBolt, QStringLiteral("NO_SUCH_CLASS"));
    TKRManager copy;
    copy.Init(&state, jtBolt, QStringLiteral("3DSolid"), false);
    // The restore reports false and leaves the pivot slot without an instance, so a caller has to
    // look at the result before using the set.
    EXPECT_FALSE(copy.RestoreOnTKRLocation(location));
    EXPECT_EQ(copy.GetPivot()->GetInstanceHolder(), nullptr);
}

TEST(TKRLocationsTest, PositionBlocksGiveMeasuredValuesPitchesByJointTypeAndThePrefilter) {
    // The head promises one part but no entry follows; that is allowed, and these checks concern
    // the block alone.
    const QString head = QStringLiteral("[1;1;50;10;1.5;1.5;;Спереди;]");
    const auto text = [&](const QString& oid, const QString& block) { return QStringLiteral("TKR:") + oid + head + block; };
    TKRLocations info;
    info.SetTKRLocation(text(kStudOID, QStringLiteral("{[H][0]\r[SL][0]\r[D][0]\r[P][1.25]\r<<|[H]|[SL]|[D]|[P]|><|>>}")));
    // For a stud joint the measured [P] is the pitch of the second thread. The first one stays at
    // -1, meaning not measured.
    EXPECT_EQ(info.PosSecondThreadStep(), 1.25);
    EXPECT_EQ(info.PosThreadStep(), -1);
    EXPECT_TRUE(info.IsPosLocation());
    // The prefilter is built from the names between "><" and ">>". None are listed here, so it is
    // empty although the block has value lines.
    EXPECT_EQ(info.PreFilter(), "");
    info.SetTKRLocation(text(kBoltOID, QStringLiteral("{[L][12]\r[SL][0]\r[d][11]\r[P][0]\r<<|[H]|[SL]|[D]|[P]|><|[d]|[L]|>>}")));
    EXPECT_EQ(info.PosPackWidth(), 12);
    EXPECT_EQ(info.PosApertureDiam(), 11);
    EXPECT_EQ(info.PosThreadStep(), 0);
    // A pitch of 0 means a plain hole, so the thread comes from the clearance table: 11 lies
    // between 10.5 and 13 and gives 10.
    EXPECT_EQ(info.PosThreadDiameter(), 10);
    // The entries follow the order of the name list, [d] before [L], not that of the value lines.
    // Each ends with \x01 and the whole with \x02.
    EXPECT_EQ(info.PreFilter(), QStringLiteral("[ВАНТРЕЛ 3D][Placement] [d]=11\x01[ВАНТРЕЛ 3D][Placement] [L]=12\x01\x02"));
    info.SetTKRLocation(text(kBoltOID, QStringLiteral("{[L][12]\r[SL][0]\r[d][11]\r[P][1.5]\r<<|[H]|[SL]|[D]|[P]|><|>>}")));
    // With a pitch of 1.5 the hole is itself threaded, so its 11 is taken as the thread diameter
    // without the table.
    EXPECT_EQ(info.PosThreadDiameter(), 11);
    info.SetTKRLocation(text(kBoltOID, QStringLiteral("{[L][12]\r[SL][0]\r[d][200]\r[P][0]\r<<|[H]|[SL]|[D]|[P]|><|>>}")));
    // A plain hole of 200 is past the table's end at 165, which gives -1.
    EXPECT_EQ(info.PosThreadDiameter(), -1);

    // Without a block nothing is measured and nothing can be handed on.
    info.SetTKRLocation(text(kBoltOID, QString()));
    EXPECT_EQ(info.PosThreadDiameter(), -1);
    EXPECT_FALSE(info.IsPosLocation());
    // Without a block this is empty, not the whole text, so joining the two parts gives the
    // location back only when it has a block.
    EXPECT_EQ(TKRLocations::GetUnPosLocation(info.TKRLocation()), "");
    EXPECT_EQ(TKRLocations::GetLocationPosParams(info.TKRLocation()), "");
    QString target = text(kBoltOID, QStringLiteral("{[H][width]\r<<|[H]|><|>>}"));
    const QString before = target;
    // The target is changed in place, but only on success; after false it must still be what it
    // was.
    EXPECT_FALSE(info.ParametrizeLocation(target, QString()));
    EXPECT_EQ(target, before);
    const QString measured = text(kBoltOID, QStringLiteral("{[L][12]\r[SL][0]\r[d][11]\r[P][0]\r<<|[H]|[SL]|[D]|[P]|><|>>}"));
    EXPECT_TRUE(info.ParametrizeLocation(target, measured));
    // Both texts have the same OID and head, so equality shows that the measured block took the
    // place of the old one.
    EXPECT_EQ(target, measured);
}

// A position block whose value list names one long value again and again would read a few hundred characters
// into a prefilter a hundred times longer (and copied the lines over and over while reading them).
TEST(TKRLocationsTest, ABlockNamingItsValuesOverAndOverIsRefusedAndASoundOneStillReads) {
    // Puts one value of the given length into the block and lists its name the given number of
    // times. With 100 and 200 the text stays below 1000 characters, while the values written out
    // would pass 20,000.
    const auto text = [](int times, int length) {
        return QStringLiteral("TKR:") + kBoltOID + QStringLiteral("[1;1;50;10;1.5;1.5;;Спереди;]{[L][") +
               QString(length, u'7') + QStringLiteral("]\r<<|[H]|><|") + QStringLiteral("[L]|").repeated(times) +
               QStringLiteral(">>}");
    };
    TKRLocations info;
    const QString repeated = text(100, 200);
    EXPECT_THROW(info.SetTKRLocation(repeated), Error);
    EXPECT_LT(info.PreFilter().size(), repeated.size());
    // The refused text is still stored. Setting it again is seen as no change and does not throw,
    // so a caller has to heed the first error.
    EXPECT_EQ(info.TKRLocation(), repeated);
    EXPECT_NO_THROW(info.SetTKRLocation(repeated));

    // A name given twice (two keys of a hole class mapped to one parameter) is no damage.
    info.SetTKRLocation(text(2, 4));
    EXPECT_EQ(info.PreFilter(), QStringLiteral("[ВАНТРЕЛ 3D][Placement] [L]=7777\x01[ВАНТРЕЛ 3D][Placement] [L]=7777\x01\x02"));
    EXPECT_TRUE(info.IsPosLocation());

    // Every entry reaching for one far end mark: the entries' locations would together hold the text many times.
    const QString nested = QStringLiteral("TKR:A[9999;-1;50;10;1.5;1.5;;Слева;") + QStringLiteral(";[").repeated(2000) +
                           QStringLiteral("B];");
    // The 2000 opening marks share the one closing mark at the end. Entries reaching from each
    // mark to there would add up to about 4 million characters, out of a text of about 4000.
    EXPECT_THROW(info.SetTKRLocation(nested), Error);
}

TEST(TKRLocationsTest, BadNumbersAndFlagsRaiseTheConversionErrorOnceAndUnknownViewsAreLogged) {
    TKRLocations info;
    const QString badCount = QStringLiteral("TKR:A259_9F066DC33FC24FFC[x;1;50;10;1.5;1.5;;Спереди;]");
    EXPECT_THROW(info.SetTKRLocation(badCount), Error);
    // The OID stands before the count and is read first, so it is set even though the count fails.
    EXPECT_EQ(info.TKROID(), "A259_9F066DC33FC24FFC");
    EXPECT_NO_THROW(info.SetTKRLocation(badCount));
    // A head field after the count that fails to read leaves no count without entries.
    const QString badPackIndex = QStringLiteral("TKR:A[3;x;50;10;1.5;1.5;;Спереди;]");
    EXPECT_THROW(info.SetTKRLocation(badPackIndex), Error);
    // The 3 was read before the bad packet index, but it must not remain, or callers would index
    // entries that do not exist.
    EXPECT_EQ(info.PartCount(), 0);
    EXPECT_NO_THROW(info.SetTKRLocation(badPackIndex));
    EXPECT_EQ(info.PartCount(), 0);
    // The packet index has to be a whole number, so "1.5" fails as surely as "x".
    EXPECT_THROW(info.SetTKRLocation(QStringLiteral("TKR:A[1;1.5;50;10;1.5;1.5;;Спереди;]")), Error);
    // "Yes" is no accepted flag, while the next line shows that "1" and a lower-case "false" are.
    EXPECT_THROW(info.SetTKRLocation(QStringLiteral("TKR:A[1;-1;50;10;1.5;1.5;;Спереди;[B[x]];Yes;False;]")), Error);
    EXPECT_NO_THROW(info.SetTKRLocation(QStringLiteral("TKR:A[1;-1;50;10;1.5;1.5;;Спереди;[B[x]];1;false;]")));
    EXPECT_TRUE(info.PartOrientations(0));
    EXPECT_FALSE(info.PartKinds(0));
    // The OID of an entry ends at its inner bracket: "B[x]" gives "B".
    EXPECT_EQ(info.PartOIDs(0), "B");
    // Sets a known view first, because an unknown one leaves the former value standing and only
    // writes a log line.
    info.SetTKRLocation(QStringLiteral("TKR:A[0;-1;50;10;1.5;1.5;;Сверху;]"));
    info.SetTKRLocation(QStringLiteral("TKR:A[0;-1;50;10;1.5;1.5;;Снизу;]"));
    EXPECT_EQ(info.TKRView(), svTop);
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("TTKRLocations.SetTKRView. View 'Снизу' not found")).size(), 1);
    // A count no text could hold keeps only the entries the text has room for.
    info.SetTKRLocation(QStringLiteral("TKR:A[999999999;-1;50;10;1.5;1.5;;Слева;]"));
    // 41 is the length of this text in characters, which caps the 999999999 that was claimed.
    EXPECT_EQ(info.PartCount(), 41);
    // Entries whose marks are missing keep their reset values.
    info.SetTKRLocation(QStringLiteral("TKR:A[2;-1;50;10;1.5;1.5;;Слева;]"));
    // The bare prefix is the reset value of a location, so an entry that was not read is not an
    // empty string here, whereas its OID is.
    EXPECT_EQ(info.PartLocations(1), "FAVLOC:");
    EXPECT_EQ(info.PartOIDs(1), "");
}

}  // namespace
}  // namespace quillon
