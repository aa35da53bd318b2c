// The export attributes: the user's file and its upkeep from the example, the list window and the editor, and
// what the provider hands the host after a pick.

#include "quillon/ui/ExtraProps.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/Content.h"
#include "quillon/component/Norvex.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/TextFile.h"

#include "platform/files/WriteLock.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillon {
namespace {

namespace bo = outside::bosimple;

// Lays out the records of an attribute file: caption, attribute name and flag on a line each, then
// an empty line that closes the record. The fields must come in threes and in that order.
QStringList records(std::initializer_list<const char*> fields) {
    QStringList lines;
    int k = 0;
    for (const char* field : fields) {
        lines << QString::fromUtf8(field);
        // The count is raised before the test, so the empty line follows the 3rd, 6th and 9th
        // field: six fields give eight lines. A last group of fewer than three would stay without
        // its closing line.
        if (++k % 3 == 0)
            lines << QString();
    }
    return lines;
}

// Gives each case a start with neither an example nor a user's file, so a case writes just the
// ones it needs. Message boxes are recorded and answered by the scripted messages instead of
// waiting for a user.
class UiExtraPropsTest : public testing::InProcessContentTest {
protected:
    void SetUp() override {
        InProcessContentTest::SetUp();
        example = ExtraProps::GetExamplFileName();
        // The folder has to be there before the lock beside the example is taken and before a case
        // writes the example.
        QDir().mkpath(QFileInfo(example).absolutePath());
        // The example lies beside the test program, one file for every case: the cases, run at once in processes
        // of their own, take turns with it.
        turn = suite::files::WriteLock(example + QStringLiteral(".cases"));
        // Checked before the removals below, which could otherwise delete the example under
        // another running case. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(turn.held());
        QFile::remove(example);
        QFile::remove(ExtraProps::GetActualFileName());
    }
    void TearDown() override {
        QFile::remove(example);
        QFile::remove(ExtraProps::GetActualFileName());
        // Given up only after the example is gone, so the next case in turn does not meet this
        // one's file.
        turn = suite::files::WriteLock();
        // The forms go before the base class takes down what it set up.
        state.GUI.reset();
        InProcessContentTest::TearDown();
    }
    // Writes the example and sets its modification time by hand, so a case decides whether the
    // example or the user's file is newer without waiting for the clock.
    void writeExample(const QStringList& lines, const QDateTime& when) {
        WriteUtf16Lines(example, lines);
        QFile file(example);
        // Opened for reading and writing because QFile empties a file opened with WriteOnly alone;
        // setting the time needs an open file.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    QString example;
    suite::files::WriteLock turn;
    testing::ScriptedMessages messages;
};

// Goes through the upkeep in order: no user file yet, a user file older than the example, nothing
// new to add, and no user file to add to.
TEST_F(UiExtraPropsTest, TheFirstStartCopiesTheExampleAndANewerOneAddsOnlyNewCaptions) {
    const QDateTime old = QDateTime::currentDateTime().addDays(-2);
    writeExample(records({"Обозначение", "Обозначение", "1", "Масса", "Масса", "0"}), old);
    ExtraProps::CheckExtraPropFile();
    const QString user = ExtraProps::GetActualFileName();
    ASSERT_TRUE(QFile::exists(user));
    EXPECT_EQ(ReadUtf16Lines(user), ReadUtf16Lines(example));
    // The user renames a caption's case and changes a flag; a newer example brings one new caption.
    WriteUtf16Lines(user, records({"ОБОЗНАЧЕНИЕ", "Обозначение", "0", "Масса", "Масса", "1"}));
    QFile file(user);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Set after the lines are written, since writing would move the time forward again. The user's
    // file is now two days older than the next example.
    file.setFileTime(old, QFileDevice::FileModificationTime);
    file.close();
    writeExample(records({"Обозначение", "Обозначение", "1", "Масса", "Масса", "0", "Наименование", "Наименование", "1"}),
                 QDateTime::currentDateTime());
    ExtraProps::CheckExtraPropFile();
    // Three records, not four: a caption that differs only in case counts as present. The user's
    // flags 0 and 1 stay although the example has 1 and 0, and the new caption goes to the end.
    EXPECT_EQ(ReadUtf16Lines(user),
              records({"ОБОЗНАЧЕНИЕ", "Обозначение", "0", "Масса", "Масса", "1", "Наименование", "Наименование", "1"}));
    // Nothing new: the file is left as it is.
    const QDateTime written = QFileInfo(user).lastModified();
    ExtraProps::SyncExtraPropFiles(user, example);
    // Even a rewrite with the same lines would move the time, so an equal time shows that nothing
    // was written.
    EXPECT_EQ(QFileInfo(user).lastModified(), written);
    // A missing user file is logged, not raised.
    ExtraProps::SyncExtraPropFiles(user + QStringLiteral(".none"), example);
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("not found in TExtraProps.SyncExtraPropFiles")).size(), 1);
}

TEST_F(UiExtraPropsTest, OnlyAFlagOfOneIsExportedAndADamagedFileKeepsTheRecordsBeforeTheFault) {
    QStringList lines = records({"Обозначение", "Обозначение", "1 ", "Масса", "Масса", "1", "Имя", "Наименование", "0"});
    // A fourth record without its closing empty line: the file has 15 lines where four whole
    // records take 16. Its flag is "1", so it would show among the exported attributes if it were
    // read.
    lines << QStringLiteral("Хвост") << QStringLiteral("Масса") << QStringLiteral("1");
    WriteUtf16Lines(ExtraProps::GetActualFileName(), lines);
    // The answer is a flat list, caption then attribute name, so one exported attribute makes two
    // strings.
    EXPECT_EQ(ExtraProps::GetExportAttrs(), QStringList({"Масса", "Масса"}));
    ExtraPropsForm form(nullptr);
    ASSERT_EQ(form.Count(), 3);
    EXPECT_EQ(form.Item(0).text, QStringLiteral("Имя"));
    // Sorted: "Имя", "Масса", "Обозначение" (its flag "1 " is no "1").
    EXPECT_TRUE(form.Item(1).checked);
    EXPECT_EQ(form.Item(2).text, QStringLiteral("Обозначение"));
    EXPECT_FALSE(form.Item(2).checked);
    // One item of three is marked, which is neither all nor none.
    EXPECT_EQ(form.SelectAllState(), Qt::PartiallyChecked);
    EXPECT_EQ(testing::SessionLogLinesWith(
                  QStringLiteral("Wrong extra props file structure in TfrmExtraProps.ReadExtraPropFile"))
                  .size(),
              1);
    // "Все" marks every item; OK writes them back, four lines each.
    form.cbSelectAllClick();
    EXPECT_EQ(form.SelectAllState(), Qt::Checked);
    form.btOKClick();
    // Three marked records at two strings each; the damaged fourth one has not come back with the
    // save.
    EXPECT_EQ(ExtraProps::GetExportAttrs().size(), 6);
}

TEST_F(UiExtraPropsTest, AddingWithoutAPartTellsTheUserToChooseOne) {
    state.GUI = std::make_unique<UIForms>();
    UIForms* forms = FormsOf(&state);
    ExtraPropsForm* window = forms->CreateExtraPropsForm();
    window->SetPartNode(nullptr);
    window->AddClick();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text,
              QStringLiteral("Для отображения возможных экспортных атрибутов необходимо выбрать конкретное изделие."));
    EXPECT_EQ(window->Count(), 0);
    forms->FreeExtraPropsForm();
}

// Takes one attribute the whole way: chosen and named in the editor, marked in the list, saved
// with OK, read from the file, and offered for deletion in a new window.
TEST_F(UiExtraPropsTest, ThePartsDerivedAttributesAreOfferedAndAnAddedOneIsKept) {
    LoadCatalog();
    AbstractNode* bolt = Instantized(QStringLiteral("CLS_BOLT_GOST7798"));
    ASSERT_NE(bolt, nullptr);
    auto* part = dynamic_cast<AbstractPartNode*>(bolt);
    ASSERT_NE(part, nullptr);
    state.GUI = std::make_unique<UIForms>();
    UIForms* forms = FormsOf(&state);
    ExtraPropsForm* window = forms->CreateExtraPropsForm();
    window->SetPartNode(part);
    testing::UserScript user;
    // The script is set up before AddClick because the editor is modal: the call returns only once
    // the editor is closed, so the steps must run while it is open. The form is tested for null
    // first, as it may not exist yet.
    user.When([&] { return forms->ExtraPropFormLogic() && forms->ExtraPropFormLogic()->IsShowing(); },
              [&] {
                  ExtraPropForm& editor = *forms->ExtraPropFormLogic();
                  EXPECT_TRUE(editor.Codes().contains(QStringLiteral("Масса, кг"))) << editor.Codes().join(',').toStdString();
                  EXPECT_FALSE(editor.OKEnabled());
                  editor.SetSelected(int(editor.Codes().indexOf(QStringLiteral("Масса, кг"))));
                  // An attribute alone is not enough for OK; the name is needed too.
                  EXPECT_FALSE(editor.OKEnabled());
                  editor.SetName(QStringLiteral("Вес"));
                  EXPECT_TRUE(editor.OKEnabled());
                  EXPECT_TRUE(QApplication::activeModalWidget()->grab().save(testing::ScreenshotFolder() +
                                                                             QStringLiteral("/ExportAttribute.png")));
                  editor.btOKClick();
              });
    window->AddClick();
    EXPECT_TRUE(user.Finished());
    ASSERT_EQ(window->Count(), 1);
    EXPECT_EQ(window->Item(0).text, QStringLiteral("Вес"));
    EXPECT_EQ(window->Item(0).attrName, QStringLiteral("Масса, кг"));
    EXPECT_FALSE(window->Item(0).checked);
    // A new attribute comes unmarked, and without this mark GetExportAttrs would leave it out
    // below.
    window->SetChecked(0, true);
    testing::UserScript ok;
    ok.When([] { return QApplication::activeModalWidget() != nullptr; },
            [&] {
                EXPECT_TRUE(QApplication::activeModalWidget()->grab().save(testing::ScreenshotFolder() +
                                                                           QStringLiteral("/ExportAttributes.png")));
                window->btOKClick();
            });
    EXPECT_EQ(window->ShowModal(), ExtraPropsForm::mrOk);
    forms->FreeExtraPropsForm();
    EXPECT_EQ(ExtraProps::GetExportAttrs(), QStringList({"Вес", "Масса, кг"}));
    // Delete asks; No keeps it.
    window = forms->CreateExtraPropsForm();
    window->SetCurrent(0);
    messages.answers = {kMsgNo};
    window->DeleteClick();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Удалить экспортный атрибут \"Вес\"?"));
    EXPECT_EQ(window->Count(), 1);
    forms->FreeExtraPropsForm();
}

// The provider after the host's pick: caption, character 1, attribute name, character 7, value, CR per attribute.
class UiExportAttrsRoadTest : public testing::LiveSelectTest {};

// The file is written before the pick, and the script is ready before Select, during which it
// steers the browser: first to the bolt's location, then, once the part has its values, to the
// pick.
TEST_F(UiExportAttrsRoadTest, AfterAPickTheProviderAnswersTheMarkedAttributes) {
    ASSERT_NE(provider, nullptr);
    WriteUtf16Lines(ExtraProps::GetActualFileName(),
                    records({"Обозначение", "Обозначение", "1", "Вес", "Масса, кг", "1", "Имя", "Наименование", "0"}));
    ASSERT_EQ(provider->SetInstrumentOptions(QStringLiteral("Vantrel"), QStringLiteral("13"), QStringLiteral("3DSolid"),
                                             QStringLiteral("3"), QString(), 0),
              kSOk);
    testing::UserScript user;
    user.When([&] { return Forms().MainFormLogic() && Main().IsShowing(); },
              [&] { ASSERT_TRUE(Main().GoToLocation(QStringLiteral("PART:CLS_BOLT_GOST7798[8;1.25;50;22;13;5.5]"))); })
        .When([&] { return Main().InstantizedNode() != nullptr; }, [&] { Main().btnPickClick(); });
    int command = -5;
    QString param, location;
    bo::ResponsePtr response;
    ASSERT_EQ(Select(command, param, location, response), kSOk);
    QString attrs;
    ASSERT_EQ(provider->GetExportAttrs(attrs), kSOk);
    // The value is the picked part's own designation, with the 8 and 50 of the location in it. The
    // first record of the file also comes first in the answer.
    EXPECT_TRUE(attrs.startsWith(QStringLiteral("Обозначение") + QChar(1) + QStringLiteral("Обозначение") + QChar(7) +
                                 QStringLiteral("Болт М8x50 ГОСТ 7798-70") + QChar(13)))
        << attrs.toStdString();
    // Caption and attribute name differ here, which shows that the caption stands before character
    // 1 and the name after it.
    EXPECT_TRUE(attrs.contains(QStringLiteral("Вес") + QChar(1) + QStringLiteral("Масса, кг") + QChar(7)));
    EXPECT_FALSE(attrs.contains(QStringLiteral("Имя")));
    // This fixture is not the one above that clears the user's file, so the case removes it
    // itself.
    QFile::remove(ExtraProps::GetActualFileName());
}

}  // namespace
}  // namespace quillon
