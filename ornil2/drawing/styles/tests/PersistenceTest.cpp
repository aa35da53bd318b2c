// Every persistent class of the styles: written, read and written again gives the same bytes, and
// its stored name is the library's literal one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "ornil2/drawing/styles/tests/StylesFixture.h"
#include "platform/testing/CaseName.h"

namespace ornil2 {
namespace {

using namespace ornil2::testing;

// Sends one sample object of each of ten persistent classes through the stream and back. samples()
// pairs a stored class name with a factory, and the parameterized test picks a row by index,
// checks the stored header by hand, reads the object back and compares the bytes of a second
// writing. A separate test asks the class registry directly, for an older entry name and for the
// ten current ones.
struct Sample {
    const char* className;
    // Builds a new object on each call and hands over ownership; the test puts it in a unique_ptr.
    std::function<o1::SpoolBase*()> make;
};

// An entry record is written like any object here (the catalog keeps it in its index).
StyleFileEntry_v* entryRecord() {
    auto* e = new StyleFileEntry_v(o1::SpoolReading{});
    e->SetStyleName(u"стиль");
    // Time and date get different values, so a reader that swapped the two would change the bytes
    // of the second writing.
    e->SetTime(0x1234);
    e->SetDate(0x5678);
    return e;
}

TeTextStyle* textSample() {
    auto* s = new TeTextStyle(5, 0.8f, u"Arial", RGB(1, 2, 3), 8, 1, true, true, false, u"текст", 1, 2, 3, 4, 5, 1058);
    // The tab stop and the extended data below take the style beyond what the constructor sets, so
    // they pass through the stream too.
    s->GetPosTab().Add(TeTabs(20, 1, 2));
    s->SetExtended(true);
    s->GetTextStyleExtFromAttay(3) = TeTextStyleExt{true, 2, 1, 3, 1033};
    return s;
}

const std::vector<Sample>& samples() {
    // Built at the first call, so the table is ready whether a test or the case-name generator
    // asks first.
    static const std::vector<Sample> all = {
        {"class WsStyle", [] { auto* s = new WsStyle(u"база"); s->SetNumber(2.5); return s; }},
        {"class GrUserCurveStyle", [] { return newCurveStyle(u"кривая", 3, {4, 2, 1, 2}); }},
        {"class TeTextStyle", [] { return textSample(); }},
        {"class WsStyleDefinition",
         [] {
             auto* d = new WsStyleDefinition(textSample(), WsStyleId::LocalStyle);
             // A new definition has an undefined identifier; a real one is set so that number 4 is
             // what gets written.
             d->SetStyleId(WsStyleId(4, WsStyleId::LocalStyle));
             return d;
         }},
        {"class WsStyleLibDefinition",
         [] { return new WsStyleLibDefinition(textSample(), u"/библиотеки/тексты.lib", 0); }},
        {"class GrUserCurveStyleDefinition", [] { return new GrUserCurveStyleDefinition(newCurveStyle(u"к", 1)); }},
        {"class GrUserCurveStyleLibDefinition",
         [] { return new GrUserCurveStyleLibDefinition(newCurveStyle(u"л", 7), u"/библиотеки/линии.lib"); }},
        {"class WsStyleDefinitionContainer",
         [] {
             auto* c = new WsStyleDefinitionContainer(kTextLibraryType, u"тексты", 1);
             c->Add(*new WsStyleDefinition(textSample(), WsStyleId::LocalStyle), false, WsStyleId::LocalStyle);
             return c;
         }},
        {"class GrLocalCurveStylesContainer",
         [] {
             auto* c = new GrLocalCurveStylesContainer(u"линии", 1);
             c->Add(*new GrUserCurveStyleDefinition(newCurveStyle(u"к", 100)), false, WsStyleId::LocalStyle);
             // The container holds a local definition and a library one, so two different classes
             // are stored in one list.
             c->Add(*new GrUserCurveStyleLibDefinition(newCurveStyle(u"л", 7), u"/lib/a.lib"), false, WsStyleId::LocalStyle);
             return c;
         }},
        {"class StyleFileEntry_v", [] { return entryRecord(); }},
    };
    return all;
}

// The parameter is an index into samples(), not the sample itself.
class PersistenceTest : public StylesTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(PersistenceTest, WrittenReadAndWrittenAgainGivesTheSameBytes) {
    const Sample& sample = samples()[GetParam()];
    SCOPED_TRACE(sample.className);
    std::unique_ptr<o1::SpoolBase> obj(sample.make());
    const auto bytes = written(obj.get());
    // A registered object: tag 2, then the class name.
    o1::membuf buf(bytes);
    // The header is read here with a separate reader; readBack below starts again from the first
    // byte.
    o1::reader in(buf, o1::defaultVersion());
    std::uint8_t tag = 0;
    o1::string name;
    in >> tag >> name;
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(name.get_str(), sample.className);
    bool good = false;
    auto back = readBack<o1::SpoolBase>(bytes, o1::defaultVersion(), &good);
    ASSERT_TRUE(good);
    ASSERT_NE(back, nullptr);
    // Comparing bytes needs no equality on the classes: a field that was stored but lost on
    // reading shows up as a difference.
    EXPECT_EQ(written(back.get()), bytes);
}
// The upper bound is exclusive and has to match the table: ten rows give indexes 0 to 9, and an
// eleventh row would not run until it is raised.
INSTANTIATE_TEST_SUITE_P(Classes, PersistenceTest, ::testing::Range<std::size_t>(0, 10),
    [](const auto& info) { return suite::testing::CaseName(samples()[info.param].className); });

TEST_F(StylesTest, EntriesStoredUnderTheOlderNameReadAsStyleFileEntry0) {
    const o1::SpoolClass* older = o1::spool::Reg::Find("class StyleFileEntry");
    ASSERT_NE(older, nullptr);
    std::unique_ptr<o1::SpoolBase> made(older->create());
    EXPECT_NE(dynamic_cast<StyleFileEntry_0*>(made.get()), nullptr);
    // The older name only leads to the class; the class itself is registered under its own name,
    // the one with _0.
    EXPECT_EQ(o1::spool::Reg::FindByType(typeid(StyleFileEntry_0))->Name(), "class StyleFileEntry_0");
    for (const char* name : {"class StyleFileEntry_v", "class WsStyleDefinitionContainer", "class WsStyleDefinition",
                             "class WsStyleLibDefinition", "class WsStyle", "class GrUserCurveStyleDefinition",
                             "class GrUserCurveStyleLibDefinition", "class GrLocalCurveStylesContainer",
                             "class GrUserCurveStyle", "class TeTextStyle"})
        EXPECT_NE(o1::spool::Reg::Find(name), nullptr) << name;
}

} // namespace
} // namespace ornil2
