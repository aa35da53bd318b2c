// The browser's favourites tab over the stand-in linked in: adding, folders, renaming, deleting and moving,
// and what the favourites file keeps of it.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/Favorites.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace quillon {
namespace {

class UiFavoritesTest : public testing::BrowserTest {
protected:
    MainForm& open(const QString& location = QString()) { return OpenBrowser(location); }
    // The add-to-favourites dialog, when it shows, is answered with "add" into the root.
    void addWhenAsked() {
        user = std::make_unique<testing::UserScript>();
        user->When([this] { return FormsOf(&state)->AddToFavFormLogic() && FormsOf(&state)->AddToFavFormLogic()->IsShowing(); },
                   [this] {
                       proposed = FormsOf(&state)->AddToFavFormLogic()->EditName;
                       FormsOf(&state)->AddToFavFormLogic()->btnAddClick();
                   });
    }
    // The text-input dialog, when it shows, is answered with the text and OK.
    void typeWhenAsked(const QString& text) {
        user = std::make_unique<testing::UserScript>();
        user->When([] { return QApplication::activeModalWidget() != nullptr; },
                   [this, text] {
                       TextInputForm* input = FormsOf(&state)->TextInputFormLogic();
                       asked = input->Prompt;
                       input->SetText(text);
                       input->btnOKClick();
                   });
    }
    static FavoriteNode* favoriteNamed(const QString& name) {
        FavInstances& favs = Content::GetFavInstances();
        for (int i = 0; i < favs.Count(); ++i)
            if (!favs.GetNode(i).Deleted && favs.GetNode(i).InternalName() == name)
                return &favs.GetNode(i);
        return nullptr;
    }
    testing::ScriptedMessages messages;
    std::unique_ptr<testing::UserScript> user;
    QString proposed;
    QString asked;
};

TEST_F(UiFavoritesTest, TheChosenTypoSizeIsKeptWithItsValuesAClassFromTheTreeAsItsClass) {
    MainForm& main = open(QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]"));
    ASSERT_NE(main.InstantizedNode(), nullptr);
    addWhenAsked();
    main.AddToFavorite();
    ASSERT_TRUE(user->Finished());
    EXPECT_EQ(proposed, QStringLiteral("Болт М8x50 ГОСТ 7798-70"));
    FavoriteNode* withValues = favoriteNamed(proposed);
    ASSERT_NE(withValues, nullptr);
    EXPECT_EQ(withValues->ParentOID(), kFavoriteRootOID);
    EXPECT_EQ(withValues->FavNodeType, ntPartClass);
    EXPECT_TRUE(withValues->Location.startsWith(QStringLiteral("FAVLOC:CLS_BOLT_GOST7798[")))
        << withValues->Location.toStdString();
    EXPECT_TRUE(withValues->Location.contains(QStringLiteral("[Размеры]Длина##@50##@")));
    EXPECT_FALSE(withValues->Location.contains(QChar(1)));
    // A folder chosen in the tree: kept as itself.
    main.SelectNode(main.Tree().FindByOID(QStringLiteral("FLD_BOLTS")));
    ASSERT_EQ(main.InstantizedNode(), nullptr);
    addWhenAsked();
    main.AddToFavorite();
    FavoriteNode* asClass = favoriteNamed(proposed);
    ASSERT_NE(asClass, nullptr);
    EXPECT_EQ(asClass->Location, QStringLiteral("PART:FLD_BOLTS[]"));
    // Both are in the favourites file.
    Content::LoadFavorite();
    EXPECT_NE(favoriteNamed(QStringLiteral("Болт М8x50 ГОСТ 7798-70")), nullptr);
    EXPECT_NE(favoriteNamed(proposed), nullptr);
}

TEST_F(UiFavoritesTest, TheRootIsNeitherRenamedNorDeletedAndAFolderIsNoPlaceToGo) {
    MainForm& main = open();
    main.SelectTab(MainForm::tabFavorites);
    TreeItem* root = main.Tree().FindByOID(QLatin1String(kFavoriteRootOID));
    ASSERT_NE(root, nullptr);
    main.SelectNode(root);
    main.RenameFavNode(root->Node);
    main.DeleteFavNode();
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(FormsOf(&state)->TextInputFormLogic(), nullptr);
    EXPECT_NE(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)), nullptr);
    EXPECT_FALSE(main.GoToFavElement(root->Node));
    EXPECT_EQ(main.CurrentTab(), MainForm::tabFavorites);
}

TEST_F(UiFavoritesTest, FoldersAreMadeRenamedAndDeletedAfterAYes) {
    MainForm& main = open();
    main.SelectTab(MainForm::tabFavorites);
    main.SelectNode(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)));
    typeWhenAsked(QStringLiteral("Крепёж"));
    main.AddFavFolder();
    EXPECT_EQ(asked, QStringLiteral("Cоздать папку в папке \"Избранное\""));
    FavoriteNode* folder = favoriteNamed(QStringLiteral("Крепёж"));
    ASSERT_NE(folder, nullptr);
    TreeItem* item = main.Tree().FindByOID(folder->OID());
    ASSERT_NE(item, nullptr);
    main.SelectNode(item);
    typeWhenAsked(QStringLiteral("Болты"));
    ASSERT_TRUE(main.TreeListKeyDown(Qt::Key_F2, Qt::NoModifier, true));
    EXPECT_EQ(folder->InternalName(), QStringLiteral("Болты"));
    EXPECT_EQ(main.Tree().FindByOID(folder->OID())->Text, QStringLiteral("Болты"));
    // Delete: No keeps it, Yes removes it (from the file too).
    messages.answers = {kMsgNo};
    ASSERT_TRUE(main.TreeListKeyDown(Qt::Key_Delete, Qt::NoModifier, true));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Удалить Болты?"));
    EXPECT_NE(main.Tree().FindByOID(folder->OID()), nullptr);
    messages.answers = {kMsgYes};
    main.DeleteFavNode();
    EXPECT_EQ(main.Tree().FindByOID(folder->OID()), nullptr);
    Content::LoadFavorite();
    EXPECT_EQ(favoriteNamed(QStringLiteral("Болты")), nullptr);
}

TEST_F(UiFavoritesTest, ADragMoveGoesOnlyIntoFoldersAndSurvivesARestart) {
    MainForm& main = open();
    // A favourite made before the folder it is moved into.
    FavoriteNode& bolt = static_cast<FavoriteNode&>(*Content::AddNode(
        QStringLiteral("FAV_BOLT"), QStringLiteral("Болт"), QLatin1String(kFavoriteRootOID), ntFavorite));
    bolt.Location = QStringLiteral("PART:CLS_BOLT_ISO4014[]");
    FavoriteNode& other = static_cast<FavoriteNode&>(*Content::AddNode(
        QStringLiteral("FAV_NUT"), QStringLiteral("Гайка"), QLatin1String(kFavoriteRootOID), ntFavorite));
    other.Location = QStringLiteral("PART:CLS_NUT_GOST5915[]");
    FavoriteNode& folder = static_cast<FavoriteNode&>(*Content::AddNode(
        QStringLiteral("FAV_FOLDER"), QStringLiteral("Папка"), QLatin1String(kFavoriteRootOID), ntFavoriteFolder));
    folder.Location = QStringLiteral("folder");
    main.SelectTab(MainForm::tabFavorites);
    TreeItem* boltItem = main.Tree().FindByOID(QStringLiteral("FAV_BOLT"));
    ASSERT_NE(boltItem, nullptr);
    main.SelectNode(boltItem);
    main.DragStart();
    ASSERT_EQ(main.CutNodes().size(), 1u);
    EXPECT_TRUE(boltItem->Cut);
    // Not onto a favourite, nor onto itself; onto a folder.
    EXPECT_FALSE(main.CanDropOn(main.Tree().FindByOID(QStringLiteral("FAV_NUT"))));
    EXPECT_FALSE(main.CanDropOn(boltItem));
    ASSERT_TRUE(main.CanDropOn(main.Tree().FindByOID(QStringLiteral("FAV_FOLDER"))));
    main.DropOn(main.Tree().FindByOID(QStringLiteral("FAV_NUT")));
    EXPECT_EQ(bolt.ParentOID(), kFavoriteRootOID);
    main.DropOn(main.Tree().FindByOID(QStringLiteral("FAV_FOLDER")));
    main.DragEnd();
    EXPECT_TRUE(main.CutNodes().empty());
    EXPECT_EQ(main.Tree().FindByOID(QStringLiteral("FAV_BOLT"))->Parent()->Node->OID(), "FAV_FOLDER");
    EXPECT_EQ(bolt.ParentOID(), "FAV_FOLDER");
    // A restart: the favourites file is read again, the nut still follows the bolt's folder.
    Content::LoadFavorite();
    FavoriteNode* moved = favoriteNamed(QStringLiteral("Болт"));
    ASSERT_NE(moved, nullptr);
    const AbstractNode* parent = Content::GetNodeByOID(moved->ParentOID());
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->InternalName(), QStringLiteral("Папка"));
    EXPECT_NE(favoriteNamed(QStringLiteral("Гайка")), nullptr);
    EXPECT_TRUE(testing::SessionLogLinesWith(QStringLiteral("ERROR IN LOAD FAVORITE")).isEmpty());
}

}  // namespace
}  // namespace quillon
