/*
 * Drives the settings window through its pages and checks what each change leaves in the views,
 * the database, the registry configuration and the credentials. Tests queue answers for message
 * boxes and for the mask input before they trigger a command, since the command consumes them
 * while it runs. Many changes are written only when the window closes, so the checks of stored
 * values come after the closing. The list of sortament renames, the font pages and the secret
 * store are reached through global functions, so a test that alters their state has to reckon with
 * what remains there.
 */
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/catalog/settings/tests/SetupFixture.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/controls/ImageSelect.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/SecretStore.h"
#include "materials/forms/FormManager.h"
#include "materials/services/ExternalTools.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UserConfig.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

namespace materials::catalogtest {
namespace {

TEST_P(SetupTest, ClosingWithoutAMaskChangeAsksNothingAndReturnsFalse) {
    Mask(QStringLiteral("М1"));
    objectSpace->UpdateDatabase();
    TfrmSetup& setup = Open(true);
    // This asks for the toolbar's own hidden flag, so the check holds even while another tab
    // covers the masks page.
    EXPECT_FALSE(setup.MaskToolBar()->isHidden());
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(boxes.Shown().empty());
    // Both flags belong to a shared list that outlives the window, so closing has to leave them at
    // their resting values: watching on, direct writing off.
    EXPECT_TRUE(RenameSortamentExList().WatchMaskKeys);
    EXPECT_FALSE(RenameSortamentExList().DirectWrite);
}

// The mask commands type their texts in the value input another subsystem registers: without one they are hidden
// even in the edit mode, and asking for a new mask makes none.
TEST_P(SetupTest, WithoutARegisteredValueInputTheMaskCommandsAreHidden) {
    // The input is withdrawn before the window is built, so the window never sees one.
    valueInput.reset();
    TfrmSetup& setup = Open(true);
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsDP")));
    EXPECT_TRUE(setup.MaskToolBar()->isHidden());
    EXPECT_FALSE(setup.Logic().MaskCommandsAvailable());
    inputs = {QStringLiteral("М1")};
    EXPECT_EQ(setup.Logic().InsertMask(), nullptr);
    EXPECT_EQ(setup.MaskList()->count(), 0);
    // An answer was waiting in the script, so an empty record of modes shows that the input was
    // not called at all, rather than called and refused.
    EXPECT_TRUE(inputModes.empty());
}

TEST_P(SetupTest, DeletingAMaskAndAddingAnotherAsksForTheSynchronisationAndYesWritesDirectly) {
    Mask(QStringLiteral("М1"));
    Mask(QStringLiteral("М2"));
    // Both masks are stored before the window opens, so the row counts at the end differ from two
    // only by what the window did.
    objectSpace->UpdateDatabase();
    TfrmSetup& setup = Open(true);
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsDP")));
    setup.MaskList()->setCurrentRow(0);
    // The confirmation is asked inside the trigger, so its answer has to be queued first.
    boxes.Answer(idYes);  // delete "М1"
    setup.Action(QStringLiteral("ActionMaskDelete"))->trigger();
    // Refused: empty, an existing one; then accepted.
    inputs = {QStringLiteral("  "), QStringLiteral("М2"), QStringLiteral(" М3 ")};
    // One trigger uses up all three answers: the blanks trim to an empty text and are refused,
    // "М2" is refused as a duplicate, and " М3 " trims to "М3" and is taken. The last recorded
    // refusal is therefore empty.
    setup.Action(QStringLiteral("ActionMaskInsert"))->trigger();
    EXPECT_EQ(refusals, (std::vector<QString>{QStringLiteral("Пустые значения недопустимы!"),
                                              QStringLiteral("Маска с таким наименованием уже присутствует в списке!"),
                                              QString()}));
    // Two masks less "М1" plus "М3" leaves "М2" at row 0 and "М3" at row 1.
    ASSERT_EQ(setup.MaskList()->count(), 2);
    EXPECT_EQ(setup.MaskList()->item(1)->text(), QStringLiteral("М3"));
    Shot(QStringLiteral("SetupMasks.png"));

    // Starts at the opposite of the expected value, so the later check also proves that the hook
    // ran during the closing.
    bool directWhileSaving = false;
    bool watchWhileSaving = true;
    // Direct writing is on only while the save runs and is off again once the window has closed,
    // so it has to be sampled from inside the save.
    objectSpace->OnApplyUpdates = [&] {
        directWhileSaving = RenameSortamentExList().DirectWrite;
        watchWhileSaving = RenameSortamentExList().WatchMaskKeys;
    };
    boxes.Answer(idYes);
    EXPECT_TRUE(CloseWindow());
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Необходимо выполнить синхронизацию обозначений экземпляров сортаментов.\n\nВыполнить ее сейчас?"));
    EXPECT_TRUE(directWhileSaving);
    EXPECT_TRUE(watchWhileSaving);
    EXPECT_FALSE(RenameSortamentExList().DirectWrite);
    // "М2" and the new "М3" are the two rows; the next count makes sure that the new one is stored
    // under its trimmed text.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'dpmask'")), 2);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'М3'")), 1);
}

TEST_P(SetupTest, AMaskUpdateRefusesAnotherMasksTextButKeepsItsOwn) {
    om::Object* first = Mask(QStringLiteral("М1"));
    Mask(QStringLiteral("М2"));
    TfrmSetup& setup = Open(true);
    TSetupLogic& logic = setup.Logic();
    // The third argument is the mask being changed. It is left out of the duplicate search, so
    // "М2" collides with the other mask while "М1" is accepted as its own text.
    EXPECT_EQ(logic.ValidateMask(1, QStringLiteral("М2"), first), QStringLiteral("Дубликаты значений недопустимы!"));
    EXPECT_EQ(logic.ValidateMask(1, QStringLiteral("М1"), first), QString());
    EXPECT_EQ(logic.ValidateMask(1, QString(), first), QStringLiteral("Пустые значения недопустимы!"));
    // "М2" is refused as a duplicate and keeps the input open, then "М9" is accepted within the
    // same call.
    inputs = {QStringLiteral("М2"), QStringLiteral("М9")};
    ASSERT_TRUE(logic.UpdateMask(first));
    // An update calls the input with mode 1, the same mode passed to the validation above.
    EXPECT_EQ(inputModes.back(), 1);
    EXPECT_EQ(TextOf(first, u"id"), QStringLiteral("М9"));
    // Outside the edit mode the masks are shown but not changed.
    window.reset();
    TfrmSetup& reader = Open(false);
    EXPECT_TRUE(reader.MaskToolBar()->isHidden());
    // The masks live in the shared space, so the second window lists both, "М9" included, although
    // nothing has been saved.
    EXPECT_EQ(reader.MaskList()->count(), 2);
    // The command is refused in the logic as well, not just hidden in the toolbar.
    EXPECT_EQ(reader.Logic().InsertMask(), nullptr);
}

TEST_P(SetupTest, BindingAUnitMovesTheUserMarkToIt) {
    // As the main window does when it shows: every entity bound to its basic unit.
    GetRegistryConfig()->LoadMeasurementBindings();
    TfrmSetup& setup = Open(true);
    // The fixture's catalogue has a single entity, "LEN", so the tree has one item and the grid
    // shows its two units.
    ASSERT_EQ(setup.EntityTree()->topLevelItemCount(), 1);
    setup.EntityTree()->setCurrentItem(setup.EntityTree()->topLevelItem(0));
    QTableWidget* units = setup.UnitGrid();
    ASSERT_EQ(units->rowCount(), 2);
    // Ordered by caption: "метр", "миллиметр".
    EXPECT_EQ(units->item(0, 0)->text(), QStringLiteral("БП"));
    EXPECT_EQ(units->item(1, 0)->text(), QString());
    EXPECT_FALSE(setup.Action(QStringLiteral("ActionBindUserUnit"))->isEnabled());
    units->setCurrentCell(1, 1);
    ASSERT_TRUE(setup.Action(QStringLiteral("ActionBindUserUnit"))->isEnabled());
    setup.Action(QStringLiteral("ActionBindUserUnit"))->trigger();
    // The marks of a row are joined in one cell. "Б" stays with the basic unit, while "П" leaves
    // row 0 for row 1, so "БП" becomes "Б" and the empty cell becomes "П".
    EXPECT_EQ(units->item(0, 0)->text(), QStringLiteral("Б"));
    EXPECT_EQ(units->item(1, 0)->text(), QStringLiteral("П"));
    Shot(QStringLiteral("SetupUnits.png"));
    CloseWindow();
    // The binding is kept by identifiers, the entity's "LEN" and the unit's "MM", not by the
    // captions shown in the grid.
    EXPECT_EQ(GetRegistryConfig()->ReadMeasurementBinding(QStringLiteral("LEN")), QStringLiteral("MM"));
}

// In edit mode the units page binds the catalog's unit of an entity ("О"), which every user who has chosen none sees:
// the user without a unit of his own sees it at once, and it is not stored as his choice. Outside edit mode the
// command is not offered.
TEST_P(SetupTest, TheCatalogsUnitIsBoundForEveryUserWhoChoseNone) {
    GetRegistryConfig()->LoadMeasurementBindings();
    TfrmSetup& setup = Open(true);
    setup.EntityTree()->setCurrentItem(setup.EntityTree()->topLevelItem(0));
    QTableWidget* units = setup.UnitGrid();
    ASSERT_EQ(units->rowCount(), 2);
    QAction* catalog = setup.Action(QStringLiteral("ActionBindCatalogUnit"));
    // Visibility follows the edit mode and enabling follows the focused unit, so the two are
    // checked apart: the command is offered here but has no unit to act on yet.
    EXPECT_TRUE(catalog->isVisible());
    EXPECT_FALSE(catalog->isEnabled());
    units->setCurrentCell(1, 1);  // "миллиметр"
    ASSERT_TRUE(catalog->isEnabled());
    catalog->trigger();
    EXPECT_EQ(units->item(0, 0)->text(), QStringLiteral("Б"));
    // Row 1 gains both marks from one command: "О" because the catalog is bound to it, and "П"
    // because this user has no choice of his own and so follows the catalog.
    EXPECT_EQ(units->item(1, 0)->text(), QStringLiteral("ПО"));
    EXPECT_EQ(GetRegistryConfig()->ReadCatalogBinding(QStringLiteral("LEN")), QStringLiteral("MM"));
    // An empty stored choice is what lets the user go on following the catalog if its unit changes
    // later.
    EXPECT_EQ(GetRegistryConfig()->ReadMeasurementBinding(QStringLiteral("LEN")), QString()) << "not the user's choice";
    Shot(QStringLiteral("SetupCatalogUnit.png"));
    CloseWindow();
    TfrmSetup& reader = Open(false);
    EXPECT_FALSE(reader.Action(QStringLiteral("ActionBindCatalogUnit"))->isVisible());
}

TEST_P(SetupTest, AStoredFontSizeOf11ShowsBetween10And12) {
    TFontManagedPageList& pages = FontManagedPages();
    pages.LoadFromRegistry(*GetRegistryConfig(), QFont());
    // The size has to be in the registry configuration before the window opens, because the test
    // is about a stored value and not one picked in the box.
    pages.GetItem(2)->Font().setPointSize(11);
    pages.SaveToRegistry(*GetRegistryConfig());
    TfrmSetup& setup = Open(true);
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsFonts")));
    ASSERT_EQ(setup.FontPageList()->count(), 11);
    EXPECT_EQ(setup.FontPageList()->item(10)->text(), QStringLiteral("Определяемые размеры"));
    setup.FontPageList()->setCurrentRow(2);
    QStringList sizes;
    for (int i = 0; i < setup.FontSizeBox()->count(); ++i) sizes << setup.FontSizeBox()->itemText(i);
    // The stored 11 takes its place in numeric order rather than at the end of the list.
    EXPECT_EQ(sizes, (QStringList{"8", "9", "10", "11", "12", "14", "18", "24"}));
    EXPECT_EQ(setup.FontSizeBox()->currentText(), QStringLiteral("11"));
    // A tree page shows the applicability colours; the instances page the statuses.
    EXPECT_TRUE(setup.AbilityPanel()->isVisibleTo(&setup));
    EXPECT_EQ(setup.AbilityPanel()->currentIndex(), 0);
    Shot(QStringLiteral("SetupFontsTree.png"));
    // The panel follows the selected row: row 2 gives page 0, row 5 gives page 1, and row 7 hides
    // the panel altogether.
    setup.FontPageList()->setCurrentRow(5);
    EXPECT_EQ(setup.AbilityPanel()->currentIndex(), 1);
    Shot(QStringLiteral("SetupFontsStatuses.png"));
    setup.FontPageList()->setCurrentRow(7);
    EXPECT_FALSE(setup.AbilityPanel()->isVisibleTo(&setup));
    // A size chosen is written when the window closes.
    setup.FontPageList()->setCurrentRow(9);
    setup.FontSizeBox()->setCurrentIndex(setup.FontSizeBox()->findText(QStringLiteral("14")));
    CloseWindow();
    // The font in memory is spoiled on purpose. Had the closing not stored the 14, the reload
    // could not bring it back and the page would still show 8.
    pages.GetItem(9)->Font().setPointSize(8);
    pages.LoadFromRegistry(*GetRegistryConfig(), QFont());
    EXPECT_EQ(pages.GetItem(9)->Font().pointSize(), 14);
}

TEST_P(SetupTest, AStatusPictureMustBe16By16AndOneThatDoesNotLoadChangesNothing) {
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.bmp"));
    const QString small = dir.filePath(QStringLiteral("small.bmp"));
    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    // Only the size matters for this picture, so its pixels are left unset.
    QImage(32, 32, QImage::Format_RGB32).save(big);
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(small);
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists and can be read but holds no image data, so the failure comes from
        // decoding it and not from opening it.
        file.write("no picture");
    }
    TfrmSetup& setup = Open(true);
    TlxImageSelectLogic& picker = setup.StatusPicker(1)->Logic();
    EXPECT_FALSE(picker.CanCloseOn(big));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Размер изображения должен быть 16x16!"));
    // A copy taken before the failed load; the comparison after it is by content, so a cleared or
    // replaced picture would be noticed.
    const QImage before = setup.Logic().StatusPicture[1];
    picker.FileChosen(broken);
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Не удалось загрузить изображение")));
    EXPECT_EQ(setup.Logic().StatusPicture[1], before);
    EXPECT_TRUE(picker.CanCloseOn(small));
    picker.FileChosen(small);
    // The chosen picture is at first held by the window's logic. The object space's drawing is
    // checked after the closing, which hands it over.
    EXPECT_EQ(setup.Logic().StatusPicture[1].pixelColor(3, 3), QColor(Qt::red));
    CloseWindow();
    EXPECT_EQ(objectSpace->Drawing().Picture(1).pixelColor(3, 3), QColor(Qt::red));
}

TEST_P(SetupTest, CancellingANewToolLeavesNoKeyAndCancellingAnEditOnlyMakesItsMissingChildren) {
    om::Object* notepad = Tool(QStringLiteral("Блокнот"), QStringLiteral("/usr/bin/mousepad"));
    TfrmSetup& setup = Open(true);
    // Counted after the window is open, so keys the window itself might make do not disturb the
    // differences below.
    const int keys = LivingKeys();
    {
        TfrmSetupTools dialog(space->System(), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление"));
        // The dialog makes the key of a new tool as soon as it is constructed, which is why
        // cancelling has to remove it again.
        EXPECT_EQ(LivingKeys(), keys + 1);
        dialog.TitleEdit()->setText(QStringLiteral("Калькулятор"));
        dialog.reject();
        EXPECT_EQ(dialog.Result(), nullptr);
    }
    EXPECT_EQ(LivingKeys(), keys);
    {
        TfrmSetupTools dialog(space->System(), notepad);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Изменение"));
        EXPECT_EQ(dialog.ProgramEdit()->text(), QStringLiteral("/usr/bin/mousepad"));
        dialog.TitleEdit()->setText(QStringLiteral("Другой"));
        dialog.reject();
        // A cancelled edit still returns the tool it was opened on; a null result means that a new
        // tool was given up.
        EXPECT_EQ(dialog.Result(), notepad);
    }
    EXPECT_EQ(TextOf(notepad, u"id"), QStringLiteral("Блокнот"));
    // The helper made only the "program" child, so opening the dialog adds the other two, and
    // cancelling does not take them back.
    EXPECT_EQ(LivingKeys(), keys + 2);  // "workDir" and "params" made
    EXPECT_EQ(TSetupLogic::ToolValue(notepad, QStringLiteral("program")), QStringLiteral("/usr/bin/mousepad"));
    // Not confirmed without a title or a program; texts are kept as typed.
    {
        TfrmSetupTools dialog(space->System(), nullptr);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.TitleEdit()->setText(QStringLiteral(" Калькулятор "));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // Blanks alone do not count as a program, although accepted texts are not trimmed: the
        // title below keeps its spaces.
        dialog.ProgramEdit()->setText(QStringLiteral("   "));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.ProgramEdit()->setText(QStringLiteral("/usr/bin/galculator"));
        dialog.ParamsEdit()->setText(QStringLiteral("--mode \"a b\""));
        ASSERT_TRUE(dialog.OkButton()->isEnabled());
        EXPECT_EQ(TfrmSetupTools::ProgramFilter(), QStringLiteral("Все файлы (*)"));
        if (GetParam() == sqltest::SqlTestKind::SQLite) {
            EXPECT_TRUE(dialog.grab().save(QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(QStringLiteral("SetupTool.png"))));
        }
        dialog.OkButton()->click();
        ASSERT_NE(dialog.Result(), nullptr);
        EXPECT_EQ(TextOf(dialog.Result(), u"id"), QStringLiteral(" Калькулятор "));
        EXPECT_EQ(TSetupLogic::ToolValue(dialog.Result(), QStringLiteral("params")), QStringLiteral("--mode \"a b\""));
    }
    // The tools page with its tool, its commands by the focus.
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsTools")));
    // The tools were made by dialogs opened apart from this window, so its grid and commands have
    // to be refreshed by hand.
    setup.FillTools();
    setup.UpdateActions();
    EXPECT_TRUE(setup.Action(QStringLiteral("ActionToolInsert"))->isEnabled());
    // With no row focused only adding makes sense; focusing a cell below brings the other commands
    // in.
    EXPECT_FALSE(setup.Action(QStringLiteral("ActionToolUpdate"))->isEnabled());
    setup.ToolGrid()->setCurrentCell(0, 0);
    EXPECT_TRUE(setup.Action(QStringLiteral("ActionToolDelete"))->isEnabled());
    Shot(QStringLiteral("SetupTools.png"));
}

TEST_P(SetupTest, TheGlossaryPasswordStaysOutOfTheDatabase) {
    // Set before the window opens, since the glossary page's tab is shown or hidden by it.
    glossary = true;
    TfrmSetup& setup = Open(true);
    ASSERT_TRUE(setup.Pages()->isTabVisible(setup.Pages()->indexOf(setup.Page(QStringLiteral("tsPelvar")))));
    EXPECT_EQ(setup.PasswordEdit()->echoMode(), QLineEdit::Password);
    setup.LoginEdit()->setText(QStringLiteral("ivanov"));
    setup.PasswordEdit()->setText(QStringLiteral("s3cret'pass"));
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsPelvar")));
    Shot(QStringLiteral("SetupGlossary.png"));
    CloseWindow();
    EXPECT_EQ(LoadCredentials().Password, QStringLiteral("s3cret'pass"));
    // The login is searched by its value and the password by its key's name: one row for the
    // first, none for the second.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'ivanov'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'Password'")), 0);
    // Without the link the page does not show.
    glossary = false;
    window.reset();
    TfrmSetup& again = Open(true);
    EXPECT_FALSE(again.Pages()->isTabVisible(again.Pages()->indexOf(again.Page(QStringLiteral("tsPelvar")))));
    // "Сброс настроек" forgets the login and the password.
    again.DefaultSettingsButton()->click();
    // Resetting writes nothing by itself, so the window has to be closed before the stored values
    // are checked.
    CloseWindow();
    EXPECT_TRUE(LoadCredentials().Password.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'ivanov'")), 0);
}

// A desktop keyring that refuses every secret (locked, or no Secret Service on the session).
class RefusingKeyring : public TSecretStore {
public:
    // Storing reports failure and looking up finds nothing, so a password that can still be read
    // afterwards cannot have come from this store.
    bool StoreSecret(const QString&, const QByteArray&) override { return false; }
    std::optional<QByteArray> LookupSecret(const QString&) override { return std::nullopt; }
    bool RemoveSecret(const QString&) override { return false; }
};

TEST_P(SetupTest, WithoutAWorkingKeyringThePasswordGoesToNoFileAndTheUserIsTold) {
    // The test relies on starting without a store and puts that state back at its end, since the
    // store is shared by the whole process.
    ASSERT_EQ(GetSecretStore(), nullptr);
    SetSecretStore(std::make_shared<RefusingKeyring>());
    glossary = true;
    TfrmSetup& setup = Open(true);
    setup.LoginEdit()->setText(QStringLiteral("ivanov"));
    setup.PasswordEdit()->setText(QStringLiteral("s3cret'pass"));
    CloseWindow();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Пароль не сохранен: хранилище паролей недоступно. Он будет "
                                                "использоваться до завершения работы программы."));
    // Not in the user's own file, not in the database; the login is in the shared configuration.
    GetRegistryXML().OpenKey(QStringLiteral("\\Pelvar"));
    // Reads work on the key opened just before, and the default is empty, so a missing value and
    // an empty one both pass.
    EXPECT_EQ(GetRegistryXML().ReadString(QStringLiteral("Password"), QString()), QString());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'ivanov'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE ID = 'Password'")), 0);
    // For the rest of the run the link still has it.
    EXPECT_EQ(LoadCredentials().Password, QStringLiteral("s3cret'pass"));
    // Closing again with the same password tells nothing new.
    const size_t told = boxes.Shown().size();
    window.reset();
    Open(true);
    CloseWindow();
    EXPECT_EQ(boxes.Shown().size(), told);
    SetSecretStore(nullptr);
}

TEST_P(SetupTest, ResetWritesNothingBeforeTheWindowClosesSoNoLeavesTheDesignationsAsTheyAre) {
    Mask(QStringLiteral("М1"));
    Mask(QStringLiteral("М2"));
    objectSpace->UpdateDatabase();
    TfrmSetup& setup = Open(true);
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsDP")));
    setup.MaskList()->setCurrentRow(0);
    boxes.Answer(idYes);  // delete "М1"
    setup.Action(QStringLiteral("ActionMaskDelete"))->trigger();
    int saves = 0;
    // Starts true, so the check for false after the closing also proves that the hook was called.
    bool watching = true;
    objectSpace->OnApplyUpdates = [&] {
        ++saves;
        watching = RenameSortamentExList().WatchMaskKeys;
    };
    // Clicked while a mask deletion is still pending. If the reset saved, it would write that
    // deletion before the user had been asked about synchronising.
    setup.DefaultSettingsButton()->click();
    EXPECT_EQ(saves, 0);
    // The deletion exists only in memory at this point, so the database still holds both masks.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'dpmask'")), 2);
    // "Нет": the deleted mask is written without the instances' synchronisation.
    boxes.Answer(idNo);
    EXPECT_FALSE(CloseWindow());
    // The closing may save more than once, so the test asks for at least one save and not for an
    // exact number.
    EXPECT_GT(saves, 0);
    EXPECT_FALSE(watching);
    // "М2" remains: answering no stops the synchronisation, not the deletion, and the reset leaves
    // the masks alone.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'dpmask'")), 1);
}

TEST_P(SetupTest, AFailedFinalWriteKeepsTheWindowOpenAndClosingAgainWritesWithTheAnswerGiven) {
    Mask(QStringLiteral("М1"));
    Mask(QStringLiteral("М2"));
    objectSpace->UpdateDatabase();
    TfrmSetup& setup = Open(true);
    setup.Pages()->setCurrentWidget(setup.Page(QStringLiteral("tsDP")));
    setup.MaskList()->setCurrentRow(0);
    boxes.Answer(idYes);  // delete "М1"
    setup.Action(QStringLiteral("ActionMaskDelete"))->trigger();
    bool fail = true;
    bool direct = false;
    objectSpace->OnApplyUpdates = [&] {
        // Throwing from the hook breaks the save off, so both rows are still there afterwards and
        // the flag is sampled only by an attempt that gets through.
        if (fail) throw EMaterialsError(QStringLiteral("Нет связи с базой данных."));
        direct = RenameSortamentExList().DirectWrite;
    };
    const QString question =
        QStringLiteral("Необходимо выполнить синхронизацию обозначений экземпляров сортаментов.\n\nВыполнить ее сейчас?");
    boxes.Answer(idYes);
    setup.done(QDialog::Accepted);
    EXPECT_TRUE(setup.isVisible());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Нет связи с базой данных."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'dpmask'")), 2);
    // The failed attempt has to switch direct writing off again, or later saves from elsewhere
    // would run with it.
    EXPECT_FALSE(RenameSortamentExList().DirectWrite);
    // The second "Закрыть" writes, synchronising as agreed, without asking again.
    fail = false;
    // No answer is queued for this closing; the window has to use the yes it was given the first
    // time.
    setup.done(QDialog::Accepted);
    EXPECT_FALSE(setup.isVisible());
    EXPECT_TRUE(setup.Result());
    EXPECT_TRUE(direct);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM CONFIGKEY WHERE DATA = 'dpmask'")), 1);
    // Counts the question over both closings, so asking it again would give 2.
    EXPECT_EQ(std::count_if(boxes.Shown().begin(), boxes.Shown().end(),
                            [&](const auto& box) { return box.Text == question; }),
              1);
}

// Every test above runs once for each database kind, with the kind's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, SetupTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::catalogtest
