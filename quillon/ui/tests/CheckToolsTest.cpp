/*
 * Drives the browser window's catalog-checking tools through MainForm's click handlers and reads
 * back what they leave: progress lines, message boxes and a written file. Each test opens the
 * browser over the fixture's catalog, with or without a held part, and changes to the catalog or
 * the settings come before that opening. Two tests open a second browser, for which they first
 * drop state.GUI and set NeedReload. The save dialog is replaced by a handler, so no real dialog
 * waits for a user.
 */
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"
#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/TextFile.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The six values in brackets are the key columns only. The short location written for this part
// must come back as exactly this text.
const QString kHeldBolt = QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]");

// The catalog-checking tools of the browser window over the stand-in linked in.
class UiCheckToolsTest : public testing::BrowserTest {
protected:
    // Takes the save-dialog handler away before the base class cleans up: the designations test
    // installs one that refers to its own locals, which no longer exist by now.
    void TearDown() override {
        SetSaveFileDialog({});
        BrowserTest::TearDown();
    }
    testing::ScriptedMessages messages;
};

// The four sample locations are not found in this catalog. That is reported as lines ending in
// FAILED, while the box list stays empty.
TEST_F(UiCheckToolsTest, TheSampleLocationsOfAnotherCatalogWriteFourFailuresAndNoBox) {
    MainForm& main = OpenBrowser();
    main.btnCheckLocationsClick();
    EXPECT_EQ(main.TestProgress(), QStringList({"Восстановление на деталь ...FAILED",
                                                "Восстановление на деталь с параметрами ...FAILED",
                                                "Восстановление на элемент избранного с параметрами ...FAILED",
                                                "Восстановление на отверстие ...FAILED"}));
    EXPECT_TRUE(messages.boxes.empty());
}

// Without a held part the click gives one box and no progress line; with one it gives two progress
// lines.
TEST_F(UiCheckToolsTest, MakingALocationNeedsAHeldPartAndWritesItsTwoLocations) {
    MainForm& main = OpenBrowser();
    main.btnCreateLocationClick();
    EXPECT_EQ(messages.Texts(), QStringList({"Выберите элемент, давжды щелкнув по нему."}));
    EXPECT_TRUE(main.TestProgress().isEmpty());
    // Dropping the forms and asking for a reload makes the next OpenBrowser start afresh. The
    // reference main is not used past this point.
    state.GUI.reset();
    connection.NeedReload = true;
    MainForm& held = OpenBrowser(kHeldBolt);
    ASSERT_NE(held.InstantizedNode(), nullptr);
    held.btnCreateLocationClick();
    // Asserted, not just expected, because the two lines are indexed next.
    ASSERT_EQ(held.TestProgress().size(), 2);
    // The full location names every column, the short one only the key columns.
    EXPECT_EQ(held.TestProgress()[0],
              "PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5;Без указания материала;Без покрытия;Спереди;Упрощенный]");
    EXPECT_EQ(held.TestProgress()[1], kHeldBolt);
    // The object name of an identifier.
    messages.boxes.clear();
    held.btnFindClassByIdClick(QStringLiteral("CLS_BOLT_GOST7798"));
    EXPECT_EQ(messages.Texts(), QStringList({"Болт ГОСТ 7798-70"}));
}

TEST_F(UiCheckToolsTest, AllDesignationsOfTablesOfThreeAndTwoRowsAreSixLinesOfTheFile) {
    // The bolt with two tables: three rows of sizes, two of coatings.
    for (auto& part : catalog().classes)
        if (part.oid == QLatin1String("CLS_BOLT_GOST7798")) {
            // Keeps two of the bolt's tables in their order and cuts them to 3 and 2 rows, which
            // gives 3 x 2 = 6 combinations.
            std::vector<outside::partsserver::Table> tables;
            for (auto& table : part.tables)
                if (table.name == QStringLiteral("Основные параметры") || table.name == QStringLiteral("Покрытия")) {
                    table.rows.resize(table.name == QStringLiteral("Покрытия") ? 2 : 3);
                    tables.push_back(table);
                }
            part.tables = tables;
        }
    MainForm& main = OpenBrowser(QStringLiteral("PART:CLS_BOLT_GOST7798[]"));
    ASSERT_NE(main.InstantizedNode(), nullptr);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("designations.txt"));
    QString proposed;
    // Stands in for the user: it notes the proposed name, puts the temporary file in its place and
    // accepts by returning true.
    SetSaveFileDialog([&](SaveFileRequest& request) {
        proposed = request.fileName;
        request.fileName = file;
        return true;
    });
    QStringList progress;
    // Connected before the run, since the label's text is overwritten as the work goes on and only
    // the change signals show the steps between.
    QObject::connect(&main.Controls(), &ControlStates::Changed, [&](const QString& name) {
        if (name == QLatin1String("pnParamsTop"))
            progress.append(main.Controls().Text(name));
    });
    main.GenerateAllDesignations();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Designation_Location.txt"))) << proposed.toStdString();
    // Only the last three texts are compared; how many updates come before them is left open.
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress[progress.size() - 3], "6\\6 (100%)2  1  ");
    EXPECT_EQ(progress[progress.size() - 2], "Saving...");
    EXPECT_EQ(progress.back(), "Done!");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Six line ends for six lines, so the last line is ended too. The bytes are counted before
    // decoding, which also fixes the two-character line end.
    EXPECT_EQ(bytes.count("\r\n"), 6);
    const QStringList lines = SplitLines(DecodeWindows1251(bytes));
    // Three lengths, 30, 35 and 40, each twice: the two coatings do not show in the designation,
    // and equal lines are written without being merged.
    EXPECT_EQ(lines, QStringList({"Болт М6x30 ГОСТ 7798-70", "Болт М6x30 ГОСТ 7798-70", "Болт М6x35 ГОСТ 7798-70",
                                  "Болт М6x35 ГОСТ 7798-70", "Болт М6x40 ГОСТ 7798-70", "Болт М6x40 ГОСТ 7798-70"}));
}

// The same page is checked twice: hidden in an ordinary session, visible once the test_mode
// setting is on.
TEST_F(UiCheckToolsTest, ThePageShowsInTestModeAndTheIndexParametersNameTheKeyAttributes) {
    MainForm& main = OpenBrowser(kHeldBolt);
    EXPECT_FALSE(main.Controls().Visible(QLatin1String(MainForm::kPageExtraFun)));
    main.ShowIndexParams();
    ASSERT_EQ(messages.boxes.size(), 1u);
    const QString& text = messages.boxes[0].text;
    // The breaks in this text are \n\r, in that order, and not the usual \r\n; the comparisons
    // depend on it.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Болт ГОСТ 7798-70\n\rТИП(part type): ................. 1\n\r\n\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("КЛЮЧЕВЫЕ АТРИБУТЫ:\n\r")));
    EXPECT_TRUE(text.contains(QStringLiteral(" .... AttrType:3 .... Code:D .... Flags:0\n\r"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\rВЫЧИСЛЯЕМЫЕ АТРИБУТЫ:\n\r")));

    state.GUI.reset();
    connection.NeedReload = true;
    // Written before the browser is opened again, and state.TestMode is checked only after that
    // opening.
    SettingsStore::User().WriteInteger(QLatin1String(kClientSettingsKey), QStringLiteral("test_mode"), 1);
    MainForm& test = OpenBrowser();
    ASSERT_TRUE(state.TestMode);
    EXPECT_TRUE(test.Controls().Visible(QLatin1String(MainForm::kPageExtraFun)));
    EXPECT_TRUE(test.PageTabsVisible());
    test.btnCheckLocationsClick();
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->show();
    test.SetCurrentPage(QLatin1String(MainForm::kPageExtraFun));
    QApplication::processEvents();
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("MemoTestProgress"));
    ASSERT_NE(memo, nullptr);
    // One line of the memo for each of the four sample locations, so the page shows the form's
    // progress unchanged.
    EXPECT_EQ(memo->toPlainText().split('\n').size(), 4);
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/CheckPage.png")));
    window->hide();
}

}  // namespace
}  // namespace quillon
