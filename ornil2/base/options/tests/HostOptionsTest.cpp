/*
 * Checks the option containers, their typed items, the pens and the system variables from outside,
 * through their public functions. The expected item list comes from a text table which is parsed
 * here on its own, so a live container and the table can disagree. Other tests give an item a text
 * and call Parse, or write options to a memory buffer or a catalog and read them back after
 * changing the live values. The containers, SyVars and the installed hosts are reached through
 * global functions, so order matters: hosts go in before the first load they should see, and the
 * tests that scale pens end with SyVars::Reset().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QWidget>
#include <cxxabi.h>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <typeinfo>

#include "ornil2/base/FileServiceSettings.h"
#include "ornil2/base/HostApplication.h"
#include "ornil2/base/options/HostFunctions.h"
#include "ornil2/base/options/tests/OptionsFixture.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;
namespace o1 = outside::ornil1;

// ---------------------------------------------------------------- the table, read on its own

struct TableRow {
    // All cells stay text, numbers too, because the comparison turns the live numbers into text as
    // well; the table must therefore hold plain decimals, "@n" or whatever text the item gives
    // back.
    std::string container, key, cls, group, id, defaultId, text, changeCode, load;
    // Tells a quoted text from a bare word in the text column. A bare word there means that the
    // item has no default text, and an empty one is expected.
    bool hasText = false;
};

// The rows keep the order of the table's lines, since items are later compared by position and not
// by key.
struct Table {
    std::map<std::string, std::string> containerOfName;  // "DocInfoOpt" -> DocInfoOptionsPrj
    std::map<std::string, std::string> partOf;           // GabaritOpt -> BaseOpt
    std::vector<TableRow> rows;
};

// Cuts a line at spaces but keeps a quoted part whole, and returns with each word whether it was
// quoted. For example, item "a b" - gives (item, false), (a b, true), (-, false). An empty pair of
// quotes yields an empty word marked true, which a bare word can never be.
std::vector<std::pair<std::string, bool>> splitWords(const std::string& line) {
    std::vector<std::pair<std::string, bool>> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
        } else if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            out.emplace_back(line.substr(i + 1, end - i - 1), true);
            i = end + 1;
        } else {
            // For the last word find gives npos; the minimum brings that back to the line's
            // length, so the loop ends there.
            const std::size_t end = std::min(line.find(' ', i), line.size());
            out.emplace_back(line.substr(i, end - i), false);
            i = end;
        }
    }
    return out;
}

// Parsed on the first call and shared afterwards through the static. If the table cannot be opened
// the result is simply empty, and the tests then fail on missing names or on item counts rather
// than here.
const Table& table() {
    static const Table t = [] {
        Table t;
        std::ifstream in(ORNIL2_OPTIONS_TABLE);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            const auto w = splitWords(line);
            // Keyed by the name a live container reports, which is the third word; the class name
            // used in the item lines is the second.
            if (w[0].first == "container") t.containerOfName[w[2].first] = w[1].first;
            if (w[0].first == "part") t.partOf[w[1].first] = w[3].first;
            if (w[0].first != "item") continue;
            // Word 7 is used twice: its text is the default text and its quoted flag becomes
            // hasText. An item line needs all ten words.
            TableRow r{w[1].first, w[2].first, w[3].first, w[4].first, w[5].first, w[6].first,
                       w[7].first, w[8].first, w[9].first, w[7].second};
            // Items of a part are filed under the container that holds it, so rows of GabaritOpt
            // count as rows of BaseOpt. The part line has to stand above its items in the table,
            // because the lookup happens while each item is read.
            if (t.partOf.count(r.container)) r.container = t.partOf.at(r.container);
            t.rows.push_back(r);
        }
        return t;
    }();
    return t;
}

// Copies the matching rows in table order; a class without rows gives an empty list, which matches
// only a container without items.
std::vector<TableRow> rowsOf(const std::string& cls) {
    std::vector<TableRow> out;
    for (const TableRow& r : table().rows)
        if (r.container == cls) out.push_back(r);
    return out;
}

// Gives the item's dynamic type as the table spells it. The demangled name is allocated with
// malloc, hence std::free as the deleter; if demangling fails the raw type name is compared
// instead. The eight characters of the namespace prefix are cut, so "ornil2::X" becomes "X".
std::string className(const ItOptionItem& item) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(item).name(), nullptr, nullptr, &status),
                                               std::free);
    std::string s = name ? name.get() : typeid(item).name();
    return s.rfind("ornil2::", 0) == 0 ? s.substr(8) : s;
}

// Converts UTF-16 to UTF-8 for comparison and failure messages; a null pointer reads as an empty
// string.
std::string u8(const char16_t* s) { return QString::fromStdU16String(s ? s : u"").toStdString(); }

// The ids a sheet container is built with in these tests: @n is 30500 + n.
std::string idOf(const std::string& cell) { return cell[0] == '@' ? std::to_string(30500 + std::stoi(cell.substr(1))) : cell; }

// Compares a live container with its rows one by one, in order. An added, removed or moved item
// therefore has to be changed at the same place in the table.
void expectMatchesTable(ItOptionContainer& c, const std::string& cls) {
    const std::vector<TableRow> rows = rowsOf(cls);
    // Equal counts make the indexing below valid. A failed ASSERT leaves only this helper, so the
    // calling test carries on with its next container.
    ASSERT_EQ(c.OptItemArray().Count(), rows.size()) << cls;
    for (unsigned i = 0; i < rows.size(); ++i) {
        const TableRow& r = rows[i];
        ItOptionItem& item = *c.OptItemArray()[i];
        // Puts the container and key into each failure message of this round; without it a wrong
        // number could not be traced to its item.
        SCOPED_TRACE(cls + "." + r.key);
        EXPECT_EQ(u8(item.GetName().c_str()), r.key);
        EXPECT_EQ(className(item), r.cls);
        EXPECT_EQ(std::to_string(item.GetGroup().GetNum()), idOf(r.group));
        EXPECT_EQ(std::to_string(item.GetItem().GetNum()), idOf(r.id));
        EXPECT_EQ(std::to_string(item.GetDefString().GetNum()), idOf(r.defaultId));
        EXPECT_EQ(std::to_string(item.GetWPValue()), r.changeCode);
        EXPECT_EQ(item.IsLoadAtStart(), r.load == "yes");
        EXPECT_EQ(u8(item.DefaultText().c_str()), r.hasText ? r.text : std::string());
    }
}

class HostOptionsTest : public OptionsTest {};

// Walks the registered containers and then those that are not found that way: the general flags
// and the three sheet containers, which are built here by hand.
TEST_F(HostOptionsTest, EveryLiveItemMatchesTheTable) {
    ContainerCreater::CreateAllContainers();
    std::map<std::string, unsigned> counts;
    for (ItOptionContainer* c : GetItOptionsObserver()) {
        const std::string name = u8(c->GetName().c_str());
        // This container is left out before the lookup, so it needs no line in the table and is
        // not among the eleven counted below.
        if (name == "IniOpt") continue;
        ASSERT_TRUE(table().containerOfName.count(name)) << name;
        expectMatchesTable(*c, table().containerOfName.at(name));
        counts[name] = c->OptItemArray().Count();
    }
    EXPECT_EQ(counts["EnvDrawOpt"], 26u);
    EXPECT_EQ(counts["FileOpt"], 26u);
    EXPECT_EQ(counts["FsOpt"], 22u);
    EXPECT_EQ(counts["BaseOpt"], 113u);
    EXPECT_EQ(counts["DocInfoOpt"], 7u);
    EXPECT_EQ(counts["ObjsOpt"], 50u);
    EXPECT_EQ(counts["FontEscapementOpt"], 2u);
    // The lookups above insert a missing name with a count of 0, so this size is only meaningful
    // together with them: a missing container would already have failed its own line.
    EXPECT_EQ(counts.size(), 11u);
    // The general flags have no creator: they are built on first use.
    expectMatchesTable(GetGeneralOpt(), "GeneralOpt");
    EXPECT_EQ(GetGeneralOpt().OptItemArray().Count(), 3u);

    // The ids run upwards from 30500 in argument order, which is what the table's @n cells rely
    // on: @3 is expected to be 30503. Swapped constructor parameters would show up as a wrong id.
    OpSheetFormatOptions sheet(30500, 30501, 30502, 30503, 30504, 30505, 30506);
    expectMatchesTable(sheet, "OpSheetFormatOptions");
    OpFormOptions form(30500, 30501, 30502, 30503);
    expectMatchesTable(form, "OpFormOptions");
    MdLayoutZoneOptions zones(30500, 30501, 30502, 30503, 30504, 30505, 30506, 30507, 30508, 30509, 30510, 30511,
                              30512, 30513, 30514, 30515, 30516, 30517, 30518, 30519, 30520, 30521, 30522);
    expectMatchesTable(zones, "MdLayoutZoneOptions");
    EXPECT_EQ(sheet.OptItemArray().Count() + form.OptItemArray().Count() + zones.OptItemArray().Count(), 30u);
}

// Pins the values that a load without changed settings must give, read both from the items and
// through the free functions built on them.
TEST_F(HostOptionsTest, DefaultsAsLoaded) {
    const GrPen& cs = GetEnvDrawOpt().CSPen;
    EXPECT_EQ(cs.color, RGB(146, 146, 146));
    EXPECT_EQ(cs.width, 1);
    EXPECT_EQ(cs.style, PS_SOLID);
    EXPECT_EQ(COLORREF(GetFsOpt().chColorCustom05), RGB(80, 80, 80));
    EXPECT_EQ(COLORREF(GetFsOpt().chColorCustom00), RGB(1, 1, 1));
    for (int i = 10; i <= 17; ++i) EXPECT_EQ(COLORREF(GetObjsOpt().sysColors[i]), 0u) << i;
    EXPECT_EQ(COLORREF(GetObjsOpt().sysColors[0]), RGB(0, 0, 255));
    EXPECT_EQ(GetOptConstraintColor(), RGB(0, 255, 255));
    EXPECT_EQ(COLORREF(GetObjsOpt().sysSymbolsColors[6]), 0u);
    // 2 stands for a hidden bar and 1 for a visible one, so text documents start with only the
    // vertical bar.
    EXPECT_EQ(GetScrollHorzVisible(dsText), 2);
    EXPECT_EQ(GetScrollVertVisible(dsText), 1);
    EXPECT_EQ(GetCursorSteps().Count(), 6u);
    EXPECT_EQ(GetGridStepThinList(true).Count(), 29u);
    // A quarter turn in radians; the tolerance allows for rounding in a conversion.
    EXPECT_NEAR(GetGridWarpAngle(false), 1.5707963267948966, 1e-12);
    EXPECT_EQ(GetSnapCursorSize(), 23);
    EXPECT_FALSE(int(GetFileOpt().sL2Switch));
}

// ---------------------------------------------------------------- pens

TEST(Pens, ScreenWidthKeepsSevenBitsAndPaperModeFollowsTheDevice) {
    // Only the low seven bits survive as the screen width: 200 - 128 = 72, while width itself
    // keeps 200. The paper width is not given here, and its default is 500 thousandths of a
    // millimetre.
    GrPen wide(RGB(1, 2, 3), 200, PS_DASH);
    EXPECT_EQ(wide.width, 200);
    EXPECT_EQ(wide.GetScreenWidth(), 72);
    EXPECT_EQ(wide.GetPaperWidth(), 500);

    // One device unit is 0.25 mm. With mode 1 the 0.5 mm pen at scale 2 becomes 0.5 x 2 / 0.25 = 4
    // units wide; with mode 0 the same call gives 2.
    SyVars::XDiskrete = SyVars::YDiskrete = 0.25;
    for (const auto& [mode, expected] : {std::pair{0, 2}, std::pair{1, 4}}) {
        SyVars::mode = mode;
        GrPen pen(RGB(9, 9, 9), 1, 0.5f, PS_SOLID);
        pen.SetPaperMode(2.0f, false, false);
        EXPECT_EQ(pen.width, expected) << "mode " << mode;
        EXPECT_EQ(pen.color, RGB(9, 9, 9));
    }
    // A paper width of zero still draws one unit wide. The second argument turns the colour black
    // for paper, whereas the pens above, with false, kept theirs.
    GrPen thin(RGB(5, 5, 5), 3, 0.0f, PS_SOLID);
    thin.SetPaperMode(1.0f, true, false);
    EXPECT_EQ(thin.width, 1);
    EXPECT_EQ(thin.color, 0u);
    EXPECT_NE(thin, GrPen(0, 1, 0.0f, PS_SOLID));  // a paper pen never equals a screen pen
    // In paper mode this changes only the remembered screen colour; the current colour stays black
    // until SetScreenMode brings the remembered one back.
    thin.SetScreenColor(RGB(7, 7, 7));
    EXPECT_EQ(thin.color, 0u);
    thin.SetScreenMode();
    EXPECT_EQ(thin.color, RGB(7, 7, 7));
    EXPECT_EQ(thin.width, 3);
    // A second switch must not disturb the restored width.
    thin.SetScreenMode();
    EXPECT_EQ(thin.width, 3);
    EXPECT_EQ(GrPen(1, 2, 0.3f, 0), GrPen(1, 2, 0.7f, 0));  // the paper width is not compared
    SyVars::Reset();
}

// Paper widths are kept as whole thousandths from 0 to 65535, so 0.25 becomes 250. The limits and
// the NaN case must be handled before the conversion, because converting a float outside the
// integer's range is undefined in C++. The constructor and the setter are both checked, so neither
// may skip the limits.
TEST(Pens, PaperWidthsBeyondTheThousandthsAreHeldAtTheirEnds) {
    for (const auto& [millimetres, thousandths] :
         {std::pair{0.25f, 250}, std::pair{65.535f, 65535}, std::pair{1e30f, 65535}, std::pair{-0.2f, 0},
          std::pair{-1e30f, 0}, std::pair{std::numeric_limits<float>::quiet_NaN(), 0},
          std::pair{std::numeric_limits<float>::infinity(), 65535}}) {
        EXPECT_EQ(GrPen(0, 1, millimetres, PS_SOLID).GetPaperWidth(), thousandths) << millimetres;
        GrPen pen(0);
        pen.SetPaperWidth(millimetres);
        EXPECT_EQ(pen.GetPaperWidth(), thousandths) << millimetres;
    }
}

// Tries both ends of the converted styles, 10 and 23, with their neighbours 9 and 24, and both
// sides of the version limit: 0x08000124 is still converted, 0x08000125 is not. The style is
// changed in place, and the result tells whether that happened.
TEST(Pens, OldVersionSystemStylesBecomeSolid) {
    for (const auto& [style, version, changed] :
         {std::tuple{10u, 0x08000124L, true}, {23u, 0x08000124L, true}, {10u, 0x08000125L, false},
          {9u, 0x08000124L, false}, {24u, 0x08000124L, false}}) {
        unsigned s = style;
        EXPECT_EQ(ConvertSystemCurveStyleForOldVersionApp(s, version), changed) << style << " " << version;
        EXPECT_EQ(s, changed ? 0u : style);
    }
}

// One configuration text with the pen it must give; the text also names the test case.
struct PenText {
    const char16_t* text;
    COLORREF colour;
    int width;
    int style;
};
class PenTextTest : public OptionsTest, public ::testing::WithParamInterface<PenText> {};

// Each of the three parts, colour, width and style, falls back by itself. With "255" only red is
// given, so green and blue are 0, while the width and the dotted style come from the fallbacks.
TEST_P(PenTextTest, PartsFallBackToTheDefaultThenToBlackOnePixelSolid) {
    // Default text of string 513: ",, DOT".
    GrPenCfg pen(u"readonlyLayersPen", 20200, 14003, 513, LibraryModule(), 0);
    // The text takes effect through Parse, so the two calls belong together and in this order.
    pen.SetValueText(GetParam().text);
    pen.Parse();
    EXPECT_EQ(pen.Pen().color, GetParam().colour);
    EXPECT_EQ(pen.Pen().width, GetParam().width);
    EXPECT_EQ(pen.Pen().style, GetParam().style);
    EXPECT_EQ(pen.Pen().GetScreenColor(), GetParam().colour);
}
// Widths keep their low eight bits: 300 becomes 300 - 256 = 44. 256 becomes 0, and a zero width
// ends as one pixel, just as an explicit 0 does. Style words ignore case and outer spaces, and a
// lone D is taken as DASH, not DOT.
INSTANTIATE_TEST_SUITE_P(Table, PenTextTest,
                         ::testing::Values(PenText{u",, DOT", 0, 1, PS_DOT}, PenText{u"1 2 3, 4, dash ", RGB(1, 2, 3), 4, PS_DASH},
                                           PenText{u"1 2 3, 0, D", RGB(1, 2, 3), 1, PS_DASH},
                                           PenText{u"x, y, z", 0, 1, PS_DOT}, PenText{u"255", RGB(255, 0, 0), 1, PS_DOT},
                                           PenText{u"0 0 1,, DASHDOT", RGB(0, 0, 1), 1, PS_DASHDOT},
                                           PenText{u"", 0, 1, PS_DOT}, PenText{u"1 2 3, 256, DOT", RGB(1, 2, 3), 1, PS_DOT},
                                           PenText{u"1 2 3, 300", RGB(1, 2, 3), 44, PS_DOT}),
    suite::testing::NameOf<&PenText::text>());

// The word for "by object" is accepted in the colour part and in the style part, in any case and
// shortened to "obj". The value itself then falls back to black or solid, and a flag carries the
// meaning.
TEST_F(HostOptionsTest, PhantomPartsMayComeFromTheObject) {
    GrPhantomCfg phantom(u"passivePhantomPen", 20200, 14001, 511, LibraryModule(), 0);
    phantom.SetValueText(u"Object,3,DASH");
    phantom.Parse();
    EXPECT_EQ(phantom.Phantom().color, 0u);
    EXPECT_EQ(phantom.Phantom().width, 3);
    EXPECT_EQ(phantom.Phantom().style, PS_DASH);
    EXPECT_EQ(phantom.Phantom().GetFlags(), std::uint32_t(kColorByObject));
    // Flags other than colour-by-object are only ever added: a fresh item for the next text.
    GrPhantomCfg fresh(u"passivePhantomPen", 20200, 14001, 511, LibraryModule(), 0);
    fresh.SetValueText(u"0 0 255,, obj");
    fresh.Parse();
    EXPECT_EQ(fresh.Phantom().color, RGB(0, 0, 255));
    EXPECT_EQ(fresh.Phantom().width, 1);  // the default text's width part is empty too
    EXPECT_EQ(fresh.Phantom().style, PS_SOLID);
    EXPECT_TRUE(fresh.Phantom().IsStyleByObject());
    EXPECT_FALSE(fresh.Phantom().IsColorByObject());
    // Pack rebuilds the text from the parsed values, so the shortened word comes back in full and
    // the empty width as the 1 it was resolved to.
    fresh.Pack();
    EXPECT_EQ(std::u16string(fresh.GetValueText()), u"0 0 255,1,OBJECT");
}

// The flags are stored first in importance: whatever they mark as coming from the object takes no
// room. With 0 the entry has 8 bytes, with 1 the four bytes of the colour drop out and 4 remain,
// and with 7 only 2 are left. A reader must therefore know the flags before it can tell what
// follows.
TEST_F(HostOptionsTest, PhantomStreamsLeaveOutWhatComesFromTheObject) {
    for (const auto& [flags, bytes] : {std::pair{7u, 2u}, std::pair{0u, 8u}, std::pair{1u, 4u}}) {
        GrPhantomCfg phantom(u"p", 20200, 14001, 511, LibraryModule(), 0);
        phantom = GrPhantom(RGB(1, 2, 3), 2, PS_DOT, flags);
        o1::membuf buffer;
        {
            // The inner block ends the writer's life before the buffer is measured and rewound.
            o1::writer out(buffer, o1::defaultVersion());
            phantom.Write(out);
        }
        EXPECT_EQ(buffer.size(), bytes) << flags;
        buffer.seek(0);
        o1::reader in(buffer, o1::defaultVersion());
        GrPhantomCfg back(u"p", 20200, 14001, 511, LibraryModule(), 0);
        back.Read(in);
        EXPECT_TRUE(in.good());
        EXPECT_EQ(back.Phantom().GetFlags(), flags);
    }
}

// A short read must show in the stream's state and must not leave a half-read colour in the pen,
// so the earlier colour is expected to survive.
TEST_F(HostOptionsTest, CutPenEntriesFailTheStreamAndKeepWhatWasRead) {
    GrPenCfg pen(u"p", 20200, 14003, 513, LibraryModule(), 0);
    pen = GrPen(RGB(4, 4, 4), 2, PS_DASH);
    const std::uint8_t cut[] = {1, 2, 3};  // a colour needs four bytes
    o1::membuf buffer(cut, sizeof cut);
    o1::reader in(buffer, o1::defaultVersion());
    pen.Read(in);
    EXPECT_FALSE(in.good());
    EXPECT_EQ(pen.Pen().color, RGB(4, 4, 4));
}

// ---------------------------------------------------------------- base and object display

TEST_F(HostOptionsTest, WindowColoursFollowTheirSwitchesAndOverrides) {
    // The gradient outranks the override, and the override outranks the single colour. The steps
    // below switch them off in that order, so each next one becomes visible.
    BaseOpt& o = GetBaseOptB();
    o.d3WindowOverride = {true, RGB(1, 1, 1)};
    EXPECT_EQ(GetD3WorkWindowColor(), RGB(180, 210, 240));
    o.d3WindowColorGradient = 0;
    EXPECT_EQ(GetD3WorkWindowColor(), RGB(1, 1, 1));
    o.d3WindowOverride.on = false;
    EXPECT_EQ(GetD3WorkWindowColor(), RGB(255, 255, 255));  // the single colour
    // Setting the colour alone has no effect while the manual switch is off; the system's window
    // colour is used. The override set further down wins even over the manual colour.
    o.workWindowColor = RGB(10, 20, 30);
    EXPECT_EQ(GetWorkWindowColor(), GetSysColor(COLOR_WINDOW));
    o.workWindowColorManual = 1;
    EXPECT_EQ(GetWorkWindowColor(), RGB(10, 20, 30));
    EXPECT_TRUE(IsModWorkWindowColor());
    o.workWindowOverride = {true, RGB(255, 255, 255)};
    EXPECT_EQ(GetWorkWindowColor(), RGB(255, 255, 255));
    // With the gradient off the function answers false but still fills both ends, and with the
    // same colour, so a caller may paint with either.
    COLORREF top = 0, bottom = 0;
    EXPECT_FALSE(GetD3WindowGradientColors(top, bottom));
    EXPECT_EQ(top, bottom);
}

// Words are compared without regard to case, and an empty text takes the item's default, here the
// hidden state 2.
TEST_F(HostOptionsTest, ScrollBarsReadVisibleInAnyCaseAndUnknownKindsAnswerTheirMarks) {
    BoScrollCfg bar(u"s", 20011, 992, 1006, false, LibraryModule(), 0);
    for (const auto& [text, value] : {std::pair{u"NotVisible", 2}, {u"visible", 1}, {u"VISIBLE", 1}, {u"", 2}}) {
        bar.SetValueText(text);
        bar.Parse();
        EXPECT_EQ(int(bar), value);
    }
    // Kinds outside the known range, on either side, are answered with fixed marks: -1 for
    // visibility, false for automatic scrolling and 255 for its value. No table may be indexed
    // with them.
    EXPECT_EQ(GetScrollHorzVisible(5), -1);
    EXPECT_EQ(GetScrollVertVisible(-1), -1);
    EXPECT_FALSE(IsScrollAutoScroll(5));
    EXPECT_EQ(GetScrollAutoScrollVal(5), 255);
    EXPECT_EQ(GetScrollAutoScrollVal(dsReport), 3);
}

TEST_F(HostOptionsTest, SystemPensComeFromTheLineWidths) {
    EXPECT_EQ(GetMaxWidthOfSystemPen(true), 3u);
    ObjsOpt& o = GetObjsOpt();
    o.basicLineWidth = 5;
    // The pens are derived from the width items, so they are rebuilt here after the change; the
    // widest pen then goes from 3 to 5.
    o.InitPens();
    EXPECT_EQ(GetMaxWidthOfSystemPen(true), 5u);
    EXPECT_EQ(GetOptSystemPen(6).width, 5);
    SyVars::XDiskrete = SyVars::YDiskrete = 0.25;
    SyVars::mode = 0;
    // Only the system and symbol pens go over to paper; the constraint and degree-of-freedom pens
    // stay in screen mode.
    o.SetPaperPenMode(1.0f, false, false);
    EXPECT_TRUE(GetOptSystemPen(0).IsPaperMode());
    EXPECT_TRUE(GetOptSymbolPen(0).IsPaperMode());
    EXPECT_FALSE(GetOptConstraintPen().IsPaperMode());
    EXPECT_FALSE(GetOptDegreeOfFreedomPen().IsPaperMode());
    // While this scale is set it replaces the one passed to SetPaperPenMode: 0.6 x 2 / 0.25 = 4.8
    // gives 5, and the 0.5 below plays no part. It lives outside the container, so it has to be
    // cleared again.
    SetDirectScalePenWidthForPrint(2.0f);
    SyVars::mode = 1;
    o.SetPaperPenMode(0.5f, false, false);
    EXPECT_EQ(GetOptSystemPen(0).width, 5);  // 0.6 mm x 2 / 0.25 mm
    ClearDirectScalePenWidthForPrint();
    o.SetScreenPenMode();
    EXPECT_FALSE(GetOptSystemPen(0).IsPaperMode());
    SyVars::Reset();
}

// Writes the configuration catalog with one changed value, then rereads strictly.
class CatalogWorld : public HostOptionsTest {
protected:
    // The configuration catalog for writing (its folder made) or reading.
    static std::unique_ptr<o1::Catalog> configCatalog(unsigned short mode) {
        // The caller owns the catalog, and its lifetime matters: the tests end the writing catalog
        // in an inner block before they open one for reading.
        return std::unique_ptr<o1::Catalog>(CreateConfigCatalog(mode));
    }
};

TEST_F(CatalogWorld, AReadOfAThinPaperWidthChangesEveryThinPen) {
    ObjsOpt& o = GetObjsOpt();
    {
        auto catalog = configCatalog(19);
        o.pThinLineWidth = 0.35f;
        o.WriteOptions(catalog.get(), false);
    }
    auto catalog = configCatalog(1);
    // Differs from the written 0.35 on purpose, so the 350 thousandths expected below can only
    // come from the read.
    o.pThinLineWidth = 0.18f;
    o.ReadOptions(catalog.get(), true, nullptr);
    for (unsigned i : {1u, 2u, 3u, 5u, 8u, 9u, 23u}) EXPECT_EQ(GetOptSystemPen(i).GetPaperWidth(), 350) << i;
    // Pens 0 and 4 have widths of their own and must not follow the thin one.
    EXPECT_EQ(GetOptSystemPen(0).GetPaperWidth(), 600);
    EXPECT_EQ(GetOptSystemPen(4).GetPaperWidth(), 1000);
    for (unsigned j = 0; j < 7; ++j) EXPECT_EQ(GetOptSymbolPen(j).GetPaperWidth(), 350) << j;
    EXPECT_EQ(GetOptConstraintPen().GetPaperWidth(), 350);
    EXPECT_EQ(GetOptDegreeOfFreedomPen().GetPaperWidth(), 350);
}

// Writes values outside the limits and expects them to be corrected on reading: 256 and 500 come
// down to 100, -3 goes up to 1 and the snap cursor from 5 to 10. The correction does not count as
// a change by the user, so the items stay unmodified.
TEST_F(CatalogWorld, ReadsKeepWidthsUndoStepsAndTheSnapCursorWithinTheirLimits) {
    {
        auto catalog = configCatalog(19);
        ObjsOpt& o = GetObjsOpt();
        o.basicLineWidth = 256;
        o.thinLineWidth = -3;
        o.WriteOptions(catalog.get(), false);
        EnvDrawOpt& e = GetEnvDrawOpt();
        e.undoStepsCount = 500;
        e.WriteOptions(catalog.get(), false);
        BaseOpt& b = GetBaseOptB();
        b.snapCursorSize = 5;
        b.WriteOptions(catalog.get(), false);
    }
    // The references taken above end with their block; after the restart the containers are
    // fetched again through their accessors.
    restart();
    EXPECT_EQ(int(GetObjsOpt().basicLineWidth), 100);
    EXPECT_EQ(int(GetObjsOpt().thinLineWidth), 1);
    EXPECT_FALSE(GetObjsOpt().basicLineWidth.IsModified());
    EXPECT_EQ(GetOptSystemPen(0).width, 100);
    EXPECT_EQ(int(GetEnvDrawOpt().undoStepsCount), 100);
    EXPECT_EQ(GetSnapCursorSize(), 10);
    EXPECT_FALSE(GetBaseOptB().snapCursorSize.IsModified());
    SetSnapCursorSize(5);  // the setter does not clamp
    EXPECT_EQ(GetSnapCursorSize(), 5);
}

// A window receiving the library's window messages.
class Receiver : public QWidget {
public:
    using QWidget::QWidget;
    // Message number and its two parameters, in order of arrival.
    std::vector<std::tuple<unsigned, std::uintptr_t, std::intptr_t>> got;
    bool event(QEvent* e) override {
        // Relies on events from QEvent::User upwards being window messages in these tests; any
        // other custom event sent to this widget would be read through the wrong type.
        if (e->type() >= QEvent::User) {
            auto* m = static_cast<WindowMessageEvent*>(e);
            got.emplace_back(m->Message(), m->WParam(), m->LParam());
            return true;
        }
        return QWidget::event(e);
    }
};

// Qt needs an application object before the first widget is built, so tests with widgets call this
// first. QApplication keeps a reference to argc and uses argv for as long as it lives, which is
// why both are static like the object itself.
QApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "ornil2_options_tests";
    static char* argv[] = {name, nullptr};
    static QApplication a(argc, argv);
    return a;
}

// Shows which values a strict read takes over and which windows hear of it. groupUndo takes the
// catalog's value, while holeDefectSystem and dimTolerance keep their live ones.
TEST_F(CatalogWorld, StrictReadTellsEveryWindowAndSkipsTwoItems) {
    guiApplication();
    Receiver main;
    // Qt deletes children with their parent, so the main window on the stack frees both of these.
    auto* child = new Receiver(&main);
    auto* grandChild = new Receiver(child);
    SetMainWindow(&main);
    EnvDrawOpt& e = GetEnvDrawOpt();
    {
        auto catalog = configCatalog(19);
        e.holeDefectSystem = 0;
        e.dimTolerance = u"H7";
        e.groupUndo = 1;
        e.WriteOptions(catalog.get(), false);
    }
    // Each live value now differs from the written one; otherwise a skipped item and a read item
    // would look the same.
    e.holeDefectSystem = 1;
    e.dimTolerance = u"h14";
    e.groupUndo = 0;
    e.SetModified(false);
    auto catalog = configCatalog(1);
    ASSERT_TRUE(catalog->good());
    e.ReadOptions(catalog.get(), true, nullptr);
    EXPECT_EQ(int(e.groupUndo), 1);
    EXPECT_EQ(int(e.holeDefectSystem), 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(e.dimTolerance)), u"h14");
    using Message = std::tuple<unsigned, std::uintptr_t, std::intptr_t>;
    // The first container tells only the windows below the main one, at any depth. The second,
    // read further down, tells the main window too, with 4 instead of 0 as its first parameter.
    EXPECT_TRUE(main.got.empty());
    EXPECT_EQ(child->got, (std::vector<Message>{{0x0601, 0, 34}}));
    EXPECT_EQ(grandChild->got, (std::vector<Message>{{0x0601, 0, 34}}));
    BaseOpt& b = GetBaseOptB();
    b.ReadOptions(catalog.get(), true, nullptr);
    EXPECT_EQ(main.got, (std::vector<Message>{{0x0601, 4, 0}}));
    EXPECT_EQ(grandChild->got.back(), (Message{0x0601, 4, 0}));
    // The main window is a local object, so the global pointer must be cleared before it goes out
    // of scope.
    SetMainWindow(nullptr);
}

// ---------------------------------------------------------------- file options

struct ServiceRecorder : NullFileObserver, FileAutosaveService {
    // Minutes of each start call, in order; -1 records that the service was told to stay off.
    std::vector<int> checking, autosave;
    void StartChecking(int minutes) override { checking.push_back(minutes); }
    void StartAutosave(int minutes) override { autosave.push_back(minutes); }
    const char16_t* GetAutosaveNameTemplate(const char16_t*, bool) override { return nullptr; }
};

TEST_F(HostOptionsTest, FileOptionsStartTheObserverAndTheAutosaverWithWhatWasRead) {
    ServiceRecorder services;
    // Both services are installed before the file options are fetched, so that the calls made
    // during loading are recorded.
    SetSyFileObserver(&services);
    SetFileAutosaveService(&services);
    FileOpt& f = GetFileOpt();
    EXPECT_EQ(services.checking, std::vector<int>{1});
    EXPECT_EQ(services.autosave, std::vector<int>{1});
    // An empty folder is filled with the current directory while loading, and that does not mark
    // the item as modified.
    EXPECT_EQ(qs(f.autosaveDir), cwd());
    EXPECT_FALSE(f.autosaveDir.IsModified());
    f.fileObserverYes = 0;
    f.fileObserverTimeout = 7;
    f.autosaveYes = 0;
    f.autosaveDir = u"/kept";
    o1::membuf buffer;
    {
        o1::Catalog catalog(buffer, o1::Catalog::kReadWrite);
        f.WriteOptions(&catalog, false);
    }
    o1::Catalog catalog(buffer, o1::Catalog::kRead);
    f.ReadOptions(&catalog, true, nullptr);
    // The switch decides, not the timeout: with the observer off, -1 arrives although 7 minutes
    // were stored. A folder that was set is not replaced by the current directory.
    EXPECT_EQ(services.checking.back(), -1);
    EXPECT_EQ(services.autosave.back(), -1);
    EXPECT_EQ(qs(f.autosaveDir), "/kept");
}

TEST_F(HostOptionsTest, FileServicesReadTheFileOptionsAndTheSystemFolders) {
    FileServiceSettings& settings = GetFileServiceSettings();
    EXPECT_TRUE(settings.FileObserverYes());
    EXPECT_EQ(settings.AutosaveTimeout(), 1);
    EXPECT_FALSE(settings.AutosaveLocationChanged());
    // The settings object looks at the live options on each call, so these changes show at once
    // without a reload. Turning off the temporary folder also makes the location count as changed.
    GetFileOpt().autosaveTimeout = 9;
    GetFileOpt().autosaveToTMP = 0;
    EXPECT_EQ(settings.AutosaveTimeout(), 9);
    EXPECT_FALSE(settings.AutosaveToTMP());
    EXPECT_TRUE(settings.AutosaveLocationChanged());
    EXPECT_EQ(qs(settings.AutosaveDir().c_str()), cwd());
    EXPECT_EQ(settings.SystemTempPath(), std::u16string(GetSystemTempPath()));
    EXPECT_EQ(qs(settings.ApplPath().c_str()), app());
}

// Records the calls and passes them on, so the list itself behaves as usual.
struct RecordingRecentFiles : ApplicationRecentFiles {
    std::vector<int> removed;
    std::vector<int> made;
    void RemoveRecentFile(int index) override {
        removed.push_back(index);
        ApplicationRecentFiles::RemoveRecentFile(index);
    }
    void LoadStdProfileSettings(int count) override {
        made.push_back(count);
        ApplicationRecentFiles::LoadStdProfileSettings(count);
    }
};

// Growing from 4 to 9 keeps the entries and does not load the list again. Shrinking to 4 removes
// indices 8 down to 4, from the end, so the indices still to come stay valid. A length of 0 drops
// the list altogether, which is why the next 4 has to load it a second time.
TEST_F(HostOptionsTest, RecentFileListFollowsItsLength) {
    RecordingRecentFiles recent;
    SetRecentFilesHost(&recent);
    SetRecentFilesCount(4);
    EXPECT_EQ(recent.made, std::vector<int>{4});
    recent.GetRecentFileList()->entries = {u"a", u"b", u"c", u"d"};
    SetRecentFilesCount(9);
    EXPECT_EQ(recent.ListSize(), 9);
    EXPECT_EQ(recent.GetRecentFileList()->entries, (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    SetRecentFilesCount(4);
    EXPECT_EQ(recent.removed, (std::vector<int>{8, 7, 6, 5, 4}));
    EXPECT_EQ(recent.ListSize(), 4);
    SetRecentFilesCount(0);
    EXPECT_EQ(recent.GetRecentFileList(), nullptr);
    SetRecentFilesCount(4);
    EXPECT_EQ(recent.made, (std::vector<int>{4, 4}));
    EXPECT_EQ(int(GetFileOpt().countRecentFiles), 4);
    SetRecentFilesHost(nullptr);
}

TEST_F(HostOptionsTest, FileNamesResolveOrFallBackToTheSystemFolder) {
    QDir().mkpath(parent() + "/Sys");
    ItFileNameCfg& lib = GetFileOpt().sAddPropLib2;
    EXPECT_EQ(qs(static_cast<o1::string>(lib).c_str()), parent() + "/Sys/properties.vpl");
    writeFile(path("mine.vpl"), "x");
    lib = u16(path("mine.vpl")).c_str();
    EXPECT_TRUE(lib.IsModified());
    lib.SetModified(false);
    // A name that differs only in case counts as the same file, so assigning it leaves the item
    // unmodified.
    lib = u16(path("MINE.vpl")).c_str();
    EXPECT_FALSE(lib.IsModified());
    // Streams above version 0x5600000 use the item's own form; at that version the entry is a
    // plain name, written here by hand. Reading must give the same full path for both.
    for (const std::int32_t version : {o1::defaultVersion(), std::int32_t(0x5600000)}) {
        o1::membuf buffer;
        {
            o1::writer out(buffer, version);
            if (version > 0x5600000)
                lib.Write(out);
            else
                o1::WriteTCHAR(out, u16(path("mine.vpl")).c_str());
        }
        buffer.seek(0);
        o1::reader in(buffer, version);
        ItFileNameCfg back(u"sAddPropLib2", 20178, 20180, 20180, false, LibraryModule(), 0);
        back.Read(in);
        EXPECT_EQ(qs(back.GetValueText()), path("mine.vpl")) << std::hex << version;
    }
    // Once the file is gone, the same text no longer resolves and the default name in the system
    // folder is used instead.
    QFile::remove(path("mine.vpl"));
    ItFileNameCfg gone(u"sAddPropLib2", 20178, 20180, 20180, false, LibraryModule(), 0);
    gone.SetValueText(u16(path("mine.vpl")).c_str());
    gone.Parse();
    EXPECT_EQ(qs(gone.GetValueText()), parent() + "/Sys/properties.vpl");
}

TEST_F(HostOptionsTest, FloatListWithAnImpossibleCountReadsEmptyAndFailsTheStream) {
    BoSArrayCfg list(u"l", 20009, 20031, 968, false, LibraryModule(), 1);
    // Fills the list with its six defaults, so that the empty list expected after the read is
    // known to come from the read.
    list.GetDefaultValue();
    ASSERT_EQ(unsigned(list), 6u);
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        // Announces 0x20000000 floats, which would take 2 GiB at four bytes each, while only one
        // follows. The reader must not trust the count: it empties the list and marks the stream
        // as failed.
        o1::WriteCOUNT(out, 0x20000000u);
        out << 1.0f;
    }
    buffer.seek(0);
    o1::reader in(buffer, o1::defaultVersion());
    list.Read(in);
    EXPECT_EQ(unsigned(list), 0u);
    EXPECT_TRUE(in.rdstate() & o1::kStateFailed);
    // A part that is not a number keeps its place as 0, so the positions of the others do not
    // shift.
    list.SetValueText(u"1.5 x 2");
    list.Parse();
    ASSERT_EQ(unsigned(list), 3u);
    EXPECT_FLOAT_EQ(list[1], 0.0f);
    // Assignment compares contents: an equal list leaves the item unmodified, one more element
    // marks it.
    SArray<float> same(static_cast<const SArray<float>&>(list));
    list.SetModified(false);
    list = same;
    EXPECT_FALSE(list.IsModified());
    same.Add(4.0f);
    list = same;
    EXPECT_TRUE(list.IsModified());
}

// ---------------------------------------------------------------- sheets

struct FormatCase {
    int format, multiplicity;
    bool horizontal;
    float width, height;
};
class FormatSize : public ::testing::TestWithParam<FormatCase> {};
// The outputs start at -1 so that an unknown format, which must give 0 by 0, cannot pass by
// leaving them untouched.
TEST_P(FormatSize, StandardSizesElongateAndTurn) {
    float w = -1, h = -1;
    StandardFormatSize(GetParam().format, GetParam().multiplicity, GetParam().horizontal, w, h);
    EXPECT_FLOAT_EQ(w, GetParam().width);
    EXPECT_FLOAT_EQ(h, GetParam().height);
}
// Elongation multiplies the short side: A4 x 3 is 210 x 3 = 630 beside 297, and the smaller number
// is the width unless the sheet is horizontal. A3 x 2 gives 297 x 2 = 594 and 420, with the larger
// first because it is horizontal. For A0 the factor 10 has no effect, and A5 keeps the exact half,
// 297 / 2 = 148.5.
INSTANTIATE_TEST_SUITE_P(Table, FormatSize,
                         ::testing::Values(FormatCase{4, 1, false, 210, 297}, FormatCase{4, 3, false, 297, 630},
                                           FormatCase{3, 2, true, 594, 420}, FormatCase{0, 10, false, 841, 1189},
                                           FormatCase{7, 1, false, 0, 0}, FormatCase{5, 1, false, 148.5f, 210}),
    [](const auto& info) {
        return suite::testing::CaseName("A" + std::to_string(info.param.format), "x" + std::to_string(info.param.multiplicity),
                                        info.param.horizontal ? "horizontal" : "vertical");
    });

TEST(SheetFormat, DefaultRecordRoundTripsInItsStreamForm) {
    DataSheetFormat f;
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        out << f;
    }
    // 1 + 4 + 1 + 1 + 4 + 4 bytes without padding. The int starts at offset 1 with its low byte
    // first, so b[1] already shows the format and the multiplicity follows at 5.
    ASSERT_EQ(buffer.size(), 15u);  // bool, int, unsigned char, bool, float, float
    const auto& b = buffer.bytes();
    EXPECT_EQ(b[0], 0);      // user format
    EXPECT_EQ(b[1], 4);      // format
    EXPECT_EQ(b[5], 1);      // multiplicity
    EXPECT_EQ(b[6], 0);      // horizontal
    buffer.seek(0);
    o1::reader in(buffer, o1::defaultVersion());
    // Reading through a pointer creates the record, and the test then owns it and deletes it.
    DataSheetFormat* back = nullptr;
    in >> back;
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, f);
    EXPECT_FLOAT_EQ(back->width, 297);
    delete back;
}

// Two comparisons with different rules meet here. The equality of records looks at the format for
// standard sheets and at the size for user sheets, whereas IsDifferDataSheetFormat notices a width
// 0.5 larger even on a standard sheet.
TEST_F(HostOptionsTest, SheetFormatsCompareAsTheirKindsDo) {
    OpSheetFormatOptions options(30500, 30501, 30502, 30503, 30504, 30505, 30506);
    options.ReadOptions(nullptr, false, nullptr);
    DataSheetFormat f;
    options.GetDataSheetFormat(f);
    EXPECT_FALSE(f.userFormat);
    EXPECT_FLOAT_EQ(f.width, 210);
    EXPECT_FLOAT_EQ(f.height, 297);
    EXPECT_FALSE(options.IsDifferDataSheetFormat(f));
    DataSheetFormat other = f;
    other.width += 0.5f;
    EXPECT_TRUE(options.IsDifferDataSheetFormat(other));
    EXPECT_EQ(f, other);  // standard formats
    f.userFormat = other.userFormat = true;
    EXPECT_NE(f, other);  // user formats
    other.format = 2;
    other.width = f.width;
    EXPECT_EQ(f, other);
    // Marks are cleared first, so the lines below show that assigning a record marks only the
    // items whose value really changes.
    options.SetModified(false);
    options.AssignFromDataSheetFormat(f);
    EXPECT_TRUE(options.userFormatDoc.IsModified());
    EXPECT_FALSE(options.userWidthDoc.IsModified());
}

// One previous value is kept, and undoing swaps it with the current one: after 1 and 2 the first
// undo gives 1 and the second gives 2 again. Without a previous value nothing changes and the
// result is false.
TEST_F(HostOptionsTest, FormNumberUndoesOneStepAtATime) {
    OpFormOptions form(30500, 30501, 30502, 1, 1);
    EXPECT_EQ(form.numberFormInFile.GetDefString().GetNum(), 686u);
    EXPECT_FALSE(form.numberFormInFile.UndoNumberForm());
    form.numberFormInFile = 1.0;
    form.numberFormInFile = 2.0;
    EXPECT_TRUE(form.numberFormInFile.UndoNumberForm());
    EXPECT_DOUBLE_EQ(double(form.numberFormInFile), 1.0);
    EXPECT_TRUE(form.numberFormInFile.UndoNumberForm());
    EXPECT_DOUBLE_EQ(double(form.numberFormInFile), 2.0);
    EXPECT_FALSE(form.UndoFormOptions());  // the name has no previous one: the number stays
    EXPECT_DOUBLE_EQ(double(form.numberFormInFile), 2.0);
    EXPECT_EQ(OpFormOptions::NumberFormDefaultId(2, 0), 689u);
    EXPECT_EQ(OpFormOptions::NumberFormDefaultId(4, 0), 690u);
    EXPECT_EQ(OpFormOptions::NumberFormDefaultId(3, 1), 1u);
}

TEST_F(HostOptionsTest, PrivateSheetCopyFollowsItsSourceAndStaysUnknown) {
    OpSheetFormatOptions source(30500, 30501, 30502, 30503, 30504, 30505, 30506);
    source.numbStandartFormatDoc = 2;
    // Counted before the copy is made: a copy built without an owner must not join the registered
    // containers.
    const unsigned registered = GetItOptionsObserver().Count();
    OpSheetFormatOptions copy(nullptr, source);
    EXPECT_EQ(GetItOptionsObserver().Count(), registered);
    EXPECT_EQ(int(copy.numbStandartFormatDoc), 2);
    // The copy's item refers to the source's instead of holding a value of its own, yet it is
    // written like an ordinary one and can be read into an independent container.
    EXPECT_TRUE(copy.numbStandartFormatDoc.IsAlias());
    o1::membuf buffer;
    {
        o1::writer out(buffer, o1::defaultVersion());
        copy.SimpleWrite(out);
    }
    buffer.seek(0);
    o1::reader in(buffer, o1::defaultVersion());
    OpSheetFormatOptions back(30500, 30501, 30502, 30503, 30504, 30505, 30506);
    back.SimpleRead(in);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(int(back.numbStandartFormatDoc), 2);
}

// ---------------------------------------------------------------- small containers, system variables

TEST_F(HostOptionsTest, AccessorsBuildOnceAndReadOnce) {
    HyperlinksOpt& first = GetHyperlinksOpt();
    // Changed by hand so that a second read of the settings inside the accessor would show, as it
    // would bring the old value back.
    first.showTips = 0;
    EXPECT_EQ(&GetHyperlinksOpt(), &first);
    EXPECT_EQ(int(first.showTips), 0);
    ASSERT_NE(first.GetCursor(), nullptr);
    EXPECT_EQ(first.GetCursor(), LoadLibraryCursor(580));
    EXPECT_EQ(first.GetCursor()->width, 32);
    EXPECT_EQ(first.GetCursor()->hotX, 0);
    EXPECT_EQ(&GetBallonOpt(), &GetBallonOpt());
    EXPECT_EQ(int(GetOLEOpt().useOLEFormat), 0);
    // The same object is reached in two ways, which is why the table files its items under the
    // base options.
    EXPECT_EQ(&GabaritOpt::Get(), &GetBaseOptB().gabaritOpt);
    EXPECT_FALSE(int(GabaritOpt::Get().hidden));
}

TEST_F(HostOptionsTest, DocumentInformationDefaults) {
    DocInfoOptionsPrj& d = GetDocInfoOpt();
    EXPECT_EQ(std::u16string(d.UserName), u"");
    EXPECT_EQ(std::u16string(d.CompanyName), u"");
    EXPECT_EQ(std::u16string(d.comment), u"");
    EXPECT_EQ(int(d.stateFileName), 4);
    EXPECT_EQ(std::u16string(d.separator1), u" - ");
    EXPECT_EQ(std::u16string(d.separator2), u" _ ");
    EXPECT_TRUE(bool(d.fillUserDocInfo));
    EXPECT_TRUE(d.UserName.IsPflRW());
}

// With the option on, an information message goes to a balloon; with it off, the balloon count
// stays at 1 and a message box appears instead.
TEST_F(HostOptionsTest, BalloonOptionDecidesWhetherInformationIsABalloon) {
    GetBallonOpt();
    SysMessageBox(u"сохранено", u"", MB_ICONINFORMATION, 0);
    EXPECT_EQ(messages.service.balloons.size(), 1u);
    GetBallonOpt().useBallons = 0;
    SysMessageBox(u"сохранено", u"", MB_ICONINFORMATION, 0);
    EXPECT_EQ(messages.service.balloons.size(), 1u);
    EXPECT_EQ(messages.service.boxes.size(), 1u);
}

TEST(SystemVariables, ReleasingASetHandsItsDataOverBeforeTheSetBelowIsApplied) {
    SyVars::Reset();
    // Static, so that the lambdas below can use it without a capture; it is cleared because it
    // would outlive a repeated run.
    static std::vector<std::string> calls;
    calls.clear();
    int below = 1, top = 2;
    auto apply = [](void* d) { calls.push_back("apply " + std::to_string(*static_cast<int*>(d))); };
    SyVars::SetVars(apply, &below);
    SyVars::SetVars(apply, &top);
    // Release hands the data of the top set to the given function first, and only then applies the
    // set below again. Both functions therefore run in the order "release 2", "apply 1".
    SyVars::ReleaseVars([](void* d) { calls.push_back("release " + std::to_string(*static_cast<int*>(d))); });
    EXPECT_EQ(calls, (std::vector<std::string>{"apply 1", "apply 2", "release 2", "apply 1"}));
    SyVars::SetVars(nullptr, nullptr);
    SyVars::SetVars(apply, &top);
    calls.clear();
    SyVars::ReleaseVars(nullptr);
    EXPECT_TRUE(calls.empty());  // the set below has no apply function
    SyVars::Reset();
}

// At 96 dots per inch one pixel is 25.4 / 96 mm, the sag is half of that and the inverse is 96 /
// 25.4.
TEST(SystemVariables, ScreenSetAt96DotsPerInch) {
    SyVars::Reset();
    SyVars::SetVars(SetScreenVars, nullptr);
    EXPECT_EQ(SyVars::mode, 0);
    EXPECT_DOUBLE_EQ(SyVars::XDiskrete, 25.4 / 96);
    EXPECT_DOUBLE_EQ(SyVars::DRAW_SAG, 25.4 / 96 / 2);
    EXPECT_DOUBLE_EQ(SyVars::InverseYDiskrete, 96 / 25.4);
    EXPECT_EQ(SyVars::maxClipInt, 8191);
    SyVars::XDiskrete = 1;
    SetScreenVars(nullptr);  // mode is 0: kept
    EXPECT_DOUBLE_EQ(SyVars::XDiskrete, 1);
    ASSERT_EQ(SyVars::Depth(), 1u);
    // Releasing the last set leaves the variables as they are, so the 2 written here survives.
    SyVars::XDiskrete = 2;
    SyVars::ReleaseVars(nullptr);  // the screen set itself: nothing left to apply
    EXPECT_EQ(SyVars::Depth(), 0u);
    EXPECT_DOUBLE_EQ(SyVars::XDiskrete, 2);
    SyVars::Reset();
}

// Repeated calls must return the same handle, so callers can compare fonts by handle; the two
// smoothing variants are separate fonts.
TEST(SystemVariables, StockFontsAreStableHandles) {
    const HFONT plain = DefaultGuiFont(true);
    const HFONT smooth = DefaultGuiFont(false);
    EXPECT_NE(plain, smooth);
    EXPECT_EQ(DefaultGuiFont(true), plain);
    EXPECT_EQ(DefaultGuiFont(false), smooth);
    // As in the Windows LOGFONT, a negative height asks for the character height and not the
    // height of the cell.
    EXPECT_EQ(plain->logFont.lfHeight, -11);
    EXPECT_EQ(std::u16string(plain->logFont.lfFaceName), u"Tahoma");
    EXPECT_EQ(plain->logFont.lfQuality, NONANTIALIASED_QUALITY);
    EXPECT_EQ(DefaultSysFont()->logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(DefaultSysFont()->logFont.lfHeight, -13);
    // The scheme travels through the global variables: one item writes them and a second,
    // independent item reads them back.
    ColorSchemeItem scheme;
    scheme.objectMode = 2;
    scheme.WriteToSyVars();
    ColorSchemeItem read;
    read.ReadFromSyVars();
    EXPECT_EQ(read.objectMode, 2);
    read.Disable();
    EXPECT_EQ(read.objectColor, 0xFF000000u);
}

} // namespace
} // namespace ornil2
