/*
 * Checks how texts and tables are found by module handle and id, and how long the returned
 * pointers keep their text. A ring test installs a bundle under its own handle, loads strings
 * through a ring of slots and a cache of blocks, and removes the bundle at the end. Ring and cache
 * outlive a single test, so leftovers of earlier tests must not match or be counted. The other
 * tests cover error texts, bundle files on disk and the module search list, which is shared as
 * well.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ornil2/base/Resources.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/Strings.h"

using namespace ornil2;

namespace {

// A module of its own for each test, with strings "s<id>" for the ids asked for.
class Ornil2ResourceRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file name of its own for each test: texts left in the ring by an earlier test never match.
        static int run = 0;
        auto bundle = std::make_unique<ResourceBundle>(u"/opt/vantrel/Test" + QString::number(++run).toStdU16String() + u".res");
        // Forty strings are more than the ring's 20 slots, so a test can push texts out without
        // running short of new ids.
        for (unsigned id = 1; id <= 40; ++id) bundle->SetString(id, u"s" + QString::number(id).toStdU16String());
        SetModuleResources(module(), std::move(bundle));
    }
    void TearDown() override { RemoveModuleResources(module()); }
    // The address of a member serves as the handle. It is unique only while the fixture lives, so
    // TearDown has to remove the bundle before another object can get the same address.
    ModuleHandle module() const { return &anchor_; }
    char anchor_ = 0;
};

TEST_F(Ornil2ResourceRingTest, TheTwentyFirstStringReusesTheFirstSlot) {
    const char16_t* first = LoadResString(1, module());
    EXPECT_EQ(std::u16string(first), u"s1");
    // Now all 20 slots are taken, and the next new text would go to the slot of string 1.
    for (unsigned id = 2; id <= 20; ++id) LoadResString(id, module());
    const char16_t* again = LoadResString(1, module());
    EXPECT_EQ(again, first) << "still held: served from its slot";
    // Asking for the slot at the ring position moved the position past it, so the 21st new string
    // went to the slot after it and string 2 is gone.
    const char16_t* s21 = LoadResString(21, module());
    EXPECT_EQ(std::u16string(s21), u"s21");
    EXPECT_NE(s21, first);
    const char16_t* s22 = LoadResString(22, module());
    EXPECT_EQ(std::u16string(first), u"s1");
    EXPECT_EQ(std::u16string(s22), u"s22");
}

// A returned pointer leads into a ring slot: after 20 further new strings it can still be read but
// shows another text. A caller that needs the text for longer has to copy it.
TEST_F(Ornil2ResourceRingTest, TwentyOneNewStringsOverwriteTheFirst) {
    const char16_t* first = LoadResString(1, module());
    for (unsigned id = 2; id <= 21; ++id) LoadResString(id, module());
    EXPECT_EQ(std::u16string(first), u"s21");
}

TEST_F(Ornil2ResourceRingTest, StringsOfOneBlockShareTheCachedBlock) {
    // The counts below are absolute, so blocks cached earlier must go first. A block covers 16 ids
    // and has the number id / 16 + 1: 15 gives 1, 16 and 17 give 2.
    ReleaseStringBlocks();
    LoadResString(16, module());
    EXPECT_EQ(CachedStringBlocks(), 1u);
    LoadResString(17, module());
    EXPECT_EQ(CachedStringBlocks(), 1u) << "16 and 17 are in block 2";
    LoadResString(15, module());
    EXPECT_EQ(CachedStringBlocks(), 2u) << "15 is in block 1";
    // The frame's deactivation frees the cache.
    init();
    for (unsigned i = 0; i < AppFrameActivateHandlers().Count(); ++i) AppFrameActivateHandlers()[i](false);
    EXPECT_EQ(CachedStringBlocks(), 0u);
    shutdown();
}

TEST_F(Ornil2ResourceRingTest, AModuleReplacedAtTheSameHandleIsNotServedStaleTexts) {
    EXPECT_EQ(std::u16string(LoadResString(5, module())), u"s5");
    auto other = std::make_unique<ResourceBundle>(u"/opt/vantrel/Other.res");
    other->SetString(5, u"other");
    // String 5 has just been served for this handle, so handle and id alone must not decide that a
    // held text still fits.
    SetModuleResources(module(), std::move(other));
    EXPECT_EQ(std::u16string(LoadResString(5, module())), u"other");
}

TEST_F(Ornil2ResourceRingTest, SpecialIdsAndMissingStrings) {
    EXPECT_EQ(std::u16string(ItResId(0, module()).Text()), u"");
    EXPECT_EQ(std::u16string(ItResId(-1, module()).Text()), u"");
    const char16_t* text = u"as given";
    // Compares pointers, not characters: the given text itself comes back, so it must outlive its
    // use.
    EXPECT_EQ(ItResId(text, module()).Text(), text);
    EXPECT_EQ(ItResId(5, nullptr).Text(), nullptr);
    EXPECT_EQ(std::u16string(LoadResString(999, module())), u"");
    char16_t buffer[8];
    EXPECT_EQ(VGLoadString(module(), 12, buffer, 8), 3);
    EXPECT_EQ(std::u16string(buffer), u"s12");
    // The size counts the terminator: 3 leaves room for two characters, and the result is the
    // number copied.
    EXPECT_EQ(VGLoadString(module(), 12, buffer, 3), 2);
    EXPECT_EQ(std::u16string(buffer), u"s1");
}

TEST(Ornil2ResourcesTest, ErrorCodeTexts) {
    char16_t buffer[256];
    EXPECT_GT(GetErrorCodeText(kLibraryErrorBit | 1049, buffer, 256), 0);
    EXPECT_EQ(std::u16string(buffer), u"vsXXXXXX.tmp");
    // An unknown code shows only its low 16 bits; the text has 7 + 10 = 17 characters.
    EXPECT_EQ(GetErrorCodeText(0x7777ABCD, buffer, 256), 17);
    EXPECT_EQ(std::u16string(buffer), u"Error: 0x0000abcd");
    // A library text that does not fit counts as no text.
    EXPECT_EQ(GetErrorCodeText(kLibraryErrorBit | 1049, buffer, 5), 4);
    // The 12 characters of the library text do not fit, so the general "Error: 0x..." text is
    // used, cut to 4 characters and a terminator.
    EXPECT_EQ(std::u16string(buffer), u"Erro");
    EXPECT_EQ(GetErrorCodeText(126, nullptr, 10), 0);
    EXPECT_EQ(ErrorCodeHolder(126).GetText(), u"The specified module could not be found.");
    EXPECT_TRUE(ErrorCodeHolder(kLibraryErrorBit | 3).IsLibraryCode());

    SetLastErrorCode(0);
    // A failed result sets the internal error only when no code is set, so the 5 below stays; a
    // good result clears the code.
    SetLastErrorResult(false);
    EXPECT_EQ(GetLastErrorCode(), kErrorInternalError);
    SetLastErrorCode(5);
    SetLastErrorResult(false);
    EXPECT_EQ(GetLastErrorCode(), 5u);
    SetLastErrorResult(true);
    EXPECT_EQ(GetLastErrorCode(), 0u);
}

TEST(Ornil2ResourcesTest, BundleFilesAndTables) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Tambel.res");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds a backslash and a letter for \n and \t, which loading turns into control
    // characters; 0x65 is id 101. Table 7 brings its own end mark 0xFFFF, table 8 has none.
    file.write("# host resources\nSTRING 100 Первая\\nстрока\nSTRING 0x65 tab\\there\nRCDATA 7 1 2 0xFFFF 9\nRCDATA 8 3 4\n");
    file.close();
    const ModuleHandle module = LoadResourceModule(path.toStdU16String());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(std::u16string(LoadResString(100, module)), u"Первая\nстрока");
    EXPECT_EQ(std::u16string(LoadResString(101, module)), u"tab\there");
    const auto table = LoadRCDataTable(7, module);
    ASSERT_TRUE(table);
    EXPECT_EQ(table[0], 1);
    EXPECT_EQ(table[1], 2);
    EXPECT_EQ(table[2], 0xFFFF);
    const auto unended = LoadRCDataTable(8, module);
    ASSERT_TRUE(unended);
    // The end mark is added after 3 and 4, so code walking a table can stop at 0xFFFF.
    EXPECT_EQ(unended[2], 0xFFFF);
    EXPECT_FALSE(LoadRCDataTable(9, module));
    FreeResourceModule(module);
    EXPECT_EQ(ModuleResources(module), nullptr);

    QFile bad(dir.filePath("bad.res"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("STRING x text\n");
    bad.close();
    EXPECT_EQ(LoadResourceModule(dir.filePath("bad.res").toStdU16String()), nullptr);
    EXPECT_EQ(LoadResourceModule(u"/nonexistent/Tambel.res"), nullptr);
}

TEST(Ornil2ResourcesTest, SearchOrderTakesTheFirstModuleWithTheString) {
    char first = 0, second = 0;
    auto a = std::make_unique<ResourceBundle>(u"/a.res");
    // An empty text counts as not found, so the search goes on to the second module.
    a->SetString(300, u"");
    auto b = std::make_unique<ResourceBundle>(u"/b.res");
    b->SetString(300, u"from b");
    SetModuleResources(&first, std::move(a));
    SetModuleResources(&second, std::move(b));
    ResourceSearchModules() = {&first, &second};
    std::u16string target = u"kept";
    EXPECT_EQ(VGLangLoadString(target, 64, 301), 0);
    // A failed search leaves a string untouched, whereas the buffer variant below empties its
    // buffer.
    EXPECT_EQ(target, u"kept");
    EXPECT_EQ(VGLangLoadString(target, 64, 300), 6);
    EXPECT_EQ(target, u"from b");
    char16_t buffer[5];
    EXPECT_EQ(VGAfxLoadString(300, buffer, 5), 4u);
    EXPECT_EQ(std::u16string(buffer), u"from");
    EXPECT_EQ(VGAfxLoadString(301, buffer, 5), 0u);
    EXPECT_EQ(buffer[0], 0);
    ResourceSearchModules() = {LibraryModule()};
    std::u16string message;
    EXPECT_GT(VGLangFormatString(message, 256, 2053, {FormatArg(std::u16string_view(u"a.vdw"))}), 0);
    EXPECT_EQ(message, u"Не найден документ\n\"a.vdw\"");
    EXPECT_EQ(VGLangFormatString(message, 256, 2053, {FormatArg(1LL)}), 0) << "a number for a text is refused";
    ResourceSearchModules().clear();
    // Both handles are addresses of locals, so their bundles must go before the function returns.
    RemoveModuleResources(&first);
    RemoveModuleResources(&second);
}

} // namespace
