// Drives the built plug-ins through the host stand-in, as the host's design library calls them: a
// plug-in folder with the library and its tables, a per-user data home, a data folder for the results.
#include "outside/host/PluginLibrary.h"
#include "outside/host/ScriptDriver.h"
#include "outside/host/tests/DesignHostRun.h"
#include "platform/testing/RequiredTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString libreOfficeTable = QStringLiteral(SUITE_SOURCE_DIR "/plugins/common/tests/data/lo-cp1251.dbf");

using HostRun = outside::host::testing::DesignHostRun;

// Lays out the three folders a call needs: the plug-ins with their tables, the per-user data home
// and the results. GoogleTest builds a new fixture for each test, so a test may delete a table or
// leave results behind without touching the next one.
class DesignHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(install.isValid() && dataHome.isValid() && results.isValid());
        installPlugin(QStringLiteral(PRESSEL_PATH), QStringLiteral("Pressel.so"));
        installPlugin(QStringLiteral(TENSEL_PATH), QStringLiteral("Tensel.so"));
        // The value tables are not shipped yet: LibreOffice's table stands in for them. The presence
        // tables are the ones the build wrote beside the library.
        for (int n = 0; n < 5; ++n) {
            // QFile::copy refuses to overwrite, which holds here because the install folder starts
            // empty. The same table is copied five times, as spces000.DBF to spces004.DBF.
            ASSERT_TRUE(QFile::copy(libreOfficeTable, tablePath(n)));
        }
        const QString built = QFileInfo(QStringLiteral(PRESSEL_PATH)).absolutePath();
        // The name comes from tablePath on both sides, so the build's file and the installed one
        // must be called the same.
        for (int n = 5; n < 9; ++n) {
            ASSERT_TRUE(QFile::copy(built + u'/' + QFileInfo(tablePath(n)).fileName(), tablePath(n))) << n;
        }
    }
    void installPlugin(const QString& built, const QString& name) {
        ASSERT_TRUE(QFile::copy(built, install.filePath(name)));
    }
    // Pads the number with zeros to three digits: 4 gives spces004.DBF.
    QString tablePath(int n) const {
        return install.filePath(QStringLiteral("spces%1.DBF").arg(n, 3, 10, QChar(u'0')));
    }
    // Lies under the data home that run() hands to the host as XDG_DATA_HOME, so the tests look
    // here and not in the real user's data.
    QString userFolder() const {
        return dataHome.filePath(QStringLiteral("Zorvan/Vantrel-3D/HELVO"));
    }
    // `target` is the data folder for the spring plug-ins, the data file for the V-belt plug-in.
    HostRun run(const QString& plugin, const QString& exportName, const QStringList& options,
                const QString& target = QString()) {
        // Options come first, then the three positional arguments the host insists on. The 20
        // second timeout is well below the minute RunDesignHost waits, so a dialogue the script
        // fails to end is normally closed by the host, and its output can still be examined,
        // instead of the process being killed with exit code -1. Only a null target falls back to
        // the results folder; an empty but non-null text is passed on as it is.
        return outside::host::testing::RunDesignHost(
            QStringLiteral(DESIGN_HOST_PATH), dataHome.path(),
            options + QStringList{QStringLiteral("--timeout"), QStringLiteral("20"), install.filePath(plugin), exportName,
                                  target.isNull() ? results.path() : target});
    }

    QTemporaryDir install;
    QTemporaryDir dataHome;
    QTemporaryDir results;
};

TEST_F(DesignHostTest, ResultTellsHowTheUserEndedTheDialogue) {
    // A file from an earlier calculation, 6 bytes long ("proj" plus CR and LF). It must come
    // through every case below unchanged.
    QFile previous(results.filePath(QStringLiteral("Pressel.tas")));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("proj\r\n");
    previous.close();

    // Each row pairs a script with the number the export must return; a null `shown` means that no
    // message box may be answered on the way. In the fifth row "no" returns to the form, so Esc is
    // still needed to end it. The last row sends two near misses of Alt+X, which must not raise
    // the question, and then rejects the form.
    const struct {
        const char* script;
        const char* exportName;
        int result;
        const char* shown;
    } cases[] = {
        {"key:Esc", "CalcProject", 0, nullptr},
        {"reject", "CalcVerify", 0, nullptr},
        {"accept", "CalcProject", 1, nullptr},
        {"key:Alt+X,yes", "CalcVerify", -1, "message: Pressel: Прервать работу программы ?"},
        {"key:Alt+X,no,key:Esc", "CalcProject", 0, "message: Pressel: Прервать работу программы ?"},
        {"key:Ctrl+X,key:Alt+Shift+X,reject", "CalcProject", 0, nullptr},
    };
    for (const auto& c : cases) {
        const HostRun r = run(QStringLiteral("Pressel.so"), QString::fromLatin1(c.exportName),
                              {QStringLiteral("--script"), QString::fromLatin1(c.script)});
        // This is the host's own exit code, which stays 0 even when the export returns -1; the
        // export's number appears only in the printed "result:" line.
        EXPECT_EQ(r.exitCode, 0) << c.script;
        EXPECT_TRUE(r.out.contains(QStringLiteral("result: %1\n").arg(c.result))) << c.script << "\n" << r.out.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("message: ")), c.shown != nullptr) << c.script;
        if (c.shown) {
            EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.shown))) << r.out.toStdString();
        }
        // The host lists files by name straight after the heading, so this matches only if
        // Pressel.tas comes first and still has 6 bytes.
        EXPECT_TRUE(r.out.contains(QStringLiteral("result files:\n  Pressel.tas 6\n"))) << r.out.toStdString();
    }
}

// The "ok" step answers the message box, and the "shot" step then waits for another modal window.
// As the driver prints "shot:" only after saving a picture, its absence from the output shows that
// no form came up.
TEST_F(DesignHostTest, MissingTableIsNamedAndNoFormIsShown) {
    QFile::remove(tablePath(4));
    const HostRun r = run(QStringLiteral("Pressel.so"), QStringLiteral("CalcProject"),
                          {QStringLiteral("--script"), QStringLiteral("ok,shot:") + results.filePath(QStringLiteral("x.png"))});
    EXPECT_TRUE(r.out.contains(QStringLiteral("message: Pressel: База spces004.DBF не доступна\n") + tablePath(4)
                               + QStringLiteral(": файл не найден\n")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("\nresult: 0\n"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("shot:"))) << "no form followed the message";
    const QStringList copied = QDir(userFolder()).entryList(QDir::Files, QDir::Name);
    // Nine tables were installed and one was removed, so the other eight must still reach the
    // user's folder.
    EXPECT_EQ(copied.size(), 8);
    EXPECT_FALSE(copied.contains(QStringLiteral("spces004.DBF")));
}

// With --no-application the host registers its script start as a Qt pre-routine, which runs when
// the plug-in constructs its QApplication. The printed shot line therefore proves both that the
// application was made and that the driver worked inside it. The host has no window in this mode,
// so the parent passed is null as well.
TEST_F(DesignHostTest, PluginMakesItsOwnApplicationWhenTheHostHasNone) {
    const QString shot = results.filePath(QStringLiteral("form.png"));
    const HostRun r = run(QStringLiteral("Tensel.so"), QStringLiteral("CalcProject"),
                          {QStringLiteral("--no-application"), QStringLiteral("--script"),
                           QStringLiteral("shot:") + shot + QStringLiteral(",key:Esc")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("shot: %1 (Tensel. Проектный расчет пружины растяжения)\n").arg(shot)))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("result: 0\n"))) << r.out.toStdString();
    EXPECT_FALSE(QImage(shot).isNull());
}

// Unlike the test above, the host does have an application here; only the parent pointer is null.
TEST_F(DesignHostTest, WithoutAParentWindowTheDialogueStillRuns) {
    const HostRun r = run(QStringLiteral("Tensel.so"), QStringLiteral("CalcVerify"),
                          {QStringLiteral("--no-parent"), QStringLiteral("--script"), QStringLiteral("accept")});
    EXPECT_TRUE(r.out.contains(QStringLiteral("result: 1\n"))) << r.out.toStdString();
}

// The V-belt plug-in takes a data file rather than a folder; the host hands it over in a buffer of its
// own and reports no path when the user leaves without results.
TEST_F(DesignHostTest, DrivaxLeftWithoutResultsLeavesTheDataFileAsItWas) {
    // SetUp installs just the two spring plug-ins, so the V-belt one is added by the tests that
    // use it.
    installPlugin(QStringLiteral(DRIVAX_PATH), QStringLiteral("Drivax.so"));
    const QString dataFile = results.filePath(QStringLiteral("drive.drivax_dat"));
    QFile inputs(dataFile);
    ASSERT_TRUE(inputs.open(QIODevice::WriteOnly));
    inputs.write("[Data]\r\nN=3\r\n");
    inputs.close();
    const QString shot = results.filePath(QStringLiteral("drivax-main.png"));

    const HostRun r = run(QStringLiteral("Drivax.so"), QStringLiteral("KestrumRun_DrivaxCalc"),
                          {QStringLiteral("--script"), QStringLiteral("shot:") + shot + QStringLiteral(",reject")}, dataFile);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(QStringLiteral("result: 0\n"))) << r.out.toStdString();
    // The host prints this line only for result 1, so it must be missing here.
    EXPECT_FALSE(r.out.contains(QStringLiteral("data file: "))) << r.out.toStdString();
    // The same QFile is opened again after the host has ended, to compare the file byte for byte
    // with what was written.
    ASSERT_TRUE(inputs.open(QIODevice::ReadOnly));
    EXPECT_EQ(inputs.readAll(), QByteArray("[Data]\r\nN=3\r\n"));
    EXPECT_FALSE(QImage(shot).isNull());
}

// A whole V-belt design through the host, by keys alone and by click steps: the design window's
// calculation, the results' finish, and the data file written back.
TEST_F(DesignHostTest, DrivaxDesignIsFinishedByKeysAndByClicks) {
    installPlugin(QStringLiteral(DRIVAX_PATH), QStringLiteral("Drivax.so"));
    const QString built = QFileInfo(QStringLiteral(DRIVAX_PATH)).absolutePath() + u'/';
    // The calculation needs these tables beside the installed library, unlike the test above,
    // which leaves before calculating.
    for (const char* table : {"murtex_b11.dbf", "murtex_b12.dbf", "murtex_b13.dbf", "murtex_b14.dbf"}) {
        ASSERT_TRUE(QFile::copy(built + QString::fromLatin1(table), install.filePath(QString::fromLatin1(table)))) << table;
    }
    // Both scripts take the same path through three windows. Each "window:" step holds the script
    // until the named window is the active modal one; without it a key could be posted to the
    // window before, since a key step acts on whichever modal window is up.
    const QStringList scripts = {
        QStringLiteral("window:MainForm,key:Tab,key:Space,window:FormProj,key:Ctrl+Return,window:FormResProjCalc,key:Ctrl+Return"),
        QStringLiteral("window:MainForm,click:btnStrCalc,window:FormProj,click:siCalc,window:FormResProjCalc,click:Закончить"),
    };
    for (const QString& script : scripts) {
        const QString dataFile = results.filePath(QStringLiteral("drive.drivax_dat"));
        QFile inputs(dataFile);
        // Truncating matters in the second round: the first has left its results in this file, and
        // a leftover [CalcData] would satisfy the last check even if nothing new were written.
        ASSERT_TRUE(inputs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        inputs.write("[IniData]\r\nA_=500\r\nU_=2\r\nN=3\r\nN1=1440\r\nKf=1.2\r\nZmax=6\r\nTypeBelt=1\r\n");
        inputs.close();
        const HostRun r = run(QStringLiteral("Drivax.so"), QStringLiteral("KestrumRun_DrivaxCalc"),
                              {QStringLiteral("--script"), script}, dataFile);
        EXPECT_TRUE(r.out.contains(QStringLiteral("result: 1\n"))) << script.toStdString() << "\n" << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("data file: ") + dataFile)) << r.out.toStdString();
        // The inputs have no such section, and the host prints the file's contents after the call,
        // so finding it shows that the results were written.
        EXPECT_TRUE(r.out.contains(QStringLiteral("[CalcData]"))) << r.out.toStdString();
    }
}

// On a desktop with a window manager, which places the host's window when it is shown: the plug-in's form opens over
// the host's window, not at the corner of the screen (where a form centred over a window not yet placed would be).
TEST_F(DesignHostTest, TheFormOpensOverTheHostsWindowOnADesktop) {
    // RunDesignHost forces the offscreen platform, which has no window manager, so this test
    // builds a session of its own: xvfb-run starts an X server, openbox runs in it, and openbox
    // starts the script that calls the host.
    SUITE_REQUIRE_X_SERVER(xvfbRun);
    SUITE_REQUIRE_PROGRAM(openbox, "openbox", "openbox");
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // The host uses this as XDG_RUNTIME_DIR, which is expected to be accessible to its owner only.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString out = runtime.filePath(QStringLiteral("host.out"));
    const QString session = runtime.filePath(QStringLiteral("session.sh"));
    {
        // What the window manager starts once it runs: the host's call, then the manager's end.
        QFile script(session);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The commands run in order: the host's output and errors go to the report file, and only
        // then is openbox told to exit, which ends xvfb-run and lets the wait below return. The
        // seven values are filled in by one arg() call, so a percent sign within a path is not
        // taken for another placeholder.
        script.write(QStringLiteral("#!/bin/sh\nQT_QPA_PLATFORM=xcb XDG_DATA_HOME='%1' XDG_RUNTIME_DIR='%2' '%3' --timeout 20 "
                                    "--script place,reject '%4' CalcProject '%5' >'%6' 2>&1\n'%7' --exit\n")
                         .arg(dataHome.path(), runtime.path(), QStringLiteral(DESIGN_HOST_PATH),
                              install.filePath(QStringLiteral("Pressel.so")), results.path(), out, openbox)
                         .toUtf8());
        // Closing writes out the buffered text before openbox runs the file, which also needs the
        // execute permission set next.
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QProcess desktop;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Keeps the session off the desktop the tests may be running on; xvfb-run sets DISPLAY for its
    // own server.
    env.remove(QStringLiteral("DISPLAY"));
    desktop.setProcessEnvironment(env);
    desktop.setProcessChannelMode(QProcess::ForwardedChannels);
    desktop.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x1024x24"), openbox,
                            QStringLiteral("--sm-disable"), QStringLiteral("--startup"), session});
    ASSERT_TRUE(desktop.waitForFinished(120000)) << "the desktop did not end";
    QFile report(out);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(report.readAll());
    // Captures 1 to 4 are the form's x, y, width and height, 5 to 8 the host window's. The object
    // name may be empty and positions may be negative. "over none" does not match, so a form
    // without an owner fails the test.
    const QRegularExpression place(QStringLiteral("place: \\S* (-?\\d+),(-?\\d+) (\\d+)x(\\d+) over (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    const QRegularExpressionMatch m = place.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const auto n = [&m](int i) { return m.captured(i).toInt(); };
    const QRect form(n(1), n(2), n(3), n(4));
    const QRect host(n(5), n(6), n(7), n(8));
    // Only the centre has to lie inside, so a form larger than the host's window can pass. For a
    // form at 100,80 of 400x300 the centre is 299,229, which is inside a 640x480 window at 50,40.
    EXPECT_TRUE(host.contains(form.center())) << text.toStdString();
    // Guards the check above: with the host's window at the left edge, a form opened at the corner
    // of the screen could pass too.
    EXPECT_GT(host.left(), 0) << "the window manager placed the host's window: " << text.toStdString();
}

TEST(ScriptDriverTest, StepsAreCheckedBeforeTheyRun) {
    EXPECT_TRUE(outside::host::ScriptDriver::BadSteps({QStringLiteral("click:siCalc"), QStringLiteral("window:FormProj"),
                                                       QStringLiteral("key:Ctrl+Return"), QStringLiteral("yes")})
                    .isEmpty());
    // "click:" has its prefix but no name after it, and "press:x" has no known prefix. Both come
    // back unchanged and in script order, as the host prints them before it refuses to run.
    EXPECT_EQ(outside::host::ScriptDriver::BadSteps({QStringLiteral("click:"), QStringLiteral("press:x")}),
              (QStringList{QStringLiteral("click:"), QStringLiteral("press:x")}));
}

// Loads the plug-ins into the test's own process, without the host program. Each pass has its own
// PluginLibrary, which closes the library at the end of the pass.
TEST(PluginLibraryTest, OnlyTheEntryPointsAreVisible) {
    for (const char* path : {PRESSEL_PATH, TENSEL_PATH}) {
        outside::host::PluginLibrary library;
        QString error;
        ASSERT_TRUE(library.Load(QString::fromLocal8Bit(path), &error)) << error.toStdString();
        EXPECT_NE(library.Resolve("CalcProject", &error), nullptr);
        EXPECT_NE(library.Resolve("CalcVerify", &error), nullptr);
        // The shared units stay inside each library, so two plug-ins never share a dictionary.
        EXPECT_EQ(library.Resolve("_ZN7plugins13TheTranslatorEv", &error), nullptr);
        // The V-belt export belongs to another plug-in, so the spring libraries must not offer it.
        EXPECT_EQ(library.Resolve("KestrumRun_DrivaxCalc", &error), nullptr);
    }
    outside::host::PluginLibrary missing;
    QString error;
    // A failed load must return false and also pass on the loader's text, which the host prints
    // for the user.
    EXPECT_FALSE(missing.Load(QStringLiteral("/nonexistent/Pressel.so"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
