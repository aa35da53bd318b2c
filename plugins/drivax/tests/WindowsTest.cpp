/*
 * Exercises the drivax windows and the logic objects behind them: number entry, previewing and
 * choosing a data file, the results list, the report texts, and the main and calculation windows.
 * Many cases start from the worked example state and the section A catalogue and change only the
 * fields they look at. A logic object works on the DriveState it was built over, so a case changes
 * that state and reads it back directly, and it must outlive the logic and the window. Cases that
 * build widgets call TestApplication first. Callbacks on the windows and a recording prompter
 * stand in for the dialogs a user would answer.
 */
#include "platform/testing/CaseName.h"
#include "platform/testing/RequiredTool.h"
#include "plugins/common/MathRoutines.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/common/widgets/PluginHost.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/common/tests/TypedKeys.h"
#include "plugins/drivax/CalcWindow.h"
#include "plugins/drivax/DataFile.h"
#include "plugins/drivax/DriveCalc.h"
#include "plugins/drivax/MainWindow.h"
#include "plugins/drivax/DriveReport.h"
#include "plugins/drivax/NumEdit.h"
#include "plugins/drivax/ReadDataLogic.h"
#include "plugins/drivax/ReadDataWindow.h"
#include "plugins/drivax/ResultsLogic.h"
#include "plugins/drivax/ResultsWindow.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace plugins::drivax {
namespace {

class DrivaxNumEditTest : public ::testing::Test {
protected:
    // Qt widgets cannot be constructed before the application object exists, so it is requested
    // ahead of every case.
    void SetUp() override { testing::TestApplication(); }
};

TEST_F(DrivaxNumEditTest, TypedOutOfRangeIsRedReadsAsTypedAndWritingClamps) {
    TNumEdit edit;
    edit.SetRange(1, 20);
    edit.clear();
    // Typing only marks the field: 25 stays as typed although the range ends at 20, and Value()
    // returns the out-of-range number. Code that reads the field has to ask InRange() as well.
    QTest::keyClicks(&edit, QStringLiteral("25"));
    EXPECT_EQ(edit.text(), QStringLiteral("25"));
    EXPECT_FALSE(edit.InRange());
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(edit.Value(), 25);
    // The same 25 written by code is cut to the upper bound 20, and the text and the range state
    // follow it.
    edit.SetValue(25);
    EXPECT_EQ(edit.Value(), 20);
    EXPECT_EQ(edit.text(), QStringLiteral("20"));
    EXPECT_TRUE(edit.InRange());
}

TEST_F(DrivaxNumEditTest, WritingTheStoredValueAgainLeavesTheUsersText) {
    TNumEdit edit;
    edit.SetValue(5);
    edit.setText(QStringLiteral("7"));
    // The new value is compared with the last one set, 5, and not with the text 7, so this call
    // does nothing. Writing the old value again is therefore no way to discard what the user
    // typed.
    edit.SetValue(5);
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
}

TEST_F(DrivaxNumEditTest, KeyFilterTakesOnlyTheCharactersOfANumber) {
    TNumEdit edit;
    edit.clear();
    // Taken one by one: "1", "," and "5" pass, the second comma and "x" are dropped, "-" passes,
    // "." would be another comma and is dropped, and so is the second "-". The minus is accepted
    // after the digits: the filter judges which characters occur, not where they stand.
    QTest::keyClicks(&edit, QStringLiteral("1,5,x-.-"));
    EXPECT_EQ(edit.text(), QStringLiteral("1,5-"));
    // A point typed is the comma the window shows numbers with, and reads as the number.
    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("2.5"));
    EXPECT_EQ(edit.text(), QStringLiteral("2,5"));
    EXPECT_DOUBLE_EQ(edit.Value(), 2.5);
    TNumEdit whole;
    // An integer field drops the separator alone and keeps the digits after it, so 3.2 becomes 32,
    // not 3.
    whole.SetValueType(NumEditValueType::vtNmInteger);
    whole.clear();
    QTest::keyClicks(&whole, QStringLiteral("3.2"));
    EXPECT_EQ(whole.text(), QStringLiteral("32"));
    TNumEdit positive;
    positive.SetRefuseMinus(true);
    positive.clear();
    QTest::keyClicks(&positive, QStringLiteral("-4"));
    EXPECT_EQ(positive.text(), QStringLiteral("4"));
}

TEST_F(DrivaxNumEditTest, DecimalsFormatTheValue) {
    TNumEdit edit;
    edit.SetValue(12.5);
    EXPECT_EQ(edit.text(), QStringLiteral("12,5"));
    // Changing the decimals rewrites the text already shown. 12.5 becomes 13, so a half goes up
    // here, where rounding to the even digit would give 12.
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), QStringLiteral("13"));
    EXPECT_EQ(edit.FormattedValue(90), QStringLiteral("90"));
    edit.SetDecimals(4);
    EXPECT_EQ(edit.FormattedValue(1.23456), QStringLiteral("1,2346"));
}

TEST(DrivaxReadDataPreviewTest, ResultsSectionIsNeverShownAndKeysAreDescribed) {
    // Of these ten lines six records remain: both [CalcData] sections go with their keys Z and A,
    // whether they stand first or between others, which leaves two headings and four keys.
    const QStringList lines = {
        QStringLiteral("[CalcData]"), QStringLiteral("Z=2"),     QStringLiteral("[SubjectCalc]"),
        QStringLiteral("S1=Привод N=3"), QStringLiteral("[CalcData]"), QStringLiteral("A=502"),
        QStringLiteral("[IniData]"), QStringLiteral("N1=1440"), QStringLiteral("TypeBelt=tbCordFabric"),
        QStringLiteral("Kf=1.20000000")};
    const QList<PreviewRecord> records = PreviewRecords(PreviewLines(lines));
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[0].TYPE, 0);
    EXPECT_EQ(records[0].NAME, QStringLiteral("[---Предмет расчета---]"));
    // "S1=" vanishes, and the "N=" inside the subject's free text is taken for the power key. The
    // line therefore splits there: the power's description ends the name, and the 3 after it
    // becomes the value.
    EXPECT_EQ(records[1].NAME, QStringLiteral("Привод Передаваемая мощность, кВт"));  // replaced in the whole text
    EXPECT_EQ(records[1].VALUE, QStringLiteral("3"));
    EXPECT_EQ(records[2].NAME, QStringLiteral("[---Исходные данные для проектного расчета---]"));
    EXPECT_EQ(records[3].NAME, QStringLiteral("Частота вращения ведущего шкива, об/мин"));
    EXPECT_EQ(records[3].VALUE, QStringLiteral("1440"));
    EXPECT_EQ(records[4].VALUE, QStringLiteral("кордтканевой"));
    EXPECT_EQ(records[5].VALUE, QStringLiteral("1,20000000")) << "a number of the file shows as the windows show numbers";
    // Neither an empty file nor a line without "=" is an error: the first gives no records, the
    // second gives one.
    EXPECT_TRUE(PreviewRecords(PreviewLines({})).isEmpty());
    EXPECT_EQ(PreviewRecords(PreviewLines({QStringLiteral("x")})).size(), 1);
}

TEST(DrivaxReadDataPreviewTest, OkFollowsTheFileName) {
    testing::TestApplication();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/a.drivax_dat");
    DriveState s = testing::WorkedExampleState();
    // The fraction .125 is an eighth and exact in binary, so the eight decimals written to the
    // file are known digit for digit: 12500000.
    s.A_ = 123456.125;
    WriteDataFile(s, file);
    ReadDataLogic logic(dir.path() + u'/');
    EXPECT_EQ(logic.InitialFileName(QStringLiteral("a.drivax_dat")), file);
    // The window opens on a name that does not exist, so OK starts disabled. Setting the text of
    // the name field is enough to load the preview and enable it; no separate confirmation is
    // needed.
    ReadDataWindow window(logic, QStringLiteral("missing.drivax_dat"), nullptr);
    EXPECT_FALSE(window.OkButton()->isEnabled());
    window.FileNameEdit()->setText(file);
    EXPECT_TRUE(window.OkButton()->isEnabled());
    EXPECT_EQ(window.Grid()->rowCount(), 8);  // the input section and its seven keys
    EXPECT_EQ(window.Grid()->item(0, 0)->foreground().color(), QColor(Qt::blue));
    // Each value whole at the size the window opens with: the file's numbers have eight decimals, and the
    // distance here six digits before them.
    window.show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window.windowHandle()));
    QStringList values;
    for (int row = 0; row < window.Grid()->rowCount(); ++row) {
        const QString value = window.Grid()->item(row, 1)->text();
        values << value;
        // One word on one line: the cell shows it whole only when it is as wide as the word and its margins.
        EXPECT_GT(window.Grid()->columnWidth(1), window.Grid()->fontMetrics().horizontalAdvance(value) + 6) << value.toStdString();
    }
    EXPECT_TRUE(values.contains(QStringLiteral("123456,12500000"))) << values.join(u'|').toStdString();
    window.OkButton()->click();
    EXPECT_EQ(logic.ChosenFileName(), file);
}

// Runs the results logic on the rows of a real design search. The order of the members matters:
// main_ and logic_ are initialised from state_ and catalog_, so they must stay declared below
// them. They are constructed before SetUp runs, which is why SetUp assigns into the existing
// state_ instead of making another.
class DrivaxResultsLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = testing::WorkedExampleState();
        state_.ModuleFolder = dir_.path() + u'/';
        main_.SetDataFilePath(dir_.path() + QStringLiteral("/drive.tas"));
        SearchResult found = DesignSearch(state_, catalog_);
        logic_.SetRows(std::move(found.rows));
    }
    // Gives the index of the first row with exactly this D1, or -1 when there is none. Title
    // clicks reorder the rows, so an index holds only until the next sort. The exact comparison
    // suits whole diameters such as 125.
    int rowOfD1(double d1) const {
        for (int i = 0; i < int(logic_.Rows().size()); ++i) {
            if (logic_.Rows()[std::size_t(i)].D1 == d1) {
                return i;
            }
        }
        return -1;
    }
    QTemporaryDir dir_;
    DriveCatalog catalog_ = testing::SectionACatalog();
    DriveState state_;
    MainWindowLogic main_{state_};
    ResultsLogic logic_{state_, catalog_, CalcRoad::Design, main_};
};

TEST_F(DrivaxResultsLogicTest, EditedDiametersRecomputeTheRowAndRestoreBringsThemBack) {
    const int row = rowOfD1(125);
    ASSERT_GE(row, 0);
    EXPECT_FALSE(logic_.RestoreEnabled(row));
    const DiameterEdit e = logic_.EditDiameters(row);
    EXPECT_EQ(e.ViewD1, QStringLiteral("125"));
    EXPECT_EQ(e.MinValue, 90);
    EXPECT_EQ(e.MaxValue, 4000);
    // An edit keeps the diameter it replaced: D1 becomes 140 while D1B holds 125, and
    // RestoreEnabled turns true for the row.
    logic_.ApplyDiameters(row, 140, 280);
    const VariantRow& edited = logic_.Rows()[std::size_t(row)];
    EXPECT_EQ(edited.D1, 140);
    EXPECT_EQ(edited.D2, 280);
    EXPECT_EQ(edited.D1B, 125);
    EXPECT_TRUE(logic_.RestoreEnabled(row));
    logic_.Restore(row);
    EXPECT_EQ(logic_.Rows()[std::size_t(row)].D1, 125);
    // Restore brings back the reserve factor along with the diameters. It can be compared exactly
    // because the row holds it rounded to 0.001.
    EXPECT_EQ(logic_.Rows()[std::size_t(row)].KZ, 1.631);
    EXPECT_FALSE(logic_.RestoreEnabled(row));
}

// F4 on the results grid opens the diameter editor: a diameter typed right after it, back to back, is all in the
// editor's first field.
class DrivaxResultsOnDisplay : public DrivaxResultsLogicTest {
protected:
    void SetUp() override {
        // The base fixture makes no application, since its own cases run the logic alone; here a
        // window is opened.
        testing::TestApplication();
        DrivaxResultsLogicTest::SetUp();
    }
};

TEST_F(DrivaxResultsOnDisplay, ADiameterTypedRightAfterF4IsAllInTheEditor) {
    SUITE_REQUIRE_DISPLAY();
    SUITE_REQUIRE_PROGRAM(xdotool, "xdotool", "xdotool");
    ApplicationScope call;
    ResultsWindow window(logic_, state_.SizeDecimalEdit, nullptr);
    ASSERT_TRUE(plugins::testing::ShowWithKeyboard(window));
    // F4 acts on the selected row of the focused grid, so both are set before any key is sent.
    window.SelectRow(rowOfD1(125));
    window.Grid()->setFocus();
    // The editor opens with the row's diameter, 125, in the field. Ctrl+a selects it so that the
    // digits replace it; without that key, 140 would be added to the old text.
    const QStringList keys{QStringLiteral("F4"), QStringLiteral("ctrl+a"), QStringLiteral("1"), QStringLiteral("4"),
                           QStringLiteral("0")};
    EXPECT_EQ(plugins::testing::TypedIntoOpenedWindow(xdotool, window, keys, QStringLiteral("FormEditDiam"),
                                                      QStringLiteral("edtD1"), QStringLiteral("140")),
              QStringLiteral("140"));
}

TEST_F(DrivaxResultsLogicTest, TitleClicksCycleMarkersAndTheLastMarkedColumnDecides) {
    ASSERT_GT(logic_.Rows().size(), 2u);
    // The first click marks the column down (ascending), the second turns it up (descending).
    logic_.ClickTitle(ResultColumn::D1);
    logic_.ClickTitle(ResultColumn::D1);  // up: descending
    EXPECT_EQ(logic_.Marker(ResultColumn::D1), SortMarker::Up);
    EXPECT_GT(logic_.Rows().front().D1, logic_.Rows().back().D1);
    logic_.ClickTitle(ResultColumn::Z);  // down on Z decides, D1 descending within equal Z
    const auto& rows = logic_.Rows();
    // Checks neighbours: Z never falls, and within equal Z the D1 marked earlier still orders the
    // rows, strictly, so no two rows may share both values.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LE(rows[i - 1].Z, rows[i].Z);
        if (rows[i - 1].Z == rows[i].Z) {
            EXPECT_GT(rows[i - 1].D1, rows[i].D1);
        }
    }
    logic_.ClickTitle(ResultColumn::D2);  // not a sort button
    EXPECT_EQ(logic_.Marker(ResultColumn::D2), SortMarker::None);
    // Clicking this title clears the marker on Z, and afterwards each row's RECNO is its
    // zero-based position in the list.
    logic_.ClickTitle(ResultColumn::MarkNtd);
    EXPECT_EQ(logic_.Marker(ResultColumn::Z), SortMarker::None);
    for (std::size_t i = 0; i < logic_.Rows().size(); ++i) {
        EXPECT_EQ(logic_.Rows()[i].RECNO, int(i));
    }
}

TEST_F(DrivaxResultsLogicTest, FinishWritesTheChosenVariant) {
    const int row = rowOfD1(125);
    logic_.Finish(row);
    EXPECT_TRUE(main_.ResultsWritten());
    QFile f(main_.DataFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The line breaks on both sides pin the whole line: a longer key ending in "D1", or a value
    // with more digits, would not match. The file writes numbers with a point and eight decimals,
    // unlike the comma of the windows.
    EXPECT_TRUE(text.contains(QStringLiteral("\nD1=125.00000000\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nD2=250.00000000\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nA=502.00000000\n")));
}

TEST_F(DrivaxResultsLogicTest, FinishIntoAnUnwritableFileIsNoSuccess) {
    // The folder "missing" does not exist, so the file cannot be created. Finish has to let the
    // error out and leave ResultsWritten false, or the caller would take the variant for saved.
    main_.SetDataFilePath(dir_.path() + QStringLiteral("/missing/drive.tas"));
    EXPECT_ANY_THROW(logic_.Finish(0));
    EXPECT_FALSE(main_.ResultsWritten());
}

TEST(DrivaxDriveReportTest, CheckWithoutSpeedShowsDashes) {
    const DriveCatalog catalog = testing::SectionACatalog();
    DriveState s = testing::WorkedExampleState();
    // With no speed the check still finds variants, but the quantities in the list below have no
    // value and print as a dash. The report is read from s itself after the search has run on it,
    // not from the returned rows.
    s.N1 = 0;
    s.D1max = 160;
    s.Zmax = 2;
    const SearchResult r = CheckSearch(s, catalog);
    ASSERT_FALSE(r.rows.empty());
    for (const char* name : {"N", "n1", "V1", "V2", "SigmaR", "SigmaD", "FactorStock"}) {
        EXPECT_EQ(DriveReportValue(s, QString::fromLatin1(name)), QStringLiteral("-")) << name;
    }
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("Z")), QStringLiteral("2"));
    // An unknown name gives no value at all, not a dash, so a caller can tell "no such quantity"
    // from "nothing to show".
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("Nothing")), std::nullopt);
}

TEST(DrivaxDriveReportTest, WorkedVariantInReportForm) {
    const DriveCatalog catalog = testing::SectionACatalog();
    DriveState s = testing::WorkedExampleState();
    // The section has to be loaded before the variant is calculated from it; the report then reads
    // the results out of s.
    LoadSection(s, catalog, 1);
    CalcVariant(s, catalog, ModeChooseDriven);
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("D2")), QStringLiteral("250"));
    // The ratio and the reserve factor as the results list rounds them.
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("U")), QStringLiteral("2,02"));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("Kf")), QStringLiteral("1,2"));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("FactorStock")), QStringLiteral("1,631"));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("Pul_Fi1")), QStringLiteral(" 36°00'"));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("NameBelt")), QStringLiteral("A ГОСТ 1284.1-89"));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("TypeBelt")), QStringLiteral("кордшнуровой"));
}

// The report prints the drive's computed quantities to the 0.001 of the results list (a list row's ratio and reserve
// factor read the same there), or to fewer decimals when the settings ask for them; lengths and diameters keep theirs.
TEST(DrivaxDriveReportTest, ComputedQuantitiesArePrintedToTheResultsPrecision) {
    const DriveCatalog catalog = testing::SectionACatalog();
    DriveState s = testing::WorkedExampleState();
    s.D1 = 90;
    s.N1 = 1450;
    LoadSection(s, catalog, 1);
    CalcVariant(s, catalog, ModeChooseDriven);
    // The speed is pi * 90 * 1450 / 60000 = 6.83296, which has more digits than the report may
    // show: 6,833 at three decimals and 6,8 at one.
    ASSERT_NEAR(s.V1, 6.83296, 5e-6);
    VariantRow row;
    StoreVariantResults(s, CalcRoad::Design, row);
    const auto listed = [](double x) { return CommaDecimalText(QString::number(x, 'f', 3)); };
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("V1")), QStringLiteral("6,833"));
    // V2 is derived from the full V1 and rounded once at the end; starting from the printed 6,833
    // could change the last digit.
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("V2")), listed(RoundToStep(0.001, (1 - s.Eps) * s.V1)));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("U")), listed(row.U));
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("FactorStock")), listed(row.KZ));
    for (const char* name : {"SigmaR", "SigmaD"}) {
        const QString value = DriveReportValue(s, QString::fromLatin1(name)).value_or(QString());
        // The difference counts the comma and the decimals after it: "6,833" gives 5 - 1 = 4, the
        // most allowed. For a whole number indexOf is -1, so its length plus one is compared.
        EXPECT_LE(value.size() - value.indexOf(u','), 4) << name << " " << value.toStdString();
    }
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("D1")), QStringLiteral("90"));
    // The setting acts when the value is read, so no new calculation is needed between the two
    // checks.
    s.SizeDecimalViewR = 1;
    EXPECT_EQ(DriveReportValue(s, QStringLiteral("V1")), QStringLiteral("6,8"));
}

// Takes the place of the message boxes, which would otherwise wait for a user: it keeps the texts
// in order and answers every question with no. It is installed by address, so a case must call
// SetPrompter(nullptr) before its recorder goes out of scope. Those cases check with EXPECT, which
// carries on after a failure and so still reaches that call.
class MessageRecorder : public Prompter {
public:
    void ShowMessage(QWidget*, const QString&, const QString& text, MessageIcon) override { messages.push_back(text); }
    bool AskYesNo(QWidget*, const QString&, const QString&, MessageIcon, DefaultAnswer) override { return false; }
    QStringList messages;
};

TEST(DrivaxMainWindowTest, UnreadableInputFileIsReportedAndChangesNothing) {
    testing::TestApplication();
    MessageRecorder recorder;
    SetPrompter(&recorder);
    QTemporaryDir dir;
    // A folder bearing the file's name exists but cannot be opened for reading as a file, which
    // makes the read fail without depending on access rights.
    QDir(dir.path()).mkdir(QStringLiteral("x.drivax_dat"));
    DriveState s = testing::WorkedExampleState();
    MainWindowLogic logic(s);
    MainWindow window(logic);
    // Set only after the window is built, because its construction resets the inputs and would put
    // A_ back to 0.
    s.A_ = 500;
    window.askReadPath = [&](const QString&) { return dir.path() + QStringLiteral("/x.drivax_dat"); };
    window.ReadData();
    EXPECT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(s.A_, 500);
    EXPECT_EQ(s.LastDataFileName, QStringLiteral("default.drivax_dat"));
    SetPrompter(nullptr);
}

// A belt whose document has no stress formula is skipped with a message naming it, before the
// message that nothing was found.
TEST(DrivaxCalcWindowTest, SectionWithoutAStressFormulaIsNamedToTheUser) {
    testing::TestApplication();
    MessageRecorder recorder;
    SetPrompter(&recorder);
    QTemporaryDir module;
    QTemporaryDir user;
    DriveCatalog catalog = testing::SectionACatalog();
    catalog.sections[0].NTD = QStringLiteral("DIN 2215");
    // Neither the logic nor the window is handed the catalogue; it reaches them as tables in the
    // module folder, so the changed section is written out before they are built.
    testing::WriteCatalogTables(catalog, module.path() + u'/');
    DriveState s = testing::WorkedExampleState();
    s.ModuleFolder = module.path() + u'/';
    s.UserFolder = user.path() + u'/';
    MainWindowLogic main(s);
    CalcWindowLogic logic(s, CalcRoad::Design);
    CalcWindow window(logic, main, nullptr);
    bool resultsShown = false;
    window.resultsShown = [&](ResultsWindow&) { resultsShown = true; };
    window.show();
    window.Calculate();
    EXPECT_FALSE(resultsShown);
    // Comparing whole lists checks the order and the number of messages too: first the skipped
    // belt, named by its mark and document, then that no variants were found.
    EXPECT_EQ(recorder.messages, (QStringList{CalcWindowLogic::UnsupportedText({QStringLiteral("A DIN 2215")}),
                                              CalcWindowLogic::NoVariantsText()}));
    window.close();
    SetPrompter(nullptr);
}

// The power is given in kilowatts: the unit is written "кВт" (a capital К would be kelvin).
TEST(DrivaxCalcWindowTest, PowerIsLabelledInKilowatts) {
    testing::TestApplication();
    DriveState s = testing::WorkedExampleState();
    MainWindowLogic main(s);
    CalcWindowLogic logic(s, CalcRoad::Design);
    CalcWindow window(logic, main, nullptr);
    QStringList labels;
    // findChildren searches the whole widget tree, so the label is found however deeply the layout
    // nests it.
    for (const QLabel* label : window.findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("3. Передаваемая мощность, кВт"))) << labels.join(u'|').toStdString();
}

TEST(DrivaxMainWindowTest, NewCalculationResetsInputsAndEnablesWriting) {
    testing::TestApplication();
    DriveState s = testing::WorkedExampleState();
    MainWindowLogic logic(s);
    MainWindow window(logic);
    EXPECT_EQ(s.A_, 0);  // creation resets the inputs
    EXPECT_EQ(s.D1, 125);  // but not D1
    EXPECT_FALSE(window.WriteAction()->isEnabled());
    s.A_ = 300;
    window.NewCalculation();
    EXPECT_EQ(s.A_, 0);
    EXPECT_TRUE(window.WriteAction()->isEnabled());
    QTemporaryDir dir;
    // Replaces the save dialog: it receives the suggested name and returns the path to write.
    window.askSavePath = [&](const QString& suggested) {
        EXPECT_EQ(suggested, QStringLiteral("default.drivax_dat"));
        return dir.path() + QStringLiteral("/mine.drivax_dat");
    };
    window.WriteData();
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/mine.drivax_dat")));
    // Saving the input data does not count as writing results; in the results cases it is Finish
    // that sets this flag.
    EXPECT_FALSE(logic.ResultsWritten());
}

// One row of the table: the name by which the window finds the field, the text put into it, and
// whether the calculation may then run.
struct DesignValidity {
    const char* edit;
    const char* text;
    bool valid;
};
class DrivaxDesignInputsTest : public ::testing::TestWithParam<DesignValidity> {};

TEST_P(DrivaxDesignInputsTest, CalculationNeedsPositiveInputsAndLoadFactorFromOne) {
    testing::TestApplication();
    DriveState s = testing::WorkedExampleState();
    MainWindowLogic main(s);
    CalcWindowLogic logic(s, CalcRoad::Design);
    CalcWindow window(logic, main, nullptr);
    window.show();
    // The worked example is valid as it stands, so a disabled action afterwards can only come from
    // the one field changed next.
    EXPECT_TRUE(window.CalcAction()->isEnabled());
    window.Edit(GetParam().edit)->setText(QString::fromLatin1(GetParam().text));
    EXPECT_EQ(window.CalcAction()->isEnabled(), GetParam().valid);
    window.close();
}
// The two rows for edtKf pin the bound as inclusive: 0.99 is refused, 1 is accepted. Since that
// field occurs twice, the text is part of the case name; gtest needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Table, DrivaxDesignInputsTest, ::testing::Values(
    DesignValidity{"edtU", "0", false}, DesignValidity{"edtAw", "0", false}, DesignValidity{"edtNkvt", "0", false},
    DesignValidity{"edtN1", "0", false}, DesignValidity{"edtKf", "0.99", false}, DesignValidity{"edtKf", "1", true},
    DesignValidity{"edtZmax", "25", true}),
    [](const auto& info) { return suite::testing::CaseName(info.param.edit, info.param.text); });

}  // namespace
}  // namespace plugins::drivax
