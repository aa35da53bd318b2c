// The data doctor: the window's action list and stop protocol with actions of the test's own, and the repair and
// integrity actions through an object space connected to a catalog database of the test's own, on SQLite and on
// PostgreSQL.

#include "materials/admin/AdminBinding.h"
#include "materials/model/tests/ServiceStandIns.h"
#include "materials/admin/ApplyAbility.h"
#include "materials/admin/ApplyUpdates.h"
#include "materials/admin/DataDoctor.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/admin/DataDoctorIntegrity.h"
#include "materials/admin/tests/AdminFixture.h"
#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/core/tests/CatalogDatabaseFixture.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/AdminCategories.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/sql/tests/SqlTestDatabase.h"
#include "materials/properties/HtmlReport.h"
#include "materials/properties/PropertiesBinding.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

namespace materials::admintest {
namespace {

// ---- the window with actions of the test's own ----

// Runs `steps` positions through the shared indicator; fails when told to, stops when the indicator says so.
class TTestAction : public TDataDoctorAction {
public:
    // With the default of zero steps the loop in Execute has no pass, so such an action ends at
    // once with the result given in succeeds. Only an action built with steps gives the indicator
    // a chance to ask for a stop.
    TTestAction(TDataDoctorActions& owner, QString caption, bool stoppable, bool succeeds = true, int steps = 0)
        : TDataDoctorAction(owner), caption_(std::move(caption)), succeeds_(succeeds), steps_(steps) {
        // stoppable_ belongs to the base class, so it cannot stand in the initializer list and is
        // set in the body instead.
        stoppable_ = stoppable;
    }
    QString GetCaption() const override { return caption_; }
    // There are two ways to return false: the indicator refused a position, or the action was
    // built to fail. Finish is called on both, because the indicator is shared and would otherwise
    // still be in this run when the next action starts.
    bool Execute() override {
        ++runs;
        TProgressIndicator& indicator = GetProgressIndicator();
        indicator.Start(steps_, caption_);
        for (int i = 1; i <= steps_; ++i) {
            // Set before Progress is called, so code that runs inside Progress already sees the
            // position being reported. After a stop it holds the refused position, while after a
            // full run it equals the number of steps.
            reached = i;
            if (!indicator.Progress(i)) {
                indicator.Finish();
                return false;
            }
        }
        indicator.Finish();
        return succeeds_;
    }
    // Counted apart from runs, since the list also calls this on actions that were not ticked and
    // never executed.
    void AfterRun() override { ++afterRuns; }
    int runs = 0;
    int afterRuns = 0;
    int reached = 0;

private:
    QString caption_;
    bool succeeds_;
    int steps_;
};

// The window, the logic and the actions are looked at from three sides here: a test ticks through
// the window or the logic, starts the run, and then reads the counters of the actions, the number
// of saves and the message boxes shown.
class DataDoctorWindowTest : public ::testing::Test {
protected:
    DataDoctorWindowTest() {
        // Stands for the database save. It only counts, so a test can tell how many times the list
        // asked for a save without having a connection.
        logic.Actions().SaveChanges = [this] { ++saves; };
        first = logic.Actions().Add<TTestAction>(QStringLiteral("Первое"), false);
        // A thousand steps make one hundredth of the total ten positions. The stop test relies on
        // that when it expects the position reached to be a multiple of ten.
        long_ = logic.Actions().Add<TTestAction>(QStringLiteral("Долгое"), true, true, 1000);
        last = logic.Actions().Add<TTestAction>(QStringLiteral("Последнее"), false);
    }
    TScriptedMessageService boxes;
    // The members are built in the order they are declared: the scope needs boxes, and logic needs
    // space. Destruction goes the other way round, so logic is gone before the space it refers to.
    // Keep this order when adding members.
    TMessageServiceScope boxScope{boxes};
    TObjectSpace space;
    TDataDoctorLogic logic{space, false};
    TTestAction* first = nullptr;
    TTestAction* long_ = nullptr;
    TTestAction* last = nullptr;
    int saves = 0;
};

// Checks that ticks travel both ways: a click on a check box reaches the action, and a tick set
// through the logic shows in the box. It also pins when Start is offered: at least one ticked
// action must still be not done.
TEST_F(DataDoctorWindowTest, StartFollowsTheTicksAndDoneActionsCannotBeTickedOff) {
    TfrmToolsDataDoctor window(logic);
    EXPECT_FALSE(window.StartButton()->isEnabled()) << "nothing ticked";
    EXPECT_FALSE(window.StopButton()->isEnabled());
    window.CheckBoxOf(first)->setChecked(true);
    EXPECT_TRUE(first->Ticked());
    EXPECT_TRUE(window.StartButton()->isEnabled());
    window.CheckBoxOf(first)->setChecked(false);
    EXPECT_FALSE(window.StartButton()->isEnabled()) << "unticked again";
    window.CheckBoxOf(first)->setChecked(true);
    window.CheckBoxOf(last)->setChecked(true);
    window.StartButton()->click();
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(last->runs, 1);
    EXPECT_EQ(long_->runs, 0) << "not ticked";
    // Two of the three actions were ticked, and each is saved on its own, which gives 2. The
    // action left unticked adds no save.
    EXPECT_EQ(saves, 2) << "saved after each action";
    // The sum is one call for each of the three actions, including the long one that did not run.
    // The integrity action depends on this call to open its report.
    EXPECT_EQ(first->afterRuns + long_->afterRuns + last->afterRuns, 3) << "every action hears the end of the run";
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Операция выполнена успешно"));
    EXPECT_TRUE(first->Done());
    EXPECT_FALSE(window.StartButton()->isEnabled()) << "all ticked actions are done";
    EXPECT_FALSE(window.CheckBoxOf(first)->isEnabled());
    // Goes straight to the logic, past the disabled check box, to show that the refusal is in the
    // logic too and not just in the window.
    logic.SetTicked(first, false);
    EXPECT_TRUE(first->Ticked()) << "a done action keeps its tick";
    EXPECT_TRUE(window.CheckBoxOf(first)->isChecked());
    EXPECT_EQ(window.ProgressCaption()->text(), QStringLiteral("Ожидание начала проверки..."));
    EXPECT_TRUE(logic.Result());
}

// The run is driven from inside: ProcessEvents is called while the long action works, and there
// the test looks at the buttons and asks for the stop. The first question is answered No and the
// second Yes, so both outcomes of a stop request are met in one run.
TEST_F(DataDoctorWindowTest, StoppingWithYesLeavesTheActionNotDoneAndSkipsTheLaterOnes) {
    TfrmToolsDataDoctor window(logic);
    // The two flags start with opposite values on purpose. closeDuringRun is narrowed with each
    // call and would stay true if no call came at all, whereas stopDuringRun becomes true only if
    // ProcessEvents really was called with Stop enabled.
    bool closeDuringRun = true, stopDuringRun = false;
    int requests = 0;
    logic.ProcessEvents = [&] {
        closeDuringRun = closeDuringRun && !window.CloseButton()->isEnabled() && !logic.CloseEnabled();
        stopDuringRun = window.StopButton()->isEnabled();
        // 50 is a multiple of ten, so the coarse indicator does stop by at this position and the
        // picture shows a run under way.
        if (long_->reached == 50) {
            window.show();
            EXPECT_TRUE(SaveWindowShot(window, QStringLiteral("DataDoctorRunning")));
        }
        // The user presses "Стоп" twice.
        if (long_->reached >= 100 && requests < 2) {
            // The counter limits the requests to two, matching the two answers prepared below. A
            // third request would put a question for which the test has no answer ready.
            logic.RequestStop();
            ++requests;
        }
    };
    for (TTestAction* a : {first, long_, last}) logic.SetTicked(a, true);
    // No goes on; the next question (Yes) stops.
    boxes.Answer(idNo);
    // The answers are taken in the order they were given, so this one belongs to the second
    // question.
    boxes.Answer(idYes);
    logic.Start();
    EXPECT_TRUE(closeDuringRun) << "the window cannot be closed while a stoppable operation runs";
    EXPECT_TRUE(stopDuringRun) << "Stop is enabled while the stoppable action runs";
    EXPECT_TRUE(first->Done());
    EXPECT_FALSE(long_->Done()) << "stopped: not done, offered again";
    // Being past 100 proves that the No let the action go on after the first request. The upper
    // bound of 400 leaves room for the point at which the second question comes, yet stays far
    // below the 1000 steps of a full run.
    EXPECT_GT(long_->reached, 100);
    EXPECT_LT(long_->reached, 400);
    EXPECT_EQ(last->runs, 0) << "the actions after a failed one are skipped";
    ASSERT_EQ(boxes.Shown().size(), 2u) << "two questions, no success box";
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Остановить проверку?"));
    EXPECT_TRUE(window.StartButton()->isEnabled()) << "the stopped and the skipped actions are still offered";
    EXPECT_TRUE(window.CloseButton()->isEnabled());
    EXPECT_FALSE(window.StopButton()->isEnabled());
    // The coarse indicator reached the window only at each hundredth of the total.
    EXPECT_EQ(long_->reached % 10, 0);
}

// Covers two kinds of failure. An action that returns false ends the run quietly, without a
// success box. An action that throws lets the error out of Start, and the logic must still put its
// state back on the way.
TEST_F(DataDoctorWindowTest, AFailedActionShowsNoSuccessBoxAndAnErrorRaisedLeavesTheWindowUsable) {
    auto* failing = logic.Actions().Add<TTestAction>(QStringLiteral("Неудачное"), false, false);
    logic.SetTicked(failing, true);
    logic.Start();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_FALSE(failing->Done());
    EXPECT_FALSE(logic.Result());

    // A second logic is used for the throwing action, so that the failing one above, still ticked
    // and not done, does not take part in its run.
    struct TThrowing : TDataDoctorAction {
        using TDataDoctorAction::TDataDoctorAction;
        QString GetCaption() const override { return QStringLiteral("Ошибка"); }
        bool Execute() override { throw EMaterialsError(QStringLiteral("сбой")); }
    };
    TDataDoctorLogic other(space, false);
    auto* throwing = other.Actions().Add<TThrowing>();
    other.SetTicked(throwing, true);
    // Start is called directly here, so the exception reaches the caller. The next test clicks the
    // button in the window instead, and there the error of a save ends in a message box.
    EXPECT_THROW(other.Start(), EMaterialsError);
    EXPECT_TRUE(other.CloseEnabled());
    // Start being offered follows from the action still being ticked and not done after the error.
    EXPECT_TRUE(other.StartEnabled());
    EXPECT_FALSE(throwing->Highlighted());
    // The indicator is shared by the whole process. A handler left behind would go on calling into
    // a logic that no longer exists.
    EXPECT_FALSE(GetProgressIndicator().HasHandler()) << "the indicator lets go of the window";
}

TEST_F(DataDoctorWindowTest, AFailedSaveShowsTheErrorAndLeavesTheActionRunnable) {
    TfrmToolsDataDoctor window(logic);
    bool failSave = true;
    // Replaces the counting save of the fixture. failSave is captured by reference, so changing it
    // later turns the same function into one that succeeds. The save is counted before the throw,
    // so failed attempts count as well.
    logic.Actions().SaveChanges = [&] {
        ++saves;
        if (failSave) throw EMaterialsError(QStringLiteral("Нет прав на запись"));
    };
    window.CheckBoxOf(first)->setChecked(true);
    window.StartButton()->click();
    // The action itself ran and returned true; only the save after it failed. An action therefore
    // becomes done after its save and not after Execute.
    EXPECT_EQ(first->runs, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Нет прав на запись")) << "the save's error, no success box";
    EXPECT_FALSE(first->Done()) << "nothing it changed reached the database";
    EXPECT_TRUE(window.CheckBoxOf(first)->isEnabled());
    EXPECT_TRUE(window.StartButton()->isEnabled()) << "the action can run again";
    failSave = false;
    // No new tick is needed: the action was not marked done, so its tick from before still counts
    // and it runs a second time.
    window.StartButton()->click();
    EXPECT_EQ(first->runs, 2);
    EXPECT_TRUE(first->Done());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Операция выполнена успешно"));
}

// Uses the standard list of actions, not the test's own, and needs no connected database because
// nothing is run. Other tests pick actions by their index in this list, so its order matters
// beyond the layout.
TEST(DataDoctorWindow, FourVisibleActionsMakeThePanelAHundredPixelsHighAndTheHiddenOnesTakeNoRoom) {
    TObjectSpace space;
    TDataDoctorLogic logic(space);
    ASSERT_EQ(logic.Actions().Count(), 6);
    EXPECT_EQ(logic.Actions().VisibleCount(), 4);
    TfrmToolsDataDoctor window(logic);
    window.show();
    // Lets the pending show and layout events take effect before the geometry is read.
    QCoreApplication::processEvents();
    // Four visible rows of 25 pixels give 100. The two hidden actions would make it 150 if they
    // still took room.
    EXPECT_EQ(window.ActionsPanel()->height(), 100);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Проверка данных"));
    // The captions stand in list order, which also tells what the indexes used elsewhere mean: 1
    // is the categories, 2 the integrity check and 3 the names of the instances.
    const QStringList captions = {QStringLiteral("Проверка применяемости"), QStringLiteral("Проверка категорий"),
                                  QStringLiteral("Проверка целостности данных"),
                                  QStringLiteral("Синхронизация обозначений экземпляров сортаментов")};
    for (int i = 0; i < 6; ++i) {
        QCheckBox* box = window.CheckBoxOf(logic.Actions().At(i));
        if (i < 4) {
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->text(), captions[i]);
            // The tops are 0, 25, 50 and 75. With a left edge of 2 and a width 4 less than the
            // panel's, a margin of 2 pixels remains on either side.
            EXPECT_EQ(box->geometry().top(), 25 * i);
            EXPECT_EQ(box->geometry().left(), 2);
            EXPECT_EQ(box->width(), window.ActionsPanel()->width() - 4);
        } else {
            EXPECT_FALSE(box->isVisible()) << "hidden: " << box->text().toStdString();
        }
    }
    EXPECT_TRUE(logic.Actions().At(2)->Stoppable());
    EXPECT_TRUE(logic.Actions().At(3)->Stoppable());
    EXPECT_FALSE(logic.Actions().At(0)->Stoppable());
    window.CheckBoxOf(logic.Actions().At(2))->setChecked(true);
    EXPECT_TRUE(SaveWindowShot(window, QStringLiteral("DataDoctor")));
}

// ---- the actions on a catalog database ----

class DataDoctorDatabaseTest : public catalogtest::CatalogDatabaseTest {
protected:
    // The base class may skip the test for a kind of database. The members then stay null and the
    // early return keeps the rest from using them; TearDown is called all the same and resetting
    // null pointers does nothing.
    void SetUp() override {
        CatalogDatabaseTest::SetUp();
        if (IsSkipped()) return;
        objectSpace = std::make_unique<TObjectSpace>();
        ASSERT_TRUE(Connect(*objectSpace)) << GetCoreObject().ErrorText().toStdString();
        admin = std::make_unique<TAdminBinding>(*objectSpace);
        // The catalog space works on the same system and the same evaluator model as the object
        // space, and gets its undo manager in the next line, so that all of them see one set of
        // objects.
        space = std::make_unique<TCatalogSpace>(*objectSpace->GetSystem(), &objectSpace->Evaluator()->model());
        space->SetUndoManager(objectSpace->UndoManager());
        // The hook is set on the class and not on one window, so it would outlast the test.
        // TearDown clears it.
        TfrmApplyUpdates::SetBeforeCloseHook([](TfrmApplyUpdates&) {});
        // The report has a fixed name in the user's report folder: each test process gets a runtime folder of its
        // own, so that tests running side by side never read each other's page.
        static QTemporaryDir runtime;
        // Must be set before the first report is written. The directory is static, so it stays in
        // place for all tests of the process and is removed when the process ends.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Records the paths in place of opening a viewer. The function keeps a pointer to this
        // fixture, which is why TearDown has to take it away again.
        SetReportOpener([this](const QString& path) { opened << path; });
        actions = std::make_unique<TDataDoctorActions>(*objectSpace);
    }
    // The hooks go first, as the report opener refers to this object. After that the parts are
    // released in the reverse of their creation: actions, space and admin were built on
    // objectSpace, so it has to be the last to go.
    void TearDown() override {
        SetReportOpener(nullptr);
        TfrmApplyUpdates::SetBeforeCloseHook(nullptr);
        actions.reset();
        space.reset();
        admin.reset();
        objectSpace.reset();
    }
    om::System& System() { return *objectSpace->GetSystem(); }
    // A null group puts the element at the top level. With a group, the report names the element
    // by its path, as in Прокат\Лист.
    om::Object* Make(const char* cls, const QString& name, om::Object* group) {
        return CreateTreeElement(System(), QString::fromLatin1(cls), name, group);
    }
    void Save() { objectSpace->UpdateDatabase(); }
    // The text of the sections: "Section: cell|cell; cell|cell" per section present, in report order.
    static QString Sections(const QString& xml) {
        // Turns the report into text that can be compared in one expectation, where a wrong order,
        // a missing section or an extra row shows at once. A text without a root, or a root
        // without children, gives an empty string.
        pugi::xml_document document;
        const QByteArray bytes = xml.toUtf8();
        document.load_buffer(bytes.constData(), size_t(bytes.size()));
        QStringList sections;
        for (pugi::xml_node section : document.document_element().children()) {
            QStringList rows;
            for (pugi::xml_node tr : section.children("tr")) {
                QStringList cells;
                // A cell without text still adds an empty string, so the columns keep their
                // places: a duplicate of a typo-size without designation reads as Прокат\Лист||2.
                for (pugi::xml_node td : tr.children("td")) cells << QString::fromUtf8(td.text().get());
                rows << cells.join(u'|');
            }
            sections << QString::fromUtf8(section.name()) + QStringLiteral(": ") + rows.join(QStringLiteral("; "));
        }
        return sections.join(u'\n');
    }
    // A sortament with a document, a material with a TU document and the pair; the typo-size "10".
    struct TTidy {
        om::Object *sortament, *material, *pair, *size;
    };
    // Builds a catalog in which the integrity check finds nothing. Each link is there to keep one
    // check quiet: the document of the sortament, the pair with a material, the TU document of
    // that pair, and the designation of the typo-size. The tests add their defects to it, so each
    // row reported comes from what the test itself added. Nothing is saved here; the caller does
    // that.
    TTidy Tidy(const QString& sortamentName, const QString& materialName) {
        om::Object* bars = Make("SortamentGroup", QStringLiteral("Прокат"), nullptr);
        om::Object* steels = Make("MaterialGroup", QStringLiteral("Стали"), nullptr);
        om::Object* docs = CreateDocumentGroup(System(), QStringLiteral("Документы"), 2);
        om::Object* tus = CreateDocumentGroup(System(), QStringLiteral("ТУ"), 4);
        TTidy t;
        t.sortament = Make("Sortament", sortamentName, bars);
        t.sortament->set(u"gost_Sort", CreateDocument(System(), QStringLiteral("GOST_SORT"), QStringLiteral("ГОСТ 2590"), {}, docs));
        t.material = Make("Material", materialName, steels);
        // The pair is an object of its own between sortament and material, and it is the pair, not
        // the material, that carries the TU document.
        t.pair = EnsureSortamentMaterial(t.sortament, t.material);
        t.pair->set(u"gost_TU", CreateDocument(System(), QStringLiteral("GOST_TU"), QStringLiteral("ТУ 14-1"), {}, tus));
        t.size = CreateTypoSize(System(), t.sortament, QStringLiteral("10"));
        return t;
    }
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TAdminBinding> admin;
    std::unique_ptr<TCatalogSpace> space;
    std::unique_ptr<TDataDoctorActions> actions;
    QStringList opened;
};

TEST_P(DataDoctorDatabaseTest, ACatalogWithoutFindingsWritesNoReportAndOpensNothing) {
    Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    Save();
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    EXPECT_TRUE(integrity->Execute());
    EXPECT_TRUE(integrity->ReportPath().isEmpty());
    EXPECT_EQ(Sections(integrity->ReportXml()).toStdString(), "");
    // Execute was called directly and not through the list, so the end of the run has to be
    // announced by hand. With an empty report path there is nothing to open.
    integrity->AfterRun();
    EXPECT_TRUE(opened.isEmpty());
    // The statements name tables and columns as the database spells them.
    const QStringList queries = IntegrityCheckQueries(connection_);
    ASSERT_EQ(queries.size(), 11);
    // PostgreSQL folds unquoted names to lower case, while the SQLite schema keeps them in upper
    // case. The statements quote the names, so they must match the spelling in the database
    // exactly.
    const QString spelled = GetParam() == sqltest::SqlTestKind::PostgreSQL ? QStringLiteral("\"sortament\".\"gost_sort\"")
                                                                           : QStringLiteral("\"SORTAMENT\".\"GOST_SORT\"");
    EXPECT_TRUE(queries[2].contains(spelled)) << queries[2].toStdString();
    EXPECT_FALSE(queries.join(u' ').contains(u'[')) << "every name resolved";
}

// ShowDataDoctor runs a modal window and returns only when it is closed. The test therefore acts
// from a timer, which fires once the window's own event loop is running.
TEST_P(DataDoctorDatabaseTest, ClosingAfterOneSuccessfulActionAnswersTrue) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TfrmToolsDataDoctor*>(QApplication::activeModalWidget());
        if (!window) return;
        shown = true;
        // The categories action is chosen because it succeeds on a catalog without category
        // holders, so the run needs no data.
        window->CheckBoxOf(window->Logic().Actions().At(1))->setChecked(true);
        // The answer has to be ready before the click, since the success box comes up while click
        // is still running.
        boxes.Answer(idOK);
        window->StartButton()->click();
        window->CloseButton()->click();
    });
    EXPECT_TRUE(ShowDataDoctor(*objectSpace));
    // Proves that the timer function really found the window and did its work.
    EXPECT_TRUE(shown);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Операция выполнена успешно"));
    // Nothing done: false.
    QTimer::singleShot(0, [&] {
        if (auto* window = qobject_cast<TfrmToolsDataDoctor*>(QApplication::activeModalWidget())) window->CloseButton()->click();
    });
    EXPECT_FALSE(ShowDataDoctor(*objectSpace));
}

// Stops the standard list in the middle of its third check. The report must then hold the two
// sections reached so far, and the names action after it must not run, although both were ticked.
TEST_P(DataDoctorDatabaseTest, StoppingTheIntegrityCheckWithYesSkipsTheLaterActionsAndKeepsTheReportSoFar) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    // Лист has no document and no materials. A check run to its end would also list it under
    // SortamentWithoutMaterials, and the lack of that section below shows that the later checks
    // did not run.
    om::Object* bare = Make("Sortament", QStringLiteral("Лист"), LinkOf(t.sortament, u"partOf"));
    CreateTypoSize(System(), bare, QString());
    CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Круг 10"));
    Save();
    // A stale stored name, as an older program left it (a save renames the instances it touched).
    QSqlQuery stale(connection_);
    // Written past the object space, so the model knows nothing of it. Had the names action run,
    // it would have replaced this name; the row still counted after the stop proves that it did
    // not.
    ASSERT_TRUE(stale.exec(QStringLiteral("UPDATE SORTAMENTEX SET NAME = 'Круг 10'")));
    TDataDoctorLogic logic(*objectSpace);
    TDataDoctorAction* integrity = logic.Actions().At(2);
    TDataDoctorAction* names = logic.Actions().At(3);
    logic.SetTicked(integrity, true);
    logic.SetTicked(names, true);
    bool asked = false;
    logic.ProcessEvents = [&] {
        // "Стоп" while the third check runs.
        if (!asked && logic.StatusText() == QStringLiteral("Сортаменты без указания документа")) {
            // The status text stays the same over several calls. Without this flag each of them
            // would ask for the stop again.
            asked = true;
            logic.RequestStop();
        }
    };
    boxes.Answer(idYes);
    logic.Start();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(integrity->Done()) << "stopped: not done";
    EXPECT_FALSE(names->Done()) << "skipped";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE NAME = 'Круг 10'")), 1) << "the names did not run";
    ASSERT_EQ(boxes.Shown().size(), 1u) << "the question, no success box";
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Остановить проверку?"));
    // The list hands out base class pointers. The cast relies on index 2 being the integrity
    // action in the standard list.
    auto* action = static_cast<TDataDoctorActionIntegrity*>(integrity);
    EXPECT_EQ(Sections(action->ReportXml()).toStdString(),
              std::string("SortamentWithEmptyTypoSizeValue: Прокат\\Лист\nSortamentWithoutDocument: Прокат\\Лист"))
        << "the checks done so far, the stopped one with the rows it wrote; none of the later ones";
    EXPECT_EQ(opened.size(), 1) << "and their report opened";
    EXPECT_TRUE(logic.StartEnabled());
    EXPECT_FALSE(logic.Result());
}

// Puts one defect or more in the way of most checks and compares the whole report at once, so both
// kinds of database must give the same sections, rows and order. The report and its page are then
// parsed by an outside program.
TEST_P(DataDoctorDatabaseTest, TheChecksFindTheSameOnEveryDatabaseAndThePagePassesXmllint) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    // A sortament without a document and without materials, with a typo-size of no designation twice.
    om::Object* bare = Make("Sortament", QStringLiteral("Лист"), LinkOf(t.sortament, u"partOf"));
    CreateTypoSize(System(), bare, QString());
    // Two typo-sizes without designation give one row in the section of empty values, because that
    // one lists the sortament. In the section of duplicates they give one row with the count 2.
    CreateTypoSize(System(), bare, QString());
    // A pair without its TU document.
    om::Object* st45 = Make("Material", QStringLiteral("Сталь 45"), LinkOf(t.material, u"partOf"));
    // Unlike the pair made in Tidy, this one gets no gost_TU, so it is the only one reported as
    // SortamentMaterialWithoutDocument.
    EnsureSortamentMaterial(t.sortament, st45);
    // An enumeration without items; a range with its minimum above its maximum on a material.
    om::Object* defs = Make("PropDefGroup", QStringLiteral("Общие"), nullptr);
    om::Object* grade = Make("PropDef", QStringLiteral("Марка"), defs);
    // In this test 1 marks the enumeration and 0, used for the next definition, the number. Only
    // the enumeration is reported for having no items.
    grade->set(u"propType", 1);
    om::Object* strength = Make("PropDef", QStringLiteral("Прочность"), defs);
    strength->set(u"propType", 0);
    om::Object* range = CreateNumberValue(System(), t.material, strength, 2, 5);
    // The value is created with the proper range from 2 to 5 and then turned round through its
    // attributes. The report prints it as 5 - 2.
    range->set(u"bu_Min", 5.0);
    range->set(u"bu_Max", 2.0);
    // The same on a gluing assembly of two materials and a glue.
    om::Object* glueApp = System().create(u"ExtApp");
    // The assembly refers to this object, and its finding is expected in the section
    // IncorrectNumberPropValueGlue and not in the Simple one.
    glueApp->set(u"objectID", QString::fromUtf16(kGluingExtAppId));
    om::Object* glue = Make("Material", QStringLiteral("Клей БФ"), LinkOf(t.material, u"partOf"));
    om::Object* assembly = System().create(u"Assembly");
    assembly->set(u"extApp", glueApp);
    // Status 0 is given to the two materials and 1 to the glue. The expected row keeps them apart
    // the same way: both materials first, then the glue, the property and the range.
    for (auto [object, status] : {std::pair{t.material, 0}, std::pair{st45, 0}, std::pair{glue, 1}}) {
        om::Object* member = System().create(u"AssemblyMember");
        member->set(u"assembly", assembly);
        member->set(u"refPHO", object);
        member->set(u"status", status);
    }
    om::Object* glued = CreateNumberValue(System(), assembly, strength, 2, 5);
    glued->set(u"bu_Min", 5.0);
    glued->set(u"bu_Max", 2.0);
    Save();
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    EXPECT_TRUE(integrity->Execute());
    // The sections appear in the order of the checks. There is none for duplicate instances, since
    // this catalog has no instances at all.
    EXPECT_EQ(Sections(integrity->ReportXml()).toStdString(),
              std::string("SortamentWithEmptyTypoSizeValue: Прокат\\Лист\n"
                             "SortamentWithoutDocument: Прокат\\Лист\n"
                             "SortamentWithoutMaterials: Прокат\\Лист\n"
                             "SortamentMaterialWithoutDocument: Прокат\\Круг ГОСТ 2590|Сталь 45\n"
                             "IncorrectNumberPropValueSimple: Стали\\Ст3|Прочность|5 - 2\n"
                             "IncorrectNumberPropValueGlue: Стали\\Ст3|Стали\\Сталь 45|Стали\\Клей БФ|Прочность|5 - 2\n"
                             "TypoSizeValueDuplicates: Прокат\\Лист||2\n"
                             "PropDefWhithoutEnumItem: Общие\\Марка"));
    ASSERT_FALSE(integrity->ReportPath().isEmpty());
    EXPECT_TRUE(integrity->ReportPath().endsWith(QStringLiteral("/DataDoctortInfo.html")));
    EXPECT_TRUE(integrity->ReportPath().startsWith(ObjectReportFolder())) << "the private report folder";
    SUITE_REQUIRE_PROGRAM(xmllint, "xmllint", "libxml2-utils");
    QTemporaryDir dir;
    const QString xmlFile = dir.filePath(QStringLiteral("DataDoctorInfo.xml"));
    {
        // The inner block closes the file, and so writes out what is still buffered, before the
        // outside program reads it.
        QFile file(xmlFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(integrity->ReportXml().toUtf8());
    }
    const auto xmlRun = suite::testing::RunProgram(xmllint, {QStringLiteral("--noout"), xmlFile});
    EXPECT_TRUE(xmlRun.finished && xmlRun.exitCode == 0) << xmlRun.errors.toStdString();
    const auto htmlRun = suite::testing::RunProgram(xmllint,
                                                    {QStringLiteral("--html"), QStringLiteral("--noout"), integrity->ReportPath()});
    // The exit code alone is not enough here: an HTML parser recovers from many errors and goes
    // on, so the error output must be empty too.
    EXPECT_TRUE(htmlRun.finished && htmlRun.exitCode == 0 && htmlRun.errors.isEmpty()) << htmlRun.errors.toStdString();
    QFile page(integrity->ReportPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Отчет о нарушении целостности данных")));
    EXPECT_TRUE(html.contains(QStringLiteral("Склеиваемость.Объекты, имеющие некорректные значения числовых свойств")));
    EXPECT_TRUE(html.contains(QStringLiteral("Клей БФ")));
}

// The instances count as duplicates when they share both the pair and the typo-size; their names
// play no part in that. The count takes in the first instance as well, while the name shown is
// that of a later one.
TEST_P(DataDoctorDatabaseTest, DuplicateInstancesAreCountedWithTheFirstNameOfTheLaterOnes) {
    // The designation of an instance is its name here, so that the duplicates' names can be told apart.
    TStandInDesignations designations(ModelServicesOf(System()));
    designations.buildDesignation = [](om::Object& object, int) { return object.get(u"name").toString(); };
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    om::Object* twelve = CreateTypoSize(System(), t.sortament, QStringLiteral("12"));
    CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Круг 10 первый"));
    CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Круг 10 второй"));
    CreateSortamentEx(System(), t.pair, twelve, QStringLiteral("Круг 12 в"));
    CreateSortamentEx(System(), t.pair, twelve, QStringLiteral("Круг 12 б"));
    // For typo-size 12 the instances come in the order в, б, а. Of the later two, а sorts first,
    // so the row shows Круг 12 а with the count 3.
    CreateSortamentEx(System(), t.pair, twelve, QStringLiteral("Круг 12 а"));
    Save();
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    EXPECT_TRUE(integrity->Execute());
    EXPECT_EQ(Sections(integrity->ReportXml()).toStdString(),
              std::string("DuplicatesSortamentEx: Прокат\\Круг ГОСТ 2590|Ст3|10|Круг 10 второй|2; Прокат\\Круг ГОСТ 2590|Ст3|12|Круг 12 а|3"));
}

// Breaks two rows behind the model's back and checks the repair in three places: the table of the
// class, the common BOLD_OBJECT table, and the objects held in memory.
TEST_P(DataDoctorDatabaseTest, TheRepairsDeleteOrphansWithTheirObjectRowsAndWhatMemoryHeldOfThem) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    om::Object* defs = Make("PropDefGroup", QStringLiteral("Общие"), nullptr);
    om::Object* density = Make("PropDef", QStringLiteral("Плотность"), defs);
    // The control value: its owner exists, so it must come through the repair in the database and
    // in memory.
    om::Object* kept = CreateNumberValue(System(), t.material, density, 7850, 7850);
    om::Object* orphanValue = CreateNumberValue(System(), t.sortament, density, 1, 1);
    om::Object* orphanInstance = CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Сирота"));
    Save();
    // The ids are read now because the repair deletes the objects, and their pointers must not be
    // used after it. The checks below go by id.
    const qint64 valueId = orphanValue->dbId(), instanceId = orphanInstance->dbId(), keptId = kept->dbId();
    const qint64 ownerId = t.sortament->dbId();
    // Another program broke the rows: the value's owner vanished, the instance lost its typo-size.
    QSqlQuery q(connection_);
    // Adding 100000 to the owner's id gives an id that no row in this small catalog has.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE PROPVALUE SET PROPHAVINGOBJECT = %1 WHERE BOLD_ID = %2").arg(ownerId + 100000).arg(valueId)));
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE SORTAMENTEX SET TYPOSIZEVALUE = -1 WHERE BOLD_ID = %1").arg(instanceId)));
    RunIntegrityRepairs(*objectSpace);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BOLD_ID = %1").arg(valueId)), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(valueId)), 0)
        << "the value's object row goes with it";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(instanceId)), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(instanceId)), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BOLD_ID = %1").arg(keptId)), 1);
    // Memory lets go of the deleted rows as a saved deletion does: nothing is left to delete again.
    EXPECT_EQ(System().objectByDbId(valueId), nullptr) << "memory lets go of the deleted rows";
    EXPECT_EQ(System().objectByDbId(instanceId), nullptr);
    EXPECT_FALSE(kept->isDeleted());
    // A save after the repair must go through without trying to delete the same rows once more.
    Save();
    // Every object row has its object's own row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = (SELECT BOLD_TYPE FROM BOLD_TYPE "
                                  "WHERE UPPER(CLASSNAME) = 'PROPVALUE') AND BOLD_ID NOT IN (SELECT BOLD_ID FROM PROPVALUE)")),
              0);
    // BOLD_OBJECT holds rows of many classes, so the query first narrows it to one type by class
    // name. It would find an object row left over without its row in SORTAMENTEX.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_TYPE = (SELECT BOLD_TYPE FROM BOLD_TYPE "
                                  "WHERE UPPER(CLASSNAME) = 'SORTAMENTEX') AND BOLD_ID NOT IN (SELECT BOLD_ID FROM SORTAMENTEX)")),
              0);
}

// One object that cannot be deleted must not hold up the others. Its refusal comes back as a line
// of text with its id and the reason, and its rows stay, because an object alive in memory without
// rows could no longer be saved.
TEST_P(DataDoctorDatabaseTest, AnOrphanTheModelWillNotDeleteKeepsItsRowsAndIsReported) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    om::Object* refusing = CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Держится"));
    om::Object* orphan = CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Сирота"));
    Save();
    const qint64 refusingId = refusing->dbId(), orphanId = orphan->dbId();
    QSqlQuery q(connection_);
    // Both instances get the same defect in one statement, so the different outcome can come only
    // from the observer.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE SORTAMENTEX SET TYPOSIZEVALUE = -1 WHERE BOLD_ID IN (%1, %2)").arg(refusingId).arg(orphanId)));
    // The model refuses to delete the one object.
    struct TRefuse : om::SystemObserver {
        om::Object* target = nullptr;
        void objectDeleting(om::Object& object) override {
            // Throwing from the notification is how the model is made to refuse. Other objects
            // pass, so exactly one refusal is expected.
            if (&object == target) throw EMaterialsError(QStringLiteral("удаление запрещено"));
        }
    } refuse;
    refuse.target = refusing;
    System().addObserver(&refuse);
    const QStringList refused = RunIntegrityRepairs(*objectSpace);
    // The observer is a local object and must be taken off before it goes out of scope. With it
    // gone, the later edit and save meet no refusal.
    System().removeObserver(&refuse);
    ASSERT_EQ(refused.size(), 1) << refused.join(u'\n').toStdString();
    EXPECT_TRUE(refused[0].contains(QString::number(refusingId)) && refused[0].contains(QStringLiteral("удаление запрещено")))
        << refused[0].toStdString();
    EXPECT_FALSE(refusing->isDeleted());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(refusingId)), 1)
        << "a live object keeps its rows";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(refusingId)), 1);
    EXPECT_EQ(System().objectByDbId(orphanId), nullptr) << "the others are repaired all the same";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(orphanId)), 0);
    // An edit of the object kept still reaches the database.
    refusing->set(u"name", QStringLiteral("Изменен"));
    // Shows that the object kept is still tied to its row: the new name arrives under the same id.
    Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE BOLD_ID = %1 AND NAME = 'Изменен'").arg(refusingId)), 1);
}

// Each repair is a transaction of its own. The one for the instances comes first and is kept,
// while the one for the values fails after it has already deleted from PROPVALUE and has to be
// undone as a whole.
TEST_P(DataDoctorDatabaseTest, ARepairThatFailsPartWayLeavesItsRowsWholeAndTheEarlierRepairsDone) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    om::Object* defs = Make("PropDefGroup", QStringLiteral("Общие"), nullptr);
    om::Object* density = Make("PropDef", QStringLiteral("Плотность"), defs);
    om::Object* orphanValue = CreateNumberValue(System(), t.sortament, density, 1, 1);
    om::Object* orphanInstance = CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Сирота"));
    Save();
    const qint64 valueId = orphanValue->dbId(), instanceId = orphanInstance->dbId();
    QSqlQuery q(connection_);
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE PROPVALUE SET PROPHAVINGOBJECT = %1 WHERE BOLD_ID = %2")
                           .arg(t.sortament->dbId() + 100000)
                           .arg(valueId)));
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE SORTAMENTEX SET TYPOSIZEVALUE = -1 WHERE BOLD_ID = %1").arg(instanceId)));
    // The value's object row cannot be deleted: the statement after its PROPVALUE row fails.
    if (GetParam() == sqltest::SqlTestKind::SQLite) {
        // The condition limits the trigger to the one id, so the deletion of the orphan instance's
        // object row is not affected.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER ZZBLOCK BEFORE DELETE ON BOLD_OBJECT WHEN OLD.BOLD_ID = %1 "
                                          "BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                               .arg(valueId)))
            << q.lastError().text().toStdString();
    } else {
        // PostgreSQL takes no statements in the trigger itself, so the exception is raised from a
        // function that the trigger calls.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE FUNCTION ZZBLOCK() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'blocked'; "
                                          "END $$ LANGUAGE plpgsql")))
            << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER ZZBLOCK BEFORE DELETE ON BOLD_OBJECT FOR EACH ROW WHEN "
                                          "(OLD.BOLD_ID = %1) EXECUTE FUNCTION ZZBLOCK()")
                               .arg(valueId)))
            << q.lastError().text().toStdString();
    }
    EXPECT_THROW(RunIntegrityRepairs(*objectSpace), EMaterialsError);
    // This row had been deleted before the failing statement. Finding it again shows that the
    // rollback covers the whole repair and not just the last statement.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BOLD_ID = %1").arg(valueId)), 1)
        << "the failed repair is rolled back whole";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(valueId)), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE BOLD_ID = %1").arg(instanceId)), 0)
        << "the repair before it stays done";
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(instanceId)), 0);
    // The database answers again: the connection is out of the failed transaction.
    ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER ZZBLOCK%1").arg(GetParam() == sqltest::SqlTestKind::SQLite ? QString() : QStringLiteral(" ON BOLD_OBJECT"))));
    // PostgreSQL refuses every statement in a failed transaction until it is rolled back, so the
    // DROP above already shows that the connection is usable. With the trigger gone, the same
    // repair now completes and nothing is refused.
    EXPECT_TRUE(RunIntegrityRepairs(*objectSpace).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM PROPVALUE WHERE BOLD_ID = %1").arg(valueId)), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM BOLD_OBJECT WHERE BOLD_ID = %1").arg(valueId)), 0);
}

// Two matters are followed with one report: a failed index creation is recorded in the XML but not
// on the page, and the end of each later run opens the last report again as long as its file
// exists.
TEST_P(DataDoctorDatabaseTest, FailedIndexCreationsAppearInTheXmlOnlyAndALaterStartReopensTheReport) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    // Лист has no document and no materials. It gives the page a finding of its own, so that the
    // missing index error cannot be put down to an empty page.
    Make("Sortament", QStringLiteral("Лист"), LinkOf(t.sortament, u"partOf"));
    Save();
    // Every name the index of ZZTEST.PARTOF could take is a table already.
    QSqlQuery q(connection_);
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE ZZTEST (BOLD_ID INTEGER, PARTOF INTEGER)")));
    // In both databases tables and indexes share one set of names, so a table of this name keeps
    // an index from taking it. The loop below occupies ZZTEST_1 to ZZTEST_9 in the same way.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE ZZTEST_PARTOF (X INTEGER)")));
    for (int i = 1; i < 10; ++i) ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE ZZTEST_%1 (X INTEGER)").arg(i)));
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    auto* other = actions->Add<TDataDoctorActionCategories>();
    actions->SaveChanges = [this] { Save(); };
    // Only the integrity action is ticked. The categories action waits for the second run further
    // down.
    integrity->SetTicked(true);
    EXPECT_TRUE(actions->Run());
    // The table and column as the database spells them.
    EXPECT_TRUE(Sections(integrity->ReportXml()).startsWith(QStringLiteral("TestIndexesErrors: Таблица \"ZZTEST\" поле \"PARTOF\""), Qt::CaseInsensitive))
        << Sections(integrity->ReportXml()).toStdString();
    ASSERT_EQ(opened.size(), 1);
    QFile page(integrity->ReportPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_FALSE(html.contains(QStringLiteral("ZZTEST"))) << "the page has no section for the index test";
    EXPECT_TRUE(html.contains(QStringLiteral("Прокат\\Лист")));
    // This run is started for the categories. The integrity action still hears its end through
    // AfterRun, and that is what opens the report a second time.
    other->SetTicked(true);
    EXPECT_TRUE(actions->Run());
    EXPECT_EQ(opened.size(), 2) << "a later start opens the last report again";
    QFile::remove(integrity->ReportPath());
    // A done action is not run again, so the mark is taken back to allow one more run. The
    // integrity action stays done: had it run too, it would have written the file anew and the
    // count would be 3.
    other->SetDone(false);
    EXPECT_TRUE(actions->Run());
    EXPECT_EQ(opened.size(), 2) << "a report that is gone is not opened";
}

// A stylesheet under Utils in the program folder takes the place of the built-in one. The test's
// own stylesheet prints just a count, so its output cannot be mistaken for the standard page.
TEST_P(DataDoctorDatabaseTest, AnOverrideTemplateBesideTheProgramIsFollowed) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    Make("Sortament", QStringLiteral("Лист"), LinkOf(t.sortament, u"partOf"));
    Save();
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("Utils")));
    QFile xsl(program.filePath(QStringLiteral("Utils/DataDoctortInfo.xsl")));
    ASSERT_TRUE(xsl.open(QIODevice::WriteOnly));
    // The template counts the rows of one section. Лист is the only sortament without materials,
    // since Круг has its pair, so the page must read 1.
    xsl.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xsl:stylesheet version=\"1.0\" "
              "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:output method=\"html\" encoding=\"UTF-8\"/>"
              "<xsl:template match=\"DataDoctorInfo\"><html><body><p>Свой шаблон: <xsl:value-of "
              "select=\"count(SortamentWithoutMaterials/tr)\"/></p></body></html></xsl:template></xsl:stylesheet>");
    // Closing writes the stylesheet out to disk before Execute reads it.
    xsl.close();
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    // Has to be set before Execute, which looks for the stylesheet while it builds the page.
    integrity->ProgramFolder = program.path();
    integrity->Execute();
    QFile page(integrity->ReportPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("Свой шаблон: 1"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("Отчет о нарушении")));
}

TEST_P(DataDoctorDatabaseTest, ATemplateThatWouldWriteFilesWritesNone) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    Make("Sortament", QStringLiteral("Лист"), LinkOf(t.sortament, u"partOf"));
    Save();
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("Utils")));
    // An absolute path inside the temporary directory, so that the check at the end looks exactly
    // where the stylesheet points.
    const QString target = program.filePath(QStringLiteral("written.html"));
    QFile xsl(program.filePath(QStringLiteral("Utils/DataDoctortInfo.xsl")));
    ASSERT_TRUE(xsl.open(QIODevice::WriteOnly));
    // exsl:document is an extension that asks the processor to write a second output file. The
    // template also gives a normal page, so the transformation can succeed with that one
    // instruction left out.
    xsl.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xsl:stylesheet version=\"1.0\" "
                             "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:exsl=\"http://exslt.org/common\" "
                             "extension-element-prefixes=\"exsl\"><xsl:template match=\"/\"><exsl:document href=\"%1\">x"
                             "</exsl:document><html><body>page</body></html></xsl:template></xsl:stylesheet>")
                  .arg(target)
                  .toUtf8());
    xsl.close();
    auto* integrity = actions->Add<TDataDoctorActionIntegrity>();
    integrity->ProgramFolder = program.path();
    try {
        integrity->Execute();
    } catch (const EMaterialsError&) {
        // Refusing the template is as good as ignoring its write.
    }
    EXPECT_FALSE(QFile::exists(target)) << "the stylesheet may not write files";
}

// A category given to a material also shows up as a reference on the group above it. The test
// destroys that derived reference and expects the action to rebuild it from the material, which
// holds the category directly.
TEST_P(DataDoctorDatabaseTest, CategoriesWithoutHoldersSucceedAndReferencesAreRebuiltFromTheDirectHolders) {
    auto* categories = actions->Add<TDataDoctorActionCategories>();
    EXPECT_TRUE(categories->Execute()) << "no holders: nothing to do";
    // No object was changed, so a save after the action would have nothing to write.
    EXPECT_EQ(System().dirtyCount(), 0);
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    auto* group = System().create<TAdmCategoryGroup>();
    group->setName(QStringLiteral("Группа"));
    group->setStatus(1);
    auto* category = System().create<TAdmCategory>();
    category->setName(QStringLiteral("Секретно"));
    category->setStatus(1);
    category->setPartOf(group);
    AddAdmCategoryHaving(ModelCast<TSelectedAbleObject>(t.material), category, false);
    Save();
    auto* steels = ModelCast<TSelectedAbleObject>(LinkOf(t.material, u"partOf"));
    // Makes sure that the reference was there to begin with; otherwise its return at the end would
    // prove nothing.
    ASSERT_TRUE(HasAdmCategoryOfKind(steels, ahkAccess, category));
    // A broken reference: the group's holder is gone.
    AdmCategoryHolder(steels, ahkAccess)->deleteObject();
    ASSERT_FALSE(HasAdmCategoryOfKind(steels, ahkAccess, category));
    EXPECT_TRUE(categories->Execute());
    EXPECT_TRUE(HasAdmCategoryOfKind(steels, ahkAccess, category)) << "the reference is back";
    EXPECT_TRUE(HasAdmCategoryHaving(ModelCast<TSelectedAbleObject>(t.material), category));
}

// 4500 instances are enough for three refreshes in the course of the run and a last, incomplete
// stretch. The handler notes the position at which each refresh was asked for, and a second run is
// then stopped early.
TEST_P(DataDoctorDatabaseTest, NamingAskesForRefreshesEveryTwoThousandInstancesAndAStopKeepsTheNamesGiven) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    for (int i = 0; i < 4500; ++i) CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("x%1").arg(i));
    Save();
    auto* names = actions->Add<TDataDoctorActionSortamentExNames>();
    QList<QPair<int, bool>> refreshes;
    int position = 0;
    // The flag is true for the refreshes during the run and false for the one at the end.
    names->RefreshMain = [&](bool quick) { refreshes << qMakePair(position, quick); };
    // Takes the place of the window on the shared indicator. Returning true lets the run go on,
    // and a new start sets the position back to 0, since several counts may follow one another.
    GetProgressIndicator().SetHandler(true, [&](TProgressCode code, int value, const QString&) {
        if (code == pcPosition) position = value;
        if (code == pcStart) position = 0;
        return true;
    });
    EXPECT_TRUE(names->Execute());
    // These positions need an indicator that reports each one. In coarse mode a step would be 45
    // of the 4500, and the last positions heard would be 1980 and 3960 instead of 2000 and 4000.
    EXPECT_EQ(refreshes, (QList<QPair<int, bool>>{{0, true}, {2000, true}, {4000, true}, {4500, false}}))
        << "asked before the positions of instances 0, 2000 and 4000, and once at the end";
    EXPECT_TRUE(GetProgressIndicator().Coarse()) << "coarse mode comes back";
    EXPECT_EQ(names->Collected(), 4500);
    Save();
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE NAME LIKE 'x%'")), 0)
        << "every instance got its built designation as its name, even an empty one";
    // Stopped after 100 instances: those keep their names.
    for (om::Object* instance : t.pair->list(u"sortamentEx").items()) instance->set(u"name", QStringLiteral("y"));
    Save();
    // Refuses from position 100 on, but only outside coarse mode, so a position reported while the
    // indicator is coarse does not end the run before the naming.
    GetProgressIndicator().SetHandler(true, [&](TProgressCode code, int value, const QString&) {
        return !(code == pcPosition && value >= 100 && !GetProgressIndicator().Coarse());
    });
    EXPECT_FALSE(names->Execute());
    // The indicator outlives the test, so the handler is taken off before the local variables go.
    GetProgressIndicator().SetHandler(false, nullptr);
    Save();
    // The stop came after 100 instances had been named, and 4500 less 100 leaves 4400 with the
    // name y. The names already given are kept and saved, not taken back.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM SORTAMENTEX WHERE NAME = 'y'")), 4400);
}

// All marks are first set wrong and then computed anew. The composite bit must follow the
// composites that exist, and the ability bit the instances that may be used.
TEST_P(DataDoctorDatabaseTest, ApplicabilityIsComputedAnewAndTheCompositeMarkComesBackOnlyToOwnersOfAComposite) {
    TTidy t = Tidy(QStringLiteral("Круг"), QStringLiteral("Ст3"));
    // The one instance with the status sesAllowed is what makes the pair applicable, and through
    // the pair the material Ст3.
    CreateSortamentEx(System(), t.pair, t.size, QStringLiteral("Круг 10"), sesAllowed);
    om::Object* alloy = Make("Material", QStringLiteral("Сплав"), LinkOf(t.material, u"partOf"));
    om::Object* plain = Make("Material", QStringLiteral("Простой"), LinkOf(t.material, u"partOf"));
    om::Object* composite = System().create(u"Composite");
    // Only the owner is entitled to the composite mark. Ст3 is merely a member of the composite.
    composite->set(u"compositeOwners", alloy);
    composite->set(u"compositeMembers", t.material);
    Save();
    // One mark too many and, in the next two lines, two missing, so the action has to clear as
    // well as set.
    SetOptionsBit(plain, kCompositeBit, true);
    SetOptionsBit(alloy, kCompositeBit, false);
    SetOptionsBit(t.pair, kAbilityBit, false);
    Save();
    auto* ability = actions->Add<TDataDoctorActionAbility>();
    EXPECT_TRUE(ability->Execute());
    EXPECT_FALSE(plain->get(u"options").toInt() & kCompositeBit) << "no composite: the mark goes";
    EXPECT_TRUE(alloy->get(u"options").toInt() & kCompositeBit) << "owns a composite: the mark comes back";
    EXPECT_TRUE(IsAbilityMarked(t.pair)) << "a pair with a usable instance is applicable";
    EXPECT_TRUE(IsAbilityMarked(t.material));
    // Простой belongs to no pair, so it has no instance that could make it applicable.
    EXPECT_FALSE(IsAbilityMarked(plain));
}

// The main window's "Проверка данных" of the "Сервис" menu opens the data doctor on the window's catalog, in edit mode
// only, while the data doctor is registered.
TEST_P(DataDoctorDatabaseTest, TheMainWindowsCommandOpensTheDataDoctorWhileItIsRegistered) {
    TdmCommonUtils commonUtils;
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(objectSpace.get()));
    TMainWindowLogic& logic = window->Logic();
    QStringList shown;
    // Modal dialogs are handed to this function instead of waiting for a user. It notes the title
    // if the dialog is the data doctor and rejects any dialog, so trigger returns at once.
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* doctor = dynamic_cast<TfrmToolsDataDoctor*>(&dialog)) {
            shown << doctor->windowTitle();
            EXPECT_EQ(doctor->ObjectSpace(), objectSpace.get()) << "the doctor works on the window's catalog";
        }
        dialog.reject();
        return int(QDialog::Rejected);
    });
    {
        auto windows = std::make_unique<TExtensionSet>(objectSpace->Extensions());
        // The registration belongs to the extension set. It holds for as long as windows exists,
        // and the reset at the end of the block ends it.
        InstallDataDoctor(*windows);
        QAction* command = logic.Action(QStringLiteral("ActionDataDoctor"));
        ASSERT_NE(command, nullptr) << "the registered window's command";
        EXPECT_EQ(command->text(), QStringLiteral("Проверка данных"));
        logic.UpdateActionStates();
        // Edit mode is still off here, so the command must be hidden or disabled.
        EXPECT_FALSE(command->isEnabled() && command->isVisible()) << "a command of the edit mode";
        logic.SetEditMode(true);
        ASSERT_TRUE(command->isVisible() && command->isEnabled());
        command->trigger();
        EXPECT_EQ(shown, QStringList{QStringLiteral("Проверка данных")});
        windows.reset();
    }
    QAction* gone = logic.Action(QStringLiteral("ActionDataDoctor"));
    EXPECT_TRUE(!gone || !gone->isVisible() || !gone->isEnabled()) << "gone with its set";
    // Should the action still be enabled, it is triggered, and the count below shows that no
    // second window opened. The command may also be missing altogether, which the check above
    // accepts.
    if (gone && gone->isEnabled()) gone->trigger();
    EXPECT_EQ(shown.size(), 1);
}

// Runs each TEST_P above once for every kind of database in SqlTestKinds, with the kind as the
// parameter that GetParam returns. The tests of the window without a database are not part of
// this.
INSTANTIATE_TEST_SUITE_P(Kinds, DataDoctorDatabaseTest, sqltest::SqlTestKinds(), sqltest::SqlTestKindName);

}  // namespace
}  // namespace materials::admintest
