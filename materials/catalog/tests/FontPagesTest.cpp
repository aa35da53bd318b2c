// The font pages: thirteen pages by type, read from and written to the user's configuration in the database
// ("\fonts\<type>", "\color.ability\<type>") on SQLite and PostgreSQL, and the main window that takes their fonts
// at creation and colours its tree nodes by applicability.

#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/CatalogTreeModel.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/FormManager.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QTableView>
#include <QTreeView>

namespace materials::catalogtest {
namespace {

// The process-wide pages as a fresh program has them, before and after each test that changes them.
void ResetPages() {
    // Changes the shared pages in place. Tests here write to these same objects, so a value left
    // behind would show up in the next test's window.
    TFontManagedPageList& pages = FontManagedPages();
    for (int i = 0; i < pages.GetCount(); ++i) {
        TCustomFontManagedPage* page = pages.GetItem(i);
        page->Font() = QFont();
        page->FontColor = clBlack;
        // The cast succeeds just for the tree pages; the others have no applicability colours or
        // switch to restore.
        if (auto* ability = dynamic_cast<TAbilityFontManagedPage*>(page)) {
            ability->ColorAbilited = kNoColor;
            ability->ColorNotAbilited = kNoColor;
            ability->Checked = false;
        }
    }
}

class FontPagesTest : public CatalogFixture {
protected:
    // Reset on both sides: before, in case an earlier test left the pages changed, and after, for
    // whatever test runs next in the process.
    FontPagesTest() { ResetPages(); }
    ~FontPagesTest() override { ResetPages(); }
};

TEST_F(FontPagesTest, ThirteenPagesByTypeTheFiveTreesWithColours) {
    TFontManagedPageList list;
    ASSERT_EQ(list.GetCount(), 13);
    const QStringList captions{"Объекты вкладки Материалы", "Объекты вкладки Сортаменты", "Объекты вкладки Документы",
                               "Объекты вкладки Обработки", "Объекты вкладки Формы", "Экземпляры сортаментов",
                               "Избранное", "Панель свойств", "Панель параметров объекта", "Типоразмеры",
                               "Определяемые размеры", "Внешний классификатор", "Внешний классификатор.Свойства"};
    // The enum value serves as type, list index and caption index at once, so a new page type has
    // to be inserted at the same position in each.
    for (int type = 0; type < fmpCount; ++type) {
        TCustomFontManagedPage* page = list.FindByType(TFontManagedPageType(type));
        ASSERT_NE(page, nullptr) << type;
        EXPECT_EQ(page, list.GetItem(type));
        EXPECT_EQ(page->PageType(), type);
        EXPECT_EQ(page->GetCaption(), captions[type]);
        auto* ability = dynamic_cast<TAbilityFontManagedPage*>(page);
        // The pages with applicability colours are the leading types up to fmpShape; a type
        // inserted among them shifts this boundary.
        EXPECT_EQ(ability != nullptr, type <= fmpShape) << type;
        if (ability) {
            // 0x1FFFFFFF means no colour chosen. In decimal it is 536870911, the text the database
            // test reads back for a page saved without a colour.
            EXPECT_EQ(ability->ColorAbilited, 0x1FFFFFFFu);
            EXPECT_EQ(ability->ColorNotAbilited, 0x1FFFFFFFu);
            EXPECT_FALSE(ability->Checked);
        }
    }
    // fmpCount is one past the last type; an unknown type or index gives null, which callers have
    // to check.
    EXPECT_EQ(list.FindByType(fmpCount), nullptr);
    EXPECT_EQ(list.GetItem(13), nullptr);
    EXPECT_EQ(FontManagedPageTypeName(fmpLegacyProp), u"fmpLegacyProp"_qs);
}

TEST_F(FontPagesTest, AnEmptyConfigurationGivesTheDefaultFontAndBlackAndStrangeColoursReadBlack) {
    om::Object* root = system->create(u"UserConfig");
    TRegistryConfig registry(*system, root);
    // A colour outside the sixteen and a page whose font was stored before.
    registry.OpenKey(QStringLiteral("\\fonts\\fmpTSV"));
    registry.WriteInteger(QStringLiteral("color"), int(RGBColor(1, 2, 3)));
    registry.WriteString(QStringLiteral("name"), QStringLiteral("Liberation Mono"));
    registry.WriteBool(QStringLiteral("italic"), true);
    registry.OpenKey(QStringLiteral("\\color.ability\\fmpSortament"));
    registry.WriteInteger(QStringLiteral("ColorAbilited"), int(RGBColor(0, 0, 255)));
    // One step away from the standard blue written above. It has to read as black, which shows
    // that a colour must match exactly and is not rounded to the nearest standard one.
    registry.WriteInteger(QStringLiteral("ColorNotAbilited"), int(RGBColor(0, 0, 254)));

    // Size 11 and bold are set so that values inherited from the default font can be told from
    // stored ones.
    QFont defaults(QStringLiteral("Liberation Sans"), 11);
    defaults.setBold(true);
    TFontManagedPageList list;
    list.LoadFromRegistry(registry, defaults);
    const TCustomFontManagedPage* material = list.FindByType(fmpMaterial);
    EXPECT_EQ(material->Font().family(), u"Liberation Sans"_qs);
    EXPECT_EQ(material->Font().pointSize(), 11);
    EXPECT_TRUE(material->Font().bold());
    EXPECT_FALSE(material->Font().italic());
    EXPECT_EQ(material->FontColor, clBlack);
    const TAbilityFontManagedPage* tree = list.FindAbilityPage(fmpMaterial);
    // A missing colour loads as black and not as kNoColor, so a loaded page differs from a newly
    // made one, whose colours are unset.
    EXPECT_EQ(tree->ColorAbilited, clBlack);
    EXPECT_EQ(tree->ColorNotAbilited, clBlack);
    EXPECT_FALSE(tree->Checked);
    const TCustomFontManagedPage* sizes = list.FindByType(fmpTSV);
    EXPECT_EQ(sizes->FontColor, clBlack) << "not one of the sixteen";
    // Settings merge one by one: the family and italic come from the registry, bold from the
    // default font.
    EXPECT_EQ(sizes->Font().family(), u"Liberation Mono"_qs);
    EXPECT_TRUE(sizes->Font().italic());
    EXPECT_TRUE(sizes->Font().bold()) << "a style not stored is the default font's";
    EXPECT_EQ(list.FindAbilityPage(fmpSortament)->ColorAbilited, RGBColor(0, 0, 255)) << "blue is standard";
    EXPECT_EQ(list.FindAbilityPage(fmpSortament)->ColorNotAbilited, clBlack);
    // The page itself exists, but it is not an applicability page, so this lookup gives null where
    // FindByType does not.
    EXPECT_EQ(list.FindAbilityPage(fmpTSV), nullptr);
}

TEST_F(FontPagesTest, TheMainWindowAppliesThePagesAndColoursTreeNodesByApplicability) {
    om::Object* steels = CreateTreeElement(*system, QStringLiteral("MaterialGroup"), QStringLiteral("Стали"), nullptr);
    om::Object* used = CreateTreeElement(*system, QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
    // Gets no ability value, and is coloured below as not applicable.
    CreateTreeElement(*system, QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    used->set(u"ability", qint32(1));
    // The pages are changed before the window is made, because this window takes its fonts at
    // creation.
    TFontManagedPageList& pages = FontManagedPages();
    pages.FindByType(fmpTSV)->Font().setPointSize(17);
    pages.FindByType(fmpSortamentEx)->Font().setItalic(true);
    pages.FindByType(fmpObjects)->FontColor = RGBColor(128, 0, 0);
    TAbilityFontManagedPage* tree = pages.FindAbilityPage(fmpMaterial);
    tree->ColorAbilited = RGBColor(0, 128, 0);
    tree->ColorNotAbilited = RGBColor(255, 0, 0);
    tree->Font().setUnderline(true);

    TfrmClient window(*system, nullptr);
    EXPECT_EQ(window.TypoSizeGrid()->font().pointSize(), 17);
    EXPECT_TRUE(window.InstanceGrid()->font().italic());
    EXPECT_EQ(window.SummaryGrid()->palette().color(QPalette::Text), QColor(128, 0, 0));
    EXPECT_TRUE(window.TreeView(mtMaterial)->font().underline());
    // Each tree has its own page: the underline set for materials must not reach the sortament
    // tree.
    EXPECT_FALSE(window.TreeView(mtSortament)->font().underline());

    TCatalogTreeModel& materials = window.Logic().Tree(mtMaterial);
    const QModelIndex group = materials.index(0, 0);
    // The children are loaded before the rows are counted and indexed.
    materials.EnsureChildren(group);
    ASSERT_EQ(materials.rowCount(group), 2);
    const QModelIndex first = materials.index(0, 0, group);
    const QModelIndex second = materials.index(1, 0, group);
    // Stops the test if the order of the two materials changes, since the colour checks below
    // depend on which row is which.
    ASSERT_EQ(materials.ObjectAt(first), used);
    EXPECT_FALSE(materials.data(first, Qt::ForegroundRole).isValid()) << "colouring is off";

    // No ApplyFonts call follows: the model consults the page whenever data() is asked, so the
    // switch and the colours act at once.
    tree->Checked = true;
    // With the switch on but no colour chosen, the role stays invalid and the view paints with its
    // own text colour.
    tree->ColorNotAbilited = kNoColor;
    EXPECT_FALSE(materials.data(second, Qt::ForegroundRole).isValid()) << "no colour chosen: the view's";
    tree->ColorNotAbilited = RGBColor(255, 0, 0);
    EXPECT_EQ(materials.data(first, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    EXPECT_EQ(materials.data(second, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // The sortament page's own switch is still off.
    EXPECT_FALSE(window.Logic().Tree(mtSortament).data(window.Logic().Tree(mtSortament).index(0, 0), Qt::ForegroundRole).isValid());

    // After a change in the settings the window applies the pages again.
    pages.FindByType(fmpTSV)->Font().setPointSize(9);
    window.ApplyFonts();
    EXPECT_EQ(window.TypoSizeGrid()->font().pointSize(), 9);
    // The form manager is shared by the process as well, so it is reset after a main window has
    // been made.
    GetFormManager().Reset();
}

// The pages kept in the user's configuration of a catalog database.
class FontPagesDatabaseTest : public CatalogDatabaseTest {
protected:
    void SetUp() override {
        // Runs before the base connects to the database, so the pages start from their unset
        // state.
        ResetPages();
        CatalogDatabaseTest::SetUp();
    }
    void TearDown() override {
        GetFormManager().Reset();
        ResetPages();
    }
};

// Runs once for each database kind listed in the instantiation at the end.
TEST_P(FontPagesDatabaseTest, ASaveAndALoadKeepFontsStylesColoursAndTheSwitchInTheDatabase) {
    {
        // The inner block destroys the first object space before the second is made, so what is
        // read later has to come from the database and not from objects still in memory.
        TObjectSpace objectSpace;
        ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
        // A local list, so the shared pages stay untouched; the last check of this test relies on
        // that.
        TFontManagedPageList list;
        TCustomFontManagedPage* sizes = list.FindByType(fmpTSV);
        sizes->Font() = QFont(QStringLiteral("Liberation Serif"), 14);
        sizes->Font().setBold(true);
        sizes->Font().setStrikeOut(true);
        sizes->FontColor = RGBColor(0, 0, 128);
        TAbilityFontManagedPage* shapes = list.FindAbilityPage(fmpShape);
        shapes->ColorAbilited = RGBColor(0, 128, 0);
        shapes->ColorNotAbilited = RGBColor(128, 128, 128);
        shapes->Checked = true;
        list.SaveToRegistry(*GetRegistryConfig());
        // Saving fills the configuration objects; this call writes them to the database.
        objectSpace.UpdateDatabase();
    }
    // A later start: a new object space reads what the first one stored.
    TObjectSpace objectSpace;
    ASSERT_TRUE(Connect(objectSpace)) << GetCoreObject().ErrorText().toStdString();
    TRegistryConfig& registry = *GetRegistryConfig();
    registry.OpenKey(QStringLiteral("\\fonts\\fmpTSV"));
    EXPECT_EQ(registry.ReadString(QStringLiteral("name"), QString()), u"Liberation Serif"_qs);
    registry.OpenKey(QStringLiteral("\\color.ability\\fmpShape"));
    // A colour is stored twice, as a number and as a name under the same key with ".name" added.
    EXPECT_EQ(registry.ReadString(QStringLiteral("ColorAbilited.name"), QString()), ColorToName(RGBColor(0, 128, 0)));
    EXPECT_EQ(registry.ReadString(QStringLiteral("ColorNotAbilited"), QString()), QString::number(RGBColor(128, 128, 128)));
    registry.OpenKey(QStringLiteral("\\color.ability\\fmpMaterial"));
    // Saving keeps the no-colour value, but loading accepts just the sixteen standard colours, so
    // it turns into black below.
    EXPECT_EQ(registry.ReadString(QStringLiteral("ColorAbilited"), QString()), u"536870911"_qs) << "no colour stored as such";

    TFontManagedPageList read;
    // The default differs from the saved font in family and size, so a value that was not stored
    // would be noticed.
    read.LoadFromRegistry(registry, QFont(QStringLiteral("Liberation Sans"), 10));
    const TCustomFontManagedPage* sizes = read.FindByType(fmpTSV);
    EXPECT_EQ(sizes->Font().family(), u"Liberation Serif"_qs);
    EXPECT_EQ(sizes->Font().pointSize(), 14);
    EXPECT_TRUE(sizes->Font().bold());
    EXPECT_TRUE(sizes->Font().strikeOut());
    EXPECT_FALSE(sizes->Font().italic());
    EXPECT_EQ(sizes->FontColor, RGBColor(0, 0, 128));
    const TAbilityFontManagedPage* shapes = read.FindAbilityPage(fmpShape);
    EXPECT_EQ(shapes->ColorAbilited, RGBColor(0, 128, 0));
    EXPECT_EQ(shapes->ColorNotAbilited, RGBColor(128, 128, 128));
    EXPECT_TRUE(shapes->Checked);
    EXPECT_EQ(read.FindAbilityPage(fmpMaterial)->ColorAbilited, clBlack) << "no colour comes back black";
    EXPECT_FALSE(read.FindAbilityPage(fmpMaterial)->Checked);

    // The main window reads the pages when it first shows: made for automation alone, which never shows it, it
    // writes nothing.
    registry.OpenKey(QStringLiteral("\\pending"));
    registry.WriteString(QStringLiteral("value"), QStringLiteral("not saved yet"));
    const int stored = Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY"));
    // Guards the comparison: with an empty table, equal counts would prove little about the saved
    // configuration.
    ASSERT_GT(stored, 0);
    TfrmClient window(&objectSpace);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY")), stored);
    EXPECT_NE(window.TypoSizeGrid()->font().family(), u"Liberation Serif"_qs) << "not read before the window shows";
    window.show();
    EXPECT_EQ(window.TypoSizeGrid()->font().family(), u"Liberation Serif"_qs);
    EXPECT_EQ(window.TypoSizeGrid()->palette().color(QPalette::Text), QColor(0, 0, 128));
    // SetUp had switched this off in the shared pages and the test saved from a local list, so
    // true can come just from the load at first show.
    EXPECT_TRUE(FontManagedPages().FindAbilityPage(fmpShape)->Checked);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FontPagesDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
