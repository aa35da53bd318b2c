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

#include "platform/bus/PrivateBus.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/Waiting.h"

#include "quillon/core/StringUtils.h"
#include "quillon/core/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
    EXPECT_TRUE(withValues->Location.contains(QStringLiteral("[Размеры]Длина, мм##@50##@")));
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

// Another session added a favourite after this browser read the file: this browser's next change writes it along
// and the favourites tab shows it, the selection staying where it was.
TEST_F(UiFavoritesTest, AnotherSessionsFavouriteShowsWithTheNextChange) {
    MainForm& main = open();
    main.SelectTab(MainForm::tabFavorites);
    WriteUtf16Lines(Content::FavoritesFileName(), {QStringLiteral("Гайка другого\x01PART:CLS_NUT_GOST5915[]\x01" "0\x01" "1\x01" "0\x01")});
    main.SelectNode(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)));
    typeWhenAsked(QStringLiteral("Крепёж"));
    main.AddFavFolder();
    QStringList shown;
    for (const TreeItem* item : main.Tree().AllItems())
        shown.append(item->Text);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Гайка другого"), QStringLiteral("Избранное"), QStringLiteral("Крепёж")}));
    ASSERT_NE(main.FirstSelected(), nullptr);
    EXPECT_EQ(main.FirstSelected()->Node->OID(), kFavoriteRootOID);
}

// Thousands of favourite folders, each in the one before: the favourites tab is filled asking the registry a few
// times for each, not once for every folder above it (3,000 nested folders were 13 million lookups, 10,000 two
// minutes).
TEST_F(UiFavoritesTest, NestedFoldersFillTheTabWithAFewLookupsEach) {
    constexpr int kFolders = 3000;
    QStringList lines;
    const QChar f(1);
    for (int i = 1; i <= kFolders; ++i)
        lines << QStringLiteral("Папка %1").arg(i) + f + QStringLiteral("folder") + f + QStringLiteral("1") + f +
                     QString::number(i) + f + QString::number(i - 1) + f;
    QDir().mkpath(GetAppDataPath());
    WriteUtf16Lines(Content::FavoritesFileName(), lines);
    MainForm& main = open();
    ASSERT_EQ(Content::GetFavInstances().Count(), kFolders + 1);
    const quint64 before = Content::NodeLookups();
    main.SelectTab(MainForm::tabFavorites);
    EXPECT_LE(Content::NodeLookups() - before, quint64(10 * kFolders));
    EXPECT_EQ(main.Tree().AllItems().size(), std::size_t(kFolders + 1));
}

// A favourites file too large to be anybody's bookmarks (more bytes or entries than the bounds) is not loaded: it is
// set aside whole, the browser says so with its new name, and the favourites start anew in a file of their own.
TEST_F(UiFavoritesTest, AFileTooLargeIsSetAsideAndTold) {
    QDir().mkpath(GetAppDataPath());
    const QString file = Content::FavoritesFileName();
    QStringList lines;
    const QChar f(1);
    for (int i = 1; i <= kFavoritesMaxEntries + 1; ++i)
        lines << QStringLiteral("Болт %1").arg(i) + f + QStringLiteral("PART:CLS_BOLT_GOST7798[]") + f + QStringLiteral("0") + f +
                     QString::number(i) + f + QStringLiteral("0") + f;
    WriteUtf16Lines(file, lines);
    const QByteArray written = [&] {
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }();
    MainForm& main = open();
    EXPECT_EQ(Content::GetFavInstances().Count(), 1);
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !messages.boxes.empty(); }));
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("Файл избранного \"%1\" слишком велик (20001 записей, допустимо не более 20000) и не загружен. "
                             "Он сохранен как \"%1.bak\", избранное начато заново.")
                  .arg(file));
    QFile aside(file + QStringLiteral(".bak"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll() == written);
    // The favourites go on in a file of their own.
    main.SelectTab(MainForm::tabFavorites);
    main.SelectNode(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)));
    typeWhenAsked(QStringLiteral("Крепёж"));
    main.AddFavFolder();
    EXPECT_EQ(ReadUtf16Lines(file).size(), 1);
    EXPECT_EQ(messages.boxes.size(), 1u);

    // More bytes than the bound: set aside at once, without being read.
    QFile big(file);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kFavoritesMaxBytes + 1));
    big.close();
    messages.boxes.clear();
    Content::LoadFavorite();
    EXPECT_EQ(Content::TakeFavoritesNotice(),
              QStringLiteral("Файл избранного \"%1\" слишком велик (17 МБ, допустимо не более 16 МБ) и не загружен. "
                             "Он сохранен как \"%1.bak.1\", избранное начато заново.")
                  .arg(file));
    EXPECT_EQ(QFileInfo(file + QStringLiteral(".bak.1")).size(), kFavoritesMaxBytes + 1);
    EXPECT_FALSE(QFile::exists(file));
}

// A favourites file with a damaged line: the browser names the line, shows the favourites before and after it, and
// keeps it in the file; a damaged line another program writes while the browser is open is named with the next change
// and kept too.
TEST_F(UiFavoritesTest, DamagedLinesAreToldKeptAndTheFavouritesAfterThemShow) {
    QDir().mkpath(GetAppDataPath());
    const QString file = Content::FavoritesFileName();
    const QString damaged = QStringLiteral("Сломанная\x01PART:CLS_BOLT_GOST7798[]\x01x\x01" "2\x01" "0\x01");
    WriteUtf16Lines(file, {QStringLiteral("Болт первый\x01PART:CLS_BOLT_GOST7798[]\x01" "0\x01" "1\x01" "0\x01"), damaged,
                           QStringLiteral("Гайка после\x01PART:CLS_NUT_GOST5915[]\x01" "0\x01" "3\x01" "0\x01")});
    MainForm& main = open();
    ASSERT_TRUE(suite::testing::WaitUntil([&] { return !messages.boxes.empty(); }));
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("повреждены строки: 2 («Сломанная»)")))
        << messages.boxes[0].text.toStdString();
    main.SelectTab(MainForm::tabFavorites);
    QStringList shown;
    for (const TreeItem* item : main.Tree().AllItems())
        shown.append(item->Text);
    shown.sort();
    EXPECT_EQ(shown.join(u", ").toStdString(), "Болт первый, Гайка после, Избранное");

    QStringList lines = ReadUtf16Lines(file);
    const QString theirs = QStringLiteral("Чужая\x01PART:CLS_NUT_GOST5915[]\x01?\x01" "9\x01" "0\x01");
    lines.append(theirs);
    WriteUtf16Lines(file, lines);
    messages.boxes.clear();
    main.SelectNode(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)));
    typeWhenAsked(QStringLiteral("Крепёж"));
    main.AddFavFolder();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("другой программой записаны поврежденные строки: 4 («Чужая»)")))
        << messages.boxes[0].text.toStdString();
    const QStringList written = ReadUtf16Lines(file);
    EXPECT_TRUE(written.contains(damaged));
    EXPECT_TRUE(written.contains(theirs));
    EXPECT_EQ(written.size(), 5) << written.join(u'\n').toStdString();
}

// A change the favourites file cannot take (here a folder stands where the file would be) stays in the window, and
// the user is told in words that it was not saved, the system's text in brackets.
TEST_F(UiFavoritesTest, AChangeTheFileCannotTakeIsToldTheUser) {
    MainForm& main = open();
    main.SelectTab(MainForm::tabFavorites);
    ASSERT_TRUE(QDir().mkpath(Content::FavoritesFileName()));
    main.SelectNode(main.Tree().FindByOID(QLatin1String(kFavoriteRootOID)));
    typeWhenAsked(QStringLiteral("Крепёж"));
    main.AddFavFolder();
    ASSERT_NE(favoriteNamed(QStringLiteral("Крепёж")), nullptr);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(messages.boxes[0].text.startsWith(QStringLiteral("Избранное не сохранено:\nНе удалось записать файл избранного (")))
        << messages.boxes[0].text.toStdString();
    QDir(Content::FavoritesFileName()).removeRecursively();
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

// Two hosts, each with a session of the component, keep one favourites file: they add a favourite in turn, twice
// each, and end one after the other (the end saves too). Whichever saved last, the file holds every favourite
// either of them added.
TEST(UiFavoritesSessionsTest, TwoHostsAddingInTurnKeepEachOthersFavourites) {
    QTemporaryDir storage, home;
    outside::partsserver::testing::SetDataLink(storage.path());
    bus::PrivateBus bus({QStringLiteral(PARTSSERVER_SERVICE_DIR)});
    ASSERT_TRUE(bus.IsRunning()) << bus.ErrorText().toStdString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    struct Host {
        const char* name;
        const char* first;
        const char* second;
        QProcess process{};
    };
    Host hosts[2] = {{"A", "Гайка ГОСТ 5915-70", "Болт ГОСТ 7798-70"}, {"B", "Шайба ГОСТ 11371-78", "Винт ISO 4017"}};
    for (Host& host : hosts) {
        const QString steps = home.filePath(QStringLiteral("%1.steps").arg(QLatin1String(host.name)));
        QFile file(steps);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("await start\n"
                                  "select %1\nbutton mAddToFav\nbutton btnAdd\n"
                                  "await second\n"
                                  "select %2\nbutton mAddToFav\nbutton btnAdd\n"
                                  "await end\n"
                                  "button btnClose\n")
                       .arg(QString::fromUtf8(host.first), QString::fromUtf8(host.second))
                       .toUtf8());
        file.close();
        host.process.setProcessEnvironment(environment);
        host.process.start(QStringLiteral(VANTREL_HOST), {QStringLiteral("select"), QStringLiteral("--steps"), steps});
    }
    // Each host goes on to its next "await" step; what it printed on the way is kept for a failure's message.
    QString printed;
    const auto reaches = [&](Host& host, const QByteArray& label) {
        for (;;) {
            const QByteArray line = suite::testing::WaitForLine(host.process);
            printed += QLatin1String(host.name) + QStringLiteral(": ") + QString::fromUtf8(line) + QLatin1Char('\n');
            if (line == "awaiting: " + label)
                return true;
            if (line.isEmpty() && !host.process.canReadLine())
                return false;
        }
    };
    ASSERT_TRUE(reaches(hosts[0], "start") && reaches(hosts[1], "start")) << printed.toStdString();
    for (const QByteArray& next : {QByteArray("second"), QByteArray("end")})
        for (Host& host : hosts) {
            host.process.write("\n");
            ASSERT_TRUE(reaches(host, next)) << printed.toStdString() << host.process.readAllStandardError().toStdString();
        }
    for (Host& host : hosts) {
        host.process.write("\n");
        ASSERT_TRUE(host.process.waitForFinished(suite::testing::kDeadlineMs));
        EXPECT_EQ(host.process.exitCode(), 0) << host.process.readAllStandardError().toStdString();
    }
    QStringList names;
    for (QString line : ReadUtf16Lines(home.filePath(QStringLiteral("data/Zorvan/Norvex/")) + QLatin1String(kFavoritesFileName)))
        names.append(CutField(line, QString(QChar(1))));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Болт ГОСТ 7798-70"), QStringLiteral("Винт ISO 4017"),
                                  QStringLiteral("Гайка ГОСТ 5915-70"), QStringLiteral("Шайба ГОСТ 11371-78")}))
        << printed.toStdString();
}

}  // namespace
}  // namespace quillon
