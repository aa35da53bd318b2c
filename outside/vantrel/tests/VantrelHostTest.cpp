#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QMap>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <signal.h>

#include <functional>

#include "ornil2/base/options/tests/OptionsFixture.h"
#include "outside/ornil1/String.h"
#include "platform/files/WriteLock.h"
#include "platform/testing/OutsideProgram.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Unprivileged.h"
#include "platform/testing/Waiting.h"
#include "platform/testing/WriteFaults.h"

namespace {

using namespace ornil2;
using namespace ornil2::testing;

struct HostRun {
    int code = -1;
    QString out, err;
};

class VantrelHostTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        // The library in the host takes the host's folder as its installation.
        SetInstallationFolder(u16(QFileInfo(VANTREL_HOST).absolutePath() + "/"));
    }

    HostRun host(const QStringList& args, const QString& locale = QString()) {
        QProcess p;
        p.setWorkingDirectory(cwd());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!locale.isEmpty()) env.insert("LC_ALL", locale);
        p.setProcessEnvironment(env);
        p.start(VANTREL_HOST, args);
        HostRun r;
        if (!p.waitForFinished(60000)) return r;
        r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The host run with these words on an X server of the test's own (OpenGL contexts need a display); its output
    // is merged into `out`.
    HostRun hostOnDisplay(const QStringList& words) {
        HostRun r;
        QString failure;
        const QString xvfbRun = suite::testing::FindXServerRun(failure);
        if (xvfbRun.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return r;
        }
        QProcess p;
        p.setWorkingDirectory(cwd());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(xvfbRun, QStringList{"-a", "-s", "-screen 0 640x480x24", VANTREL_HOST} + words);
        if (!p.waitForFinished(90000)) {
            ADD_FAILURE() << "the X server run did not end";
            return r;
        }
        r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAll());
        return r;
    }

    // A picture of the host's screen taken by the suite's screenshot tool on an X server of the test's own while
    // the host runs with these words; null (with a failure) when none was taken.
    QImage screenshot(const char* name, const QStringList& words) {
        QString failure;
        const QString xvfbRun = suite::testing::FindXServerRun(failure);
        if (xvfbRun.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            return {};
        }
        const QString picture = QStringLiteral(VANTREL_ARTIFACT_DIR) + "/" + name;
        QFile::remove(picture);
        QProcess p;
        p.setWorkingDirectory(cwd());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(xvfbRun, QStringList{"-a", "-s", "-screen 0 1024x768x24", VANTREL_SCREENSHOT_TOOL, picture, VANTREL_HOST} + words);
        if (!p.waitForFinished(90000)) {
            ADD_FAILURE() << "the X server run did not end";
            return {};
        }
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        const QImage image(picture);
        EXPECT_FALSE(image.isNull()) << "no picture at " << picture.toStdString();
        return image;
    }

    static QMap<QString, QString> values(const QString& out) {
        QMap<QString, QString> map;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            const int eq = line.indexOf(" = ");
            if (eq > 0) map.insert(line.left(eq), line.mid(eq + 3));
        }
        return map;
    }
};

TEST_F(VantrelHostTest, PathsAgreeWithTheLibrarysOwnResolution) {
    QDir().mkpath(userConfig() + "/Sys");
    QDir().mkpath(path("home/Documents"));
    writeFile(userConfig() + "/vantrel.ini", "[Directories]\nLibs=..\\Libs\nPrj=" + path("p/my.prj").toUtf8() + "\n");
    const HostRun r = host({"paths"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QMap<QString, QString> shown = values(r.out);
    EXPECT_EQ(shown["IniFile"], userConfig() + "/vantrel.ini");
    EXPECT_EQ(shown["Sys"], qs(GetSystemSysPath()));
    EXPECT_EQ(shown["Sys"], userConfig() + "/Sys");
    EXPECT_EQ(shown["Work"], qs(GetSystemWorkPath()));
    EXPECT_EQ(shown["Work"], path("home/Documents"));
    EXPECT_EQ(shown["Temp"], qs(GetSystemTempPath()));
    EXPECT_EQ(shown["Libs"], qs(GetSystemLibsPath()));
    EXPECT_EQ(shown["Appl"], qs(GetApplPath()));
    EXPECT_EQ(shown["Cfg"], qs(GetConfigFileName()));
    EXPECT_EQ(shown["Prj"], path("p/my.prj"));
    EXPECT_EQ(shown["Pictures"], qs(GetSystemPicturesPath()));
    EXPECT_EQ(shown["ExprCollection"], qs(GetExprCollectionName()));
    EXPECT_EQ(shown["ShowSplash"], "Yes");
    EXPECT_EQ(shown.size(), 20);
}

TEST_F(VantrelHostTest, ApiLogIsWrittenWhereTheIniSays) {
    const HostRun none = host({"api-log", "x"});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("APILogFile")) << none.err.toStdString();
    writeFile(userConfig() + "/vantrel.ini", "[Files]\nAPILogFile=" + path("api.log").toUtf8() + "\n");
    const HostRun r = host({"api-log", "document", "opened"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray log = readFile(path("api.log"));
    EXPECT_TRUE(log.startsWith("Vantrel API start - ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\n\ndocument opened\n")) << log.toStdString();
}

TEST_F(VantrelHostTest, OptionSetIsStoredInTheConfigurationCatalog) {
    const HostRun set = host({"options", "set", "FileOpt.autosaveTimeout", "5"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    const QString cfg = userConfig() + "/vantrel.cfg";
    const QByteArray listing = python("import olefile, sys\n"
                                      "o = olefile.OleFileIO(sys.argv[1])\n"
                                      "print(sorted('/'.join(e) for e in o.listdir() if not e[-1].startswith('\\x03')))\n",
                                      {cfg});
    EXPECT_EQ(listing.trimmed(), "['20008/20067']");
    const HostRun listed = host({"options"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains("FileOpt.autosaveTimeout (20008, 20067, 606) = 5\n"));
    EXPECT_TRUE(listed.out.contains("EnvDrawOpt.CSPen (20200, 14004, 514) = 146 146 146, 1, SOLID\n"));
    EXPECT_TRUE(listed.out.contains("ObjsOpt.\"constraintColor     \" (20200, 20340, 630) = 0 255 255\n"));
    EXPECT_EQ(listed.out.count('\n'), 280);
}

TEST_F(VantrelHostTest, RepeatedKeysAreNamedByTheirItemIds) {
    const HostRun ambiguous = host({"options", "set", "ObjsOpt.sysColors", "1 2 3"});
    EXPECT_EQ(ambiguous.code, 1);
    EXPECT_TRUE(ambiguous.err.contains("stands for 24 items")) << ambiguous.err.toStdString();
    const HostRun set = host({"options", "set", "ObjsOpt.20212", "1 2 3"});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    EXPECT_TRUE(host({"options"}).out.contains("ObjsOpt.sysColors (20200, 20212, 644) = 1 2 3\n"));
    const HostRun flag = host({"options", "set", "FileOpt.20141", "yes"});
    EXPECT_EQ(flag.code, 0) << flag.err.toStdString();
    EXPECT_EQ(host({"options", "set", "FileOpt.nothing", "1"}).code, 1);
}

TEST_F(VantrelHostTest, UnknownCommandsGetTheUsage) {
    EXPECT_EQ(host({}).code, 2);
    const HostRun r = host({"frobnicate"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("usage: vantrel-host paths"));
}

// The user's road: a window watching a file hears of another program's change within two seconds,
// though the observer's period is a minute (the file system's notice starts a pass at once).
TEST_F(VantrelHostTest, WatchWindowHearsAnotherProgramsChange) {
    const QString file = path("cwd/notes.txt");
    writeFile(file, "first\n");
    QProcess p;
    p.setWorkingDirectory(cwd());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(VANTREL_HOST, {"watch", file});
    QString out;
    const auto waitFor = [&](const QString& text) {
        while (!out.contains(text) && p.waitForReadyRead(suite::testing::kDeadlineMs))
            out += QString::fromUtf8(p.readAllStandardOutput());
        return out.contains(text);
    };
    ASSERT_TRUE(waitFor(QString::fromUtf8("Открыт"))) << out.toStdString();
    QElapsedTimer clock;
    clock.start();
    writeFile(file, "changed by another program\n");
    EXPECT_TRUE(waitFor(QString::fromUtf8("Файл изменен другой программой: ") + file)) << out.toStdString();
    // Told by the file system at once, not by the observer's one-minute look.
    EXPECT_LT(clock.elapsed(), 30000);
    p.terminate();
    if (!p.waitForFinished(suite::testing::kDeadlineMs)) p.kill();
    p.waitForFinished();
}

// The extended file dialog as a user meets it: opened by the host on an X server of the test's own, in the folder of
// the name it was given, its filter on the text files. The picture is kept beside the test program for a person
// to look at; it is not compared with a reference.
TEST_F(VantrelHostTest, ScreenshotOfTheFileDialog) {
    writeFile(path("cwd/docs/notes.txt"), "notes\n");
    writeFile(path("cwd/docs/plan.txt"), "plan\n");
    writeFile(path("cwd/docs/picture.png"), "png\n");
    const QImage image = screenshot("vantrel-file-dialog.png", {"file-dialog", "open", path("cwd/docs/notes.txt")});
    ASSERT_FALSE(image.isNull());
    // The dialog covers a good part of the screen; a message box in its place would cover a small part of it.
    const QRgb background = image.pixel(0, 0);
    qsizetype covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) covered += image.pixel(x, y) != background;
    }
    EXPECT_GT(covered, 120000) << "the file dialog is not on the screen";
}

// The version block the build writes into the system library, as the host shows it; a file without one says so.
TEST_F(VantrelHostTest, VersionOfTheLibraryAndOfFiles) {
    HostRun own = host({"version"});
    ASSERT_EQ(own.code, 0) << own.err.toStdString();
    QMap<QString, QString> v = values(own.out);
    EXPECT_EQ(v.value("FileVersion"), SUITE_VERSION);
    EXPECT_EQ(v.value("OriginalFilename"), "libOrnil2.so");
    EXPECT_EQ(v.value("FileDescription"), QString::fromUtf8("Системная библиотека ВАНТРЕЛ"));
    EXPECT_EQ(v.value("Language"), QString::fromUtf8("Русский (Россия)"));
    // An object file carrying the block (the version fuzz target's seed) and a file without one.
    HostRun seed = host({"version", QStringLiteral(VERSION_SEEDS_DIR) + "/small.o"});
    EXPECT_EQ(seed.code, 0) << seed.err.toStdString();
    EXPECT_EQ(values(seed.out).value("InternalName"), "Ornil2");
    writeFile(path("cwd/plain.txt"), "no block\n");
    HostRun plain = host({"version", "plain.txt"});
    EXPECT_EQ(plain.code, 1);
    EXPECT_TRUE(plain.err.contains("no version information")) << plain.err.toStdString();
}

TEST_F(VantrelHostTest, FileDialogCommandNeedsItsWords) {
    EXPECT_EQ(host({"file-dialog", "print"}).code, 2);
    EXPECT_EQ(host({"watch"}).code, 2);
}

TEST_F(VantrelHostTest, StyleLibrariesAreFilledListedAndRewritten) {
    const QString lib = path("мои стили.lib");
    const HostRun added = host({"stylelib", "add", lib, "10"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    EXPECT_EQ(added.out.trimmed(), "1\tISO 02 штриховая линия");
    ASSERT_EQ(host({"stylelib", "add", lib, "13"}).code, 0);

    const HostRun listed = host({"stylelib", "list", lib, "1"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    EXPECT_EQ(listed.out, "1\tISO 02 штриховая линия\n2\tISO 05 штрихпунктирная линия (дл. штрих 2 пунктира)\nstyles = 2\n");
    EXPECT_EQ(python("import olefile, sys\n"
                     "ole = olefile.OleFileIO(sys.argv[1])\n"
                     "print(sorted(e[0] for e in ole.listdir() if not e[0].startswith('\\x03')))\n",
                     {lib})
                  .trimmed(),
              QByteArray("['1.000000', '2.000000']"));
    EXPECT_EQ(host({"stylelib", "list", lib, "2"}).code, 1) << "not a hatch library";

    const QByteArray before = readFile(lib);
    const HostRun rewritten = host({"stylelib", "rewrite", lib});
    ASSERT_EQ(rewritten.code, 0) << rewritten.err.toStdString();
    EXPECT_EQ(readFile(lib + ".bak"), before);
    EXPECT_EQ(host({"stylelib", "list", lib, "1"}).out, listed.out);
    EXPECT_EQ(QDir(path("")).entryList({"vs*.tmp"}, QDir::Files).size(), 0) << "no copy left behind";
}

TEST_F(VantrelHostTest, SystemStylesAreDrawnAsPenMoves) {
    const QString file = path("moves.txt");
    // Numbers stay in the C form under a locale with a decimal comma.
    const HostRun r = host({"draw-styles", "--moves", file}, "ru_RU.UTF-8");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // ISO 02 (style 10): seven dashes of 82/7 mm and six gaps of 3 mm, read by another program
    // (pieces below 0.1 micrometre left out: the dashes are stretched in single precision).
    const QByteArray runs = python("import sys\n"
                                   "moves = [l.split('\\t') for l in open(sys.argv[1]) if l.startswith('10\\t')]\n"
                                   "x = 0.0; out = []\n"
                                   "for _, pen, mx, my in moves:\n"
                                   "    mx = float(mx)\n"
                                   "    if mx - x > 1e-4: out.append(('d' if pen == 'down' else 'g', round(mx - x, 4)))\n"
                                   "    x = mx\n"
                                   "print(out)\n",
                                   {file});
    QByteArray want = "[";
    for (int i = 0; i < 7; ++i) want += QByteArray(i ? ", " : "") + "('d', 11.7143)" + (i < 6 ? ", ('g', 3.0)" : "");
    want += "]";
    EXPECT_EQ(runs.trimmed(), want);
    const QByteArray text = readFile(file);
    EXPECT_TRUE(text.startsWith("0\tup\t0\t0\n0\tdown\t100\t0\n")) << "style 0 is solid";
    EXPECT_TRUE(text.contains("\n23\t")) << "all 24 styles";
    EXPECT_FALSE(text.contains(',')) << "no decimal comma";
    EXPECT_EQ(host({"draw-styles"}).code, 2);
}

// The host's DDE on the session bus: one run serves, other runs send to it.
TEST_F(VantrelHostTest, DdeSendReachesAServingHostInAnotherProcess) {
    const QString service = "VantrelTest" + QString::number(QCoreApplication::applicationPid());
    QProcess serve;
    serve.setWorkingDirectory(cwd());
    serve.start(VANTREL_HOST, {"dde", "serve", service});
    QByteArray served;
    const auto waitFor = [&](const QByteArray& what) {
        while (!served.contains(what) && serve.waitForReadyRead(suite::testing::kDeadlineMs))
            served += serve.readAllStandardOutput();
        return served.contains(what);
    };
    ASSERT_TRUE(waitFor("serving com.zorvan.Dde." + service.toUtf8())) << served.toStdString()
                                                                        << serve.readAllStandardError().toStdString();
    HostRun r = host({"dde", "send", service, "OPEN", "  Файл один.txt "});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(waitFor("open: Файл один.txt\n")) << served.toStdString();
    // Sent without waiting by a run that ends at once, to a server that answers late: it still runs (a server
    // refuses callers that left the bus before it answered, so the sender stays until the answer came).
    ::kill(pid_t(serve.processId()), SIGSTOP);
    QProcess sender;
    sender.start(VANTREL_HOST, {"dde", "send", service, "echo", "later", "0"});
    EXPECT_EQ(suite::testing::WaitForLine(sender), "sent") << sender.readAllStandardError().toStdString();
    ::kill(pid_t(serve.processId()), SIGCONT);
    EXPECT_TRUE(sender.state() == QProcess::NotRunning || sender.waitForFinished(30000));
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor("echo: later\n")) << served.toStdString();
    r = host({"dde", "send", service, "close", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("did not run close")) << r.err.toStdString();
    r = host({"dde", "send", service + "Nobody", "open", "x"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("no DDE service")) << r.err.toStdString();
    r = host({"dde", "serve", service});
    EXPECT_EQ(r.code, 1) << "the name is taken";
    EXPECT_EQ(host({"dde", "send", service, "open"}).code, 2);
    serve.kill();
    serve.waitForFinished(suite::testing::kDeadlineMs);
}

TEST_F(VantrelHostTest, SystemStylesAreDrawnIntoAPicture) {
    // Kept with the test run's artifacts, for a look.
    const QString file = QStringLiteral(VANTREL_ARTIFACT_DIR "/draw-styles.png");
    const HostRun r = host({"draw-styles", "--png", file});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    // 100 mm at 96 dpi between margins of 16 pixels; a row of 16 pixels a style.
    EXPECT_EQ(picture.size(), QSize(377 + 32, 24 * 16 + 32));
    for (int n = 0; n < 24; ++n) {
        const int y = 16 + 16 * n + 8;
        int inked = 0;
        for (int x = 0; x < picture.width(); ++x) inked += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(inked, 40) << "style " << n;
        if (n == 0) { EXPECT_GE(inked, 377) << "style 0 is solid"; }
        if (n == 10) { EXPECT_LT(inked, 377 - 6 * 10) << "ISO 02 has six gaps of 3 mm"; }
    }
}

// Every lit pixel of one picture has a lit pixel of the other in its 3 × 3 neighbourhood; the count of those
// that have none. The last pixels of a horizontal run may reach two pixels further: a wide raster pen ends in a
// round cap of half its width beyond the end, an OpenGL line of that width (GL 1.1) has no cap.
int unmatched(const QImage& a, const QImage& b, std::string* where = nullptr) {
    auto lit = [](const QImage& image, int x, int y) {
        return x >= 0 && y >= 0 && x < image.width() && y < image.height() && (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    };
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!lit(a, x, y)) continue;
            const bool runEnd = !lit(a, x - 2, y) || !lit(a, x - 1, y) || !lit(a, x + 1, y) || !lit(a, x + 2, y);
            const int reach = runEnd ? 3 : 1;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -reach; dx <= reach && !near; ++dx) near = lit(b, x + dx, y + dy);
            if (!near && where) *where += "(" + std::to_string(x) + ", " + std::to_string(y) + ") ";
            count += !near;
        }
    return count;
}

// The same sheet drawn through OpenGL on Mesa (an X server of the test's own: Qt makes GL contexts on a
// display) and through the raster back end; both pictures are kept with the run's artifacts.
TEST_F(VantrelHostTest, SystemStylesDrawnThroughOpenGlAgreeWithTheRasterPicture) {
    const QString raster = QStringLiteral(VANTREL_ARTIFACT_DIR "/draw-styles-raster.png");
    const QString gl = QStringLiteral(VANTREL_ARTIFACT_DIR "/draw-styles-gl.png");
    QFile::remove(gl);
    ASSERT_EQ(host({"draw-styles", "--png", raster}).code, 0);
    const HostRun drawn = hostOnDisplay({"draw-styles", "--gl", gl});
    ASSERT_EQ(drawn.code, 0) << drawn.out.toStdString();
    const QImage a(raster), b(gl);
    ASSERT_FALSE(b.isNull());
    ASSERT_EQ(a.size(), b.size());
    int inked = 0;
    for (int x = 0; x < b.width(); ++x) inked += (b.pixel(x, 16 + 8) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GE(inked, 377) << "style 0 is a solid line through OpenGL too";
    std::string where;
    EXPECT_EQ(unmatched(a, b, &where), 0) << "raster pixels without an OpenGL one near: " << where;
    where.clear();
    EXPECT_EQ(unmatched(b, a, &where), 0) << "OpenGL pixels without a raster one near: " << where;
    // Without a display no context can be made: the command says so and writes nothing.
    QFile::remove(gl);
    const HostRun headless = host({"draw-styles", "--gl", gl});
    if (headless.code != 0) {
        EXPECT_TRUE(headless.err.contains("OpenGL")) << headless.err.toStdString();
        EXPECT_FALSE(QFile::exists(gl));
    }
}

// The styles window drawn through OpenGL in a QOpenGLWidget, as a user opens it; the picture is kept.
TEST_F(VantrelHostTest, ScreenshotOfTheOpenGlStylesWindow) {
    const QImage image = screenshot("vantrel-styles-gl.png", {"styles", "--gl"});
    ASSERT_FALSE(image.isNull());
    // The window's white area and the dark lines and names on it.
    qsizetype white = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            white += (c & 0xFFFFFF) == 0xFFFFFF;
            dark += qGray(c) < 96;
        }
    EXPECT_GT(white, 150000) << "no white window on the screen";
    EXPECT_GT(dark, 24 * 150) << "no lines on the window";
}

} // namespace

namespace {

// A document saved again leaves its previous copy "<document>.bak" beside it with the document's own mode: whoever
// may read the document may read its copy, and nobody else.
TEST_F(VantrelHostTest, TheCopyASaveLeavesBesideADocumentHasTheDocumentsMode) {
    const QString doc = path("записка.vdw");
    ASSERT_EQ(host({"doc", "save", doc, "Первый текст"}).code, 0);
    for (const mode_t mode : {mode_t(0644), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(doc).constData(), mode), 0);
        const HostRun saved = host({"doc", "save", doc, "Новый текст"});
        ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(doc + ".bak").constData(), &st), 0) << "no copy beside the document";
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(VantrelHostTest, DocumentsAreSavedOpenedAndGuardedAgainstASecondEditor) {
    const QString doc = path("записка.vdw");
    const HostRun saved = host({"doc", "save", doc, "Текст записки", "--password", "тайна"});
    ASSERT_EQ(saved.code, 0) << saved.err.toStdString();
    const HostRun opened = host({"doc", "open", doc}, "ru_RU.UTF-8");
    ASSERT_EQ(opened.code, 0) << opened.err.toStdString();
    for (const char* line : {"type: 3", "text: Текст записки", "stamp 1: 25", "regimes: 4, current Полный", "protected: yes",
                             "storage: Vantrel, 1 item(s)", "preview: 4x3", "editing: yes"})
        EXPECT_TRUE(opened.out.contains(QString::fromUtf8(line))) << line << "\n" << opened.out.toStdString();
    EXPECT_TRUE(QRegularExpression("created: \\d\\d\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d").match(opened.out).hasMatch());
    EXPECT_EQ(python("import olefile, sys\n"
                     "ole = olefile.OleFileIO(sys.argv[1])\n"
                     "print(ole.exists('_VD_I/_DI_D'), ole.exists('_DUS_D/_DUS_F'), ole.exists('Content'))\n",
                     {doc})
                  .trimmed(),
              QByteArray("True True True"));

    // One run holds the document; a second learns who edits it and cannot save over it.
    QProcess holder;
    holder.setWorkingDirectory(cwd());
    holder.start(VANTREL_HOST, {"doc", "open", doc, "--hold"});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray held;
    while (!held.contains("holding") && holder.waitForReadyRead(30000)) held += holder.readAllStandardOutput();
    ASSERT_TRUE(held.contains("holding")) << held.toStdString();
    const HostRun second = host({"doc", "open", doc});
    EXPECT_TRUE(second.out.startsWith("read-only: being edited by ")) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("editing: no"));
    const QByteArray before = readFile(doc);
    EXPECT_EQ(host({"doc", "save", doc, "чужой текст"}).code, 1);
    EXPECT_EQ(readFile(doc), before);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_TRUE(host({"doc", "open", doc}).out.contains("editing: yes")) << "the holder let go";

    QFile cut(path("обрезан.vdw"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(before.left(900));
    cut.close();
    const HostRun damaged = host({"doc", "open", cut.fileName()});
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.err.contains("Неверная структура файла\n\"" + QFileInfo(cut).absoluteFilePath() + "\""))
        << damaged.err.toStdString();
}

TEST_F(VantrelHostTest, LibrariesAreShownWalkedAndChangedAsTrees) {
    const QString lib = path("крепёж.lib"), other = path("other.lib"), models = path("models.lib");
    ASSERT_EQ(host({"tree", "new", lib}).code, 0);
    ASSERT_EQ(host({"tree", "new", models, "--3d"}).code, 0);
    const HostRun made = host({"tree", lib, "mkdir:Болты", "item:М6=болт шесть", "item:М8=болт восемь", "select:",
                               "mkdir:Гайки", "select:Болты", "comment:метрические|ГОСТ", "select:", "rename:Крепёж",
                               "list"});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    EXPECT_EQ(made.out, QStringLiteral("+ Крепёж\n  > Болты  # метрические; ГОСТ\n    - М6\n    - М8\n  > Гайки\n"));
    const HostRun read = host({"tree", lib, "select:Болты|М8", "text", "select:Болты", "copy", "select:Гайки", "paste",
                               "paste", "list"});
    ASSERT_EQ(read.code, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("text: болт восемь"));
    EXPECT_TRUE(read.out.contains("  > Гайки\n    > Болты  # метрические; ГОСТ\n      - М6\n      - М8\n"
                                  "    > Болты::1  # метрические; ГОСТ\n"))
        << read.out.toStdString();
    // A rebuild keeps the tree; what the other kind of library cannot take is refused and nothing changes.
    EXPECT_EQ(host({"tree", lib, "rebuild"}).code, 0);
    EXPECT_TRUE(host({"tree", lib, "select:Гайки|Болты::1|М6", "text"}).out.contains("text: болт шесть"));
    const QByteArray before = readFile(models);
    const HostRun refused = host({"tree", lib, "select:Болты", "copy", "open:" + models, "paste"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("another kind")) << refused.err.toStdString();
    EXPECT_EQ(readFile(models), before);
    EXPECT_EQ(host({"tree", lib, "select:Гайки", "rename:"}).code, 1);
    EXPECT_TRUE(host({"tree", lib, "select:Болты||М6"}).err.contains("there is no node"));
    writeFile(other, "not a container");
    EXPECT_TRUE(host({"tree", other, "list"}).err.contains("cannot open"));
}

TEST_F(VantrelHostTest, ScreenshotOfALibraryTree) {
    const QString lib = path("lib.lib");
    ASSERT_EQ(host({"tree", "new", lib}).code, 0);
    ASSERT_EQ(host({"tree", lib, "mkdir:Bolts", "item:M6=six", "item:M8=eight", "select:", "mkdir:Nuts", "select:Bolts|M8"})
                  .code,
              0);
    const QImage image = screenshot("vantrel-tree.png", {"tree", lib, "select:Bolts|M8", "show"});
    ASSERT_FALSE(image.isNull());
    // The folder images of the sections are drawn in their yellow.
    qsizetype yellow = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 150 && c.blue() < 120;
        }
    EXPECT_GT(yellow, 40) << "no node images on the screen";
}


// ---------------------------------------------------------------- writes that fail, writers at once

// Every command that writes a file, each with the commands that make the file it changes beforehand: a write the
// disk refuses (the file-size limit of the host's process) or a folder the user may not change ends the command
// with exit 1, and leaves the folder as it was.
struct HostWriteCase {
    const char* name;
    QStringList folders;                  // below the test's root: the folders the write may change
    std::vector<QStringList> preparation;  // host commands run first ("{lib}" is libs/a.lib, "{doc}" libs/a.vdw)
    QStringList write;
    const char* warning = nullptr;  // the file-write warning the write must show, naming the file in the folder
};

std::string NameOfHostWrite(const ::testing::TestParamInfo<HostWriteCase>& info) { return info.param.name; }

class HostWriteFaultTest : public VantrelHostTest, public ::testing::WithParamInterface<HostWriteCase> {
protected:
    QStringList words(QStringList list) const {
        for (QString& w : list) w.replace("{lib}", path("libs/a.lib")).replace("{doc}", path("libs/a.vdw"));
        return list;
    }
    void prepare() {
        QDir().mkpath(path("libs"));
        QByteArray ini = "[Directories]\n";
        for (int i = 0; i < 200; ++i) ini += "Old" + QByteArray::number(i) + "=" + QByteArray(20, 'o') + "\n";
        writeFile(userConfig() + "/vantrel.ini", ini + "[Files]\nExprCollection=/x/collection.vxc\n");
        for (const QStringList& command : GetParam().preparation) {
            const HostRun r = host(words(command));
            ASSERT_EQ(r.code, 0) << command.join(' ').toStdString() << ": " << r.err.toStdString();
        }
    }
    QString warning() const {
        return "Ошибка записи файла\n\"" + path(GetParam().folders.front()) + "/" + GetParam().warning + "\"";
    }
    QMap<QString, QByteArray> content() const {
        QMap<QString, QByteArray> all;
        for (const QString& folder : GetParam().folders) all.insert(suite::testing::FolderContent(path(folder)));
        return all;
    }
};

TEST_P(HostWriteFaultTest, AWriteTheDiskRefusesEndsWithExitOneAndChangesNothing) {
    prepare();
    const auto before = content();
    const suite::testing::LimitedRun run =
        suite::testing::RunProgramUnderFileSizeLimit(VANTREL_HOST, words(GetParam().write), 1024, cwd());
    EXPECT_EQ(run.exitCode, 1) << run.output.toStdString() << run.errors.toStdString();
    if (GetParam().warning) { EXPECT_TRUE(QString::fromUtf8(run.errors).contains(warning())) << run.errors.toStdString(); }
    EXPECT_EQ(content(), before);
}

TEST_P(HostWriteFaultTest, AWriteIntoAReadOnlyFolderEndsWithExitOneAndChangesNothing) {
    SUITE_RUN_UNPRIVILEGED();
    prepare();
    const auto before = content();
    HostRun run;
    {
        std::vector<std::unique_ptr<suite::testing::ReadOnlyFolder>> readOnly;
        for (const QString& folder : GetParam().folders)
            readOnly.push_back(std::make_unique<suite::testing::ReadOnlyFolder>(path(folder)));
        run = host(words(GetParam().write));
    }
    EXPECT_EQ(run.code, 1) << run.out.toStdString() << run.err.toStdString();
    if (GetParam().warning) { EXPECT_TRUE(run.err.contains(warning())) << run.err.toStdString(); }
    EXPECT_EQ(content(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, HostWriteFaultTest,
    ::testing::Values(
        HostWriteCase{"ConfigurationCatalog",
                      {"config/Zorvan/Vantrel/13"},
                      {{"options", "set", "FileOpt.autosaveTimeout", "5"}, {"options", "set", "ObjsOpt.20212", "1 2 3"}},
                      {"options", "set", "EnvDrawOpt.undoStepsCount", "7"},
                      "vantrel.cfg"},
        HostWriteCase{"Ini",
                      {"config/Zorvan/Vantrel/13"},
                      {},
                      {"options", "set", "IniOpt.systemWorkPath", "/new/work"},
                      "vantrel.ini"},
        HostWriteCase{"StyleLibraryAdd",
                      {"libs"},
                      {{"stylelib", "add", "{lib}", "10"}, {"stylelib", "add", "{lib}", "13"}},
                      {"stylelib", "add", "{lib}", "11"}},
        HostWriteCase{"StyleLibraryRewrite",
                      {"libs"},
                      {{"stylelib", "add", "{lib}", "10"}, {"stylelib", "add", "{lib}", "13"}},
                      {"stylelib", "rewrite", "{lib}"}},
        HostWriteCase{"DocumentLibrary",
                      {"libs"},
                      {{"tree", "new", "{lib}"}, {"tree", "{lib}", "mkdir:Болты", "item:М6=болт шесть"}},
                      {"tree", "{lib}", "mkdir:Гайки"}},
        HostWriteCase{"Document", {"libs"}, {{"doc", "save", "{doc}", "Текст записки"}}, {"doc", "save", "{doc}", "Новый текст"}}),
    NameOfHostWrite);

// An INI in Windows-1251 or in UTF-16: "options set" changes its one line in the file's encoding and leaves every
// other byte as it was.
TEST_F(VantrelHostTest, OptionSetKeepsTheIniInItsOwnEncoding) {
    const auto cp1251 = [](const QString& text) {
        QByteArray bytes;
        for (const QChar c : text) bytes += char(outside::ornil1::UnicodeToCp1251(c.unicode()));
        return bytes;
    };
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text) bytes += char(c.unicode() & 0xFF), bytes += char(c.unicode() >> 8);
        return bytes;
    };
    const QString before = "; Настройки чертёжника\r\n[Directories]\r\nWork=/дом/старое\r\nArchive=/дом/архив\r\n"
                           "[Окно]\r\nЦвет=255 0 0\r\n";
    QString after = before;
    after.replace("Work=/дом/старое", "Work=/дом/новое");
    for (const auto& encode : {std::function<QByteArray(const QString&)>(cp1251), std::function<QByteArray(const QString&)>(utf16)}) {
        const QString ini = userConfig() + "/vantrel.ini";
        writeFile(ini, encode(before));
        const HostRun set = host({"options", "set", "IniOpt.systemWorkPath", "/дом/новое"});
        EXPECT_EQ(set.code, 0) << set.err.toStdString();
        EXPECT_EQ(readFile(ini), encode(after));
    }
}

// Sixteen runs of the host at once, each storing one change into the same file: every change is kept, each run
// that says so got its turn, and no number is handed out twice.
TEST_F(VantrelHostTest, SixteenHostsWritingOneIniKeepEveryKey) {
    const QString ini = userConfig() + "/vantrel.ini";
    writeFile(ini, "; written by hand\n[Directories]\n");
    const QStringList items{"m_bShowSplash",   "systemCfgFName",      "systemPrjFName",     "systemDskFName",
                            "systemTempPath",  "systemWorkPath",      "systemSysPath",      "systemLibsPath",
                            "systemTemplatesPath", "systemProfilesPath", "systemSheetMtPath", "systemNorvexPath",
                            "systemMltTplsPath", "systemPDCPath",     "systemPicturesPath", "exprCollectionName"};
    const auto valueOf = [&](int i) { return i == 0 ? QStringLiteral("No") : path("values/v%1").arg(i); };
    const auto runs = suite::testing::RunProgramsAtOnce(
        VANTREL_HOST, 16, [&](int i) { return QStringList{"options", "set", "IniOpt." + items[i], valueOf(i)}; }, cwd());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(runs[std::size_t(i)].exitCode, 0) << items[i].toStdString() << ": " << runs[std::size_t(i)].errors.toStdString();
    const QString text = QString::fromUtf8(readFile(ini));
    EXPECT_TRUE(text.startsWith("; written by hand\n[Directories]\n")) << text.toStdString();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(text.contains("=" + valueOf(i) + "\n")) << items[i].toStdString() << " lost:\n" << text.toStdString();
    EXPECT_EQ(QDir(userConfig()).entryList(QDir::Files | QDir::Hidden), QStringList{"vantrel.ini"});
}

// Twelve runs of the host at once, each changing one option of the configuration catalog: a run that finds the file
// changed by another run meanwhile is asked whether to overwrite it, answers no on the terminal and stores nothing;
// it says so and ends with 1. Every run that ends with 0 has its value stored; every run that ends with 1 left its
// option as it was.
TEST_F(VantrelHostTest, TwelveHostsChangingTheConfigurationSayWhetherTheirChangeWasStored) {
    const QStringList items{"drawInvisibleViewsFrame",  "drawAssociativeViewsFrame", "showInvisibleLayersOfSelected",
                            "displayCS",                "holeDefectSystem",          "showViewsNumbers",
                            "showLayersNumbers",        "embRasterEditSavDPI",       "embRasterEditDefaultApp",
                            "editFillingOnlyAsBorder",  "editRasterOnlyAsBorder",    "groupUndo"};
    const auto valueOf = [&](int i) { return i < 9 ? QStringLiteral("No") : QStringLiteral("Yes"); };
    const auto runs = suite::testing::RunProgramsAtOnce(
        VANTREL_HOST, 12, [&](int i) { return QStringList{"options", "set", "EnvDrawOpt." + items[i], valueOf(i)}; },
        cwd());
    const HostRun listed = host({"options"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    int stored = 0;
    for (int i = 0; i < 12; ++i) {
        const auto& run = runs[std::size_t(i)];
        const QString item = "EnvDrawOpt." + items[i];
        const QString out = QString::fromUtf8(run.output), err = QString::fromUtf8(run.errors);
        const bool now = listed.out.contains(QRegularExpression(QRegularExpression::escape(item) + " \\([^)]*\\) = " + valueOf(i) + "\n"));
        if (run.exitCode == 0) {
            ++stored;
            EXPECT_EQ(out, item + " = " + valueOf(i) + "\n") << err.toStdString();
            EXPECT_TRUE(now) << item.toStdString() << " said it was stored:\n" << listed.out.toStdString();
        } else {
            EXPECT_EQ(run.exitCode, 1) << err.toStdString();
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
            EXPECT_TRUE(err.contains(item + " not stored: its file was changed by another program")) << err.toStdString();
            EXPECT_FALSE(now) << item.toStdString() << " said it was not stored";
        }
    }
    EXPECT_GT(stored, 0);
}

TEST_F(VantrelHostTest, SixteenHostsAddingToOneStyleLibraryKeepEveryStyleUnderItsOwnNumber) {
    const QString lib = path("общие стили.lib");
    ASSERT_EQ(host({"stylelib", "add", lib, "0"}).code, 0);
    const auto runs = suite::testing::RunProgramsAtOnce(
        VANTREL_HOST, 16, [&](int i) { return QStringList{"stylelib", "add", lib, QString::number(i % 24)}; }, cwd());
    QSet<QString> numbers;
    for (const auto& run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        numbers.insert(QString::fromUtf8(run.output).section('\t', 0, 0));
    }
    EXPECT_EQ(numbers.size(), 16) << "a number was handed out twice";
    EXPECT_FALSE(numbers.contains("1")) << "the first style keeps its number";
    const HostRun listed = host({"stylelib", "list", lib, "1"});
    EXPECT_TRUE(listed.out.endsWith("styles = 17\n")) << listed.out.toStdString();
}

TEST_F(VantrelHostTest, SixteenHostsMakingSectionsInOneDocumentLibraryKeepEverySection) {
    const QString lib = path("крепёж.lib");
    ASSERT_EQ(host({"tree", "new", lib}).code, 0);
    const auto runs = suite::testing::RunProgramsAtOnce(
        VANTREL_HOST, 16, [&](int i) { return QStringList{"tree", lib, QStringLiteral("mkdir:Раздел %1").arg(i)}; }, cwd());
    for (const auto& run : runs) EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const HostRun listed = host({"tree", lib, "list"});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(listed.out.contains(QStringLiteral("> Раздел %1\n").arg(i))) << i << "\n" << listed.out.toStdString();
}

// A run that does not get its turn within the wait says so and changes nothing.
TEST_F(VantrelHostTest, AHostThatDoesNotGetItsTurnReportsTheOpenError) {
    const QString lib = path("стили.lib");
    ASSERT_EQ(host({"stylelib", "add", lib, "0"}).code, 0);
    const QByteArray before = readFile(lib);
    // Held by another process: the test's own.
    const suite::files::WriteLock held(lib);
    ASSERT_TRUE(held.held());
    const HostRun refused = host({"stylelib", "add", lib, "3"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Ошибка открытия библиотеки\n\"" + lib + "\"")) << refused.err.toStdString();
    EXPECT_EQ(readFile(lib), before);
}

// The sheet of styles with what a user of the host sees of styles: a user style of a library, the styles' names
// in text styles, a hatch and paper widths; printed to PDF and drawn into a metafile as well.
TEST_F(VantrelHostTest, TheSheetOfStylesTakesAUserStyleTextsAHatchAndPaperWidths) {
    const QString library = path("curves.lib");
    const HostRun added = host({"stylelib", "add", library, "10"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const QString number = added.out.section('\t', 0, 0);
    const auto draw = [&](const QString& file, QStringList options) {
        const HostRun r = host(QStringList{"draw-styles", "--png", file} + options);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return QImage(file);
    };
    const QImage sheet = draw(path("sheet.png"), {"--user", library, number, "--texts", "--hatch"});
    ASSERT_FALSE(sheet.isNull());
    // 155 mm wide (the line and its names), 25 rows and the hatch's 25 mm high, at 96 dpi between margins of 16.
    EXPECT_EQ(sheet.size(), QSize(int(155 * 96 / 25.4) + 32, int(std::lround((25 * 16 * 25.4 / 96 + 25) * 96 / 25.4)) + 32));
    const auto inkedInRow = [](const QImage& image, int row, int from, int to) {
        int count = 0;
        for (int x = from; x < to; ++x) count += (image.pixel(x, 16 + 16 * row + 8) & 0xFFFFFF) != 0xFFFFFF;
        return count;
    };
    const int lineEnd = 16 + 378;
    // The user's copy of ISO 02 draws as the system style does.
    EXPECT_EQ(inkedInRow(sheet, 24, 0, lineEnd), inkedInRow(sheet, 10, 0, lineEnd));
    // Names in the text styles' navy beside the rows.
    int navy = 0;
    for (int y = 16; y < 16 + 25 * 16; ++y)
        for (int x = lineEnd; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            navy += c.blue() > 100 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_GT(navy, 200) << "no names beside the rows";
    // The hatch: ink on most of its diagonals, inside its rectangle below the rows.
    const int hatchTop = 16 + 25 * 16 + int(5 * 96 / 25.4) + 4;
    int hatched = 0;
    for (int x = 20; x < int(60 * 96 / 25.4); ++x) hatched += (sheet.pixel(x, hatchTop) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(hatched, 10) << "no hatch lines";
    // Paper widths: at 300 dpi the main line is as thick as its paper width makes it, not as on the screen.
    const auto thickness = [](const QImage& image, int x, int row, int rowPixels, int margin) {
        int count = 0;
        for (int y = margin + row * rowPixels; y < margin + (row + 1) * rowPixels; ++y)
            count += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        return count;
    };
    const QImage screen = draw(path("screen300.png"), {"--dpi", "300"});
    const QImage paper = draw(path("paper300.png"), {"--dpi", "300", "--paper"});
    const int row300 = int(std::lround(16 * 300 / 96.0));
    EXPECT_GT(thickness(paper, 200, 0, row300, row300), thickness(screen, 200, 0, row300, row300));
    // The same sheet printed to PDF and drawn into a metafile.
    const HostRun pdf = host({"draw-styles", "--pdf", path("sheet.pdf"), "--user", library, number, "--hatch"});
    ASSERT_EQ(pdf.code, 0) << pdf.err.toStdString();
    EXPECT_TRUE(readFile(path("sheet.pdf")).startsWith("%PDF"));
    const HostRun metafile = host({"draw-styles", "--metafile", path("sheet.pic"), "--hatch"});
    ASSERT_EQ(metafile.code, 0) << metafile.err.toStdString();
    EXPECT_GT(QFileInfo(path("sheet.pic")).size(), 0);
    // A style the library does not hold is said, and nothing is written.
    const HostRun missing = host({"draw-styles", "--png", path("none.png"), "--user", library, "999"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("no curve style")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(path("none.png")));
    EXPECT_EQ(host({"draw-styles", "--moves", path("m.txt"), "--hatch"}).code, 2);
}

// The sheet's options through OpenGL: the user style and the hatch lie where the raster back end draws them, the
// names are drawn beside the rows, and paper widths thicken the main line at a printer's resolution.
TEST_F(VantrelHostTest, TheSheetsOptionsDrawThroughOpenGlAsOnTheRaster) {
    const QString library = path("curves.lib");
    const HostRun added = host({"stylelib", "add", library, "10"});
    ASSERT_EQ(added.code, 0) << added.err.toStdString();
    const QString number = added.out.section('\t', 0, 0);
    const QStringList options{"--user", library, number, "--hatch"};
    ASSERT_EQ(host(QStringList{"draw-styles", "--png", path("raster.png")} + options).code, 0);
    const HostRun gl = hostOnDisplay(QStringList{"draw-styles", "--gl", path("gl.png")} + options);
    ASSERT_EQ(gl.code, 0) << gl.out.toStdString();
    const QImage raster(path("raster.png")), drawn(path("gl.png"));
    ASSERT_EQ(raster.size(), drawn.size());
    std::string where;
    EXPECT_EQ(unmatched(raster, drawn, &where), 0) << "raster pixels without an OpenGL one near: " << where;
    where.clear();
    EXPECT_EQ(unmatched(drawn, raster, &where), 0) << "OpenGL pixels without a raster one near: " << where;
    // Names in the text styles' navy beside the rows.
    ASSERT_EQ(hostOnDisplay({"draw-styles", "--gl", path("texts.png"), "--texts"}).code, 0);
    const QImage texts(path("texts.png"));
    int navy = 0;
    for (int y = 16; y < 16 + 24 * 16; ++y)
        for (int x = 16 + 378; x < texts.width(); ++x) {
            const QColor c = texts.pixelColor(x, y);
            navy += c.blue() > 100 && c.red() < 80 && c.green() < 80;
        }
    EXPECT_GT(navy, 200) << "no names beside the rows";
    // The main line at 300 dpi, with screen and with paper widths.
    const int row300 = int(std::lround(16 * 300 / 96.0));
    const auto thickness = [row300](const QImage& image) {
        int count = 0;
        for (int y = row300; y < 2 * row300; ++y) count += (image.pixel(200, y) & 0xFFFFFF) != 0xFFFFFF;
        return count;
    };
    ASSERT_EQ(hostOnDisplay({"draw-styles", "--gl", path("screen.png"), "--dpi", "300"}).code, 0);
    ASSERT_EQ(hostOnDisplay({"draw-styles", "--gl", path("paper.png"), "--dpi", "300", "--paper"}).code, 0);
    EXPECT_GT(thickness(QImage(path("paper.png"))), thickness(QImage(path("screen.png"))));
}

// A tree taken into memory changes its file only when saved; the tree window's menus are the host's resources.
TEST_F(VantrelHostTest, ATreeInMemoryIsSavedWholeAndTheWindowsMenusComeFromTheHostsResources) {
    const QString lib = path("memory.lib");
    ASSERT_EQ(host({"tree", "new", lib}).code, 0);
    const QByteArray before = readFile(lib);
    const HostRun changed = host({"tree", "--memory", lib, "mkdir:Болты", "list"});
    ASSERT_EQ(changed.code, 0) << changed.err.toStdString();
    EXPECT_TRUE(changed.out.contains("> Болты"));
    EXPECT_EQ(readFile(lib), before) << "not saved";
    ASSERT_EQ(host({"tree", "--memory", lib, "mkdir:Болты", "save"}).code, 0);
    EXPECT_TRUE(host({"tree", lib, "list"}).out.contains("> Болты"));
    EXPECT_EQ(host({"tree", lib, "save"}).code, 1) << "a tree on its file has nothing to save";
    const HostRun menus = host({"tree", lib, "menus"});
    ASSERT_EQ(menus.code, 0) << menus.err.toStdString();
    EXPECT_TRUE(menus.out.contains("Файл\tОбновить\tF5")) << menus.out.toStdString();
    EXPECT_TRUE(menus.out.contains("Правка\tНовый раздел...\tIns")) << menus.out.toStdString();
}

// A tree in memory is saved only in its turn among the file's writers: while another program holds the file's
// write lock the save is refused and the file keeps what that program wrote.
TEST_F(VantrelHostTest, ATreeInMemoryIsNotSavedOverAnotherWriter) {
    const QString lib = path("shared.lib");
    ASSERT_EQ(host({"tree", "new", lib}).code, 0);
    ASSERT_EQ(host({"tree", lib, "mkdir:Винты"}).code, 0);
    const QByteArray before = readFile(lib);
    const suite::files::WriteLock held(lib);
    ASSERT_TRUE(held.held());
    const HostRun refused = host({"tree", "--memory", lib, "mkdir:Болты", "save"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("being written by another program")) << refused.err.toStdString();
    EXPECT_EQ(readFile(lib), before);
}

} // namespace
