/*
 * Drives the test-mode page of the browser window through complete runs and checks the counts,
 * progress lines and log file they leave. The fixture turns test mode on, points the state at the
 * plug-in library and gives the reference database a temporary folder; a test then opens the
 * browser, sets options and calls btnTestClick(). That call returns only when the run is over, so
 * results are read right after it, and anything meant to act during a run is queued beforehand as
 * a zero timer. Ticks and settings stay on the form between runs, so tests with several runs
 * untick what the next one must not do. Settings, environment variable and library path have to be
 * in place before the browser opens.
 */
#include "quillon/ui/HostPlugin.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/SessionState.h"
#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"
#include "quillon/core/SystemLog.h"
#include "quillon/core/TextFile.h"

#include "outside/partsserver/Typesize.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <clocale>

namespace quillon {
namespace {

// Position handed to OpenBrowser(). The class identifier inside it is the one the mass check later
// looks up in the shipped catalog, so the two must name the same class.
const QString kRunBolt = QStringLiteral("PART:CLS_BOLT_GOST7798[]");

// A missing log gives an empty list rather than a failure, which lets a test assert that nothing
// was logged without first checking for the file.
QStringList runLogLines() {
    const QString file = SystemLog::GetPath(DestinationDir::ddAppData) + QStringLiteral("NX_Testlog.txt");
    return QFile::exists(file) ? ReadUtf16Lines(file) : QStringList();
}

// The insertion test run of the browser window (test mode) over the stand-in server linked in and the host's
// plug-in library of the stand-in host.
class UiTestRunTest : public testing::BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        // Must be written before a browser is opened; OpenAtBolt() checks that the setting arrived
        // in state.TestMode.
        SettingsStore::User().WriteInteger(QLatin1String(kClientSettingsKey), QStringLiteral("test_mode"), 1);
        // VANTREL_PLUGIN is a string literal supplied by the build. It has to be an absolute path,
        // because HostPluginLibrary::Load() refuses a relative one.
        state.InstrumentDllPath = QStringLiteral(VANTREL_PLUGIN);
        // The folder belongs to the fixture object and gtest creates a new one for each test, so
        // no references exist until a run adds them. Tests that expect "Нет эталона" depend on
        // that.
        qputenv("VANTREL_ETALONS", etalons.filePath(QStringLiteral("Etalons.db")).toLocal8Bit());
    }
    void TearDown() override {
        // The variable belongs to the whole process, so it would otherwise still name this test's
        // deleted folder when the next test starts.
        qunsetenv("VANTREL_ETALONS");
        BrowserTest::TearDown();
    }
    // The browser at the bolt, made ready for the run of that class alone.
    MainForm& OpenAtBolt(const QString& document = QStringLiteral("3DSolid")) {
        MainForm& main = OpenBrowser(kRunBolt, document);
        EXPECT_TRUE(state.TestMode);
        // The double click comes before callers use InstantizedNode(), TestedOrtName and
        // TestParams(), which describe the opened element.
        main.TreeDblClick();
        // 1 is the value the rbTestBranch button sets. A test that calls OpenBrowser() directly
        // leaves the setting alone and so runs over more than the bolt.
        main.TestSettings().WhatTest = 1;
        return main;
    }
    // Ticks in list order, which matters for dependent options: a master such as CBAddStandart
    // must stand before CBOverwriteStandart, because the dependent one is disabled until its
    // master is ticked. Options left out of the list keep their state.
    static void Tick(MainForm& main, std::initializer_list<const char*> names) {
        for (const char* name : names)
            main.SetTestOption(QLatin1String(name), true);
    }
    // The mass boxes of the run's page, built under the locale, take "0,002" and "0.002" typed as the same number and
    // show it with the component's separator.
    void TypeMassesUnder(const QLocale& locale, const char* cLocale) {
        // Two separate locales are in play: Qt's default, which new widgets take over, and the C
        // runtime's LC_NUMERIC. Both are saved here and changed before the browser is opened,
        // since a box that already exists would keep its old locale.
        const QLocale before;
        // Copied into a string because the buffer setlocale() returns may be overwritten by the
        // next call to it.
        const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
        QLocale::setDefault(locale);
        std::setlocale(LC_NUMERIC, cLocale);
        MainForm& main = OpenAtBolt();
        MainWindow* window = FormsOf(&state)->MainWidget();
        ASSERT_NE(window, nullptr);
        window->show();
        // SEMinMass and SEMaxMass are enabled only while CBCheckMass is ticked, and a disabled box
        // would ignore the keys sent below.
        main.SetTestOption(QStringLiteral("CBCheckMass"), true);
        QApplication::processEvents();
        for (const char* name : {"SEMinMass", "SEMaxMass"}) {
            auto* box = window->findChild<QDoubleSpinBox*>(QLatin1String(name));
            ASSERT_NE(box, nullptr) << name;
            ASSERT_TRUE(box->isEnabled()) << name;
            for (const QString& typed : {QStringLiteral("0,002"), QStringLiteral("0.002"), QStringLiteral("12,5")}) {
                // Selecting the old text makes the typed keys replace it instead of being inserted
                // into it; Return then commits the value to the settings.
                box->selectAll();
                QTest::keyClicks(box, typed);
                QTest::keyClick(box, Qt::Key_Return);
                // "12,5" guards against the comma being dropped or read as a group separator,
                // which would give 125 instead of 12.5.
                const double expected = typed == QLatin1String("12,5") ? 12.5 : 0.002;
                const double stored = QLatin1String(name) == QLatin1String("SEMinMass") ? main.TestSettings().MinMass
                                                                                         : main.TestSettings().MaxMass;
                EXPECT_DOUBLE_EQ(stored, expected) << name << " " << typed.toStdString();
                // The box shows four decimals and a comma under either locale, so 0.002 reads
                // "0,0020" even when it was typed with a point.
                EXPECT_EQ(box->text(), expected == 12.5 ? QStringLiteral("12,5000") : QStringLiteral("0,0020"))
                    << name << " " << typed.toStdString();
            }
        }
        window->hide();
        std::setlocale(LC_NUMERIC, numeric.c_str());
        QLocale::setDefault(before);
    }
    QTemporaryDir etalons;
    testing::ScriptedMessages messages;
};

// Qt's C locale uses a point as decimal separator, so here the comma is the foreign one; under the
// Russian locale of the next test it is the point.
TEST_F(UiTestRunTest, TheMassBoxesTakeATypedCommaOrPointAsTheDecimalSeparatorUnderTheCLocale) {
    TypeMassesUnder(QLocale::c(), "C");
}

TEST_F(UiTestRunTest, TheMassBoxesTakeATypedCommaOrPointAsTheDecimalSeparatorUnderARussianLocale) {
    TypeMassesUnder(QLocale(QLocale::Russian, QLocale::Russia), "ru_RU.UTF-8");
}

TEST_F(UiTestRunTest, OptionsFollowTheDocumentKindAndTheOptionsTheyDependOn) {
    struct Case {
        const char* document;
        const char* option;
        bool enabled;
    };
    const Case cases[] = {
        {"2D", "CBChangeViews", true},      {"3DSolid", "CBChangeViews", false}, {"2D", "CBCheckMIP", false},
        {"3DSolid", "CBCheckMIP", true},    {"2D", "CBCheckBuild", false},       {"3DSolid", "CBCheckGeometry", true},
        {"2D", "CBAddStandart", false},     {"2D", "CBInsertToCad", true},       {"3DSolid", "cbCheckFileNames", true},
    };
    for (const Case& c : cases) {
        // Resetting the GUI and asking for a reload makes OpenBrowser() start afresh for this
        // document kind. References to the previous pass's form must not be used after this.
        state.GUI.reset();
        connection.NeedReload = true;
        MainForm& main = OpenBrowser(QString(), QLatin1String(c.document));
        SCOPED_TRACE(std::string(c.document) + " " + c.option);
        EXPECT_EQ(main.CurrentPage(), QLatin1String(MainForm::kPageTestMode));
        main.SetTestOption(QLatin1String(c.option), true);
        EXPECT_EQ(main.Controls().Enabled(QLatin1String(c.option)), c.enabled);
        // A disabled option asks for nothing.
        EXPECT_EQ(main.RequestedChecks() != 0, c.enabled && QByteArray(c.option) != "CBChangeViews" &&
                                                   QByteArray(c.option) != "CBInsertToCad");
    }
    MainForm& main = OpenAtBolt();
    // A dependent option is enabled only with its master ticked, and unticked when its master goes.
    for (const auto& [option, master] : {std::pair{"CBOverwriteStandart", "CBAddStandart"},
                                         std::pair{"CBDeleteFromCashModels", "cbSaveToOtherFormats"},
                                         std::pair{"SEMinMass", "CBCheckMass"}}) {
        SCOPED_TRACE(option);
        EXPECT_FALSE(main.Controls().Enabled(QLatin1String(option)));
        main.SetTestOption(QLatin1String(master), true);
        EXPECT_TRUE(main.Controls().Enabled(QLatin1String(option)));
        // The dependent option is ticked while its master still is, so the last expectation shows
        // that unticking the master clears it.
        main.SetTestOption(QLatin1String(option), true);
        main.SetTestOption(QLatin1String(master), false);
        EXPECT_FALSE(main.Controls().Enabled(QLatin1String(option)));
        EXPECT_FALSE(main.Controls().Checked(QLatin1String(option)));
    }
    // The loop above left its masters unticked, so the mask holds these four options only: one
    // distinct bit for each, 45 in total.
    Tick(main, {"CBCheckMIP", "CBAddStandart", "CBOverwriteStandart", "cbCheckFileNames"});
    EXPECT_EQ(main.RequestedChecks(), 1 + 4 + 8 + 32);
}

TEST_F(UiTestRunTest, TheTestedTableIsTheOneWithMostRealColumnsAndUntickedParametersHoldTheirFirstValue) {
    MainForm& main = OpenAtBolt();
    EXPECT_EQ(main.TestedOrtName, QStringLiteral("Основные параметры"));
    ASSERT_EQ(main.TestParams().size(), 6u);
    // For the opened node the lookup must agree with the table already chosen; a null node yields
    // an empty name.
    EXPECT_EQ(main.GetTestOrt2(main.InstantizedNode()), main.TestedOrtName);
    EXPECT_EQ(main.GetTestOrt2(nullptr), QString());
    main.btnTestClick();
    // Kept by value because the next run starts its counts anew. No option is ticked here, so
    // Tested counts rows even when nothing is inserted or checked.
    const int all = main.TestCount().Tested;
    EXPECT_EQ(all, 39);
    // Holding the thread diameter at its first value leaves only that diameter's rows.
    main.SetTestParamChecked(0, false);
    // The exact number of rows depends on the catalog, so only the bounds are checked: fewer than
    // all, but not none.
    main.btnTestClick();
    EXPECT_GT(main.TestCount().Tested, 0);
    EXPECT_LT(main.TestCount().Tested, all);
    // Every second row from the fifth.
    main.SetTestParamChecked(0, true);
    // Rows are numbered from 1, so of the 39 rows this takes 5, 7, ... 39, which is (39 - 5) / 2 +
    // 1 = 18.
    main.TestSettings().Step = 2;
    main.TestSettings().BeginFrom = 5;
    main.btnTestClick();
    EXPECT_EQ(main.TestCount().Tested, 18);
    EXPECT_EQ(main.TestProgress().back(), "Тестирование окончено");
    // A finished run must hand the buttons back: Start available again, Stop not.
    EXPECT_TRUE(main.Controls().Enabled(QStringLiteral("btnTest")));
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("btnStop")));
}

TEST_F(UiTestRunTest, PlacementClassesOfAModelDocumentAreOnlySkipped) {
    MainForm& main = OpenBrowser();
    main.SelectTab(MainForm::tabKTE);
    Tick(main, {"CBInsertToCad", "CBCheckBuild"});
    main.btnTestClick();
    const QStringList lines = main.TestProgress();
    ASSERT_GE(lines.size(), 3);
    int skipped = 0;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // Only three kinds of line are allowed: an element heading, a skip notice and the closing
        // line. An insertion or validator error would therefore fail here even if the count of
        // skipped classes were right.
        EXPECT_TRUE(line.startsWith(QStringLiteral("...")) || line.startsWith(QStringLiteral("Пропущен: ")) ||
                    line == QStringLiteral("Тестирование окончено"));
        skipped += line.startsWith(QStringLiteral("Пропущен: ")) ? 1 : 0;
    }
    EXPECT_EQ(skipped, 5);
    // Skipped classes show up in the progress list alone and leave nothing in the log file.
    EXPECT_TRUE(runLogLines().isEmpty());
}

TEST_F(UiTestRunTest, AFirstRowPastTheTableGoesOnToTheNextElement) {
    MainForm& main = OpenBrowser();
    // No table reaches row 1000, so no row is tested, but the run must still visit the remaining
    // classes instead of ending at the first one.
    main.TestSettings().BeginFrom = 1000;
    Tick(main, {"CBShowPTRowCount"});
    main.btnTestClick();
    EXPECT_EQ(main.TestCount().Tested, 0);
    // Every standard class was reached, each once.
    EXPECT_EQ(main.TestProgress().filter(QStringLiteral("Конструктивных размеров[")).size(), 12);
    EXPECT_EQ(main.TestProgress().filter(QStringLiteral("...Болт ГОСТ 7798-70")).size(), 1);
    ASSERT_GE(main.TestProgress().size(), 2);
    // With CBShowPTRowCount ticked a summary follows the closing message, which is why the message
    // is looked for one line before the end.
    EXPECT_EQ(main.TestProgress()[main.TestProgress().size() - 2], "Тестирование окончено");
    EXPECT_TRUE(main.TestProgress().back().contains(QStringLiteral("] Конструктивно различных элементов:")));
}

TEST_F(UiTestRunTest, InsertingWithoutALibraryCountsEveryRowNotInsertable) {
    // Undoes what SetUp() set, and has to happen before the browser opens.
    state.InstrumentDllPath.clear();
    MainForm& main = OpenAtBolt();
    main.TestSettings().Step = 5;
    Tick(main, {"CBInsertToCad"});
    main.btnTestClick();
    // Step 5 over 39 rows takes 1, 6, ... 36, that is 8 rows. Rows that cannot be inserted are
    // counted here and not in Tested.
    EXPECT_EQ(main.TestCount().NotInsertable, 8);
    EXPECT_EQ(main.TestCount().Tested, 0);
    const QStringList log = runLogLines().filter(QStringLiteral("Невозможно вставить"));
    ASSERT_EQ(log.size(), 8);
    // The first logged row is row [1], its six values being those of the table's parameters. The
    // padding after the element name is part of the expected text.
    EXPECT_TRUE(log[0].contains(QStringLiteral("|Болт ГОСТ 7798-70              "
                                               "    Невозможно вставить:  [1] Parameters(6;1;30;18;10;4)( Спереди Упрощенный)|")))
        << log[0].toStdString();
    EXPECT_EQ(main.Controls().Text(QStringLiteral("lbTested")), "   Всего:0   Нет метода:0   Невозможно вставить:8");
}

TEST_F(UiTestRunTest, TheLibraryInsertsAndItsValidatorReportsWhatIsTicked) {
    MainForm& main = OpenAtBolt();
    // Step 10 over 39 rows takes 1, 11, 21 and 31, hence the counts of 4 in the runs below.
    main.TestSettings().Step = 10;
    // Without references the element is unknown to the database.
    Tick(main, {"CBInsertToCad", "CBCheckMIP"});
    main.btnTestClick();
    EXPECT_EQ(main.TestCount().Tested, 4);
    EXPECT_EQ(runLogLines().filter(QStringLiteral("Нет эталона")).size(), 4);
    // References made, then compared: no flag but the file names, which the stand-in server does not give the
    // host's form.
    main.SetTestOption(QStringLiteral("CBCheckMIP"), false);
    // CBInsertToCad is still ticked from the first run. This run only stores references;
    // CBCheckMIP is off so that it does not compare against them yet.
    Tick(main, {"CBAddStandart"});
    main.btnTestClick();
    Tick(main, {"CBCheckMIP", "cbCheckFileNames", "CBShowSucc"});
    // Unticked so that the third run compares with the stored references without adding any.
    main.SetTestOption(QStringLiteral("CBAddStandart"), false);
    main.btnTestClick();
    const QStringList progress = main.TestProgress();
    EXPECT_TRUE(progress.filter(QStringLiteral("Нет эталона")).isEmpty());
    EXPECT_TRUE(progress.filter(QStringLiteral("Несоответсвие МЦХ")).isEmpty());
    EXPECT_EQ(progress.filter(QStringLiteral("    Неверное имя файла модели. Имя должно начинаться с \"Norvex_\"")).size(), 4);
    EXPECT_EQ(progress.filter(QRegularExpression(QStringLiteral("^     \\[\\d+\\] Parameters\\("))).size(), 4);
    // A mass outside the range.
    main.SetTestOption(QStringLiteral("CBCheckMIP"), false);
    main.SetTestOption(QStringLiteral("cbCheckFileNames"), false);
    Tick(main, {"CBCheckMass"});
    main.TestSettings().MinMass = 0;
    // A range of 0 to 0.001 puts the first bolt's mass above the maximum. The pattern below
    // accepts only "[1]", so at most that row is picked, whatever rows 11, 21 and 31 report.
    main.TestSettings().MaxMass = 0.001;
    main.btnTestClick();
    const QStringList wrong = main.TestProgress().filter(QRegularExpression(QStringLiteral("^ WRONG MASS= \\d\\.\\d{8}     \\[1\\] Parameters\\(")));
    ASSERT_EQ(wrong.size(), 1) << main.TestProgress().join('\n').toStdString();
    // The mass the host measured on the model is the server's mass of that typo-size.
    const QStringList values = wrong[0].section(QLatin1Char('('), 1).chopped(1).split(QLatin1Char(';'));
    namespace ps = outside::partsserver;
    const ps::PartClass& bolt = *ps::testing::ShippedCatalog().findClass(QStringLiteral("CLS_BOLT_GOST7798"));
    const double mass = ps::Mass(bolt, ps::FindTypesize(bolt, {{1, values.value(0)}, {3, values.value(2)}}));
    // The line starts with a space, so splitting on spaces gives an empty field 0, "WRONG",
    // "MASS=" and then the number as field 3. The measured mass may differ from the computed one
    // by 2 percent.
    EXPECT_NEAR(wrong[0].section(QLatin1Char(' '), 3, 3).toDouble(), mass, 0.02 * mass) << wrong[0].toStdString();
}

TEST_F(UiTestRunTest, ValidatorErrorsAreLoggedByKind) {
    struct Case {
        const char* document;
        const char* option;
        bool brokenDatabase;
        const char* line;
    };
    const Case cases[] = {
        {"3DSolid", "CBCheckBuild", true, "Ошибка при подключении к БД"},
        {"2D", "CBCheckMass", false, "Нет данных для анализа"},
        {"3DSolid", "CBCheckMIP", false, "Нет эталона"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new folder for each case keeps a database from one pass out of the next. It replaces
        // the path set by SetUp(), and TearDown() unsets the variable in either case.
        QTemporaryDir folder;
        const QString database = folder.filePath(QStringLiteral("Etalons.db"));
        if (c.brokenDatabase) {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x' carry no SQLite header, so the file exists and opens but is
            // rejected as a database. In the other cases there is no file at that path at all.
            file.write(QByteArray(4096, 'x'));
        }
        qputenv("VANTREL_ETALONS", database.toLocal8Bit());
        // Removed so that the counts below cover the lines of this case alone.
        QFile::remove(SystemLog::GetPath(DestinationDir::ddAppData) + QStringLiteral("NX_Testlog.txt"));
        state.GUI.reset();
        connection.NeedReload = true;
        MainForm& main = OpenAtBolt(QLatin1String(c.document));
        main.TestSettings().Step = 20;
        Tick(main, {c.option});
        main.btnTestClick();
        const QStringList log = runLogLines();
        // Step 20 takes rows 1 and 21, and each of them reports the error, indented by 14 spaces.
        EXPECT_EQ(log.filter(QStringLiteral("              ") + QString::fromUtf8(c.line)).size(), 2) << log.join('\n').toStdString();
        if (c.brokenDatabase) {
            // The initialisation error is logged once for the whole run, although both rows report
            // the failed connection.
            EXPECT_EQ(log.filter(QStringLiteral("Error in Ivalidator.init: file is not a database")).size(), 1)
                << log.join('\n').toStdString();
        }
        // The row goes on and counts.
        EXPECT_EQ(main.TestCount().Tested, 2);
    }
}

TEST_F(UiTestRunTest, TheWrongMassLineWritesItsNumberWithAPointUnderARussianLocale) {
    const QLocale before;
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    std::setlocale(LC_NUMERIC, "ru_RU.UTF-8");
    // Both locales would write a decimal comma here. The line must keep a point, eight decimals
    // and no digit grouping: 0.0123456 becomes 0.01234560 and 1234.5 becomes 1234.50000000.
    const QString line = MainForm::WrongMassLine(0.0123456, QStringLiteral("[1] Parameters(6)"));
    const QString big = MainForm::WrongMassLine(1234.5, QStringLiteral("r"));
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(before);
    EXPECT_EQ(line, " WRONG MASS= 0.01234560     [1] Parameters(6)");
    EXPECT_EQ(big, " WRONG MASS= 1234.50000000     r");
}

TEST_F(UiTestRunTest, InsertionAndReopeningCallTheLibraryLoadedOnlyByAbsolutePath) {
    MainForm& main = OpenAtBolt();
    void* document = nullptr;
    void* part = nullptr;
    int code = -1;
    QString message;
    // No method answer held: the library refuses.
    EXPECT_EQ(main.InsertToVantrel(document, part, code, message), 3);
    EXPECT_NE(code, 0);
    EXPECT_FALSE(message.isEmpty());
    // The insertion needs a method answer held by the form; the same call with the same arguments
    // succeeds once this has fetched one.
    ASSERT_TRUE(main.GetMethodResponse(QString(), state.DocumentID));
    EXPECT_EQ(main.InsertToVantrel(document, part, code, message), 0);
    EXPECT_EQ(code, 0);
    EXPECT_NE(document, nullptr);
    EXPECT_NE(part, nullptr);
    EXPECT_EQ(main.ReopenVantrelActiveDocument(1), 0);
    EXPECT_EQ(main.TestProgress().back(), "Активный документ переоткрыт");
    const QString autoTest = SystemLog::GetPath(DestinationDir::ddAppData) + QStringLiteral("AutoTest.log");
    EXPECT_EQ(ReadUtf16Lines(autoTest).filter(QStringLiteral("Активный документ переоткрыт")).size(), 1);

    // A path that is not absolute is not loaded.
    HostPluginLibrary library;
    EXPECT_FALSE(library.Load(QStringLiteral("libVantrelPlugin.so")));
    EXPECT_FALSE(library.Load(QString()));
    // The form is dropped before the path changes, so that the next browser starts without the
    // library already loaded. From here on `main` must not be used.
    state.GUI.reset();
    state.InstrumentDllPath = QStringLiteral("libVantrelPlugin.so");
    MainForm& relative = OpenAtBolt();
    EXPECT_EQ(relative.InsertToVantrel(document, part, code, message), 1);
    EXPECT_EQ(relative.ReopenVantrelActiveDocument(1), 1);
}

TEST_F(UiTestRunTest, StopEndsTheRunAndPauseHoldsItBetweenRows) {
    MainForm& main = OpenAtBolt();
    // The timer can only fire once the run turns the event loop, which it does after a row; the
    // stop therefore takes effect with exactly one row tested.
    QTimer::singleShot(0, &main, [&] { main.btnStopClick(); });
    main.btnTestClick();
    EXPECT_EQ(main.TestCount().Tested, 1);
    EXPECT_TRUE(main.TestStopped());

    // Paused, then ten turns of the event loop later looked at and resumed: a run that went on while paused would
    // have tested a row at each turn, as it answers Stop between rows.
    int testedWhilePaused = -1;
    // A named std::function because the lambda has to queue itself again. The timers hold it by
    // reference, which requires it to outlive them; they fire inside btnTestClick() below, which
    // does not return before the run is resumed and finished.
    std::function<void(int)> afterTurns = [&](int left) {
        if (left > 0) {
            QTimer::singleShot(0, &main, [&afterTurns, left] { afterTurns(left - 1); });
            return;
        }
        testedWhilePaused = main.TestCount().Tested;
        // The same button pauses and resumes, so this second click lets the run go on.
        main.btnPauseTestClick();
    };
    QTimer::singleShot(0, &main, [&] {
        main.btnPauseTestClick();
        afterTurns(10);
    });
    main.btnTestClick();
    EXPECT_EQ(testedWhilePaused, 1);
    // All 39 rows are counted, so the pause neither lost a row nor repeated one.
    EXPECT_EQ(main.TestCount().Tested, 39);
    main.lbSelectedClick();
    EXPECT_EQ(main.TestProgress().back(), "Элемент не выбран");
}

TEST_F(UiTestRunTest, ThePageRunsFromItsButtons) {
    MainForm& main = OpenAtBolt();
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 760);
    window->show();
    QApplication::processEvents();
    // OpenAtBolt() left this at 1; setting it to 0 makes the radio button's click the only thing
    // that can bring it back.
    main.TestSettings().WhatTest = 0;
    auto* branch = window->findChild<QRadioButton*>(QStringLiteral("rbTestBranch"));
    ASSERT_NE(branch, nullptr);
    branch->click();
    EXPECT_EQ(main.TestSettings().WhatTest, 1);
    auto* params = window->findChild<QListWidget*>(QStringLiteral("clbTestParams"));
    ASSERT_NE(params, nullptr);
    ASSERT_EQ(params->count(), 6);
    // Unticking the list item must reach the form's own parameter list, the one
    // SetTestParamChecked() changes in the tests without widgets.
    params->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(main.TestParams()[0].Checked);
    auto* insert = window->findChild<QCheckBox*>(QStringLiteral("CBInsertToCad"));
    auto* success = window->findChild<QCheckBox*>(QStringLiteral("CBShowSucc"));
    ASSERT_TRUE(insert && success);
    insert->click();
    success->click();
    EXPECT_TRUE(main.Controls().Checked(QStringLiteral("CBInsertToCad")));
    auto* overwrite = window->findChild<QCheckBox*>(QStringLiteral("CBOverwriteStandart"));
    ASSERT_NE(overwrite, nullptr);
    // CBAddStandart has not been ticked, so the real widget must be disabled just as Controls()
    // reports for this option elsewhere.
    EXPECT_FALSE(overwrite->isEnabled());
    // click() runs the whole test before returning. Pending events are then handled so that the
    // memo is read in its final state.
    window->findChild<QPushButton*>(QStringLiteral("btnTest"))->click();
    QApplication::processEvents();
    auto* memo = window->findChild<QPlainTextEdit*>(QStringLiteral("MemoTestProgress"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("Тестирование окончено")));
    EXPECT_GT(main.TestCount().Tested, 0);
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/TestRunPage.png")));
    window->hide();
}

}  // namespace
}  // namespace quillon
