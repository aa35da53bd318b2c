/*
 * Checks the texts, captions, icons and button flags of the message boxes, and how their answers
 * turn into results. The dialog functions reach the installed message service, here a scripted one
 * that hands out queued answers in order and records each box it was shown. The program caption is
 * shared state that the fixture sets before a test and clears after it.
 */
#include "materials/foundation/DialogTools.h"


#include <gtest/gtest.h>

#include "FoundationTestPrinters.h"

using namespace materials;

class DialogToolsTest : public ::testing::Test {
protected:
    void SetUp() override { SetDialogCaption(QStringLiteral("Справочник материалов")); }
    void TearDown() override { SetDialogCaption(QString()); }
    TScriptedMessageService service_;
    // Declared after service_ so that it is destroyed first; the scope refers to the service and
    // must not outlive it.
    TMessageServiceScope scope_{service_};
};

TEST_F(DialogToolsTest, ConfirmDeleteWithoutAndWithAName) {
    service_.Answer(idYes);
    // An empty name gives the short question; with a name, the text puts it in quotes on a line of
    // its own. The optional second argument replaces the program caption for that box only.
    EXPECT_TRUE(ConfirmDelete(QString()));
    EXPECT_EQ(service_.Last().Text, QStringLiteral("Удалить?"));
    EXPECT_EQ(service_.Last().Flags, mbIconQuestion | mbYesNo);
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Справочник материалов"));

    service_.Answer(idNo);
    EXPECT_FALSE(ConfirmDelete(QStringLiteral("Болт М8"), QStringLiteral("Группы")));
    EXPECT_EQ(service_.Last().Text, QStringLiteral("Удалить объект\n\n\"Болт М8\"?"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Группы"));
}

TEST_F(DialogToolsTest, BoxesCarryTheProgramCaptionAndTheirIcons) {
    ShowErrorMessage(QStringLiteral("Ошибка"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Справочник материалов"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconError));
    ShowInfoMessage(QStringLiteral("Готово"), QStringLiteral("Свой заголовок"));
    EXPECT_EQ(service_.Last().Caption, QStringLiteral("Свой заголовок"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconInformation));
    ShowWarningMessage(QStringLiteral("Внимание"));
    EXPECT_EQ(service_.Last().Flags, int(mbIconWarning));
    EXPECT_EQ(GetDialogCaption(), QStringLiteral("Справочник материалов"));
}

TEST_F(DialogToolsTest, AnswersAreYesOnlyForYes) {
    // Answers are used up in the order queued: idYes for AskYesNo, idNo for AskWarning, idOK for
    // ShowWarningQuery. After that the queue is empty and the two last calls get the negative
    // answer.
    service_.Answer(idYes);
    service_.Answer(idNo);
    service_.Answer(idOK);
    EXPECT_TRUE(AskYesNo(QStringLiteral("?")));
    EXPECT_FALSE(AskWarning(QStringLiteral("?"), QString(), mbYesNo));
    EXPECT_EQ(service_.Last().Flags, mbIconWarning | mbYesNo);
    EXPECT_EQ(ShowWarningQuery(QStringLiteral("?"), QString(), mbOKCancel), int(idOK));
    // Nobody left to answer: the cautious answer.
    EXPECT_FALSE(AskYesNo(QStringLiteral("?")));
    EXPECT_EQ(ShowWarningQuery(QStringLiteral("?")), int(idCancel));
    // Boxes that found no queued answer are recorded too: three answered and two unanswered make
    // five.
    EXPECT_EQ(service_.Shown().size(), 5u);
}

// Below the windows nobody answers a box: until a program installs its service, each gives the cautious answer.
TEST(MessageServiceTest, WithoutAnInstalledServiceBoxesGetTheNegativeAnswer) {
    // This is a plain TEST without the fixture, so no scope is in force. The fallback answer
    // follows the buttons: No for yes/no, Cancel for OK/Cancel, and OK where no button flag is
    // given.
    TMessageService& service = GetMessageService();
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("?"), QStringLiteral("t"), mbYesNo | mbIconQuestion), int(idNo));
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("?"), QStringLiteral("t"), mbOKCancel), int(idCancel));
    EXPECT_EQ(service.ShowMessageBox(QStringLiteral("!"), QStringLiteral("t"), mbIconError), int(idOK));
}
