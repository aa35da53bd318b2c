/*
 * Looks texts up in dictionary files that pair a source string with its translation. Each test
 * writes its file through iconv, normally as UTF-16 with a byte order mark, and opens it with
 * CreateDictionary or as the main dictionary. Lookups then go through single strings, packed
 * string lists, and trees of windows or menus. The last test reaches the dictionary through
 * resource loading, which depends on a process-wide folder and base name that it sets and puts
 * back.
 */
#include "platform/testing/RequiredTool.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ornil2/base/Dictionary.h"
#include "ornil2/base/Resources.h"
#include "ornil2/base/Strings.h"
#include "ornil2/base/SysUtils.h"
#include "platform/testing/Waiting.h"

using namespace ornil2;

namespace {

// Lines in the file's key order: Latin, then '№', then Cyrillic.
QString dictionaryLines() {
    // The quote, seven letters and a space are nine characters, so the filler ends at exactly
    // 16384 and the text appended next begins right at the cut.
    QString longLine = QString::fromUtf8("\"Длинная ") + QString(16384 - 9, 'x');
    // Where a reader that counted on from the cut would go on, the text looks like a line of its own.
    longLine += QString::fromUtf8("\"Хвост\"=\"Tail\"") + QString(50, 'y') + "\"=\"long\"";
    // Lookups depend on these exact pairs. The last one answers %s with %d on purpose, while the
    // one before it keeps %s on both sides; the main dictionary test needs one of each.
    return QString::fromUtf8(
               "\"Apply\"=\"Применить\"\r\n"
               "\"№ 1\"=\"No. 1\"\r\n"
               "\"Вставить &объект\"=\"Insert &object\"\r\n") +
           longLine + "\r\n" +
           QString::fromUtf8(
               "\"Кавычки\"=\"Quote \\\"q\\\" here\"\r\n"
               "\"Открыть\"=\"Open\"\r\n"
               "\"Путь\"=\"C:\\\\new\"\r\n"
               "\"Файл\"=\"File\"\r\n"
               "\"Файл \\\"%s\\\" не найден\"=\"File \\\"%s\\\" is missing\"\r\n"
               "\"Файл %s сохранен\"=\"File %d saved\"\r\n");
}

class Ornil2DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SUITE_REQUIRE_PROGRAM(iconv, "iconv", "libc-bin");
    }
    // The dictionary file as another program writes it: UTF-8 text through iconv.
    std::u16string makeFile(const QString& name, const QString& text, const char* encoding = "UTF-16") {
        // The UTF-8 text goes to a .txt file beside the target, and iconv writes the dictionary
        // under the plain name. With UTF-16 iconv puts a byte order mark first; with UTF-16LE it
        // writes none.
        const QString source = dir_.filePath(name + ".txt");
        QFile in(source);
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT can only be used in a function
        // that returns void.
        EXPECT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(text.toUtf8());
        // Closing flushes the text, so iconv reads a complete file.
        in.close();
        const QString target = dir_.filePath(name);
        QProcess iconv;
        iconv.start("iconv", {"-f", "UTF-8", "-t", encoding, "-o", target, source});
        EXPECT_TRUE(iconv.waitForFinished(suite::testing::kDeadlineMs));
        EXPECT_EQ(iconv.exitCode(), 0);
        return target.toStdU16String();
    }
    std::u16string convert(FsDictionary& d, const char16_t* text, int size = 256) {
        // The preset text would show up in a comparison if ConvertStr reported success without
        // writing. The size passed in must not exceed the 256 characters of this buffer.
        char16_t out[256] = u"untouched";
        return d.ConvertStr(text, out, size) ? std::u16string(out) : std::u16string(u"<none>");
    }
    QTemporaryDir dir_;
};

TEST_F(Ornil2DictionaryTest, TranslatesKeepingSpacesAndAccelerators) {
    const auto d = CreateDictionary(makeFile("main.dic", dictionaryLines()).c_str());
    ASSERT_TRUE(d->IsGood());
    EXPECT_EQ(convert(*d, u"Файл"), u"File");
    EXPECT_EQ(convert(*d, u" Файл "), u" File ");
    // The key in the file has &, yet a text with ^ matches it and gets its own mark back in the
    // translation.
    EXPECT_EQ(convert(*d, u"Вставить ^объект"), u"Insert ^object");
    EXPECT_EQ(convert(*d, u"Вставить &объект"), u"Insert &object");
    EXPECT_EQ(convert(*d, u"Кавычки"), u"Quote \"q\" here");
    EXPECT_EQ(convert(*d, u"Путь"), u"C:\\\new") << "the \\n pass runs first";
    EXPECT_EQ(convert(*d, u"Apply"), u"Применить");
    EXPECT_EQ(convert(*d, u"Файл \"%s\" не найден"), u"File \"%s\" is missing");
    EXPECT_EQ(convert(*d, u"Закрыть"), u"<none>");
    EXPECT_EQ(convert(*d, u"123 + 45"), u"<none>") << "no letter: not looked up";
    EXPECT_EQ(convert(*d, u"№ 1"), u"<none>") << "'№' is no letter of a string";
    // The size includes the terminating zero, so 3 leaves room for two letters.
    EXPECT_EQ(convert(*d, u"Файл", 3), u"Fi");
}

TEST_F(Ornil2DictionaryTest, TheIndexGrowsWithTheLinesScanned) {
    auto d = CreateDictionary(makeFile("index.dic", dictionaryLines()).c_str());
    // The index is visible only through the concrete class. static_cast is not checked at run
    // time, so this relies on CreateDictionary having made an FsLangDictionary.
    auto* lang = static_cast<FsLangDictionary*>(d.get());
    EXPECT_EQ(convert(*d, u"Вставить &объект"), u"Insert &object");
    // Apply, № 1 and Вставить met on the way to the match.
    ASSERT_EQ(lang->Index().Count(), 3u);
    // One entry per first character, in file order. Nothing after В is listed yet, because the
    // scan stopped at the match.
    EXPECT_EQ(lang->Index()[0].first, u'A');
    EXPECT_EQ(lang->Index()[1].first, char16_t(0x2116));
    EXPECT_EQ(lang->Index()[2].first, u'В');
    // A key beyond the indexed part and then the very first key: lookups work in both directions
    // once the index exists.
    EXPECT_EQ(convert(*d, u"Открыть"), u"Open");
    EXPECT_EQ(convert(*d, u"Apply"), u"Применить");
}

TEST_F(Ornil2DictionaryTest, AnOverlongLineIsCutAndItsRestIsNoLine) {
    auto d = CreateDictionary(makeFile("long.dic", dictionaryLines()).c_str());
    EXPECT_EQ(convert(*d, u"Хвост"), u"<none>");
    EXPECT_EQ(convert(*d, u"Файл"), u"File") << "the lines after it are still found";
}

TEST_F(Ornil2DictionaryTest, MenuTextsAndStringLists) {
    auto d = CreateDictionary(makeFile("menu.dic", dictionaryLines()).c_str());
    // The literal is split because \0 followed by 123 would be read as the octal escape \012 and a
    // 3. The literal's own terminator adds the empty string that ends the list.
    const char16_t list[] = u"№ 1\0Открыть\0" u"123\0Apply\0";
    const char16_t* out = d->ConvertRCData(list);
    std::vector<std::u16string> texts;
    for (const char16_t* p = out; *p; p += FsStrLen(p) + 1) texts.emplace_back(p);
    // № 1 is translated here although ConvertStr refuses it, and Apply stays although the file has
    // it: lists follow the menu rule.
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"No. 1", u"Open", u"123", u"Apply"}))
        << "a Latin-only item is no menu text to look up";
}

// A window or menu of the host: a text and its children.
struct DictionaryTextNode : LangTextNode {
    std::u16string text;
    // Nodes are held by pointer, so the address that add returns stays valid when the vector
    // grows, for as long as the parent lives.
    std::vector<std::unique_ptr<DictionaryTextNode>> children;
    explicit DictionaryTextNode(std::u16string t) : text(std::move(t)) {}
    DictionaryTextNode* add(std::u16string t) {
        children.push_back(std::make_unique<DictionaryTextNode>(std::move(t)));
        return children.back().get();
    }
    std::u16string Text() const override { return text; }
    void SetText(const std::u16string& t) override { text = t; }
    // The pointers handed out do not own the nodes; the tree must outlive their use.
    std::vector<LangTextNode*> Children() override {
        std::vector<LangTextNode*> out;
        for (auto& c : children) out.push_back(c.get());
        return out;
    }
};

TEST_F(Ornil2DictionaryTest, WindowsAndMenusAreWalkedWhole) {
    auto d = CreateDictionary(makeFile("walk.dic", dictionaryLines()).c_str());
    DictionaryTextNode window(u"Файл");
    window.add(u"Открыть")->add(u"Apply");
    window.add(u"№ 1");
    // The window's own text and all levels below it are translated under the ConvertStr rule, so №
    // 1 stays as it is.
    d->ConvertWindow(&window);
    EXPECT_EQ(window.text, u"File");
    EXPECT_EQ(window.children[0]->text, u"Open");
    EXPECT_EQ(window.children[0]->children[0]->text, u"Применить");
    EXPECT_EQ(window.children[1]->text, u"№ 1");

    DictionaryTextNode menu(u"Файл");
    DictionaryTextNode* popup = menu.add(u"Вставить &объект");
    popup->add(u"№ 1");
    popup->add(u"Apply");
    EXPECT_EQ(d->ConvertMenu(&menu), &menu);
    EXPECT_EQ(menu.text, u"Файл") << "the menu itself has no text of its own";
    EXPECT_EQ(popup->text, u"Insert &object");
    EXPECT_EQ(popup->children[0]->text, u"No. 1");
    EXPECT_EQ(popup->children[1]->text, u"Apply") << "menu items are looked up for Cyrillic letters and '№' only";
}

TEST_F(Ornil2DictionaryTest, AFileWithoutByteOrderMarkIsNotUsed) {
    auto d = CreateDictionary(makeFile("plain.dic", dictionaryLines(), "UTF-16LE").c_str());
    EXPECT_FALSE(d->IsGood());
    EXPECT_EQ(convert(*d, u"Файл"), u"<none>");
    const char16_t list[] = u"Открыть\0";
    // This compares addresses: an unusable dictionary hands back the caller's own list, not a
    // copy.
    EXPECT_EQ(d->ConvertRCData(list), list);
    // A missing file still yields an object that can be asked, not a null pointer.
    EXPECT_FALSE(CreateDictionary(u"/nonexistent/main.dic")->IsGood());
}

TEST_F(Ornil2DictionaryTest, MainDictionaryTranslatesLoadedStringsOnlyWithTheSameConversions) {
    // The file name must be the base name set below plus .dic.
    makeFile("Host.dic", dictionaryLines());
    const std::u16string folder = InstallationFolder();
    SetInstallationFolder(dir_.path().toStdU16String());
    SetDictionaryBaseName(u"Host");
    ASSERT_TRUE(IsMainDictionaryGood());

    // Only the address matters: it is the key under which the resources are registered and looked
    // up.
    char anchor = 0;
    // The counter gives the bundle a new path each time the test is repeated in one process:
    // Host1, Host2 and so on.
    static int run = 0;
    auto bundle = std::make_unique<ResourceBundle>(u"/dict/Host" + QString::number(++run).toStdU16String() + u".res");
    bundle->SetString(1, u"Файл");
    bundle->SetString(2, u"Файл \"%s\" не найден");
    bundle->SetString(3, u"Файл %s сохранен");
    SetModuleResources(&anchor, std::move(bundle));
    EXPECT_EQ(std::u16string(LoadResString(1, &anchor)), u"File");
    EXPECT_EQ(std::u16string(LoadResString(2, &anchor)), u"File \"%s\" is missing");
    EXPECT_EQ(std::u16string(LoadResString(3, &anchor)), u"Файл %s сохранен") << "a %d for a %s is refused";
    // The argument is a string, so a translation with %d would make the formatter read it as a
    // number; the untranslated text is used instead.
    const Text saved = CombineTextWithFormat(3, &anchor, u"a.vdw");
    ASSERT_TRUE(saved);
    EXPECT_EQ(std::u16string(saved.get()), u"Файл a.vdw сохранен");

    // The key is the address of a local variable, so the entry has to go before the function
    // returns.
    RemoveModuleResources(&anchor);
    SetInstallationFolder(folder);
    SetDictionaryBaseName(u"Vantrel");
}

} // namespace
