/*
 * Loads menus and dialog texts from a text resource file and checks the widgets built from them,
 * including translation through a dictionary. The fixture writes both files to a temporary folder,
 * points the process-wide installation folder and dictionary name at them, and puts those settings
 * back afterwards. A separate table feeds malformed files to the loader, which must refuse them as
 * a whole.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include "ornil2/base/Dictionary.h"
#include "ornil2/base/ResourceWindows.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/tests/TestApplication.h"

using namespace ornil2;

namespace {

// MENU, POPUP and DIALOG blocks are closed by END, and a menu is known by number or by name. The
// doubled backslash puts a backslash and a t into the file, not a tab; the shortcut follows them.
const char kBundle[] =
    "# the tree window of the host\n"
    "MENU 100\n"
    "  POPUP &Файл\n"
    "    ITEM 1 &Обновить\\tF5\n"
    "    SEPARATOR\n"
    "    ITEM 2 &Закрыть\n"
    "  END\n"
    "  POPUP &Правка\n"
    "    POPUP Вставить\n"
    "      ITEM 3 Раздел\n"
    "    END\n"
    "  END\n"
    "END\n"
    "MENU TREE\n"
    "  ITEM 4 Удалить\n"
    "END\n"
    "DIALOG 200 Новый раздел\n"
    "  CONTROL 11 Имя:\n"
    "  CONTROL 12 O&K\n"
    "END\n";

// The resources of a module in a folder of the test's, with the host's dictionary beside them (UTF-16 little
// endian with its mark, lines in key order).
class Ornil2ResourceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ornil2::testing::TestApplication();
        ASSERT_TRUE(dir.isValid());
        QFile res(dir.filePath("Tambel.res"));
        ASSERT_TRUE(res.open(QIODevice::WriteOnly));
        res.write(kBundle);
        res.close();
        const QString lines = QString::fromUtf8(
            "\"&Обновить\"=\"&Refresh\"\r\n\"&Правка\"=\"&Edit\"\r\n\"&Файл\"=\"&File\"\r\n\"Имя:\"=\"Name:\"\r\n"
            "\"Новый раздел\"=\"New section\"\r\n");
        QFile dic(dir.filePath("Host.dic"));
        ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
        // The UTF-16 little endian mark. The next line writes the code units in the machine's own
        // order, two bytes apiece, which agrees with the mark on a little endian machine.
        dic.write("\xFF\xFE");
        dic.write(reinterpret_cast<const char*>(lines.utf16()), lines.size() * 2);
        dic.close();
        // Kept for TearDown, as the setting is shared with the rest of the process.
        folder = InstallationFolder();
        SetInstallationFolder(dir.path().toStdU16String() + u"/");
        SetDictionaryBaseName(u"Host");
        // Comes after the folder and the name are set, so that the dictionary used from here on is
        // the one just written.
        ResetMainDictionary();
        module = LoadResourceModule(dir.filePath("Tambel.res").toStdU16String());
        ASSERT_NE(module, nullptr);
    }
    // Undoes SetUp and resets the dictionary again, so that later tests do not see translations
    // from a folder about to be deleted.
    void TearDown() override {
        FreeResourceModule(module);
        SetInstallationFolder(folder);
        SetDictionaryBaseName(u"Vantrel");
        ResetMainDictionary();
    }
    // The texts of one menu level, with "-" for a separator; submenus are not entered.
    static QStringList Texts(const QMenu& menu) {
        QStringList texts;
        for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    QTemporaryDir dir;
    std::u16string folder;
    ModuleHandle module = nullptr;
};

TEST_F(Ornil2ResourceWindows, AMenuIsBuiltWithItsCommandsAndShortcutsAndTranslated) {
    const std::unique_ptr<QMenu> menu = VGLoadMenu(module, 100);
    ASSERT_TRUE(menu);
    // The dictionary keys include the ampersand, so the translation brings its own mnemonic.
    ASSERT_EQ(Texts(*menu), (QStringList{"&File", "&Edit"}));
    QMenu* file = menu->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Texts(*file), (QStringList{"&Refresh", "-", "&Закрыть"})) << "a text without a translation stays";
    EXPECT_EQ(file->actions()[0]->data().toUInt(), 1u);
    // The shortcut is split off the item's text before translation: the dictionary key is
    // "&Обновить" without F5, and the resulting text has no shortcut in it.
    EXPECT_EQ(file->actions()[0]->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(file->actions()[2]->data().toUInt(), 2u);
    // Second top-level menu, first entry, its submenu: a popup nested in a popup.
    QMenu* insert = menu->actions()[1]->menu()->actions()[0]->menu();
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->actions()[0]->data().toUInt(), 3u);
    // By name; an unknown menu or module gives none.
    const std::unique_ptr<QMenu> named = VGLoadMenu(module, u"TREE");
    ASSERT_TRUE(named);
    EXPECT_EQ(Texts(*named), QStringList{"Удалить"});
    EXPECT_FALSE(VGLoadMenu(module, 101));
    EXPECT_FALSE(VGLoadMenu(nullptr, 100));
    // Loaded into a menu of the caller's, its old items replaced.
    QMenu bar;
    bar.addAction("old");
    VGLoadAndConvertLangMenu(module, bar, 100);
    EXPECT_EQ(Texts(bar), (QStringList{"&File", "&Edit"}));
    EXPECT_EQ(bar.actions()[0]->menu()->actions()[0]->text(), QString("&Refresh"));
}

TEST_F(Ornil2ResourceWindows, ADialogTakesItsTextsByControlIdOrInOrderAndItsTitle) {
    QWidget dialog;
    auto* label = new QLabel(&dialog);
    auto* ok = new QPushButton(&dialog);
    // Ties the widget to its CONTROL line by number, so the order of the children does not matter
    // in this mode.
    label->setProperty(kControlIdProperty, 11);
    ok->setProperty(kControlIdProperty, 12);
    // With no string to receive the title, it is translated and set on the dialog.
    VGReLoadDlg(&dialog, module, ResId(200), true, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QString("New section"));
    EXPECT_EQ(label->text(), QString("Name:"));
    // The dictionary has no entry for this text, so it stays as it is in the resource.
    EXPECT_EQ(ok->text(), QString("O&K"));
    // In order, the title handed back: the first two children take the two texts.
    QWidget plain;
    auto* first = new QLabel(&plain);
    auto* second = new QLabel(&plain);
    // The dialog resource has two texts, so a third child must keep its own.
    auto* third = new QLabel("третий", &plain);
    std::u16string title;
    VGReLoadDlg(&plain, module, ResId(200), false, &title);
    // The title handed back is the untranslated one, and the widget's own title is left alone.
    EXPECT_EQ(title, u"Новый раздел");
    EXPECT_TRUE(plain.windowTitle().isEmpty());
    EXPECT_EQ(first->text(), QString("Name:"));
    EXPECT_EQ(second->text(), QString("O&K"));
    EXPECT_EQ(third->text(), QString("третий"));
    // Room for five characters and the terminator: the twelve-character title is cut to "Новый"
    // and the result is 5.
    char16_t buffer[6];
    EXPECT_EQ(VGGetDlgTitle(&dialog, module, ResId(200), buffer, 6), 5);
    EXPECT_EQ(std::u16string(buffer), u"Новый");
    // An unknown dialog gives 0 and also empties the buffer, which still held the previous title.
    EXPECT_EQ(VGGetDlgTitle(&dialog, module, ResId(201), buffer, 6), 0);
    EXPECT_EQ(buffer[0], 0);
}

struct BadBundleCase {
    const char* name;
    const char* text;
};
// Lets gtest print a failing case by its name instead of dumping its bytes.
void PrintTo(const BadBundleCase& c, std::ostream* os) { *os << c.name; }
class Ornil2BadBundles : public ::testing::TestWithParam<BadBundleCase> {};

TEST_P(Ornil2BadBundles, AMenuOrDialogThatDoesNotParseRefusesTheWholeFile) {
    QTemporaryDir dir;
    QFile file(dir.filePath("bad.res"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().text);
    file.close();
    EXPECT_EQ(LoadResourceModule(dir.filePath("bad.res").toStdU16String()), nullptr);
}

// gtest allows letters, digits and underscores in such names, so the table's names must keep to
// those and be unique.
std::string NameOfBadBundle(const ::testing::TestParamInfo<BadBundleCase>& info) { return info.param.name; }

// Each text breaks one rule. 70000 does not fit in sixteen bits, whose largest value is 65535. The
// last case is balanced, with 17 POPUP lines plus the MENU against 18 END lines, so its depth is
// the reason for refusal.
const BadBundleCase kBadBundles[] = {
    BadBundleCase{"MenuWithoutEnd", "MENU 1\nITEM 1 a\n"},
    BadBundleCase{"ItemOutsideAMenu", "ITEM 1 a\n"},
    BadBundleCase{"ItemWithoutText", "MENU 1\nITEM 1\nEND\n"},
    BadBundleCase{"CommandAboveSixteenBits", "MENU 1\nITEM 70000 a\nEND\n"},
    BadBundleCase{"EndWithMore", "MENU 1\nEND 1\n"},
    BadBundleCase{"DialogWithoutEnd", "DIALOG 5 t\nCONTROL 1 a\n"},
    BadBundleCase{"ControlWithoutId", "DIALOG 5 t\nCONTROL a\nEND\n"},
    BadBundleCase{"PopupsSeventeenDeep",
                  "MENU 1\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\n"
                  "POPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nPOPUP a\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\n"
                  "END\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\nEND\n"}};

INSTANTIATE_TEST_SUITE_P(Table, Ornil2BadBundles, ::testing::ValuesIn(kBadBundles), NameOfBadBundle);

} // namespace
