// The select road on the stand-in server over a private session bus: the host's calls, a user acting
// through the windows' logic inside their modal loops, and what comes back to the host.

#include "platform/testing/WindowWaiting.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"

#include "outside/partsserver/Server.h"

#include "platform/bus/Invoke.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    // Holds a reference to the caller's counter, which must outlive this object.
    explicit PaintCounter(int& paints) : paints_(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        // False passes the event on, so the watched widget still paints itself.
        return false;
    }

private:
    int& paints_;
};

class UiSelectRoadTest : public testing::LiveSelectTest {
protected:
    // A failed check here keeps the test body from running, so the tests may use the provider and
    // its forms without checking them again.
    void SetUp() override {
        LiveSelectTest::SetUp();
        ASSERT_NE(provider, nullptr);
        ASSERT_NE(FormsOf(&provider->State()), nullptr);
    }
    // Tells the component which kind of document the host has open; called before Select, whose
    // course depends on it.
    void options(const QString& document, quint32 flags = 0) {
        ASSERT_EQ(provider->SetInstrumentOptions(QStringLiteral("Vantrel"), QStringLiteral("13"), document,
                                                 QStringLiteral("3"), QString(), flags),
                  kSOk);
    }
    // Polled by the scripts, also before a main form exists, so the form is tested before Main()
    // is used.
    bool showing() { return Forms().MainFormLogic() && Main().IsShowing(); }
    // The table form exists only for part of a call, hence the null test before it is asked.
    bool ptShowing() { return Forms().PTForm() && Forms().PTForm()->IsShowing(); }
    // The tree item of a class, chosen and double-clicked.
    void open(const char* oid, int tab = 0) {
        // The tab is switched before the item is looked up; the hole class, for instance, is
        // opened on tab 1 and the bolt on tab 0.
        Main().SelectTab(tab);
        TreeItem* item = Main().Tree().FindByOID(QLatin1String(oid));
        ASSERT_NE(item, nullptr) << oid;
        // The double-click carries no item of its own, so the selection has to be made first.
        Main().SelectNode(item);
        Main().TreeDblClick();
    }
    // Looks two levels deep, through the tables under the root and the rows under each table, and
    // returns the first row whose name column matches, or null. Names include their group, as in
    // "[Размеры]Длина, мм".
    ParamRow* paramRow(const QString& name) {
        ParamRow& root = Main().Params().Root();
        for (int t = 0; t < root.ChildCount(); ++t)
            for (int c = 0; c < root.ChildRow(t)->ChildCount(); ++c)
                if (root.ChildRow(t)->ChildRow(c)->Texts[0] == name)
                    return root.ChildRow(t)->ChildRow(c);
        return nullptr;
    }
    // Column 0 is the name and column 2 the value. A missing row also gives an empty string, so
    // comparing with a real value covers both.
    QString shownValue(const QString& name) {
        ParamRow* row = paramRow(name);
        return row ? row->Texts[2] : QString();
    }
};

// Select does not return before the window is closed, so the user's steps are laid down beforehand
// and run inside its loop, each one once its condition holds. Finished() afterwards shows that no
// step was left out.
TEST_F(UiSelectRoadTest, APartChosenInTheParameterTableComesBackToTheHost) {
    options(QStringLiteral("3DSolid"));
    MainForm* firstWindow = nullptr;
    testing::UserScript user;
    user.When([&] { return showing(); },
              [&] {
                  // Remembered to check that the second call gets the same window.
                  firstWindow = &Main();
                  open("CLS_BOLT_GOST7798");
              })
        .When([&] { return Main().InstantizedNode() != nullptr; },
              [&] {
                  // One table whose first column carries flag 1 is on top; the key table holds M6x30.
                  ParamRow& root = Main().Params().Root();
                  ASSERT_GT(root.ChildCount(), 1);
                  EXPECT_TRUE(root.ChildRow(0)->Table->GetColKind(0) & kColFlagOutOfSmallLocation);
                  EXPECT_EQ(Main().Params().BandCaption(), QStringLiteral("Болт М6x30 ГОСТ 7798-70"));
                  for (int i = 0; i < Main().ExtraInf().Count(); ++i) {
                      EXPECT_NE(Main().ExtraInf().Row(i).second, "NULL_VALUE");
                      if (Main().ExtraInf().Row(i).first == QStringLiteral("Масса")) {
                          EXPECT_GT(Main().ExtraInf().Row(i).second.toDouble(), 0);
                      }
                  }
                  // Opens the value table for the length; the next step acts while that table is
                  // shown.
                  Main().ParamRowDblClick(paramRow(QStringLiteral("[Размеры]Длина, мм")));
              })
        .When([&] { return ptShowing(); },
              [&] {
                  ParamTableForm& table = *Forms().PTForm();
                  EXPECT_EQ(table.Rows().Count(), 39);
                  // Rows count from 0. The length starts at 30, row 1 gives 35 in the measurement
                  // test, and row 3 gives the 45 checked below.
                  table.FocusRow(3);
                  table.btnApplyClick();
              })
        .When([&] { return !ptShowing() && Forms().PTForm() == nullptr; },
              [&] {
                  // Reached only when the table form is gone and not merely hidden; by then the
                  // new length must be in the row and in the caption.
                  EXPECT_EQ(shownValue(QStringLiteral("[Размеры]Длина, мм")), "45");
                  EXPECT_EQ(Main().Params().BandCaption(), QStringLiteral("Болт М6x45 ГОСТ 7798-70"));
                  Main().btnPickClick();
              });
    // None of the results expected here (0, -1) equals -5, so an untouched variable would be
    // noticed.
    int command = -5;
    QString param = QStringLiteral("host"), location;
    bo::ResponsePtr response;
    ASSERT_EQ(Select(command, param, location, response), kSOk) << provider->ErrorInfo().toStdString();
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(command, 0);
    // The values inside the brackets begin with the key, where 45 is the length picked in the
    // table.
    EXPECT_TRUE(location.startsWith(QStringLiteral("PART:CLS_BOLT_GOST7798[6;1;45;")));
    ASSERT_TRUE(response);
    const QString method = ExtractMethodPath(*response);
    // The answer names a file, which must exist on disk when the host receives it.
    EXPECT_TRUE(QFile::exists(method)) << method.toStdString();
    // Kept by document kind and class; this is what brings back the length 45 in the second call.
    EXPECT_EQ(LastAppliedParams::GetLastLocation(QStringLiteral("3DSolid"), QStringLiteral("CLS_BOLT_GOST7798")), location);
    ASSERT_FALSE(LastInsertedStorage::Locations().isEmpty());
    // The list of inserted parts keeps the location with the prefix FAVLOC, while the host gets
    // PART.
    EXPECT_TRUE(LastInsertedStorage::Locations().back().startsWith(QStringLiteral("FAVLOC:CLS_BOLT_GOST7798[")));
    EXPECT_EQ(LastInsertedStorage::Designations().back(), QStringLiteral("Болт М6x45 ГОСТ 7798-70"));
    EXPECT_EQ(provider->LastInstantizedNode(), Content::GetNodeByOID(QStringLiteral("CLS_BOLT_GOST7798")));
    // The recent-items menu shows it.
    EXPECT_EQ(Main().Controls().Hint(QStringLiteral("mli7")), LastInsertedStorage::Locations().front());

    // A second call reuses the window; the class opens with the typo-size chosen last; Cancel gives -1.
    testing::UserScript again;
    again.When([&] { return showing(); },
               [&] {
                   EXPECT_EQ(&Main(), firstWindow);
                   // The window is reused, so the command of the previous call must have been
                   // cleared before it shows again.
                   EXPECT_EQ(Main().Command, 0);
                   open("CLS_BOLT_GOST7798");
               })
        .When([&] { return Main().InstantizedNode() != nullptr; },
              [&] {
                  EXPECT_EQ(shownValue(QStringLiteral("[Размеры]Длина, мм")), "45");
                  // Set in the window to show that the parameter travels back to the host even
                  // when the user cancels.
                  Main().Parametr = QStringLiteral("from the window");
                  Main().btnCloseClick();
              });
    // Command and location are reset, but the response still holds the first call's answer;
    // finding it empty below shows that Select clears it.
    command = -5;
    location.clear();
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(again.Finished());
    EXPECT_EQ(command, -1);
    EXPECT_TRUE(location.isEmpty());
    EXPECT_EQ(param, "from the window");
    EXPECT_FALSE(response);
}

TEST_F(UiSelectRoadTest, In2DTheViewIsSetToTheFrontWhereNoLocationWasKept) {
    options(QStringLiteral("2D"));
    QString before, after;
    testing::UserScript user;
    user.When([&] { return showing(); }, [&] { open("CLS_BOLT_GOST7798"); })
        .When([&] { return Main().InstantizedNode() != nullptr; },
              [&] {
                  // The instantized node is held by its general type; only a part node has the
                  // holder with the attributes.
                  auto* part = dynamic_cast<AbstractPartNode*>(Main().InstantizedNode()->Node);
                  ASSERT_NE(part, nullptr);
                  InstanceHolder* holder = part->GetInstanceHolder();
                  ASSERT_NE(holder, nullptr);
                  Attribute* view = nullptr;
                  // The view attribute is found by its display name, since its position among the
                  // attributes is not fixed here.
                  for (int i = 0; i < holder->AttrCount(); ++i)
                      if (holder->GetAttribute(i).DisplayName(false) == QStringLiteral("Вид"))
                          view = &holder->GetAttribute(i);
                  ASSERT_NE(view, nullptr);
                  // Moved away from the front view first; otherwise SetFrontView could do nothing
                  // and the test would still pass.
                  view->SetValue(QStringLiteral("Сверху"));
                  before = view->Value();
                  EXPECT_TRUE(Main().SetFrontView(part));
                  // Both values are copied while the window is open and compared after Select has
                  // returned.
                  after = view->Value();
                  Main().btnCloseClick();
              });
    int command = -5;
    QString param, location;
    bo::ResponsePtr response;
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(before, QStringLiteral("Сверху"));
    EXPECT_EQ(after, QStringLiteral("Спереди"));
}

TEST_F(UiSelectRoadTest, AHoleIn3DIsPositionedByTheHostFirst) {
    options(QStringLiteral("3DSolid"));
    testing::UserScript user;
    user.When([&] { return showing(); }, [&] { open("CLS_HOLE_ISO273", 1); });
    // Starts at 0, so the 256 below must have been set by the call.
    int command = 0;
    QString param, location;
    bo::ResponsePtr response;
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(user.Finished());
    // Face_Hole is placement type 1: the window closed at once with the positioning request.
    EXPECT_EQ(command, 256);
    auto* hole = dynamic_cast<KTENode*>(Content::GetNodeByOID(QStringLiteral("CLS_HOLE_ISO273")));
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->PlacementName, "Face_Hole");
    // Braces enclose placement parameters for the host to fill in; square brackets, as in the
    // final location, enclose chosen values.
    EXPECT_EQ(location, QStringLiteral("KTE:CLS_HOLE_ISO273{") + hole->PlacementParams + QLatin1Char('}'));
    EXPECT_FALSE(response);

    // The host positioned it: a hole of 9 mm and 20 deep. The call back shows the fitting rows.
    testing::UserScript back;
    // Nobody opens the class this time: the location passed in must bring the window up with the
    // node already instantized.
    back.When([&] { return showing() && Main().InstantizedNode() != nullptr; },
              [&] {
                  ParamTable* table = paramRow(QStringLiteral("[Отверстие]Диаметр отверстия, мм"))->Table;
                  // Generated afresh so that the visible rows are counted for the current values.
                  table->GenerateTable();
                  EXPECT_EQ(table->VisibleRowCount(), 1);
                  EXPECT_EQ(shownValue(QStringLiteral("[Отверстие]Ряд")), QStringLiteral("Средний"));
                  Main().btnPickClick();
              });
    // The host's answer is a run of [name][value] pairs, each ended by a carriage return. The
    // diameter 9 leaves one row, "Средний", and the result [8;Средний;9;20] contains the 9 and the
    // 20 again.
    location = QStringLiteral("KTE:CLS_HOLE_ISO273{[d][9]\r[L][20]\r}");
    // The command still holds 256 from the first call and goes back in with the host's answer.
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(back.Finished());
    EXPECT_EQ(command, 0);
    EXPECT_TRUE(location.startsWith(QStringLiteral("KTE:CLS_HOLE_ISO273[8;Средний;9;20]")));
    EXPECT_TRUE(response);

    // Values that fit no hole: the box, and no window at all.
    testing::UserScript none;
    bool shown = false;
    // This step is meant never to run, so Finished() is not asked.
    none.When([&] { return showing(); }, [&] { shown = true; });
    command = 256;
    // No row has a diameter of 99, so the filter leaves nothing to choose from.
    location = QStringLiteral("KTE:CLS_HOLE_ISO273{[d][99]\r[L][20]\r}");
    param = QStringLiteral("host");
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    // Gives a window that was merely late the chance to show before its absence is checked.
    ProcessMessages();
    EXPECT_FALSE(shown);
    EXPECT_EQ(command, -1);
    EXPECT_TRUE(location.isEmpty());
    // Replaces the "host" passed in, so the caller can tell this end from a plain cancel.
    EXPECT_EQ(param, "NoInstances");
    EXPECT_FALSE(response);
    EXPECT_TRUE(messages.Texts().contains(QStringLiteral("Нет экземпляров, соответствующих выбранным параметрам.")));
}

TEST_F(UiSelectRoadTest, AMeasurementLeavesForTheHostAndReopensTheTableWithTheValue) {
    options(QStringLiteral("3DSolid"), 31);
    testing::UserScript user;
    user.When([&] { return showing(); }, [&] { open("CLS_BOLT_GOST7798"); })
        .When([&] { return Main().InstantizedNode() != nullptr; },
              [&] { Main().ParamRowDblClick(paramRow(QStringLiteral("[Размеры]Длина, мм"))); })
        .When([&] { return ptShowing(); },
              [&] {
                  EXPECT_TRUE(Forms().PTForm()->Controls().Visible(QStringLiteral("tbMeasureLength")));
                  // Ends both the table and the main window's loop; the kind of measurement
                  // becomes the command the host receives.
                  Forms().PTForm()->MeasureClick(ParamTableForm::mtLength);
                  // The re-entry timer may fire before the table's loop has ended (a loaded machine).
                  Main().MeasureCheck();
              });
    int command = 0;
    QString param, location;
    bo::ResponsePtr response;
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(command, ParamTableForm::mtLength);
    // Unlike after Apply, the table form stays alive while the host measures, ready to be shown
    // again.
    ASSERT_NE(Forms().PTForm(), nullptr);

    // The host measured 12.5: the table opens again about 200 ms after the window shows, with the value.
    QElapsedTimer clock;
    // Stays negative if the table never opens, so the lower bound below would fail.
    qint64 reopenedAfter = -1;
    testing::UserScript back;
    // Time runs from the moment the window is seen, not from the call, so slow preparation does
    // not count.
    back.When([&] { return showing(); }, [&] { clock.start(); })
        .When([&] { return ptShowing(); },
              [&] {
                  reopenedAfter = clock.elapsed();
                  ParamTableForm& table = *Forms().PTForm();
                  EXPECT_TRUE(table.Controls().Visible(QStringLiteral("edMeasureValue")));
                  // Shown with the component's display separator.
                  EXPECT_EQ(table.Controls().Text(QStringLiteral("edMeasureValue")), "12,5");
                  // The measuring command of the previous call must be gone, or the final pick
                  // could not end with 0.
                  EXPECT_EQ(Main().Command, 0);
                  // The measured 12.5 is only displayed; the size still comes from the focused
                  // row, here length 35.
                  table.FocusRow(1);
                  table.btnApplyClick();
              })
        .When([&] { return !ptShowing() && !Forms().PTForm(); }, [&] { Main().btnPickClick(); });
    // The host returns the measurement in the parameter, written with a point; the window shows it
    // as "12,5".
    param = QStringLiteral("<MEASURE>12.5</MEASURE>");
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    EXPECT_TRUE(back.Finished());
    // Not at once; the upper bound only tells a reopening from none, far beyond what a loaded machine takes.
    EXPECT_GE(reopenedAfter, 100);
    EXPECT_LE(reopenedAfter, 20000);
    EXPECT_EQ(command, 0);
    EXPECT_TRUE(location.startsWith(QStringLiteral("PART:CLS_BOLT_GOST7798[6;1;35;")));
}

TEST_F(UiSelectRoadTest, AServerThatWentAwayFailsThePreparationAndNoWindowShows) {
    options(QStringLiteral("3DSolid"));
    // Taken away after the options were set, so the failure happens in the preparation inside
    // Select.
    server.reset();
    testing::UserScript user;
    bool shown = false;
    user.When([&] { return showing(); }, [&] { shown = true; });
    int command = 0;
    QString param = QStringLiteral("p"), location = QStringLiteral("PART:X[1]");
    bo::ResponsePtr response;
    // The call itself still reports success; the failure reaches the host as command -1.
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    ProcessMessages();
    EXPECT_FALSE(shown);
    EXPECT_EQ(command, -1);
    // Location and parameter come back as passed in, whereas a cancel or a search without
    // instances changes them.
    EXPECT_EQ(location, "PART:X[1]");
    EXPECT_EQ(param, "p");
    EXPECT_FALSE(testing::SessionLogLinesWith(QStringLiteral("InitEx ERROR: ")).isEmpty());
    EXPECT_FALSE(testing::SessionLogLinesWith(QStringLiteral("initEx  error (SelectEx)")).isEmpty());
}

// A server slow to answer previews (2 s) leaves the window answering: its event loop runs, the wait indicator
// turns and is painted, and a typo-size chosen meanwhile is the one whose model is shown.
TEST_F(UiSelectRoadTest, APreviewTheServerIsSlowToAnswerLeavesTheWindowAnsweringAndTheNewestCounts) {
    options(QStringLiteral("3DSolid"));
    // Makes the server hold back its answer for 2000 ms from here on.
    bus::call(provider->Server().NorvexServer(), outside::partsserver::kSetMethodDelayMember, {2000});
    UIForms& forms = Forms();
    // Built by hand instead of through Select, so there is no modal loop and the test can run an
    // event loop of its own.
    forms.frmMain = forms.CreateMainWindow(provider->State(), true, 0);
    MainForm& main = Main();
    main.initForm(provider->State());
    // Location and command have to be in place before initEx, which opens the parameter page for
    // them.
    main.Location = QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]");
    main.Command = 0;
    ASSERT_TRUE(main.initEx());
    ASSERT_EQ(main.CurrentPage(), MainForm::kPageParams);
    MainWindow* window = forms.MainWidget();
    window->resize(1100, 720);
    window->show();
    // A window that is not exposed gets no paint events, and the paint count below would stay at
    // zero.
    ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));

    int turns = 0;
    QObject::connect(&main.PreviewWait(), &WaitIndicator::Redraw, window, [&] { ++turns; });
    auto* box = window->findChild<QWidget*>(QStringLiteral("pbWait"));
    ASSERT_NE(box, nullptr);
    int paints = 0;
    PaintCounter counter(paints);
    box->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    // Starts the fetch and must return at once; the two checks that follow hold only while the
    // answer is outstanding.
    main.PicsPageChanged(MainForm::picsModel);
    // Not waiting for the model, which the server sends after its 2 s: still on its way.
    ASSERT_TRUE(main.PreviewFetching());
    EXPECT_TRUE(main.PreviewWaitShown());
    // Another size chosen while the first one's model is on its way: at the wait indicator's first turn.
    const QString second = QStringLiteral("PART:CLS_BOLT_GOST7798[10;1.5;60;26;17;7]");
    bool chosen = false;
    QObject::connect(&main.PreviewWait(), &WaitIndicator::Redraw, window, [&] {
        // Redraw fires at every turn of the indicator, but the second size must be chosen only
        // once.
        if (chosen) return;
        chosen = true;
        // Queued, so the new choice runs from the event loop like a user's action and not inside
        // the indicator's own signal. The local variables it refers to live on until the loop
        // below has ended.
        QMetaObject::invokeMethod(window, [&] { EXPECT_TRUE(main.GoToLocation(second)); }, Qt::QueuedConnection);
    });
    QEventLoop loop;
    // The indicator disappears when no model is awaited any more, which is the end of the test's
    // wait.
    QObject::connect(&main, &MainForm::PreviewWaitChanged, &loop, [&](bool shown) {
        if (!shown)
            loop.quit();
    });
    // A bound for a fetch that never ends: the loop then stops and the checks below fail instead
    // of the test hanging.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(main.PreviewFetching());
    // The clock started before the fetch, so at least one full delay must have passed.
    EXPECT_GE(clock.elapsed(), 2000);
    // 25 ms a step over more than 2 s: a window that answers turns it many times, each painted (a loaded machine
    // drops steps; a window waiting on the server turns it not at all).
    EXPECT_GT(turns, 10);
    EXPECT_GT(paints, 5);
    ASSERT_NE(main.Drawer(), nullptr);
    // Dropping the closing bracket turns the location into a prefix, so the model's location may
    // carry further values after "17;7".
    EXPECT_TRUE(main.Drawer()->CurrentModelLocation().startsWith(second.chopped(1))) << main.Drawer()->CurrentModelLocation().toStdString();
    EXPECT_GT(main.Drawer()->TriangleCount(), 50);
    // Two sizes were chosen, but only one model request may be logged as completed.
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("REQUEST GetMethod(Format=\"WRL\")...ok")).size(), 1);
    window->hide();
}

}  // namespace
}  // namespace quillon
