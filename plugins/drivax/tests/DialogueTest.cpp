/*
 * Runs the plug-in's whole dialogue, from the main window through a calculation window to the
 * results grid, and checks the return code, the caller's path buffer and the file left behind. The
 * call under test blocks in modal windows, so a script driven by application events acts on them
 * from inside their event loops. The steps are added first, then the call is made, and the script
 * starts once the main window exists. Most tests call the plug-in code linked into the test; the
 * last two load the built library through its C entry point.
 */
#include "platform/testing/Waiting.h"
#include "plugins/common/MessageBoxes.h"
#include "plugins/drivax/CalcWindow.h"
#include "plugins/drivax/DataFile.h"
#include "plugins/drivax/DrivaxAbi.h"
#include "plugins/drivax/DrivaxPlugin.h"
#include "plugins/drivax/MainWindow.h"
#include "plugins/drivax/NumEdit.h"
#include "plugins/drivax/ResultsWindow.h"
#include "plugins/drivax/tests/DrivaxTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <functional>
#include <vector>

namespace plugins::drivax {
namespace {

// Stands in for the message boxes, which would otherwise be modal windows the script does not
// expect. It keeps each text for the test to check and answers every question with no.
class RecordingPrompter : public Prompter {
public:
    void ShowMessage(QWidget*, const QString&, const QString& text, MessageIcon) override { messages.push_back(text); }
    bool AskYesNo(QWidget*, const QString&, const QString& text, MessageIcon, DefaultAnswer) override {
        messages.push_back(text);
        return false;
    }
    QStringList messages;
};

// Acts on the plug-in's modal windows as a user would: each step waits until its window is up, looking whenever a
// window is shown or activated and after each act. An act that opens a further modal window posts that action, so
// that the script goes on meanwhile.
class DialogueScript : public QObject {
public:
    // The application outlives the script, so the filter is taken off here.
    ~DialogueScript() override { QCoreApplication::instance()->removeEventFilter(this); }
    // Steps run strictly in the order they were added, and each runs once.
    void Add(std::function<bool(QWidget*)> ready, std::function<void(QWidget*)> act) {
        steps_.push_back({std::move(ready), std::move(act)});
    }
    // Looks once right away as well, since the first window may be up before the event filter is
    // installed.
    void Start() {
        QCoreApplication::instance()->installEventFilter(this);
        deadline_.setSingleShot(true);
        // The timer is single-shot and therefore inactive when this look runs, which is how look()
        // knows that the time is up.
        QObject::connect(&deadline_, &QTimer::timeout, this, [this] { lookSoon(); });
        deadline_.start(suite::testing::kDeadlineMs);
        lookSoon();
    }
    bool Done() const { return next_ == steps_.size(); }
    // Returning false lets the event go on to its receiver; the filter only watches.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) lookSoon();
        return false;
    }

private:
    // The look is queued so that it runs after the current event has been handled, when the window
    // is fully shown. Calls still waiting are dropped if the script is destroyed.
    void lookSoon() { QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection); }
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        // Once the time is up no further step runs, and each look closes the modal window it
        // finds. The steps left over then make Done() false.
        if (!deadline_.isActive()) {
            // A window the script never saw: end the dialogue so that the test fails instead of hanging.
            modal->close();
            return;
        }
        if (next_ < steps_.size() && steps_[next_].ready(modal)) {
            // next_ moves on before the act is called, so a look that happens during the act takes
            // the following step and does not repeat this one.
            steps_[next_++].act(modal);
            lookSoon();
        }
    }
    // ready tells whether the modal window is the one this step waits for; act then gets that same
    // window.
    struct Step {
        std::function<bool(QWidget*)> ready;
        std::function<void(QWidget*)> act;
    };
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer deadline_;
};

// Goes by object name, which also works for windows whose classes belong to the loaded library.
bool isWindow(QWidget* w, const char* name) {
    return w->objectName() == QLatin1String(name);
}

// The action runs from the event loop after the current step has returned, and is dropped if
// context is destroyed first.
void post(QObject* context, std::function<void()> action) {
    QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

void saveScreenshot(QWidget* window, const QString& name) {
    // The Russian-locale copy of a test runs beside the original: its pictures go to a folder of their own.
    const QString copy = qEnvironmentVariable("SUITE_TEST_COPY");
    // With SUITE_TEST_COPY set to ru, for example, the pictures go to screenshots/ru; without it
    // they go straight to screenshots.
    const QString folder = QStringLiteral(DRIVAX_BUILD_DIR "/screenshots") + (copy.isEmpty() ? QString() : u'/' + copy);
    QDir().mkpath(folder);
    EXPECT_TRUE(window->grab().save(folder + u'/' + name, "PNG")) << name.toStdString();
}

void setEdit(QWidget* window, const char* name, const QString& text) {
    auto* edit = window->findChild<TNumEdit*>(QString::fromLatin1(name));
    // A failed ASSERT leaves only this helper; the calling step goes on with the editor unset.
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(text);
}

// Sets up a state with the small catalogue of section A in the module folder and an empty user
// folder, so the tables come from the module folder.
class DrivaxDialogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::TestApplication();
        SetPrompter(&prompter_);
        testing::WriteCatalogTables(testing::SectionACatalog(), module_.path() + u'/');
        state_.ModuleFolder = module_.path() + u'/';
        state_.UserFolder = user_.path() + u'/';
        state_.MessageCaption = QStringLiteral("ВАНТРЕЛ-MURTEX 5");
        state_.BeltTypeNames = {QStringLiteral("кордтканевой"), QStringLiteral("кордшнуровой")};
    }
    // The prompter is a member of the fixture, so the plug-in must let go of it before the fixture
    // is destroyed.
    void TearDown() override { SetPrompter(nullptr); }

    // Blocks until the dialogue has ended. The tests below expect 1 for a finished calculation, 0
    // for one closed or refused, and -1 when the result path does not fit the buffer.
    int run(char* buffer, std::size_t size) {
        return RunDrivaxCalc(state_, nullptr, buffer, size, [this](MainWindow&) { script_.Start(); });
    }
    // Design inputs of the worked example, then the search.
    void designUntilResults() {
        // Only queues the steps for the main and the design window; the test adds what happens in
        // the results grid and then calls run().
        script_.Add([](QWidget* w) { return isWindow(w, "MainForm"); }, [](QWidget* w) {
            saveScreenshot(w, QStringLiteral("drivax-main-window.png"));
            auto* main = static_cast<MainWindow*>(w);
            post(w, [main] { main->DesignButton()->click(); });
        });
        script_.Add([](QWidget* w) { return isWindow(w, "FormProj"); }, [](QWidget* w) {
            setEdit(w, "edtU", QStringLiteral("2"));
            setEdit(w, "edtAw", QStringLiteral("500"));
            setEdit(w, "edtNkvt", QStringLiteral("3"));
            setEdit(w, "edtN1", QStringLiteral("1440"));
            setEdit(w, "edtKf", QStringLiteral("1.2"));
            auto* calc = static_cast<CalcWindow*>(w);
            EXPECT_TRUE(calc->CalcAction()->isEnabled());
            saveScreenshot(w, QStringLiteral("drivax-design-window.png"));
            post(w, [calc] { calc->CalcAction()->trigger(); });
        });
    }
    // Column 1 holds D1 as displayed text, so the search compares strings; -1 means that no row
    // has it.
    static int rowOfD1(ResultsWindow* results, const QString& d1) {
        for (int r = 0; r < results->Grid()->rowCount(); ++r) {
            if (results->Grid()->item(r, 1)->text() == d1) {
                return r;
            }
        }
        return -1;
    }

    RecordingPrompter prompter_;
    QTemporaryDir module_;
    QTemporaryDir user_;
    DriveState state_;
    DialogueScript script_;
};

TEST_F(DrivaxDialogueTest, EmptyPathFinishedDesignReturnsThePrivateResultFile) {
    designUntilResults();
    script_.Add([](QWidget* w) { return isWindow(w, "FormResProjCalc"); }, [](QWidget* w) {
        auto* results = static_cast<ResultsWindow*>(w);
        const int row = rowOfD1(results, QStringLiteral("125"));
        // On failure this returns from the step alone and leaves the grid open; the script's
        // deadline then closes it and the test ends.
        ASSERT_GE(row, 0);
        results->SelectRow(row);
        EXPECT_EQ(results->Grid()->item(row, 6)->text(), QStringLiteral("2"));
        EXPECT_EQ(results->Grid()->item(row, 7)->text(), QStringLiteral("1,631")) << "the reports' comma";
        // The captions wrap between words: every word fits its column, in the bold of a selected row's columns.
        QFont bold = results->Grid()->horizontalHeader()->font();
        // Bold text is usually wider, so the widths are measured with it even though no header is
        // bold yet.
        bold.setBold(true);
        for (int c = 1; c < results->Grid()->columnCount(); ++c)
            for (const QString& word :
                 results->Grid()->horizontalHeaderItem(c)->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                EXPECT_GT(results->Grid()->columnWidth(c), QFontMetrics(bold).horizontalAdvance(word) + 8)
                    << word.toStdString();
        EXPECT_LE(results->width(), results->screen()->availableGeometry().width()) << "and the window fits its screen";
        saveScreenshot(w, QStringLiteral("drivax-results-grid.png"));
        results->FinishCalculation();
    });
    // A buffer holding only blanks counts as no path given, so the plug-in makes a result file in
    // its private folder and returns the path here.
    char buffer[4096] = "  ";
    EXPECT_EQ(run(buffer, sizeof buffer), 1);
    EXPECT_TRUE(script_.Done());
    EXPECT_TRUE(prompter_.messages.isEmpty()) << prompter_.messages.join(u'|').toStdString();
    const QString path = QString::fromUtf8(buffer);
    EXPECT_TRUE(path.startsWith(PrivateRuntimeFolder())) << buffer;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[CalcData]\nNameBelt=A\n")));
    // Two brackets mean two sections, CalcData and IniData, and nothing else.
    EXPECT_EQ(text.count(u'['), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("\n[IniData]\nA_=500.00000000\nU_=2.00000000\nZmax=6\nTypeBelt=1\n"
                                             "N1=1440.00000000\nKf=1.20000000\nN=3.00000000\n")));
    // The result file stays after the call and belongs to the caller, so the test removes it.
    f.remove();
}

TEST_F(DrivaxDialogueTest, PathThatDoesNotFitIsAnErrorNotACut) {
    designUntilResults();
    script_.Add([](QWidget* w) { return isWindow(w, "FormResProjCalc"); },
                [](QWidget* w) { static_cast<ResultsWindow*>(w)->FinishCalculation(); });
    // Eight bytes cannot hold a path in the private folder with its closing zero. The call must
    // report that and leave the buffer empty, because a shortened path would name another file.
    char buffer[8] = "";
    EXPECT_EQ(run(buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
}

TEST_F(DrivaxDialogueTest, ClosedWithoutFinishingLeavesBufferAndFileAlone) {
    const QString path = module_.path() + QStringLiteral("/host.tas");
    const QByteArray original = "[SubjectCalc]\nS1=Привод\n[IniData]\nA_=700\nN1=960\nTypeBelt=0\n";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    script_.Add([](QWidget* w) { return isWindow(w, "MainForm"); }, [this](QWidget* w) {
        // The inputs are already in the state when the main window appears, so the file named in
        // the buffer was read before it.
        EXPECT_EQ(state_.A_, 700);
        EXPECT_EQ(state_.TypeBelt, 0);
        EXPECT_EQ(state_.SubjectText, QStringLiteral("Привод"));
        // Nothing has been calculated yet, so there is nothing to write.
        EXPECT_FALSE(static_cast<MainWindow*>(w)->WriteAction()->isEnabled());
        post(w, [w] { w->close(); });
    });
    QByteArray buffer = path.toUtf8();
    // The zero is appended explicitly so that size() counts it: the call is told the full
    // capacity, and the comparison at the end covers the terminator too.
    buffer.append('\0');
    const QByteArray before = buffer;
    EXPECT_EQ(run(buffer.data(), std::size_t(buffer.size())), 0);
    EXPECT_EQ(buffer, before);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);
}

TEST_F(DrivaxDialogueTest, SecondCallWhileADialogueRunsIsRefused) {
    // The call is not seen to return -2, so the 0 expected below shows that the inner call was
    // made and came back.
    int inner = -2;
    script_.Add([](QWidget* w) { return isWindow(w, "MainForm"); }, [this, &inner](QWidget* w) {
        char other[64] = "";
        // Called from within a step, while the outer dialogue is still in its modal loop. The
        // refusal has to return at once, without a second window.
        inner = RunDrivaxCalc(state_, nullptr, other, sizeof other);
        post(w, [w] { w->close(); });
    });
    char buffer[64] = "";
    EXPECT_EQ(run(buffer, sizeof buffer), 0);
    EXPECT_EQ(inner, 0);
}

TEST_F(DrivaxDialogueTest, CheckRoadEndsWhenTheUserLeavesTheCheckWindow) {
    script_.Add([](QWidget* w) { return isWindow(w, "MainForm"); }, [](QWidget* w) {
        auto* main = static_cast<MainWindow*>(w);
        post(w, [main] { main->CheckButton()->click(); });
    });
    script_.Add([](QWidget* w) { return isWindow(w, "FormProv"); }, [](QWidget* w) {
        setEdit(w, "edtAw", QStringLiteral("500"));
        setEdit(w, "edtU", QStringLiteral("2"));
        setEdit(w, "edtD1", QStringLiteral("160"));
        setEdit(w, "edtZmax", QStringLiteral("3"));
        // With N1 at 0 the value in column 7 becomes 0,000 in every row, while column 6 shows the
        // 3 entered as Zmax.
        setEdit(w, "edtN1", QStringLiteral("0"));
        EXPECT_FALSE(w->findChild<TNumEdit*>(QStringLiteral("edtKf"))->isEnabled());
        auto* calc = static_cast<CalcWindow*>(w);
        post(w, [calc] { calc->CalcAction()->trigger(); });
    });
    script_.Add([](QWidget* w) { return isWindow(w, "FormResProjCalc"); }, [](QWidget* w) {
        auto* results = static_cast<ResultsWindow*>(w);
        ASSERT_GT(results->Grid()->rowCount(), 0);
        for (int r = 0; r < results->Grid()->rowCount(); ++r) {
            EXPECT_EQ(results->Grid()->item(r, 6)->text(), QStringLiteral("3"));
            EXPECT_EQ(results->Grid()->item(r, 7)->text(), QStringLiteral("0,000"));
        }
        results->FinishCalculation();
    });
    // Finishing the results leads back to the check window, which the user has to close; after a
    // design the calculation window closes by itself. The call still returns 1, because a
    // calculation was finished.
    script_.Add([](QWidget* w) { return isWindow(w, "FormProv"); }, [](QWidget* w) { post(w, [w] { w->close(); }); });
    char buffer[4096] = "";
    EXPECT_EQ(run(buffer, sizeof buffer), 1);
    EXPECT_TRUE(script_.Done());
    QFile::remove(QString::fromUtf8(buffer));
}

// The real library with the tables built beside it, called as a host calls it.
TEST(DrivaxLibraryTest, ShippedLibraryFinishesADesignThroughItsEntryPoint) {
    testing::TestApplication();
    QTemporaryDir data;
    // Points the XDG data folder at an empty one, so that tables of the user who runs the tests
    // cannot take the place of those beside the library.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // RTLD_NOW resolves every function at loading, so a missing one fails here and not in the
    // middle of the dialogue; RTLD_LOCAL keeps the library's names apart from the test's own copy
    // of the code.
    void* library = ::dlopen(DRIVAX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    auto calc = reinterpret_cast<DrivaxCalcFunction>(::dlsym(library, "KestrumRun_DrivaxCalc"));
    ASSERT_NE(calc, nullptr);
    DialogueScript script;
    script.Add([](QWidget* w) { return isWindow(w, "MainForm"); }, [](QWidget* w) {
        saveScreenshot(w, QStringLiteral("drivax-library-main-window.png"));
        // The windows are made by the library's own code, so these steps use object names and Qt's
        // classes and do not cast to MainWindow or CalcWindow.
        auto* design = w->findChild<QPushButton*>(QStringLiteral("btnStrCalc"));
        post(w, [design] { design->click(); });
    });
    script.Add([](QWidget* w) { return isWindow(w, "FormProj"); }, [](QWidget* w) {
        const std::pair<const char*, const char*> inputs[] = {
            {"edtU", "2"}, {"edtAw", "500"}, {"edtNkvt", "3"}, {"edtN1", "1440"}, {"edtKf", "1.2"}};
        for (const auto& [name, text] : inputs) {
            w->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
        }
        QAction* calcAction = w->findChild<QAction*>(QStringLiteral("siCalc"));
        post(w, [calcAction] { calcAction->trigger(); });
    });
    script.Add([](QWidget* w) { return isWindow(w, "FormResProjCalc"); }, [](QWidget* w) {
        saveScreenshot(w, QStringLiteral("drivax-library-results-grid.png"));
        // Can be triggered directly, since finishing closes windows and opens no further one.
        w->findChild<QAction*>(QStringLiteral("siCalcOk"))->trigger();
    });
    // The entry point takes no callback, so a zero timer starts the script as soon as the
    // dialogue's event loop runs.
    QTimer::singleShot(0, [&script] { script.Start(); });
    char buffer[4096] = "";
    EXPECT_EQ(calc(nullptr, buffer, sizeof buffer), 1);
    EXPECT_TRUE(script.Done());
    QFile result(QString::fromUtf8(buffer));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly)) << buffer;
    const QByteArray text = result.readAll();
    EXPECT_TRUE(text.startsWith("[CalcData]\nNameBelt=")) << text.constData();
    EXPECT_TRUE(text.contains("\n[IniData]\nA_=500.00000000\n"));
    result.remove();
    ::dlclose(library);
    // The host goes on once the library is gone: nothing the call left to be done later runs the library's code.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The call above handles only deferred deletions; this one delivers the other events still
    // waiting.
    QCoreApplication::sendPostedEvents();
}

TEST(DrivaxLibraryTest, OnlyTheEntryPointIsVisible) {
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    void* library = ::dlopen(DRIVAX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    EXPECT_NE(reinterpret_cast<DrivaxCalcFunction>(::dlsym(library, "KestrumRun_DrivaxCalc")), nullptr);
    // A C++ function from the plug-in's namespace must not be found by its mangled name, so dlsym
    // has to give null.
    EXPECT_EQ(::dlsym(library, "_ZN7plugins6drivax5StateEv"), nullptr);
    ::dlclose(library);
}

}  // namespace
}  // namespace plugins::drivax
