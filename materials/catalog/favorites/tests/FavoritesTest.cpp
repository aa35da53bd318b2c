/*
 * Tests the favourites tree, its window and its dialogs on a small catalog that is built anew for
 * each test. A test either calls the tree functions directly or drives the shared window through
 * its actions, then reads the tree back from the root to see what changed. Message boxes go to a
 * scripted service that gives answers queued beforehand and keeps the texts shown, and modal
 * dialogs go to a runner callback that plays the user. So the answer or the runner has to be in
 * place before the call that asks. The window, the form manager and the registry outlive a single
 * test, which is why tests that change them put them back.
 */
#include "platform/testing/RequiredTool.h"
#include "materials/catalog/favorites/Favorites.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/MessageDialogs.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/model/SavedObject.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace materials::catalogtest {
namespace {

// A few materials, the user's favourites root and the favourites window over them.
class CatalogFavoritesTest : public CatalogFixture {
protected:
    // The group comes first because both leaves are created under it. The fixture only borrows
    // these pointers and does not delete the objects itself.
    CatalogFavoritesTest() {
        steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        s20 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        s45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
        root = FavoritesRootOf(*system);
    }
    // The window holds pointers to the system and the favourites root, so it goes here, before the
    // base fixture's members are destroyed. Called without a system, GetFavoritesForm makes the
    // window on first use, so after a test that did not touch it a fresh one is made and deleted.
    ~CatalogFavoritesTest() override {
        if (TfrmSelected* window = GetFavoritesForm()) delete window;
    }
    // Builds a new saved object from the object's location text at each call, so the same material
    // can be offered twice and meet the duplicate check.
    std::unique_ptr<TSavedObject> Saved(om::Object* object) {
        return TSavedObject::CreateFromText(*system, TextOf(object, u"simpleLocation"));
    }
    // The texts of the direct children only, in display order: folders first, then references,
    // each by text. A test that needs the stored order reads the "parts" list instead.
    QStringList Texts(om::Object* element) {
        QStringList texts;
        for (om::Object* part : FavoritesChildren(element)) texts << FavoritesNodeText(part);
        return texts;
    }
    // Without a text this only names a path in the temporary directory, for a file the test will
    // save itself. The default argument is a null array, which isNull tells from an empty one: an
    // empty but non-null text would still create an empty file. The file is closed at the end of
    // the inner block, so its content is on disk when the path is returned.
    QString File(const QString& name, const QByteArray& text = {}) {
        const QString path = dir.filePath(name);
        if (!text.isNull()) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text);
        }
        return path;
    }

    // Declared before the scope that refers to it, so it is destroyed after it. Both are still
    // alive while the destructor's body deletes the window.
    TScriptedMessageService boxes;
    TMessageServiceScope scope{boxes};
    QTemporaryDir dir;
    om::Object *steels, *s20, *s45, *root;
};

TEST_F(CatalogFavoritesTest, ADuplicateInTheSameFolderIsAskedForAndAnotherFolderTakesItSilently) {
    om::Object* a = CreateSelFolder(root, QStringLiteral("А"));
    om::Object* b = CreateSelFolder(root, QStringLiteral("Б"));
    ASSERT_NE(CreateSelReference(a, Saved(s20), fdmAsk), nullptr);
    EXPECT_TRUE(boxes.Shown().empty());
    // Queued before the call that asks. With No the call returns nil and the folder keeps its
    // single reference.
    boxes.Answer(idNo);
    EXPECT_EQ(CreateSelReference(a, Saved(s20), fdmAsk), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Внимание !\nОбъект \"Сталь 20\" уже включен в данный раздел\nДублировать?"));
    EXPECT_EQ(Texts(a), QStringList{QStringLiteral("Сталь 20")});
    EXPECT_EQ(CreateSelReference(a, Saved(s20), fdmRefuse), nullptr);
    EXPECT_NE(CreateSelReference(b, Saved(s20), fdmAsk), nullptr);
    // Still the one box from the No above: the refusing mode returned nil without asking, and the
    // other folder took the same material without asking.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The window adds under its current element while shown, under the root while hidden.
    GetFavoritesForm(system.get());
    EXPECT_NE(AddObjectToSelected(s45), nullptr);
    EXPECT_TRUE(Texts(root).contains(QStringLiteral("Сталь 45")));
    // Folders first, then the references, each by text.
    EXPECT_EQ(Texts(root), (QStringList{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("Сталь 45")}));
}

TEST_F(CatalogFavoritesTest, ExcludingAsksAboutOneElementByNameAndCountsAFolderWithItsReferences) {
    om::Object* folder = CreateSelFolder(root, QStringLiteral("Стали"));
    om::Object* r20 = CreateSelReference(folder, Saved(s20), fdmAsk);
    CreateSelReference(folder, Saved(s45), fdmAsk);
    boxes.Answer(idNo);
    EXPECT_FALSE(ExcludeFromFavorites({r20}, r20));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Исключить объект \"Сталь 20\" из избранного?"));
    boxes.Answer(idYes);
    EXPECT_TRUE(ExcludeFromFavorites({folder}, folder));
    // Only the folder was passed, yet its content is counted too: the folder itself gives 1 group,
    // the references to s20 and s45 inside it give 2 objects.
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Внимание!\nИз избранного будут исключены:\nгрупп (1), объектов (2)\nИсключить?"));
    // The folder is gone (a new object deleted is freed), and so are its references.
    EXPECT_TRUE(space->EvaluateList(QStringLiteral("SelFolder.allInstances"), nullptr).empty());
    EXPECT_TRUE(space->EvaluateList(QStringLiteral("SelReference.allInstances"), nullptr).empty());
    EXPECT_TRUE(Texts(root).isEmpty());
}

TEST_F(CatalogFavoritesTest, FoldersNeverGoIntoThemselvesAndAMovedDuplicateIsAskedFor) {
    om::Object* top = CreateSelFolder(root, QStringLiteral("Верх"));
    om::Object* inner = CreateSelFolder(top, QStringLiteral("Низ"));
    // The target comes first, the dragged element second. Dropping top on itself or on inner,
    // which lies in top, would close a ring of folders that the root no longer reaches; moving
    // inner up to the root does not.
    EXPECT_FALSE(CanDropElement(top, top));
    EXPECT_FALSE(CanDropElement(inner, top));
    EXPECT_TRUE(CanDropElement(root, inner));
    CreateSelReference(top, Saved(s20), fdmAsk);
    // The same material is now referenced in both top and inner, which the unique-per-folder
    // question allows. Moving this one up into top makes the duplicate.
    om::Object* lower = CreateSelReference(inner, Saved(s20), fdmAsk);
    boxes.Answer(idNo);
    TfrmSelected* window = GetFavoritesForm(system.get());
    EXPECT_FALSE(window->DropElement(top, lower));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Внимание !\nОбъект \"Сталь 20\" уже включен в данный раздел\nДублировать?"));
    // A refused move leaves the element where it was: its partOf link still names the old folder.
    EXPECT_EQ(LinkOf(lower, u"partOf"), inner);
    EXPECT_TRUE(window->DropElement(root, inner));
    EXPECT_EQ(LinkOf(inner, u"partOf"), root);
    // A reference dragged in from another window.
    EXPECT_TRUE(window->DropReference(root, TextOf(s45, u"simpleLocation")));
    EXPECT_TRUE(Texts(root).contains(QStringLiteral("Сталь 45")));
}

// An object chooser that refuses every reference: the favourites window stays open in mode 1.
class RefusingChooser : public TManagedForm, public IObjectChooser {
public:
    // Counts the calls, so the test can tell a choice that was offered and refused from one that
    // was not offered.
    bool ChooseLocation(const QString&) override {
        ++asked;
        return false;
    }
    bool ChooseObject(om::Object*) override { return false; }
    int asked = 0;
};

TEST_F(CatalogFavoritesTest, SelectIsHiddenWhileBrowsingAndARefusedChoiceKeepsTheWindowOpen) {
    om::Object* r20 = CreateSelReference(root, Saved(s20), fdmAsk);
    ShowFavorites(*system, false, {});
    TfrmSelected* window = GetFavoritesForm();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(GetFormManager().FavoritesShown());
    EXPECT_FALSE(window->Action(QStringLiteral("ActionSelect"))->isVisible());
    EXPECT_FALSE(window->Action(QStringLiteral("ActionLocateSelected"))->isVisible());
    ShowFavorites(*system, false, {});  // the command toggles
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(GetFormManager().FavoritesShown());

    // It is not handed to the window anywhere: being alive as a form that implements
    // IObjectChooser is enough for the Select action to ask it.
    RefusingChooser chooser;
    ShowFavorites(*system, true, [](const QString&) { return true; });
    EXPECT_TRUE(window->Action(QStringLiteral("ActionSelect"))->isVisible());
    ASSERT_TRUE(window->LocateElement(r20));
    window->Action(QStringLiteral("ActionSelect"))->trigger();
    // Asked exactly once. As the answer was false, the window must stay visible, so that the user
    // can pick something else.
    EXPECT_EQ(chooser.asked, 1);
    EXPECT_TRUE(window->isVisible());
    // The form manager's hide handler closes it.
    GetFormManager().SetHideFavoritesHandler([] { CloseFavoritesForm(); });
    GetFormManager().HideFavoritesWindow();
    EXPECT_FALSE(window->isVisible());
    // The form manager is shared by the whole process, so the handler is taken out again and does
    // not carry over into later tests.
    GetFormManager().SetHideFavoritesHandler(nullptr);

    // A modal choice answers the reference text of the chosen element.
    TModalRunnerScope runner([&](QDialog& dialog) {
        // The cast to a reference throws when the modal dialog is not the favourites window, so a
        // wrong dialog fails the test instead of being driven blindly. The Select action ends the
        // dialog, and the runner passes its result on as exec would.
        auto& favorites = dynamic_cast<TfrmSelected&>(dialog);
        favorites.LocateElement(r20);
        favorites.Action(QStringLiteral("ActionSelect"))->trigger();
        return dialog.result();
    });
    // The reference's name attribute holds the reference text, while the tree shows the text of
    // the object it points to. For r20 the node reads "Сталь 20", but the choice returns the name.
    EXPECT_EQ(SelectFromFavorites(*system), TextOf(r20, u"name"));
}

TEST_F(CatalogFavoritesTest, AFileSavedAndReadBackGivesTheSameTreeAndPassesXmllint) {
    TfrmSelected* window = GetFavoritesForm(system.get());
    // There is nothing to export while the favourites are empty.
    EXPECT_FALSE(window->Action(QStringLiteral("ActionExportSelectedToXMLFile"))->isEnabled());
    // The name holds what XML must escape: the ampersand, quotes, an opening bracket, and the
    // sequence that would end a CDATA section.
    om::Object* folder = CreateSelFolder(root, QStringLiteral("Стали & \"сплавы\" <]]>"));
    CreateSelReference(folder, Saved(s45), fdmAsk);
    CreateSelReference(folder, Saved(s20), fdmAsk);
    CreateSelFolder(folder, QStringLiteral("Пустая"));
    CreateSelReference(root, Saved(s20), fdmAsk);
    // The elements were made directly on the root, not through the window's commands, so the
    // window is told to rebuild before its actions are checked.
    window->Refresh();
    EXPECT_TRUE(window->Action(QStringLiteral("ActionExportSelectedToXMLFile"))->isEnabled());
    const QString file = File(QStringLiteral("favorites.xml"));
    window->SaveToFile(file);
    {
        SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
        // With --noout xmllint only parses the file and prints no copy; exit code 0 means that it
        // is well-formed XML.
        EXPECT_EQ(QProcess::execute(xmllint, {QStringLiteral("--noout"), file}), 0);
    }
    // Taken before the load, because replacing frees the old elements: after it the folder pointer
    // must not be used, and the loaded folder is looked up anew.
    const QStringList before = Texts(root);
    const QStringList inside = Texts(folder);

    // Replace: the favourites emptied, then the file read back in file order.
    TModalRunnerScope runner([](QDialog& dialog) {
        auto& ask = dynamic_cast<TfrmMsgLoadSelection&>(dialog);
        ask.ReplaceButton()->setChecked(true);
        ask.OkButton()->click();
        return dialog.result();
    });
    window->LoadFromFile(file);
    // The old folders are gone (a new object deleted is freed): the loaded folder and its empty one are left.
    EXPECT_EQ(space->EvaluateList(QStringLiteral("SelFolder.allInstances"), nullptr).size(), 2u);
    EXPECT_EQ(Texts(root), before);
    // Folders are listed before references, so the first child is the loaded folder and not the
    // reference to s20 beside it.
    om::Object* loaded = FavoritesChildren(root).front();
    EXPECT_EQ(TextOf(loaded, u"name"), QStringLiteral("Стали & \"сплавы\" <]]>"));
    EXPECT_EQ(Texts(loaded), inside);
    std::vector<QString> order;
    // Reads the stored order, not the sorted one: the file had s45, s20, then the empty folder, so
    // the folder stays third here although the display puts it first. Six characters are the full
    // length of "Пустая"; the longer reference texts are merely cut and not compared.
    for (om::Object* part : loaded->list(u"parts").items()) order.push_back(TextOf(part, u"name").left(6));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], QStringLiteral("Пустая"));
}

TEST_F(CatalogFavoritesTest, LoadingReplacesAddsIntoAFolderAndSkipsReferencesToDeletedObjects) {
    CreateSelReference(root, Saved(s20), fdmAsk);
    // An empty Favorites passes; "replace" empties the favourites.
    const QString empty = File(QStringLiteral("empty.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites></Favorites>");
    TfrmSelected* window = GetFavoritesForm(system.get());
    // The runner below captures this and the folder name by reference, so changing them between
    // loads changes what the simulated user picks.
    int answer = 0;
    QString folderName;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& ask = dynamic_cast<TfrmMsgLoadSelection&>(dialog);
        (answer == 0 ? ask.ReplaceButton() : ask.AddButton())->setChecked(true);
        ask.FolderEdit()->setText(folderName);
        ask.OkButton()->click();
        return dialog.result();
    });
    window->LoadFromFile(empty);
    EXPECT_TRUE(Texts(root).isEmpty());

    // Three references to deleted objects: reported once with their number, the rest imported into a new folder.
    std::vector<om::Object*> doomed;
    for (int i = 0; i < 3; ++i) doomed.push_back(Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 6%1").arg(i), steels));
    for (om::Object* m : doomed) CreateSelReference(root, Saved(m), fdmAsk);
    CreateSelReference(root, Saved(s45), fdmAsk);
    const QString file = File(QStringLiteral("four.xml"));
    // Saved while the three materials still exist, so the file holds four references. Deleting the
    // materials afterwards leaves three of them without an object.
    SaveFavoritesFile(root, file);
    for (om::Object* m : doomed) m->deleteObject();
    answer = 1;
    // The blanks around the name are there on purpose: the dialog trims it, and the folder is
    // looked for as "Из файла".
    folderName = QStringLiteral("  Из файла ");
    boxes.Clear();
    window->LoadFromFile(file);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Внимание!\nВ указанном файле содержатся ссылки на удаленные объекты.\nКоличество объектов: 3"));
    om::Object* added = nullptr;
    for (om::Object* part : FavoritesChildren(root))
        if (TextOf(part, u"name") == QStringLiteral("Из файла")) added = part;
    ASSERT_NE(added, nullptr);
    // Of the four references in the file only the one to s45 still finds its object. The other
    // three are counted in the message and leave no node behind.
    EXPECT_EQ(Texts(added), QStringList{QStringLiteral("Сталь 45")});
}

// Names that come from a file, not from the program's dialogs (which trim them), read back as they were read after
// the program saved them: invalid UTF-8 as replacement characters, a name of spaces, a carriage return. Replacing
// a loaded tree of several folders by the saved file leaves only the saved tree.
TEST_F(CatalogFavoritesTest, NamesReadFromAFileReadBackTheSameOnceSaved) {
    // Puts the name into the XML unescaped, so a case can pass raw bytes and character references.
    // The second argument nests further objects in the folder.
    const auto folder = [](const QByteArray& name, const QByteArray& inside = {}) {
        return "<Object><ClassName>SelFolder</ClassName><Name>" + name + "</Name>" + inside + "</Object>";
    };
    const auto favorites = [](const QByteArray& objects) { return "<Favorites>" + objects + "</Favorites>"; };
    // In the first case each of the two C0 bytes becomes one replacement character between "С" and
    // "т". In the next name D1 lacks its continuation byte and 8F has no lead byte, so both are
    // replaced while the "0" between them stays. The carriage returns are written as character
    // references because an XML parser turns a raw one into a line feed. A root with nothing but
    // blanks counts as empty favourites.
    const struct {
        const char* name;
        QByteArray text;
        QStringList tree;  // depth and name of each element in file order
    } files[] = {
        {"utf8.xml",
         favorites(folder("\xd0\xa1\xc0\xc0\xd1\x82", folder("y")) + folder("\xd0\xb0\xd1\x30\x8f") + folder("\xd0\xb0")),
         {QStringLiteral("0 \u0421\ufffd\ufffd\u0442"), QStringLiteral("1 y"), QStringLiteral("0 \u0430\ufffd0\ufffd"),
          QStringLiteral("0 \u0430")}},
        {"spaces.xml",
         favorites(folder("&#32;", folder("  \t")) + folder("b")),
         {QStringLiteral("0  "), QStringLiteral("1   \t"), QStringLiteral("0 b")}},
        {"return.xml",
         favorites(folder("a&#13;b") + folder("c&#13;&#10;d")),
         {QStringLiteral("0 a\rb"), QStringLiteral("0 c\r\nd")}},
        {"blank.xml", "<Favorites>\n </Favorites>", {}},
    };
    // Walks the stored "parts" lists depth first, so the lines follow the file order and not the
    // sorted display order. The std::function is needed because the lambda calls itself.
    const auto tree = [this] {
        QStringList lines;
        const std::function<void(om::Object*, int)> add = [&](om::Object* element, int depth) {
            for (om::Object* part : element->list(u"parts").items()) {
                lines << QString::number(depth) + u' ' + TextOf(part, u"name");
                add(part, depth + 1);
            }
        };
        add(root, 0);
        return lines;
    };
    // Stands in for the load dialog's answer: 0 is replace, which needs no folder name.
    const auto replace = [] { return TFavoritesLoadChoice{0, {}}; };
    // Gives the first load something to replace: if this folder survived, the first comparison
    // would show it. Each later case replaces the tree left by the one before.
    CreateSelFolder(root, QStringLiteral("Прежняя"));
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(LoadFavoritesFile(*system, root, File(QString::fromLatin1(f.name), f.text), replace));
        EXPECT_EQ(tree(), f.tree);
        const QString saved = File(QStringLiteral("saved-") + QString::fromLatin1(f.name));
        SaveFavoritesFile(root, saved);
        // Starts at a value that is no valid count, so the check below passes only when
        // CheckFavoritesFile writes 0 itself.
        int unresolved = -1;
        EXPECT_TRUE(CheckFavoritesFile(*system, saved, unresolved));
        EXPECT_EQ(unresolved, 0);
        ASSERT_TRUE(LoadFavoritesFile(*system, root, saved, replace));
        EXPECT_EQ(tree(), f.tree);
        EXPECT_TRUE(boxes.Shown().empty());
    }
}

// The boxes of the favourites' commands belong to the favourites window (it stays on top: a box of the main window
// would open under it and block every window), also when the system gives the activity to the main window as the
// file dialog closes.
TEST_F(CatalogFavoritesTest, TheErrorOfADamagedFileOpensAboveTheFavourites) {
    // Notes which widget owns the box at the moment it is shown, which the scripted service used
    // elsewhere is not asked about here.
    class OwnerRecorder : public TMessageService {
    public:
        int ShowMessageBox(const QString&, const QString&, int) override {
            owners.push_back(MessageBoxOwner());
            return idOK;
        }
        std::vector<QWidget*> owners;
    } recorder;
    TMessageServiceScope recording(recorder);
    QWidget main;
    main.show();
    GetFormManager().SetClient(&main);
    ShowFavorites(*system, false, {});
    TfrmSelected* window = GetFavoritesForm();
    const QString path = File(QStringLiteral("broken.xml"), "<Favorites><Object>");
    // Queued before the action is triggered, because the trigger does not return while the file
    // dialog is open. The dialog's own event loop then runs this, with the dialog as the active
    // modal widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(path);
        // QFileDialog declares accept as protected, so it is called through QDialog, where it is
        // public. The call is virtual and still runs the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
        QApplication::setActiveWindow(&main);
    });
    window->Action(QStringLiteral("ActionImportSelectedFromXmlFile"))->trigger();
    // Exactly one box, owned by the favourites window although the main window was made active
    // just before.
    EXPECT_EQ(recorder.owners, std::vector<QWidget*>{window});
    // The manager was given the address of a local widget, so it is reset while that widget still
    // exists.
    GetFormManager().Reset();
}

TEST_F(CatalogFavoritesTest, AFileOfAnotherStructureIsRefusedAndChangesNothing) {
    CreateSelReference(root, Saved(s20), fdmAsk);
    TfrmSelected* window = GetFavoritesForm(system.get());
    // In turn: another root element, an object without a name, an element that does not belong
    // there, a file cut off in the middle, and an object holding only a blank. Each must give one
    // box naming the file and leave the single reference in place.
    const struct {
        const char* name;
        QByteArray text;
    } files[] = {
        {"root.xml", "<Favourites><Object><ClassName>SelFolder</ClassName><Name>А</Name></Object></Favourites>"},
        {"noname.xml", "<Favorites><Object><ClassName>SelFolder</ClassName></Object></Favorites>"},
        {"other.xml", "<Favorites><Object><ClassName>SelFolder</ClassName><Name>А</Name><Extra/></Object></Favorites>"},
        {"broken.xml", "<Favorites><Object>"},
        {"blank.xml", "<Favorites><Object> </Object></Favorites>"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        boxes.Clear();
        const QString path = File(QString::fromLatin1(f.name), f.text);
        window->LoadFromFile(path);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Last().Text, QStringLiteral("Неправильная структура файла!\n") + path);
        EXPECT_EQ(Texts(root), QStringList{QStringLiteral("Сталь 20")});
    }
}

// A file larger than a favourites file can be (8 MiB) is refused before it is read, saying so, and changes nothing
// (a file of 62 MB held the window for seconds before it was refused); one of the limit's size loads.
TEST_F(CatalogFavoritesTest, AFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
    CreateSelReference(root, Saved(s20), fdmAsk);
    TfrmSelected* window = GetFavoritesForm(system.get());
    const QByteArray start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites>"
                             "<Object><ClassName>SelFolder</ClassName><Name>Большая</Name></Object>";
    const QByteArray end = "</Favorites>";
    // The number of blanks is the wanted size less both ends, so the file comes out at exactly
    // that many bytes. The Cyrillic name is counted in UTF-8 bytes, as both ends are byte arrays.
    const auto sized = [&](const QString& name, qint64 size) {
        // Valid favourites, made as large as asked by blanks between the elements.
        return File(name, start + QByteArray(size - start.size() - end.size(), ' ') + end);
    };
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& ask = dynamic_cast<TfrmMsgLoadSelection&>(dialog);
        ask.AddButton()->setChecked(true);
        ask.FolderEdit()->setText(QStringLiteral("Из файла"));
        ask.OkButton()->click();
        return dialog.result();
    });
    // One byte over the limit. The message gives the size rounded up, so 8 MiB and one byte reads
    // as 9 and not as a puzzling "8, at most 8".
    const QString over = sized(QStringLiteral("over.xml"), kFavoritesFileLimit + 1);
    boxes.Clear();
    window->LoadFromFile(over);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Файл не загружен: он слишком велик для файла избранного (9 МБ, "
                                                "допустимо не больше 8 МБ).\n") + over);
    EXPECT_EQ(Texts(root), QStringList{QStringLiteral("Сталь 20")}) << "nothing changed";
    int unresolved = 0;
    // The check that takes no part in the window refuses the file too, so the limit does not
    // depend on the window's command.
    EXPECT_FALSE(CheckFavoritesFile(*system, over, unresolved));

    boxes.Clear();
    window->LoadFromFile(sized(QStringLiteral("limit.xml"), kFavoritesFileLimit));
    // The streamed text is evaluated only when the expectation fails, so Last is not called on an
    // empty list of boxes.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Last().Text.toStdString();
    EXPECT_EQ(Texts(root), (QStringList{QStringLiteral("Из файла"), QStringLiteral("Сталь 20")}));
}

// A long load shows its progress under the tree while it runs: two steps an element (read, made), the bar full at
// the end and hidden afterwards.
TEST_F(CatalogFavoritesTest, ALoadShowsItsProgressWhileItRuns) {
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Favorites>";
    // 20 outer folders with 49 inner ones each give 20 + 20 * 49 = 1000 elements, hence the
    // expected maximum of 2000.
    for (int i = 0; i < 20; ++i) {
        text += "<Object><ClassName>SelFolder</ClassName><Name>Папка " + QByteArray::number(i) + "</Name>";
        for (int j = 0; j < 49; ++j)
            text += "<Object><ClassName>SelFolder</ClassName><Name>" + QByteArray::number(j) + "</Name></Object>";
        text += "</Object>";
    }
    text += "</Favorites>";
    const QString file = File(QStringLiteral("thousand.xml"), text);
    TfrmSelected* window = GetFavoritesForm(system.get());
    // A child widget counts as visible only when its window is shown, so without this the bar
    // would look hidden throughout the load.
    window->show();
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("LoadProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    std::vector<int> positions;
    int maximum = 0;
    bool shown = true;
    auto* status = window->findChild<QLabel*>(QStringLiteral("StatusBar"));
    ASSERT_NE(status, nullptr);
    QStringList statusWhile;
    // Records while the load runs, since the bar is hidden again by the time LoadFromFile returns.
    // One change with the bar hidden turns the flag false for good. Status texts are kept once
    // each and not for the value 0, so a single entry at the end means that the line did not
    // change during the work.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        positions.push_back(value);
        maximum = bar->maximum();
        shown = shown && bar->isVisible();
        if (value > 0 && !statusWhile.contains(status->text())) statusWhile << status->text();
    });
    window->LoadFromFile(file);
    EXPECT_EQ(maximum, 2 * 1000);
    ASSERT_FALSE(positions.empty());
    EXPECT_GT(positions.size(), 50u) << "the bar moves along";
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), 2 * 1000) << "full at the end";
    EXPECT_TRUE(shown) << "shown while the load runs";
    EXPECT_EQ(statusWhile, QStringList{QStringLiteral("Загрузка избранного из файла...")}) << "the status line names the work";
    EXPECT_FALSE(bar->isVisible()) << "hidden afterwards";
    EXPECT_EQ(FavoritesChildren(root).size(), 20u);
}

TEST_F(CatalogFavoritesTest, TheDialogsCheckTheFolderNameAndTheLoadChoice) {
    TfrmSelFolderEditor folder;
    // Both sides of the allowed range: three blanks count as an empty name because the length is
    // taken after trimming, and 256 characters are one too many. The 255 below are the longest
    // name accepted.
    for (const QString& bad : {QStringLiteral("   "), QString(256, u'я')}) {
        folder.NameEdit()->setText(bad);
        EXPECT_FALSE(folder.OkButton()->isEnabled());
    }
    folder.NameEdit()->setText(QString(255, u'я'));
    EXPECT_TRUE(folder.OkButton()->isEnabled());
    folder.NameEdit()->setText(QStringLiteral("  "));
    EXPECT_FALSE(folder.CheckName(true));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Количество символов должно лежать в диапазоне 1 - 255"));

    TfrmMsgLoadSelection load;
    load.AddButton()->setChecked(true);
    load.FolderEdit()->setText(QString());
    // Adding needs a folder name, replacing does not: the same empty field blocks OK here and no
    // longer does once the other button is checked.
    EXPECT_FALSE(load.OkButton()->isEnabled());
    load.ReplaceButton()->setChecked(true);
    EXPECT_TRUE(load.OkButton()->isEnabled());
    TModalRunnerScope runner([](QDialog& dialog) {
        dialog.reject();  // the window's close button
        return dialog.result();
    });
    QString name = QStringLiteral("x");
    EXPECT_EQ(AskLoadSelectionMode(name), -1);
    // Cancelling does not leave the caller's text alone: the "x" passed in is cleared, so only the
    // returned -1 tells a cancel from a choice.
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(CatalogFavoritesTest, TheWindowShowsFoldersReferencesAndAnUnavailableReference) {
    om::Object* folder = CreateSelFolder(root, QStringLiteral("Стали"));
    CreateSelReference(folder, Saved(s20), fdmAsk);
    CreateSelReference(folder, Saved(steels), fdmAsk);
    om::Object* gone = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 99"), steels);
    om::Object* lost = CreateSelReference(root, Saved(gone), fdmAsk);
    // Clearing the link by hand gives a reference without an object while the material itself
    // still exists.
    lost->set(u"refObject", nullptr);
    ShowFavorites(*system, false, [](const QString&) { return true; });
    TfrmSelected* window = GetFavoritesForm();
    ASSERT_TRUE(window->LocateElement(lost));
    EXPECT_EQ(window->Tree()->currentItem()->text(0), QStringLiteral("[Объект недоступен]"));
    EXPECT_EQ(FavoritesNodeImages(lost, false), (TTreeImages{20, 20}));
    EXPECT_FALSE(window->Action(QStringLiteral("ActionLocateSelected"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("ActionInform"))->isEnabled());
    // The last child by text: "Стали" sorts before "Сталь 20", so the reference to the group comes
    // first although it was added second.
    om::Object* r20 = FavoritesChildren(folder).back();
    ASSERT_TRUE(window->LocateElement(r20));
    EXPECT_EQ(window->StatusPath(), QStringLiteral("Стали\\Сталь 20"));
    EXPECT_TRUE(window->Action(QStringLiteral("ActionLocateSelected"))->isEnabled());
    EXPECT_EQ(FavoritesNodeImages(r20, false), (TTreeImages{11, 12}));
    // Lets pending layout and paint events run, so the picture shows the finished window.
    ProcessEvents();
    EXPECT_TRUE(window->grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("Favorites.png"))));
    window->close();
}


TEST_F(CatalogFavoritesTest, TheWindowReopensAtItsSizeAndItsHelpShowsItsTopic) {
    TRegistryXML& registry = GetRegistryXML();
    // The registry is shared by the process, so its whole content is kept as XML and loaded back
    // at the end.
    const QByteArray kept = registry.ToXML();
    ShowFavorites(*system, false, {});
    TfrmSelected* window = GetFavoritesForm();
    window->resize(517, 389);
    ShowFavorites(*system, false, {});  // closed: the placement is kept
    registry.OpenKey(QStringLiteral("\\startup\\TfrmSelected"));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Width"), 0), 517);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Height"), 0), 389);
    // Without the delete the window would simply keep its own size. A new one can only have 517 by
    // 389 from the stored placement, and the old pointer has to be fetched again.
    delete window;
    ShowFavorites(*system, false, {});
    window = GetFavoritesForm();
    EXPECT_EQ(window->size(), QSize(517, 389));
    // "&Справка" of the menu bar, and F1, show the window's topic.
    std::vector<int> shown;
    SetApplicationHelpFile(QStringLiteral("/nonexistent/Materials.chm"));
    // Replaces the real viewer with one that only notes the topic, so the help file named above
    // does not have to exist.
    SetHelpViewer([&](const QString&, int context) { shown.push_back(context); });
    QAction* help = window->Action(QStringLiteral("ActionHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(window->findChild<QMenuBar*>()->actions().contains(help));
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    help->trigger();
    EXPECT_EQ(shown, std::vector<int>{62});
    SetHelpViewer(nullptr);
    SetApplicationHelpFile({});
    // Closing stores the placement, so the registry is restored only after this; the other way
    // round the test's size would stay in it.
    window->close();
    registry.LoadXML(QString::fromUtf8(kept));
}

}  // namespace
}  // namespace materials::catalogtest
