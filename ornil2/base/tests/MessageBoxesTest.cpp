/*
 * Drives the message functions against a fake service and compares the boxes, balloons, beeps and
 * modal notices it recorded. MessageFixtureScope supplies that service together with the answer
 * mode and the balloon option, and each test makes its own. A call may be answered automatically,
 * suppressed, turned into a balloon or shown as a box, and the tests take these routes in turn.
 * Further tests cover the wording of file, reread and system error messages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "FakeMessageService.h"
#include "ornil2/base/FileNames.h"
#include "ornil2/base/MessageBoxes.h"
#include "platform/testing/CaseName.h"

using namespace ornil2;
using ornil2::testing::MessageFixtureScope;

namespace {

// A button style, an automatic answer mode and the button it must yield. The test name is made of
// style and mode, and names must be unique, so a pair may appear once in the table.
struct AnswerCase {
    unsigned style;
    int mode;
    int answer;
};
class Ornil2AutomaticAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Ornil2AutomaticAnswerTest, AnswersWithoutShowing) {
    MessageFixtureScope scope;
    scope.answers.mode = GetParam().mode;
    EXPECT_EQ(SysMessageBox(u"Перечитать?", nullptr, GetParam().style, 0), GetParam().answer);
    // The answer must come from the mode alone, without the service being asked.
    EXPECT_TRUE(scope.service.boxes.empty());
}
// Mode 1 picks the first button of the known styles (Yes, OK, Abort, Retry). Mode 2 picks the
// refusing one: No, Ignore or Cancel, and Cancel even for a plain MB_OK box that has no such
// button. Icon bits do not affect the choice, and styles 6 and 7 give Cancel.
INSTANTIATE_TEST_SUITE_P(Table, Ornil2AutomaticAnswerTest, ::testing::Values(
    AnswerCase{MB_YESNO | MB_ICONQUESTION, 1, IDYES}, AnswerCase{MB_YESNO, 2, IDNO}, AnswerCase{MB_OK, 2, IDCANCEL},
    AnswerCase{MB_OK, 1, IDOK}, AnswerCase{MB_OKCANCEL, 2, IDCANCEL}, AnswerCase{MB_ABORTRETRYIGNORE, 1, IDABORT},
    AnswerCase{MB_ABORTRETRYIGNORE, 2, IDIGNORE}, AnswerCase{MB_YESNOCANCEL, 3, IDNO},
    AnswerCase{MB_RETRYCANCEL, 1, IDRETRY}, AnswerCase{MB_RETRYCANCEL, 2, IDCANCEL}, AnswerCase{6, 1, IDCANCEL},
    AnswerCase{7, 2, IDCANCEL}),
    [](const auto& info) { return suite::testing::CaseName("style", info.param.style, "mode", info.param.mode); });

TEST(Ornil2MessageBoxTest, SuppressedMessagesShowNothing) {
    MessageFixtureScope scope;
    // The balloon option is on as well, so the test covers both ways a message could appear. The 0
    // returned is not the code of any button.
    scope.answers.enabled = false;
    scope.balloonOption.on = true;
    EXPECT_EQ(SysMessageBox(u"text", nullptr, MB_YESNO, 0), 0);
    SysMessageBallon(u"text", u"caption", MB_ICONWARNING, 1, 2, nullptr);
    SysMessageBeep(MB_ICONWARNING);
    EXPECT_TRUE(scope.service.boxes.empty());
    EXPECT_TRUE(scope.service.balloons.empty());
    EXPECT_EQ(scope.service.beeps.size(), 1u) << "the beep still sounds while nobody answers for the user";
    // Beeps follow the answer mode rather than the enabled flag: with an automatic answer the
    // second beep is silent and the count stays at 1.
    scope.answers.mode = 1;
    SysMessageBeep(MB_ICONWARNING);
    EXPECT_EQ(scope.service.beeps.size(), 1u);
}

TEST(Ornil2MessageBoxTest, PlainWarningsBecomeBalloonsWhenTheOptionIsOn) {
    MessageFixtureScope scope;
    scope.balloonOption.on = true;
    // A balloon does not wait for the user, so the call reports OK at once.
    EXPECT_EQ(SysMessageBox(u"Сохранено", nullptr, MB_ICONWARNING, 0), IDOK);
    ASSERT_EQ(scope.service.balloons.size(), 1u);
    EXPECT_TRUE(scope.service.boxes.empty());
    const BalloonRequest& b = *scope.service.balloons[0];
    EXPECT_EQ(b.text, u"Сохранено");
    EXPECT_EQ(b.caption, u"Vantrel");
    EXPECT_EQ(b.style, unsigned(MB_ICONWARNING));
    EXPECT_EQ(b.answerMode, 0u);

    // Anything more than the bare icon is a real box.
    for (unsigned style : {unsigned(MB_ICONWARNING | MB_TASKMODAL), unsigned(MB_ICONWARNING | MB_YESNO), unsigned(MB_ICONERROR)})
        SysMessageBox(u"box", nullptr, style, 0);
    SysMessageBox(u"box", nullptr, MB_ICONINFORMATION, 12);
    EXPECT_EQ(scope.service.boxes.size(), 4u);
    EXPECT_EQ(scope.service.balloons.size(), 1u);
    // The same bare warning that became a balloon above is a box once the option is off.
    scope.balloonOption.on = false;
    SysMessageBox(u"box", nullptr, MB_ICONWARNING, 0);
    EXPECT_EQ(scope.service.boxes.size(), 5u);
}

TEST(Ornil2MessageBoxTest, ABoxAnnouncesItselfAndCarriesTheHelpContext) {
    MessageFixtureScope scope;
    // The fake hands this answer to the next box.
    scope.service.answers = {IDNO};
    EXPECT_EQ(SysMessageBox(u"Удалить?", u"", MB_YESNO, 7), IDNO);
    ASSERT_EQ(scope.service.boxes.size(), 1u);
    EXPECT_EQ(scope.service.boxes[0].caption, u"Vantrel") << "an empty caption becomes the application's name";
    // A nonzero help context adds the help button, and the context is passed on with 0x30000
    // added: 7 becomes 0x30007.
    EXPECT_EQ(scope.service.boxes[0].style, unsigned(MB_YESNO | MB_HELP));
    EXPECT_EQ(scope.service.boxes[0].helpContext, 0x30007u);
    // The main window is told twice: false when the box is about to open, true when it has ended.
    EXPECT_EQ(scope.service.modalStates, (std::vector<bool>{false, true}));

    scope.service.enabled = false;
    SysMessageBox(u"x", u"Заголовок", MB_OK, 0);
    EXPECT_EQ(scope.service.boxes[1].caption, u"Заголовок");
    EXPECT_EQ(scope.service.modalStates.size(), 2u) << "a disabled main window is not told";

    // Without a main window there is nothing to be modal to, so the box becomes task modal, and
    // the help button is left out although a context of 7 was given.
    scope.service.mainWindow = false;
    SysMessageBox(u"x", u"c", MB_OK, 7);
    EXPECT_EQ(scope.service.boxes[2].style, unsigned(MB_OK | MB_TASKMODAL));
    SysMessageBallon(u"text", u"caption", MB_ICONWARNING, 1, 2, nullptr);
    EXPECT_TRUE(scope.service.balloons.empty()) << "no main window to post to";
}

TEST(Ornil2MessageBoxTest, FileMessagesUseTheLibraryTexts) {
    MessageFixtureScope scope;
    // The two flags select the text: with both false it is the plain open error, with both true
    // the one about a damaged library.
    ReadFileErrorMessage(u"/data/a.vdw", false, false);
    ReadFileErrorMessage(u"/data/lib.vlb", true, true);
    WriteFileErrorMessage(u"/data/a.vdw", true);
    FileVersionErrorMessage(u"/data/a.vdw");
    ASSERT_EQ(scope.service.boxes.size(), 4u);
    EXPECT_EQ(scope.service.boxes[0].text, u"Ошибка открытия файла\n\"/data/a.vdw\"");
    // The task-modal bit makes the style more than a bare warning icon, so these messages do not
    // qualify as balloons.
    EXPECT_EQ(scope.service.boxes[0].style, unsigned(MB_TASKMODAL | MB_ICONWARNING));
    EXPECT_EQ(scope.service.boxes[1].text, u"Неверная структура библиотеки или файла в библиотеке\n\"/data/lib.vlb\"");
    EXPECT_EQ(scope.service.boxes[2].text,
              u"Ошибка записи файла.\nДоступ к файлу или устройству разрешен только для чтения\n\"/data/a.vdw\"");
    // Compares the first 31 characters, which is enough to tell this text from the others.
    EXPECT_EQ(scope.service.boxes[3].text.substr(0, 31), u"Невозможно открыть документ, та");
    EXPECT_EQ(SysMessageBoxStr(nullptr, 2040, LibraryModule(), MB_OK), 0) << "no argument, no box";
    EXPECT_EQ(scope.service.boxes.size(), 4u);
}

TEST(Ornil2MessageBoxTest, RereadQuestionAsksAboutBothNames) {
    MessageFixtureScope scope;
    // One answer per box, in order: Yes makes the first question true, No makes the second false.
    scope.service.answers = {IDYES, IDNO};
    EXPECT_TRUE(RereadQuestion(u"/p/styles.vlb", u"/p/plan.vdw"));
    // An empty document name drops the two lines about the document that needs the file.
    EXPECT_FALSE(RereadQuestion(u"/p/styles.vlb", u""));
    ASSERT_EQ(scope.service.boxes.size(), 2u);
    EXPECT_EQ(scope.service.boxes[0].text,
              u"Файл \"/p/styles.vlb\",\nнеобходимый для документа\n\"/p/plan.vdw\",\nизменен другой программой.\nПеречитать?");
    EXPECT_EQ(scope.service.boxes[1].text, u"Файл \"/p/styles.vlb\"\nизменен другой программой.\nПеречитать?");
    EXPECT_EQ(scope.service.boxes[1].style, unsigned(MB_ICONQUESTION | MB_YESNO));
}

TEST(Ornil2MessageBoxTest, ErrorMessages) {
    MessageFixtureScope scope;
    // Without an error object there is nothing to show; the result is 1 and no box appears, as the
    // count of 1 after the next call confirms.
    EXPECT_EQ(OleErrorMessage(nullptr), 1);
    // The description is empty, so the text falls back to the source name and "unknown error". The
    // help context 40 gets the same 0x30000 base as above.
    OleError e{u"Vantrel.Application", u"", u"help.chm", 40};
    OleErrorMessage(&e);
    ASSERT_EQ(scope.service.boxes.size(), 1u);
    EXPECT_EQ(scope.service.boxes[0].text, u"Vantrel.Application - unknown error");
    EXPECT_EQ(scope.service.boxes[0].helpContext, 0x30000u + 40);

    // With the stored code cleared, asking about code 0 returns 1 and adds no box.
    SetLastErrorCode(0);
    EXPECT_EQ(LastErrorMessage(0), 1);
    EXPECT_EQ(scope.service.boxes.size(), 1u);
    // A code passed in is enough by itself, as the stored one is still 0 here.
    EXPECT_EQ(LastErrorMessage(126), IDOK);
    EXPECT_EQ(scope.service.boxes[1].text, u"The specified module could not be found.");
}

TEST(Ornil2MessageBoxTest, CheckFileExistReportsAMissingDocument) {
    MessageFixtureScope scope;
    QTemporaryDir dir;
    const QString existing = dir.filePath("a.vdw");
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(CheckFileExistMessage(existing.toStdU16String().c_str()));
    EXPECT_FALSE(CheckFileExistMessage(u"/nonexistent/b.vdw"));
    // The single box belongs to the missing file; the existing one was accepted silently.
    ASSERT_EQ(scope.service.boxes.size(), 1u);
    EXPECT_EQ(scope.service.boxes[0].text, u"Не найден документ\n\"/nonexistent/b.vdw\"");
}

} // namespace
