// The browser's previews of the instantiated typo-size and its export, over the stand-in server linked in.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SettingsStore.h"

#include "outside/partsserver/Typesize.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillon {
namespace {

// The location closes with a bracket, so tests that compare a loaded location cut it with
// chopped(1) and expect a semicolon next: the form's location carries further values after the
// 5.5.
const QString kBolt = QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]");

// Each test gets its own message script, recorded request and temporary folder, so checks on the
// folder's whole content see only what that test wrote.
class UiPreviewTest : public testing::BrowserTest {
protected:
    void TearDown() override {
        // The handler installed by answerSave captures this fixture and writes into its asked
        // field, so it is dropped before the fixture goes away.
        SetSaveFileDialog({});
        BrowserTest::TearDown();
    }
    MainForm& open(const QString& document, const QString& location = kBolt) {
        MainForm& main = OpenBrowser(location, document);
        // The check is not fatal: a failure is recorded and the form is still returned, so a test
        // goes on with a browser that has no instantiated node.
        EXPECT_NE(main.InstantizedNode(), nullptr);
        return main;
    }
    static int requests(const QString& format) {
        // Counts log lines rather than calls in the client, so a preview served without a new
        // request leaves the number as it was. The count is not reset here: tests compare it with
        // a running total or with a value taken before the step.
        return int(testing::SessionLogLinesWith(QStringLiteral("REQUEST GetMethod(Format=\"%1\")").arg(format)).size());
    }
    // The save dialog answers with a name and a filter.
    void answerSave(const QString& fileName, int filterIndex) {
        // The request is copied into asked before the answer overwrites it, so tests can check the
        // name, filter and extension the form proposed. The name and index are captured by value
        // because the handler runs after answerSave has returned. Returning true stands for a
        // dialog the user accepted.
        SetSaveFileDialog([this, fileName, filterIndex](SaveFileRequest& request) {
            asked = request;
            request.fileName = fileName;
            request.filterIndex = filterIndex;
            return true;
        });
    }
    // Records each message box in boxes and takes replies from answers, so a reply has to be
    // queued before the call that asks.
    testing::ScriptedMessages messages;
    SaveFileRequest asked;
    QTemporaryDir folder;
};

TEST_F(UiPreviewTest, TheDrawingPreviewIsFetchedOncePerLocationAndOnlyOnTheModelPage) {
    MainForm& main = open(QStringLiteral("2D"));
    // On the picture page nothing is loaded.
    main.RefreshPreview();
    EXPECT_EQ(requests(QStringLiteral("PREVGIF")), 0);
    // Changing to the model page fetches the drawing by itself; no RefreshPreview is needed in
    // between.
    main.PicsPageChanged(MainForm::picsModel);
    EXPECT_EQ(requests(QStringLiteral("PREVGIF")), 1);
    EXPECT_FALSE(main.Preview2D().isNull());
    EXPECT_TRUE(main.Current2DLocation.startsWith(kBolt.chopped(1) + QLatin1Char(';'))) << main.Current2DLocation.toStdString();
    EXPECT_FALSE(main.PreviewWaitShown());
    // The same location again: no second request.
    main.RefreshPreview();
    EXPECT_EQ(requests(QStringLiteral("PREVGIF")), 1);
    // A change of page back and forth to the picture page loads nothing either.
    main.PicsPageChanged(MainForm::picsPicture);
    EXPECT_EQ(requests(QStringLiteral("PREVGIF")), 1);
    // A 2D document takes its preview from the drawing format alone, so no model file was asked
    // for through all the steps above.
    EXPECT_EQ(requests(QStringLiteral("WRL")), 0);
}

TEST_F(UiPreviewTest, TheModelOfTheBoltIsDrawnOnBlackAndShowAllReturnsInAHundredFrames) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    // The size is set before the model page is opened, so the image checked below is already drawn
    // at 300 by 240.
    main.PreviewResized(300, 240);
    main.PicsPageChanged(MainForm::picsModel);
    ASSERT_NE(main.Drawer(), nullptr);
    const T3DDrawer& drawer = *main.Drawer();
    EXPECT_TRUE(drawer.CurrentModelLocation().startsWith(kBolt.chopped(1) + QLatin1Char(';')));
    EXPECT_GT(drawer.TriangleCount(), 50);
    const QImage& image = drawer.Image();
    ASSERT_EQ(image.size(), QSize(300, 240));
    // The mask drops the alpha byte, so opaque black compares equal to 0. The corner pixel stands
    // for the background, which the bolt does not reach.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0u);
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
    // The image has 300 * 240 = 72000 pixels, so a little under 3 percent of them must differ from
    // black; a blank picture fails here.
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(requests(QStringLiteral("WRL")), 1);
    // At zoom 25 without a shift: 100 redraws, nothing moves.
    const int draws = main.PreviewDraws();
    // The redraws are compared as a difference because opening the page has already drawn the
    // model.
    main.NormalizePreview();
    EXPECT_EQ(main.PreviewDraws(), draws + 100);
    EXPECT_EQ(main.PreviewZoom(), 25);
    EXPECT_EQ(drawer.shiftX(), 0);
    EXPECT_EQ(drawer.shiftY(), 0);
    // Dragged with the right button by (130, -7) and zoomed to 60: back to the centred view at 25.
    main.PreviewMouseDown(Qt::RightButton, 10, 10);
    // From (10, 10) to (140, 3) the pointer moves by 130 to the right and 7 up. Screen y grows
    // downwards while shiftY grows upwards, so the shifts are 130 and +7.
    main.PreviewMouseMove(140, 3);
    main.PreviewMouseUp();
    EXPECT_EQ(drawer.shiftX(), 130);
    EXPECT_EQ(drawer.shiftY(), 7);
    main.SetPreviewZoom(60);
    main.NormalizePreview();
    EXPECT_EQ(drawer.shiftX(), 0);
    EXPECT_EQ(drawer.shiftY(), 0);
    EXPECT_EQ(main.PreviewZoom(), 25);
    // The same location again loads nothing.
    main.RefreshPreview();
    EXPECT_EQ(requests(QStringLiteral("WRL")), 1);
}

TEST_F(UiPreviewTest, ExportAppendsTheFilterExtensionAndWritesTheServerFile) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    ASSERT_TRUE(main.Controls().Visible(QStringLiteral("mExport")));
    ASSERT_TRUE(main.Controls().Enabled(QStringLiteral("mExport")));
    // The name already has an extension, but not that of filter 1, so .step is added after .txt
    // instead of replacing it.
    answerSave(folder.filePath(QStringLiteral("x.txt")), 1);
    main.ExportToAnyFormat();
    EXPECT_EQ(asked.fileName, QStringLiteral("Болт М8x50 ГОСТ 7798-70"));
    EXPECT_TRUE(asked.filter.startsWith(QStringLiteral("STEP AP203 (*.step)|*.step|")));
    EXPECT_TRUE(asked.filter.endsWith(QStringLiteral("(*.vpt)|*.vpt"))) << asked.filter.toStdString();
    EXPECT_EQ(asked.defaultExt, QStringLiteral("vpt"));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("x.txt.step"))));
    EXPECT_EQ(requests(QStringLiteral("STEP")), 1);
    // VRML: the model file itself.
    answerSave(folder.filePath(QStringLiteral("bolt.wrl")), 2);
    main.ExportToAnyFormat();
    QFile model(folder.filePath(QStringLiteral("bolt.wrl")));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QByteArray vrml = model.readAll();
    EXPECT_TRUE(vrml.startsWith("#VRML"));
    EXPECT_TRUE(messages.boxes.empty());
    // A solid other programs show whole: faces turned outward, closed, of the part's mass.
    namespace ps = outside::partsserver;
    const ps::testing::VrmlSolid solid = ps::testing::ReadVrmlSolid(vrml);
    EXPECT_EQ(solid.woundAgainstNormals, 0);
    EXPECT_EQ(solid.openEdges, 0);
    const ps::PartClass& bolt = *ps::testing::ShippedCatalog().findClass(QStringLiteral("CLS_BOLT_GOST7798"));
    // The type-size is looked up by parameters 1 and 3, the 8 and the 50 of kBolt, so the expected
    // mass comes from the catalog and not from the exported file.
    const double mass = ps::Mass(bolt, ps::FindTypesize(bolt, {{1, QStringLiteral("8")}, {3, QStringLiteral("50")}}));
    // The tolerance is relative: the volume of the mesh times the density may differ from the
    // catalog mass by 2 percent of that mass.
    EXPECT_NEAR(solid.volume * ps::testing::kSteelDensity, mass, 0.02 * mass);
}

// The save dialog itself, driven through its widgets: a name typed without an extension gets the extension of
// the filter chosen, once.
TEST_F(UiPreviewTest, APlainNameTypedInTheDialogGetsTheChosenFiltersExtensionOnce) {
    struct Case {
        const char* document;
        int downs;  // from the first filter
        const char* written;
    };
    // The number of key presses is one less than the 1-based filter index used elsewhere: 6
    // presses reach the seventh entry, .vpt.
    for (const Case& c : {Case{"3DSolid", 0, "plainname.step"}, Case{"3DSolid", 1, "plainname.wrl"},
                          Case{"3DSolid", 6, "plainname.vpt"}, Case{"2D", 0, "plainname.dxf"}}) {
        SCOPED_TRACE(c.written);
        // Each pass drops the previous browser and asks for a reload, so open builds one for its
        // own document. The form reference of an earlier pass must not be used after this.
        state.GUI.reset();
        connection.NeedReload = true;
        MainForm& main = open(QLatin1String(c.document));
        // A folder for each pass, so the listing below holds one file and not those of the passes
        // before.
        QTemporaryDir target;
        testing::UserScript user;
        // The script is set up before the export because ExportToAnyFormat does not return while
        // the modal dialog is open; the script runs inside that wait and closes the dialog with
        // Return.
        user.When([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr; }, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // A failed assertion leaves only this lambda, not the test, so the check of Finished
            // and the file listing still run.
            ASSERT_TRUE(types && name);
            for (int i = 0; i < c.downs; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            // Selecting all first makes the typed path replace the name the dialog proposes
            // instead of being added to it.
            QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(name, target.filePath(QStringLiteral("plainname")));
            QTest::keyClick(name, Qt::Key_Return);
        });
        main.ExportToAnyFormat();
        EXPECT_TRUE(user.Finished());
        // Comparing the whole listing also catches a doubled extension or a second file left
        // beside the right one.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QLatin1String(c.written)});
        EXPECT_TRUE(messages.boxes.empty()) << messages.Texts().join('|').toStdString();
    }
}

// Every entry of the export filter gives a file of its extension: the server names its method files as the
// client's format table expects.
struct ExportCase {
    const char* document;
    // Counted from 1, in the order of the entries in the dialog's filter string.
    int filterIndex;
    const char* extension;
};

// GoogleTest finds this overload through the namespace of ExportCase and prints a failing case as,
// for example, "2D dxf" instead of raw bytes.
void PrintTo(const ExportCase& c, std::ostream* os) {
    *os << c.document << " " << c.extension;
}

// The base fixture is already a test class, so only the parameter interface is added. The leading
// colons are needed because testing alone means quillon::testing here.
class UiExportFormatTest : public UiPreviewTest, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(UiExportFormatTest, EveryFilterEntryWritesTheServersFileUnderItsExtension) {
    const ExportCase& c = GetParam();
    MainForm& main = open(QLatin1String(c.document));
    const QString written = folder.filePath(QStringLiteral("part.") + QLatin1String(c.extension));
    answerSave(folder.filePath(QStringLiteral("part")), c.filterIndex);
    main.ExportToAnyFormat();
    // The filter string alternates descriptions and masks, so entry n has its mask at position 2n
    // - 1: entry 1 at 1, entry 2 at 3. This ties the index of the case to the extension it
    // expects.
    EXPECT_TRUE(asked.filter.split(QLatin1Char('|')).value(2 * c.filterIndex - 1).endsWith(QLatin1String(c.extension)));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QFileInfo(written).fileName()});
    EXPECT_TRUE(messages.boxes.empty()) << messages.Texts().join('|').toStdString();
    EXPECT_TRUE(testing::SessionLogLinesWith(QStringLiteral("ERROR IN EXPORT")).isEmpty());
}

// Entries 3 and 4 of the 3D filter are left out because the server refuses them; the next test
// covers those two.
INSTANTIATE_TEST_SUITE_P(
    Filters, UiExportFormatTest,
    ::testing::Values(ExportCase{"3DSolid", 1, "step"}, ExportCase{"3DSolid", 2, "wrl"}, ExportCase{"3DSolid", 5, "igs"},
                      ExportCase{"3DSolid", 6, "stl"},
                      ExportCase{"3DSolid", 7, "vpt"}, ExportCase{"2D", 1, "dxf"}, ExportCase{"2D", 2, "bmp"},
                      ExportCase{"2D", 3, "jpg"}, ExportCase{"2D", 4, "vfr"}),
    [](const ::testing::TestParamInfo<ExportCase>& info) {
        // Test names must be unique and made of letters, digits and underscores, hence document
        // and extension joined, as in 3DSolid_step.
        return std::string(info.param.document) + "_" + (std::string(info.param.extension) == "x_t" ? "xt" : info.param.extension);
    });

// A Parasolid or ACIS model is written by nothing here: the server refuses it and the user reads why; no file is made.
TEST_F(UiPreviewTest, AFormatTheServerDoesNotWriteIsToldAndNothingIsWritten) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    for (const auto& [index, format] : {std::pair{3, "SAT"}, std::pair{4, "XT"}}) {
        SCOPED_TRACE(format);
        // The boxes of the first format are cleared, so exactly one is expected in each pass. The
        // folder is shared by both passes and has to stay empty throughout.
        messages.boxes.clear();
        answerSave(folder.filePath(QStringLiteral("part")), index);
        main.ExportToAnyFormat();
        EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text,
                  QStringLiteral("Произошла ошибка при экспорте модели.\n\rЭкспорт отменен.\n\r"
                                 "Формат \"%1\" не поддерживается: сервер не записывает файлы этого формата")
                      .arg(QLatin1String(format)));
        EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Warning);
    }
}

TEST_F(UiPreviewTest, AnExtensionMissingFromTheTableAsksWithAnEmptyFormatAndTellsTheUser) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    const int before = requests(QString());
    // Index 0 names no entry of the filter, which counts from 1, so the extension can come only
    // from the file name.
    answerSave(folder.filePath(QStringLiteral("y.abc")), 0);
    main.ExportToAnyFormat();
    // One request for the filter, one for the file.
    EXPECT_EQ(requests(QString()), before + 2);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("y.abc"))));
    // The failure is logged once and shown once; unlike a refused format, the box has no line
    // giving a reason.
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("ERROR IN EXPORT:")).size(), 1);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Произошла ошибка при экспорте модели.\n\rЭкспорт отменен."));
}

TEST_F(UiPreviewTest, AnAssemblyGoesIntoAnEmptyFolderWithoutAskingAndANonEmptyOneOnlyOnYes) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    const QString empty = folder.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    answerSave(empty + QStringLiteral("/set.vas"), 0);
    main.ExportToAnyFormat();
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_TRUE(QFile::exists(empty + QStringLiteral("/set.vas")));
    // Into a folder holding a file: asked; No writes nothing.
    const QString full = folder.filePath(QStringLiteral("full"));
    QDir().mkpath(full);
    QFile other(full + QStringLiteral("/other.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // The reply is queued before the export, which asks and reads it within the same call.
    messages.answers.push_back(kMsgNo);
    answerSave(full + QStringLiteral("/set.vas"), 0);
    main.ExportToAnyFormat();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Question);
    EXPECT_FALSE(QFile::exists(full + QStringLiteral("/set.vas")));
}

TEST_F(UiPreviewTest, TheWidgetShowsThePreviewPageAndExportIsInTheMenu) {
    MainForm& main = open(QStringLiteral("3DSolid"));
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->resize(1100, 720);
    auto* pics = window->findChild<QTabWidget*>(QStringLiteral("pcPics"));
    ASSERT_NE(pics, nullptr);
    ASSERT_EQ(pics->count(), 2);
    // The page is changed through the tab widget, so the next check proves that the window passes
    // the change on to the form.
    pics->setCurrentIndex(1);
    EXPECT_EQ(main.PicsPageIndex(), MainForm::picsModel);
    ASSERT_NE(main.Drawer(), nullptr);
    auto* exportItem = window->findChild<QAction*>(QStringLiteral("mExport"));
    ASSERT_NE(exportItem, nullptr);
    EXPECT_TRUE(exportItem->isVisible());
    EXPECT_TRUE(exportItem->isEnabled());
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/BrowserModelPreview.png")));
    // The document is switched before the location is opened again, so the bolt is instantiated
    // for 2D and the refresh loads the drawing.
    main.SetDocumentID(QStringLiteral("2D"));
    ASSERT_TRUE(main.GoToLocation(kBolt));
    main.RefreshPreview();
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/BrowserDrawingPreview.png")));
}

}  // namespace
}  // namespace quillon
