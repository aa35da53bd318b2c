// The style options: local curve styles in the project catalog, printing in blocks, the general
// flags and the thirteen container creators.
#include <gtest/gtest.h>

#include <memory>

#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/drawing/styles/StylesOpt.h"
#include "ornil2/drawing/styles/tests/StylesFixture.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Checks option values by the way they are stored: a test sets them through the accessors or
// writes the ini itself, calls restart() and reads them back through the same global accessors.
// Curve styles are also read straight from the project catalog, so their place in it is checked
// apart from the code that loads them. The bitmap split is driven by a table of sizes. The last
// test builds the option containers through their creators and looks at the order in which the
// observer lists them.
class StyleOptionsTest : public StylesTest {};

struct BlockCase {
    int bits, width, height;
    int columns, rows, blockWidth, blockHeight;
};
class BmpBlocksTest : public StylesTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(BmpBlocksTest, ABitmapIsSplitUntilEachBlockFitsTheLimit) {
    const BlockCase& c = GetParam();
    int columns = 1, rows = 1, width = c.width, height = c.height;
    // Width and height go in as the size of the whole bitmap and come back as the size of one
    // block, so the counts have to start at 1.
    CalculateBmpSize(c.bits, columns, rows, width, height);
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(width, c.blockWidth);
    EXPECT_EQ(height, c.blockHeight);
}
// The default limit is 10 240 000 bytes. The 8-bit row holds 30 000 000 bytes: two columns would
// leave 15 000 000 in each, so it takes three of 10 000 000.
INSTANTIATE_TEST_SUITE_P(Table, BmpBlocksTest, ::testing::Values(
    BlockCase{24, 4000, 3000, 2, 2, 2000, 1500},  // 36 000 000 bytes in four blocks of 9 000 000
    BlockCase{24, 1000, 1000, 1, 1, 1000, 1000},  // fits
    BlockCase{8, 30000, 1000, 3, 1, 10000, 1000}),
    [](const auto& info) {
        return suite::testing::CaseName(info.param.bits, "bits", info.param.width, "by", info.param.height);
    });

TEST_F(StyleOptionsTest, NoBlockLimitLeavesEveryBitmapWhole) {
    EXPECT_EQ(GetMaxSizeBmpBlock(), 10240000);
    // Zero means no limit. The bitmap below takes 40000 x 30000 x 4 = 4 800 000 000 bytes, more
    // than 32 bits can count, and still stays in one block.
    GetFontEscapementOpt().prnBlockSize = 0;
    int columns = 1, rows = 1, width = 40000, height = 30000;
    CalculateBmpSize(32, columns, rows, width, height);
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(width, 40000);
}

TEST_F(StyleOptionsTest, TheBlockLimitsComeFromTheIniAndStayOutOfStrictPasses) {
    // The ini must be in place before restart(), which makes the options read it. MaxBlockSize
    // counts units of 10 240 bytes, so 20 gives 204 800.
    writeFile(userConfig() + "/vantrel.ini", "[Bmp]\nMaxBlockSize=20\n[FontEscapement]\nTextAsBitmap=Yes\n");
    restart();
    EXPECT_EQ(GetMaxSizeBmpBlock(), 204800);
    EXPECT_TRUE(IsTextAsBitmap());
    FontEscapementOpt& opt = GetFontEscapementOpt();
    opt.ReadWriteOptionsTuning(false);
    EXPECT_FALSE(opt.prnBlockSize.IsEnableDirectRW());
    EXPECT_FALSE(opt.outTTasBMP.IsEnableDirectRW());
}

TEST_F(StyleOptionsTest, GeneralFlagsAreStoredInTheConfiguration) {
    EXPECT_TRUE(IsRebuildParallel());
    EXPECT_FALSE(IsLowPriority());
    EXPECT_FALSE(IsAutoSaveBeforeProjection());
    SetLowPriority(true);
    SetAutoSaveBeforeProjection(true);
    EXPECT_TRUE(GetGeneralOpt().lowPriority.IsModified());
    GetGeneralOpt().SaveOptions();
    // The restart drops the values held in memory, so the two flags can be true afterwards only if
    // SaveOptions() stored them. The flag left alone keeps its default.
    restart();
    EXPECT_TRUE(IsLowPriority());
    EXPECT_TRUE(IsAutoSaveBeforeProjection());
    EXPECT_TRUE(IsRebuildParallel());
}

TEST_F(StyleOptionsTest, CurveStylesLiveInTheProjectCatalogAsOneNamedObject) {
    ItStylesOpt& opt = GetStylesOpt();
    EXPECT_EQ(str(opt.GetName()), u"CurveStylesOpt");
    ItStylesCfg& item = opt.CurveStyles;
    EXPECT_EQ(item.GetGroup().GetNum(), 14056u);
    EXPECT_EQ(item.GetItem().GetNum(), 14057u);
    EXPECT_TRUE(item.IsPflRW());

    GrLocalCurveStylesContainer same(item.GetContainer());
    // The mark is cleared first, so that only SetContainer() can have set it again.
    item.SetModified(false);
    item.SetContainer(same);
    EXPECT_TRUE(item.IsModified()) << "even an equal container marks the item";

    GrLocalCurveStylesContainer styles(u"мои", 1);
    styles.Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"моя", 100)), false, WsStyleId::LocalStyle);
    item.SetContainer(styles);
    item.Save();

    // The catalog is opened directly, and the directory 14056 has to be entered before its stream
    // 14057 can be opened. These are the group and item numbers checked above.
    std::unique_ptr<o1::Catalog> catalog(CreateProjectCatalog(1));
    ASSERT_TRUE(catalog && catalog->good()) << qs(GetProjectFileName()).toStdString();
    ASSERT_NE(catalog->cd(o1::EntryName(std::uint16_t(14056))), nullptr);
    o1::reader* in = catalog->openr(o1::EntryName(std::uint16_t(14057)));
    ASSERT_NE(in, nullptr);
    std::vector<char> bytes(std::size_t(in->bytesLeft()));
    in->getln(bytes.data(), bytes.size());
    catalog->close();
    catalog.reset();
    const QByteArray className = QByteArray("class GrLocalCurveStylesContainer");
    QByteArray utf16;
    // The class name is stored in two-byte characters, low byte first: an ASCII letter is followed
    // by a zero byte, so "c" is 63 00.
    for (char ch : className) utf16 += QByteArray(1, ch) + QByteArray(1, '\0');
    EXPECT_TRUE(QByteArray(bytes.data(), qsizetype(bytes.size())).contains(utf16));

    restart();
    GrLocalCurveStylesContainer& read = GetStylesOpt().CurveStyles.GetContainer();
    ASSERT_EQ(read.Count(), 1u);
    EXPECT_EQ(str(read.GetName()), u"мои");
    EXPECT_EQ(str(read[0]->GetStyle(nullptr)->GetName()), u"моя");
    EXPECT_EQ(read.GetFilter().Count(), 25u);
}

TEST_F(StyleOptionsTest, AllThirteenContainersAreBuiltFromBalloonsToFontEscapement) {
    ContainerCreater::CreateAllContainers();
    std::vector<std::u16string> names;
    for (ItOptionContainer* c : GetItOptionsObserver()) names.push_back(str(c->GetName()));
    const std::vector<std::u16string> expected = {
        u"BallonOpt", u"ContextPanelOpt", u"DocInfoOpt", u"EnvDrawOpt", u"FileOpt", u"FsOpt", u"HyperlinksOpt",
        u"ObjsOpt", u"OLEOpt", u"BaseOpt", u"IniOpt", u"CurveStylesOpt", u"FontEscapementOpt"};
    EXPECT_EQ(ContainerCreater::GetArray().Count(), 13u);
    // Containers the creators build as they go (BaseOpt asks for FsOpt first) register when built.
    std::vector<std::u16string> built;
    // The observer may list other containers too, so the names are filtered while their order is
    // kept. Only the two ends are then compared by position.
    for (const std::u16string& n : names)
        if (std::find(expected.begin(), expected.end(), n) != expected.end()) built.push_back(n);
    ASSERT_EQ(built.size(), 13u);
    EXPECT_EQ(built.front(), u"BallonOpt");
    EXPECT_EQ(built.back(), u"FontEscapementOpt");
}

} // namespace
} // namespace ornil2
